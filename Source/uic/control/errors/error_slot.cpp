/*
 * Implements the life of a single fault as a state machine with the states cleared, active and
 * override. Entering active publishes the fault at once; after that each tick or refresh asks the
 * announcement rules, and the first yes publishes it a second time. An override holds the fault
 * back until its countdown ends or a set arrives, and both lead to active again. The flags for
 * history and override outlive these changes and are reset only on entering cleared.
 */
#include "control/errors/error_slot.h"

#include "control/clock_error_audio_signals.h"
#include "control/errors/error_manager.h"
#include "control/vat/vat_states.h"
#include "params/histories.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/platform_signals.h"
#include "platform/trace.h"

namespace {

// Ids with their own override rule: id 8 (E29 for a vat, E41 for the system)
// and id 15 (E43) are not active while overridden.
constexpr std::uint32_t ID_OVERRIDE_INACTIVE = 8;
constexpr std::uint32_t ID_OVERRIDE_INACTIVE_VAT = 15;
// System faults E64 and E91 are announced only while a vat is locked.
constexpr std::uint32_t ID_NEEDS_VAT_LOCK_A = SYSTEM_ERROR_E64;
constexpr std::uint32_t ID_NEEDS_VAT_LOCK_B = SYSTEM_ERROR_E91;
// Applies to vat faults only: E13 (level 2) skips the display questions, while the system fault
// E52, also level 2, still has to pass them.
constexpr std::uint32_t LEVEL_ALWAYS_SHOWN = 2;
// Vat state in which a split fryer announces no system fault.

constexpr std::uint8_t PLACE_LEFT = 0;
constexpr std::uint8_t PLACE_RIGHT = 1;
constexpr std::uint8_t PLACE_SYSTEM = 2;

QSignal active_signal(std::uint32_t kind)
{
    return kind == ERROR_KIND_RIGHT  ? ERROR_ACTIVE_RIGHT_SIG
           : kind == ERROR_KIND_LEFT ? ERROR_ACTIVE_LEFT_SIG
                                     : ERROR_ACTIVE_SYSTEM_SIG;
}

std::uint8_t place_code(std::uint32_t kind)
{
    // Kind and place are numbered in opposite order: kind 2 becomes place 0, kind 1 stays 1 and
    // kind 0 becomes 2.
    return kind == ERROR_KIND_LEFT ? PLACE_LEFT : kind == ERROR_KIND_RIGHT ? PLACE_RIGHT : PLACE_SYSTEM;
}

}  // namespace

ErrorSlot::ErrorSlot(const ErrorManager* owner, std::uint32_t kind, std::uint32_t id)
    : QHsm(&ErrorSlot::initial), owner_(owner), kind_(kind), id_(id)
{
}

void ESTATE_publishActive(const ErrorSlot* slot)
{
    const ErrorCode& c = slot->code();
    // Activation and announcement send the same contents. The system fault E41, for example, goes
    // out as signal 108 with id 8, e_number 41, kind 0 and level 1.
    QF_publish_(qf::new_event<ErrorEvent>(active_signal(slot->kind()), slot->id(),
                                          static_cast<std::uint32_t>(c.e_number), slot->kind(), c.level));
}

void ErrorSlot::traceCode(const char* fmt) const { debug_printf(fmt, code().e_number); }

QState ErrorSlot::initial(QEvt const*)
{
    announced_.store(0, std::memory_order_release);
    return tran(&ErrorSlot::ESTATE_cleared);
}

QState ErrorSlot::ESTATE_cleared(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        active_.store(0, std::memory_order_release);
        // Lets the next occurrence be written to the history again.
        recorded_ = 0;
        if (id_ == ID_OVERRIDE_INACTIVE)
            overridden_ = 0;
        return handled();
    case ERROR_SET_REQ:
        debug_printf("ERROR_SET_REQ from CLEARED to ACTIVE");
        return tran(&ErrorSlot::ESTATE_active);
    }
    return super(&ErrorSlot::top);
}

QState ErrorSlot::ESTATE_active(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // Stored before publishing, so an object that answers the event by reading the active mask
        // finds the bit set.
        active_.store(1, std::memory_order_release);
        ESTATE_publishActive(this);
        recordHistory(false);
        traceCode("ERROR CODE:%d ACTIVE\r\n");
        return handled();
    case QSIG_EXIT:
        // Makes a fault that comes back from an override go through the announcement rules afresh.
        announced_.store(0, std::memory_order_release);
        debug_printf("Exit Active in error manager");
        return handled();
    case TICK_1S_SIG:
    case ERROR_REFRESH_REQ:
        if (!announced() && mayAnnounce())
            announce();
        return handled();
    case ERROR_OVERRIDE_REQ:
        return tran(&ErrorSlot::ESTATE_override);
    case ERROR_CLEAR_REQ:
        traceCode("ERROR CODE:%d CLEARED\r\n");
        return tran(&ErrorSlot::ESTATE_cleared);
    }
    return super(&ErrorSlot::top);
}

QState ErrorSlot::ESTATE_override(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        countdown_ = OVERRIDE_SECONDS;
        traceCode("ERROR CODE:%d OVERRIDE\r\n");
        // Faults other than those named here stay in the active mask while they are overridden.
        if (id_ == ID_OVERRIDE_INACTIVE) {
            active_.store(0, std::memory_order_release);
            overridden_ = 1;
        } else if (id_ == ID_OVERRIDE_INACTIVE_VAT && isVat()) {
            active_.store(0, std::memory_order_release);
        }
        return handled();
    case TICK_1S_SIG:
        if (countdown_ > 0)
            --countdown_;
        // Tested after the decrement, so the tick that brings the count to 0 also ends the
        // override.
        if (countdown_ == 0) {
            traceCode("Error Code:%d Override Expired");
            return tran(&ErrorSlot::ESTATE_active);
        }
        return handled();
    case ERROR_SET_REQ:
        return tran(&ErrorSlot::ESTATE_active);
    case ERROR_OVERRIDE_REQ:
        return handled();  // the countdown is not restarted
    case ERROR_CLEAR_REQ:
        traceCode("ERROR CODE:%d CLEARED\r\n");
        return tran(&ErrorSlot::ESTATE_cleared);
    }
    return super(&ErrorSlot::top);
}

bool ErrorSlot::mayAnnounce() const
{
    const ErrorDisplayQueries& q = owner_->queries();
    if (isVat()) {
        if (code().level == LEVEL_ALWAYS_SHOWN)
            return true;
        const std::uint8_t vat = kind_ == ERROR_KIND_LEFT ? 0 : 1;
        // Below level 2 both must hold: the vat's display allows this id and no main error is on
        // show.
        return q.display_allowed(vat, id_) == 1 && q.main_error_shown() == 0;
    }
    bool shown_somewhere = false;
    // With VAT_LIB_SIZE at 0 only the display of vat 1 is asked; otherwise a yes from either vat
    // is enough.
    if (NVM_paramGetValue(VAT_LIB_SIZE) == 0) {
        shown_somewhere = q.display_allowed(1, id_) == 1;
    } else {
        // No system error is announced while a vat cooks with its busy flag set.
        if (q.vat_state(0) == VAT_STATE_COOKING_BUSY || q.vat_state(1) == VAT_STATE_COOKING_BUSY)
            return false;
        shown_somewhere = q.display_allowed(0, id_) == 1 || q.display_allowed(1, id_) == 1;
    }
    if (!shown_somewhere || q.main_error_shown() != 0)
        return false;
    // Vat faults have returned above, so ids 6 and 7 cannot be mistaken here for the vat faults
    // E27 and E28.
    if (id_ == ID_NEEDS_VAT_LOCK_A || id_ == ID_NEEDS_VAT_LOCK_B)
        return q.vat_lock() != 0;
    return true;
}

void ErrorSlot::announce()
{
    ESTATE_publishActive(this);
    announced_.store(1, std::memory_order_release);
    recordHistory(true);
    traceCode("ERROR CODE:%d ACTIVE\r\n");
}

void ErrorSlot::recordHistory(bool announcing)
{
    if (isVat()) {
        // A vat fault is written once, on its first entry to active; its announcement and any
        // return from an override find recorded_ set.
        if (recorded_ != 0)
            return;
        recorded_ = 1;
    } else {
        // The system fault E41 adds nothing more once it has been overridden, until it is cleared.
        if (id_ == ID_OVERRIDE_INACTIVE && overridden_ != 0)
            return;
        // Other system faults are written at each entry to active and once more at the first
        // announcement. E31 set, announced, overridden, expired and announced again gives three
        // entries: two for the activations and one for the first announcement.
        if (announcing) {
            if (recorded_ != 0)
                return;
            recorded_ = 1;
        }
    }
    NVM_errorHistoryAdd(code().e_number, place_code(kind_));
}
