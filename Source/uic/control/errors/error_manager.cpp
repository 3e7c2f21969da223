/*
 * Runs the active object that owns one state machine per fault and passes requests and one-second
 * ticks on to them. The request functions check the enabled flag on the caller's thread and post
 * an event, which the enabled state later hands to the slot that its kind and id name. Set and
 * clear requests are counted on their slot while they wait in the queue, so each one posted must
 * be taken off again, even in the disabled state. The manager starts disabled, so ERROR_enable has
 * to come before the other requests have an effect.
 */
#include "control/errors/error_manager.h"

#include "control/clock_error_audio_signals.h"
#include "control/errors/main_supervisor.h"
#include "control/vat/vat_manager.h"
#include "platform/platform_signals.h"
#include "platform/trace.h"
#include "qf/qf_instance.h"
#include "ui/gui_app.h"

#include <utility>

namespace {

// Assertion locations of this module.
constexpr int LOC_NO_MANAGER = 10;
constexpr int LOC_BAD_ID = 20;

// These requests carry no parameters, so one constant event of each can be posted again and again
// without allocating.
constexpr QEvt kEnableReq{ERROR_ENABLE_REQ, 0, 0};
constexpr QEvt kDisableReq{ERROR_DISABLE_REQ, 0, 0};
constexpr QEvt kRefreshReq{ERROR_REFRESH_REQ, 0, 0};

std::uint8_t main_error_shown() { return MAIN_errorShownGet(MAIN_getAO()); }
std::uint8_t vat_state(std::uint8_t vat) { return VAT_stateGet(VAT_getAO(vat)); }
std::uint8_t vat_lock() { return GUI_App_VatLockFlag(0, 0); }

// The table holds only functions; main_error_shown and vat_state look up their object at each
// call, so neither object has to exist when the manager is built.
constexpr ErrorDisplayQueries kProgramQueries{GUI_App_IsErrorDisplayAllowed, main_error_shown, vat_state, vat_lock};

template <std::size_t... I>
std::array<ErrorSlot, sizeof...(I)> make_slots(const ErrorManager* owner, std::uint32_t kind,
                                               std::index_sequence<I...>)
{
    return {ErrorSlot(owner, kind, static_cast<std::uint32_t>(I))...};
}

qf::Instance<ErrorManager> g_manager;

// The slot a request names; a missing manager or an id beyond the table is
// reported, an unknown kind silently reaches nothing.
ErrorSlot* request_slot(ErrorManager* me, const char* where, std::uint32_t id, std::uint32_t kind)
{
    if (me == nullptr) {
        qf::assert_report(where, LOC_NO_MANAGER);
        return nullptr;
    }
    if (error_id_count(kind) == 0)
        return nullptr;
    ErrorSlot* s = me->slot(kind, id);
    if (s == nullptr)
        qf::assert_report_id(where, LOC_BAD_ID, static_cast<int>(id));
    return s;
}

void post_request(ErrorManager* me, QSignal sig, std::uint32_t id, std::uint32_t kind)
{
    QACTIVE_POST(me, qf::new_event<ErrorRequestEvent>(sig, id, 0U, kind, 0U));
}

// A set or clear request, counted as waiting until the manager takes it.
void post_change(ErrorManager* me, ErrorSlot* s, QSignal sig)
{
    // Counted before the post, because the manager runs on its own thread and could otherwise take
    // the event before it was counted.
    s->requestPosted(sig == ERROR_SET_REQ);
    if (!me->post(qf::new_event<ErrorRequestEvent>(sig, s->id(), 0U, s->kind(), 0U)))
        s->requestTaken();  // dropped (outside input with a full queue)
}

// The manager took a request: a set or clear no longer waits.
void take_request(ErrorManager* me, QEvt const* e)
{
    // Override requests come through here too but were never counted, so taking one off would
    // upset the balance.
    if (e->sig != ERROR_SET_REQ && e->sig != ERROR_CLEAR_REQ)
        return;
    const auto* r = static_cast<const ErrorRequestEvent*>(e);
    if (ErrorSlot* s = me->slot(r->kind, r->id))
        s->requestTaken();
}

}  // namespace

ErrorManager::ErrorManager()
    : QActive(&ErrorManager::initial),
      left_(make_slots(this, ERROR_KIND_LEFT, std::make_index_sequence<VAT_ERROR_COUNT>{})),
      right_(make_slots(this, ERROR_KIND_RIGHT, std::make_index_sequence<VAT_ERROR_COUNT>{})),
      system_(make_slots(this, ERROR_KIND_SYSTEM, std::make_index_sequence<SYSTEM_ERROR_COUNT>{})),
      queries_(kProgramQueries)
{
    // Takes each slot through its initial transition into the cleared state, so that it is ready
    // for the first dispatch.
    for (auto* group : {&left_, &right_})
        for (auto& s : *group)
            s.init();
    for (auto& s : system_)
        s.init();
}

ErrorSlot* ErrorManager::slot(std::uint32_t kind, std::uint32_t id)
{
    // An unknown kind has a count of 0, so any id fails here and the default case below can only
    // be the system.
    if (id >= error_id_count(kind))
        return nullptr;
    switch (kind) {
    case ERROR_KIND_LEFT:
        return &left_[id];
    case ERROR_KIND_RIGHT:
        return &right_[id];
    default:
        return &system_[id];
    }
}

void ErrorManager::setQueries(const ErrorDisplayQueries* q) { queries_.set(q); }

QState ErrorManager::initial(QEvt const*)
{
    subscribe(TICK_1S_SIG);
    return tran(&ErrorManager::ERROR_disabled);
}

QState ErrorManager::ERROR_disabled(QEvt const* e)
{
    switch (e->sig) {
    case ERROR_ENABLE_REQ:
        debug_printf("ERROR_ENABLE_REQ to error manager");
        return tran(&ErrorManager::ERROR_enabled);
    case ERROR_SET_REQ:
    case ERROR_CLEAR_REQ:
        // A request that was queued before the manager was disabled changes no fault, but it must
        // still come off the slot's waiting count.
        take_request(this, e);
        return handled();
    }
    // Ticks are not passed on in this state, so the slots keep their states and a running override
    // countdown stands still until the manager is enabled again.
    return super(&ErrorManager::top);
}

QState ErrorManager::ERROR_enabled(QEvt const* e)
{
    switch (e->sig) {
    case ERROR_SET_REQ:
    case ERROR_OVERRIDE_REQ:
    case ERROR_CLEAR_REQ: {
        const auto* r = static_cast<const ErrorRequestEvent*>(e);
        take_request(this, e);
        ERROR_AO_sendToEState(this, e, r->kind, r->id);
        return handled();
    }
    case TICK_1S_SIG:
    case ERROR_REFRESH_REQ:
        dispatchToAll(e);
        return handled();
    case ERROR_DISABLE_REQ:
        debug_printf("ERROR_DISABLE_REQ to error manager");
        return tran(&ErrorManager::ERROR_disabled);
    }
    return super(&ErrorManager::top);
}

void ErrorManager::dispatchToAll(QEvt const* e)
{
    for (std::size_t i = 0; i < VAT_ERROR_COUNT; ++i) {
        left_[i].dispatch(e);
        right_[i].dispatch(e);
    }
    for (auto& s : system_)
        s.dispatch(e);
}

void ERROR_init() { g_manager.rebuild(); }

ErrorManager* ERROR_getAO() { return g_manager.get("ERROR_getAO", LOC_NO_MANAGER); }

void ERROR_set(ErrorManager* me, std::uint32_t id, std::uint32_t kind)
{
    ErrorSlot* s = request_slot(me, "ERROR_set", id, kind);
    // A set for a fault that is going to be active anyway posts nothing, so callers may repeat it
    // without filling the queue.
    if (s == nullptr || !me->enabled() || s->willBeActive())
        return;
    debug_printf("ERROR_set: %d", static_cast<int>(id));
    post_change(me, s, ERROR_SET_REQ);
}

void ERROR_clear(ErrorManager* me, std::uint32_t id, std::uint32_t kind)
{
    ErrorSlot* s = request_slot(me, "ERROR_clear", id, kind);
    if (s == nullptr || !me->enabled() || !s->willBeActive())
        return;
    post_change(me, s, ERROR_CLEAR_REQ);
}

void ERROR_override(ErrorManager* me, std::uint32_t id, std::uint32_t kind)
{
    const ErrorSlot* s = request_slot(me, "ERROR_override", id, kind);
    if (s == nullptr || !me->enabled())
        return;
    // Not counted as waiting, unlike a set or clear. A slot that is in its cleared state when this
    // arrives ignores it.
    post_request(me, ERROR_OVERRIDE_REQ, id, kind);
}

void ERROR_clearAll(ErrorManager* me, std::uint32_t kind)
{
    if (me == nullptr) {
        qf::assert_report("ERROR_clearAll", LOC_NO_MANAGER);
        return;
    }
    if (!me->enabled())
        return;
    // The bound makes an unknown kind end the loop at once and keeps slot() from returning null
    // for a known one.
    for (std::uint32_t id = 0; id < error_id_count(kind); ++id)
        if (ErrorSlot* s = me->slot(kind, id); s->willBeActive())
            post_change(me, s, ERROR_CLEAR_REQ);
}

void ERROR_refresh(ErrorManager* me)
{
    if (me == nullptr) {
        qf::assert_report("ERROR_refresh", LOC_NO_MANAGER);
        return;
    }
    if (me->enabled())
        QACTIVE_POST(me, &kRefreshReq);
}

void ERROR_enable(ErrorManager* me, std::uint8_t flag)
{
    if (me == nullptr) {
        qf::assert_report("ERROR_enable", LOC_NO_MANAGER);
        return;
    }
    // The flag changes at once, while the state machine follows when it reaches the queued
    // request. Requests already queued ahead of a disable are therefore still carried out.
    me->setEnabledFlag(flag != 0);
    QACTIVE_POST(me, flag != 0 ? &kEnableReq : &kDisableReq);
}

std::uint32_t ERROR_activeMaskGet(ErrorManager* me, std::uint32_t kind)
{
    if (me == nullptr) {
        qf::assert_report("ERROR_activeMaskGet", LOC_NO_MANAGER);
        return 0;
    }
    constexpr std::uint32_t MASK_BITS = 32;
    std::uint32_t mask = 0;
    // Shifting a 32-bit value by 32 or more is undefined, so vat ids 32 and 33 (E90 and E92) have
    // no bit. If only id 8 is active the mask is 0x100.
    for (std::uint32_t id = 0; id < error_id_count(kind) && id < MASK_BITS; ++id)
        if (me->slot(kind, id)->active())
            mask |= 1U << id;
    return mask;
}

void ERROR_announceReset(ErrorManager* me, std::uint32_t id, std::uint32_t kind)
{
    ErrorSlot* s = request_slot(me, "ERROR_announceReset", id, kind);
    // Acts on the slot directly from the caller's thread; no event is posted.
    if (s != nullptr && me->enabled())
        s->announceReset();
}

void ERROR_AO_sendToEState(ErrorManager* me, QEvt const* e, std::uint32_t kind, std::uint32_t id)
{
    // The slot's handler runs to its end inside this call, so a call from another thread would
    // race with the ticks.
    if (ErrorSlot* s = request_slot(me, "ERROR_AO_sendToEState", id, kind))
        s->dispatch(e);
}
