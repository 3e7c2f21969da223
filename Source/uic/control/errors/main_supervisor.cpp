/*
 * A hierarchical state machine that takes one level-1 error at a time through a service-required
 * display, a timed wait and a confirm-or-cancel question. MAIN_idle accepts an error and stores
 * its id and group; the helpers read both to decide what to display, clear or override, so the two
 * stay valid until MAIN_idle or MAIN_fibResetWait is entered, after the exit actions have run.
 * Level-1 errors arriving in other states bubble up to MAIN_main, which defers them, and an entry
 * to MAIN_idle recalls one. With both vats off, MAIN_offVatError settles the error by timer
 * without displaying it.
 */
#include "control/errors/main_supervisor.h"

#include "can/can_send.h"
#include "can/can_signals.h"
#include "control/audio/audio_ao.h"
#include "control/boards/sib_board.h"
#include "control/vat/vat_manager.h"
#include "control/boards/vib_board.h"
#include "filtration/devices/filter_board.h"
#include "filtration/filtration_signals.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/byte_order.h"
#include "platform/trace.h"
#include "qf/qf_instance.h"
#include "ui/app_flags.h"
#include "ui/gui_app.h"
#include "ui/keyboard.h"
#include "ui/popup_window.h"
#include "ui/ui_common.h"

#include <algorithm>

namespace {

// Assertion locations of this module.
constexpr int LOC_INIT_TWICE = 10;
constexpr int LOC_NOT_BUILT = 20;
constexpr int LOC_DEFER_FULL = 129;

// Level 1 asks for the operator. A level-2 event is not displayed here; it can only close an error
// already taken.
constexpr std::uint32_t LEVEL_1 = 1;
constexpr std::uint32_t LEVEL_2 = 2;

// Steps of an error's display.
constexpr std::uint32_t STEP_WAIT = 0;
// The numbers are not the display order: an error goes through step 1, then 0, then 2.
constexpr std::uint32_t STEP_SERVICE_REQUIRED = 1;
constexpr std::uint32_t STEP_CONFIRM = 2;

// Error id 8 is E41 (pump not filling) of the fryer and E29 (top-off probe)
// of a vat; both have their own tune and their own end when both vats are off.
constexpr std::uint32_t ERROR_ID_8 = 8;
constexpr std::uint32_t TUNE_SERVICE_REQUIRED = 9;
constexpr std::uint32_t TUNE_ERROR_ID_8 = 10;

// E41 record (SYS_ERROR_FLAGS).
constexpr std::size_t E41_RECORD_BYTES = 8;
constexpr std::uint32_t E41_RECORD_SET = 1;

// The rows of kValveErrors use byte numbers up to 7, so a buffer for VALVE_ERROR_FLAGS needs all
// eight.
constexpr std::size_t VALVE_FLAG_BYTES = 8;
constexpr std::uint32_t THREE_RETURN_VALVES = 3;
constexpr std::uint16_t VALVE_IN_PLACE = 1;
constexpr std::uint16_t ALL_VALVES_CLOSED = 1;

// Events travel by pointer, so these two have static lifetime; pool id 0 marks them as events the
// framework does not recycle.
constexpr QEvt kFibResetReq{FIB_RESET_REQ_SIG, 0, 0};
constexpr QEvt kValveErrorsCleared{VAT_VALVE_ERROR_CLEARED_SIG, 0, 0};

// What confirming a valve error does beyond the filter-board reset request
// (parameters 671 and 672) that every one of them makes.
enum class ValveConfirm : std::uint8_t {
    request_only,       // not open
    clear,              // not closed: clear, tell the vat manager
    clear_all,          // clear, tell the vat manager, drop the error's flag,
                        // reset the filter board and clear every valve error
};

// The valve errors: the valve whose status says whether the error still
// needs the operator, and the byte of VALVE_ERROR_FLAGS it owns; the right
// valve's differ when the fryer has three return valves.
struct ValveErrorRow {
    std::uint32_t id;
    std::uint8_t status_index;
    std::uint8_t status_index_three;
    std::uint8_t flag_byte;
    std::uint8_t flag_byte_three;
    ValveConfirm confirm;
};
// Example: with three return valves E89 looks at valve status 2 and owns flag byte 7; otherwise it
// looks at status 1 and uses byte 1, the same byte as E34 and E87.
constexpr std::array<ValveErrorRow, 9> kValveErrors{{
    {VAT_ERROR_E32, 0, 0, 3, 3, ValveConfirm::request_only},
    {VAT_ERROR_E34, 1, 1, 1, 1, ValveConfirm::request_only},
    {VAT_ERROR_E35, 1, 1, 0, 0, ValveConfirm::clear},
    {VAT_ERROR_E85, 3, 3, 5, 5, ValveConfirm::clear_all},
    {VAT_ERROR_E86, 3, 3, 4, 4, ValveConfirm::clear_all},
    {VAT_ERROR_E87, 1, 1, 1, 1, ValveConfirm::request_only},
    {VAT_ERROR_E88, 1, 1, 0, 0, ValveConfirm::clear},
    {VAT_ERROR_E89, 1, 2, 1, 7, ValveConfirm::clear_all},
    {VAT_ERROR_E90, 1, 2, 0, 6, ValveConfirm::clear_all},
}};

// Cleared, in this order, when a valve error's confirmation clears them all.
constexpr std::array<std::uint32_t, 10> kAllValveErrors{VAT_ERROR_E35, VAT_ERROR_E34, VAT_ERROR_E32, VAT_ERROR_E33,
                                                        VAT_ERROR_E85, VAT_ERROR_E86, VAT_ERROR_E87, VAT_ERROR_E88,
                                                        VAT_ERROR_E90, VAT_ERROR_E89};

// Ids repeat between kinds (8 is both E41 and E29), so system errors are turned away before ids
// are compared. A null result means there is no valve position to check; the error is then
// displayed and confirmed like an ordinary one, which also goes for E33.
const ValveErrorRow* valve_error(std::uint32_t kind, std::uint32_t id)
{
    if (kind == ERROR_KIND_SYSTEM)
        return nullptr;
    const auto* row = std::find_if(kValveErrors.begin(), kValveErrors.end(), [id](const ValveErrorRow& r) { return r.id == id; });
    return row != kValveErrors.end() ? row : nullptr;
}

bool three_return_valves() { return NVM_paramGetValue(RETURN_VALVES_NUMBER) == THREE_RETURN_VALVES; }

// An event must pass this test before its kind and id reach an ErrorSet, where the kind indexes an
// array and the id is a shift count that has to stay below 64.
bool known_error(const ErrorEvent* e) { return e->kind < ERROR_KIND_COUNT && e->id < error_id_count(e->kind); }

std::array<std::uint8_t, E41_RECORD_BYTES> e41_record()
{
    std::array<std::uint8_t, E41_RECORD_BYTES> r{};
    // The call is given no length, so the buffer has to be as large as the stored parameter.
    NVM_paramGet(SYS_ERROR_FLAGS, r.data());
    return r;
}

// The vat the E41 record names (its second word) is marked off.
void e41_vat_off_flag(const MainServices& s, const std::array<std::uint8_t, E41_RECORD_BYTES>& record)
{
    const std::uint32_t vat = get_le32(record.data() + E41_VAT);
    // A record naming neither vat marks nothing off.
    if (vat == VAT_ID_LEFT || vat == VAT_ID_RIGHT)
        s.vat_off_flag_set(static_cast<std::uint8_t>(vat));
}

// Only leaves the request in the parameters. A caller that also wants the pause of
// MAIN_fibResetWait sets fibReset_ itself.
void fib_reset_request()
{
    NVM_paramSetValue(FIB_RESET_SEND_PENDING, 1);
    NVM_paramSetValue(FIB_RESET_VALUE, 1);
}

// The entries are matched to the MainServices fields by position. Several neighbours have the same
// signature (clear, override and announce reset, for example), so the compiler does not notice two
// swapped entries. The lambdas look up their active object at each call, so this table can exist
// before those objects do.
constexpr MainServices kProgram{
    [](std::uint32_t id, std::uint32_t kind) { ERROR_clear(ERROR_getAO(), id, kind); },
    [](std::uint32_t id, std::uint32_t kind) { ERROR_override(ERROR_getAO(), id, kind); },
    [](std::uint32_t id, std::uint32_t kind) { ERROR_announceReset(ERROR_getAO(), id, kind); },
    [] { ERROR_refresh(ERROR_getAO()); },

    [](std::uint8_t vat) { return VAT_offStateGet(VAT_getAO(vat)); },
    [](std::uint8_t vat) { return VAT_stateGet(VAT_getAO(vat)); },
    [](std::uint8_t vat) { VAT_postStatic(vat, &kValveErrorsCleared); },
    VAT_offFlagSetPost,

    [](QActive* requester) { VIB_configWrite(VIB_getAO(), requester); },
    [](std::uint8_t output, std::uint8_t on, QActive* requester) { VIB_OutputDrive(VIB_getAO(), output, on, requester); },
    [](std::uint8_t valve) { return VIB_valveStatusGet(VIB_getAO(), valve); },
    get_VIB_in_all_valve_close,
    [](std::uint8_t vat) { VIB_e37FlagClear(VIB_getAO(), vat); },
    GUI_App_GetVibBusyFlag,
    [](std::uint8_t vat) { SIB_atoAlarmReset(SIB_getAO(vat)); },

    FIB_start,
    [] { return FIB_isPresent(FIB_GetAO()); },
    [](std::uint8_t value) { CAN_Send_E64_Error_Clear(value); },

    Play_Tune,
    Stop_Tune,

    gCommon_IsLowTempPopupActive,
    clearLowTempPopupMsg,
    GUI_App_SystemErrorPopup_ServiceRequired,
    GUI_App_SystemErrorPopup_Show,
    GUI_App_SystemErrorPopup_Clear,
    GUI_App_SystemErrorPopup_Refresh,
    GUI_App_SystemError_Show,
    GUI_App_SystemError_Clear,
    []() -> std::uint8_t { return GUI_App_IsOnHomeScreen() != 0 ? 1 : 0; },
    UI_KeyboardClose,
    GUI_App_RefreshCurrentScreen,
    GUI_App_SwitchVatOff,
    GUI_APP_NVM_Reset_E41_Error_Flag,
};

qf::Published<MainSupervisor> g_object;

}  // namespace

const MainServices& MAIN_programServices() { return kProgram; }

// The table is kept by pointer, so a caller's own table must outlive the supervisor.
MainSupervisor::MainSupervisor(const MainServices* services)
    : QActive(&MainSupervisor::initial), services_(services != nullptr ? services : &kProgram)
{
    g_object.publish(this);
}

MainSupervisor::~MainSupervisor() { g_object.withdraw(this); }

QState MainSupervisor::initial(QEvt const*) { return tran(&MainSupervisor::MAIN_main); }

// Parent of all the other states. It sees error events that arrive while an error is taken or a
// reset is waited for, and those MAIN_idle declines.
QState MainSupervisor::MAIN_main(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        for (QSignal s : {CLOSE_ALL_VALVE_SIG, ERROR_ACTIVE_SYSTEM_SIG, ERROR_ACTIVE_RIGHT_SIG, ERROR_ACTIVE_LEFT_SIG})
            subscribe(s);
        services_->vib_config_write(this);
        return handled();
    case QSIG_EXIT:
        for (QSignal s : {CLOSE_ALL_VALVE_SIG, ERROR_ACTIVE_SYSTEM_SIG, ERROR_ACTIVE_RIGHT_SIG, ERROR_ACTIVE_LEFT_SIG})
            unsubscribe(s);
        return handled();
    case QSIG_INIT:
        return tran(&MainSupervisor::MAIN_idle);
    case VIB_CONFIG_DONE_SIG:
        return handled();
    case CLOSE_ALL_VALVE_SIG:
        // With the valve board missing nothing is driven, and the signal goes on to the top state.
        if (services_->vib_busy() != 0)
            break;
        UIC_TRACE("close all valve send");
        services_->vib_output_drive(VIB_OUTPUT_CLOSE_ALL, 1, this);
        return handled();
    case ERROR_ACTIVE_RIGHT_SIG:
    case ERROR_ACTIVE_LEFT_SIG:
    case ERROR_ACTIVE_SYSTEM_SIG: {
        const auto* ev = static_cast<const ErrorEvent*>(e);
        UIC_TRACE("errorid %d group %d level %d", static_cast<int>(shownId()), static_cast<int>(shownGroup()),
                  static_cast<int>(ev->level));
        if (!known_error(ev)) {
            UIC_TRACE("unknown error %u of kind %u ignored", ev->id, ev->kind);
            return handled();
        }
        if (ev->level == LEVEL_1) {
            // A repeat of the error already taken must not be queued, or it would come up again
            // after the operator's answer. In MAIN_fibResetWait the group is MAIN_GROUP_NONE, so
            // nothing matches and a level-1 error is deferred.
            if (ev->id == shownId() && ev->kind == shownGroup())
                break;
            deferError(ev);
            return handled();
        }
        // The ids are not compared: a taken system error is closed by a level-2 event of any known
        // kind, a vat error only by one of its own kind. In MAIN_idle the group is
        // MAIN_GROUP_NONE, so neither test holds.
        if (ev->level == LEVEL_2 && (shownGroup() == ERROR_KIND_SYSTEM || shownGroup() == ev->kind)) {
            levelTwoCloses();
            return tran(&MainSupervisor::MAIN_idle);
        }
        break;
    }
    }
    return super(&MainSupervisor::top);
}

QState MainSupervisor::MAIN_idle(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY: {
        UIC_TRACE("MAIN IDEAL");
        // Brings back at most one event, which the error case below then takes; the others stay in
        // the queue until the next entry.
        const bool recalled = recall(deferred_);
        errorShown_.store(0, std::memory_order_release);
        // shownId_ keeps its last value, so the group alone tells that no error is taken.
        shownGroup_.store(MAIN_GROUP_NONE, std::memory_order_release);
        fibReset_ = 0;
        fibResetDone_ = 0;
        // Asked for only when the queue had nothing to recall, so the errors announced again find
        // room in it.
        if (!recalled)
            recallDropped();
        return handled();
    }
    case ERROR_ACTIVE_RIGHT_SIG:
    case ERROR_ACTIVE_LEFT_SIG:
    case ERROR_ACTIVE_SYSTEM_SIG: {
        const auto* ev = static_cast<const ErrorEvent*>(e);
        // Declined events still go to MAIN_main, which traces the unknown ones.
        if (ev->level != LEVEL_1 || !known_error(ev))
            break;
        take(ev);
        // Tested before the valve position, so with both vats off neither a display nor a tune
        // starts, whatever the valves report.
        if (services_->vat_off(VAT_ID_LEFT) != 0 && services_->vat_off(VAT_ID_RIGHT) != 0)
            return tran(&MainSupervisor::MAIN_offVatError);
        UIC_TRACE("get_VIB_in_all_valve_close() = %d", services_->vib_all_valves_closed());
        if (mustShow())
            return tran(&MainSupervisor::MAIN_showError);
        // The valve is already where it should be.
        errorClear();
        clearValveErrorByte();
        // The transition to itself runs the entry action again, which resets the group and recalls
        // the next waiting error. Returning handled() instead would leave that error in the queue.
        return tran(&MainSupervisor::MAIN_idle);
    }
    }
    return super(&MainSupervisor::MAIN_main);
}

// Holds the next error back for FIB_RESET_WAIT_TICKS after a filter-board reset. It lies outside
// MAIN_errorView, so a resolved signal arriving now does not act on the finished error.
QState MainSupervisor::MAIN_fibResetWait(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        timeout_.armX(FIB_RESET_WAIT_TICKS);
        errorShown_.store(0, std::memory_order_release);
        shownGroup_.store(MAIN_GROUP_NONE, std::memory_order_release);
        fibReset_ = 0;
        fibResetDone_ = 0;
        return handled();
    case QSIG_EXIT:
        // MAIN_errorWait and MAIN_offVatError arm the same timer, so it has to be stopped before
        // another state uses it.
        timeout_.disarm();
        return handled();
    case MAIN_TIMEOUT_SIG:
        return tran(&MainSupervisor::MAIN_idle);
    }
    return super(&MainSupervisor::MAIN_main);
}

// Parent of the states that hold a taken error, MAIN_offVatError included, so a resolved signal
// ends any of them.
QState MainSupervisor::MAIN_errorView(QEvt const* e)
{
    if (e->sig == MAIN_ERROR_RESOLVED_SIG) {
        resolvedElsewhere();
        // resolvedElsewhere() must run first because it may set fibReset_, which picks the target
        // here.
        return fibReset_ != 0 ? tran(&MainSupervisor::MAIN_fibResetWait) : tran(&MainSupervisor::MAIN_idle);
    }
    return super(&MainSupervisor::MAIN_main);
}

QState MainSupervisor::MAIN_showError(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        UIC_TRACE("SHOW SERVICE RQUIRED");
        if (services_->low_temp_popup_active() != 0) {
            services_->low_temp_popup_clear();
            UIC_TRACE("App main model = %d", services_->vat_state(VAT_ID_RIGHT));
        }
        display(STEP_SERVICE_REQUIRED);
        errorShown_.store(shownId(), std::memory_order_release);
        // Remembered so that the exit action stops the same tune that was started.
        tune_ = shownId() == ERROR_ID_8 ? TUNE_ERROR_ID_8 : TUNE_SERVICE_REQUIRED;
        services_->tune_play(tune_);
        return handled();
    case QSIG_EXIT:
        services_->tune_stop(tune_);
        return handled();
    case UI_BUTTON_CONFIRM:
        return tran(&MainSupervisor::MAIN_errorWait);
    }
    return super(&MainSupervisor::MAIN_errorView);
}

// The buttons have no case here, so a press does nothing until ERROR_WAIT_TICKS have passed and
// step 2 is displayed.
QState MainSupervisor::MAIN_errorWait(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        display(STEP_WAIT);
        timeout_.armX(ERROR_WAIT_TICKS);
        return handled();
    case QSIG_EXIT:
        timeout_.disarm();
        return handled();
    case MAIN_TIMEOUT_SIG:
        return tran(&MainSupervisor::MAIN_errorConfirm);
    }
    return super(&MainSupervisor::MAIN_errorView);
}

QState MainSupervisor::MAIN_errorConfirm(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        display(STEP_CONFIRM);
        return handled();
    case QSIG_EXIT:
        timeout_.disarm();
        displayClose();
        // Passes false because the next state is already chosen when an exit action runs; setting
        // fibReset_ now would have no effect on it.
        fibResetCheck(" sending fib reset1 to filter models from main model \n", false);
        errorShown_.store(0, std::memory_order_release);
        return handled();
    case UI_BUTTON_CONFIRM:
        confirm();
        UIC_TRACE("me->FIBreset = %d", fibReset_);
        return fibReset_ != 0 ? tran(&MainSupervisor::MAIN_fibResetWait) : tran(&MainSupervisor::MAIN_idle);
    case UI_BUTTON_CANCEL:
        cancel();
        return tran(&MainSupervisor::MAIN_idle);
    }
    return super(&MainSupervisor::MAIN_errorView);
}

QState MainSupervisor::MAIN_offVatError(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        timeout_.armX(OFF_VAT_TICKS);
        return handled();
    case QSIG_EXIT:
        timeout_.disarm();
        return handled();
    case MAIN_TIMEOUT_SIG:
        // Id 8 is overridden only while the E41 record is set, and cleared otherwise; every other
        // id is overridden. The test looks at the id alone, so E29 of a vat follows the same
        // record.
        if (shownId() != ERROR_ID_8 || e41_record()[E41_ACTIVE] == E41_RECORD_SET)
            errorOverride();
        else
            errorClear();
        return tran(&MainSupervisor::MAIN_idle);
    }
    return super(&MainSupervisor::MAIN_errorView);
}

// ---- helpers ---------------------------------------------------------------------------

void MainSupervisor::take(const ErrorEvent* e)
{
    // Once taken, the error no longer counts as waiting or dropped, so a later event of it can be
    // deferred again.
    waiting_.remove(e->kind, e->id);
    dropped_.remove(e->kind, e->id);
    shownId_.store(e->id, std::memory_order_release);
    shownGroup_.store(e->kind, std::memory_order_release);
}

// Queues an error for a later return to idle, at most once per kind and id. waiting_ mirrors the
// queue so that a repeat does not use up one of its places.
void MainSupervisor::deferError(const ErrorEvent* e)
{
    // The same error waits once: a repeat carries nothing new.
    if (waiting_.has(e->kind, e->id)) {
        UIC_TRACE("error %u of kind %u already waits", e->id, e->kind);
        return;
    }
    UIC_TRACE("I AM IN DEFEER QUE");
    // With MAIN_DEFER_DEPTH (40) errors waiting, a 41st different one does not fit. Only its bit
    // in dropped_ is kept, and recallDropped() has it announced again later.
    if (!defer(deferred_, e)) {
        qf::assert_report("MAIN_main", LOC_DEFER_FULL);
        UIC_TRACE("error %u of kind %u asked for again when idle", e->id, e->kind);
        dropped_.add(e->kind, e->id);
        return;
    }
    waiting_.add(e->kind, e->id);
    // It is queued now, so idle must not ask for it a second time.
    dropped_.remove(e->kind, e->id);
}

// The events themselves are gone, so each dropped error has its announced mark reset and one
// refresh at the end asks the error manager for them again. Resetting comes first, because a fault
// still marked as announced would not be announced anew.
void MainSupervisor::recallDropped()
{
    if (dropped_.empty())
        return;
    for (std::uint32_t kind = 0; kind < ERROR_KIND_COUNT; ++kind)
        for (std::uint32_t id = 0; id < error_id_count(kind); ++id)
            if (dropped_.has(kind, id))
                services_->error_announce_reset(id, kind);
    dropped_ = ErrorSet{};
    services_->error_refresh();
}

// False when the operator has nothing left to do: the valve's status is already VALVE_IN_PLACE, or
// all valves are reported closed. Errors without a row are always shown.
bool MainSupervisor::mustShow() const
{
    const ValveErrorRow* row = valve_error(shownGroup(), shownId());
    if (row == nullptr)
        return true;
    const std::uint8_t valve = three_return_valves() ? row->status_index_three : row->status_index;
    if (services_->vib_valve_status(valve) == VALVE_IN_PLACE)
        return false;
    return services_->vib_all_valves_closed() != ALL_VALVES_CLOSED;
}

void MainSupervisor::clearValveErrorByte()
{
    const ValveErrorRow* row = valve_error(shownGroup(), shownId());
    if (row == nullptr)
        return;
    std::array<std::uint8_t, VALVE_FLAG_BYTES> flags{};
    NVM_paramGet(VALVE_ERROR_FLAGS, flags.data());
    // The parameter is written back whole, so the other errors' bytes had to be read first.
    // Example: E90 zeroes byte 6 with three return valves, else byte 0.
    flags[three_return_valves() ? row->flag_byte_three : row->flag_byte] = 0;
    NVM_paramSet(VALVE_ERROR_FLAGS, flags.data());
}

void MainSupervisor::clearAllValveErrors()
{
    // Uses the group of the shown error, so the shown group must still be the vat's when this
    // runs.
    for (std::uint32_t id : kAllValveErrors)
        services_->error_clear(id, shownGroup());
    const std::array<std::uint8_t, VALVE_FLAG_BYTES> none{};
    NVM_paramSet(VALVE_ERROR_FLAGS, none.data());
}

void MainSupervisor::levelTwoCloses()
{
    if (shownGroup() == ERROR_KIND_SYSTEM && shownId() == SYSTEM_ERROR_E64)
        services_->fib_start();
    errorClear();
    errorShown_.store(0, std::memory_order_release);
    // Only the exit of MAIN_errorConfirm closes the display by itself, so an error closed during
    // MAIN_showError or MAIN_errorWait needs it done here.
    displayClose();
    keyboardCloseOnHome(false);
}

void MainSupervisor::resolvedElsewhere()
{
    errorShown_.store(0, std::memory_order_release);
    const std::uint32_t id = shownId();
    if (shownGroup() == ERROR_KIND_SYSTEM) {
        if (id == SYSTEM_ERROR_E64) {
            // Passes true because MAIN_errorView picks the next state afterwards. The done mark
            // this leaves keeps the exit of MAIN_errorConfirm from publishing the request twice.
            fibResetCheck(" sending fib reset1 to filter models from main model NONCRITICAL_ERROR_CLEAR \n", true);
            errorOverride();
        } else if (id == SYSTEM_ERROR_E91) {
            fib_reset_request();
            fibReset_ = 1;
            errorClear();
        } else {
            errorClear();
        }
        services_->popup_close();
        keyboardCloseOnHome(true);
        services_->screen_refresh();
        return;
    }
    // E43 is the one vat error also cleared in the error manager here; for the others only the
    // display is closed.
    if (id == VAT_ERROR_E43)
        errorClear();
    services_->vat_error_clear(id, vatOfGroup());
    keyboardCloseOnHome(true);
}

// Acts on the operator's confirmation. It leaves fibReset_ at 1 for E91 and the clear_all valve
// errors, and the caller then goes through MAIN_fibResetWait instead of straight to idle.
void MainSupervisor::confirm()
{
    const std::uint32_t id = shownId();
    if (shownGroup() == ERROR_KIND_SYSTEM) {
        switch (id) {
        case SYSTEM_ERROR_E64:
            services_->e64_clear_send(1);
            services_->fib_start();
            errorClear();
            return;
        case SYSTEM_ERROR_E91:
            fib_reset_request();
            fibReset_ = 1;
            errorClear();
            return;
        case SYSTEM_ERROR_E41: {
            const std::uint32_t fib_missing = NVM_paramGetValue(FIB_MISSING);
            const auto record = e41_record();
            e41_vat_off_flag(*services_, record);
            // While either board is missing E41 is only overridden, and its record stays as it is.
            if (services_->vib_busy() != 0 || fib_missing != 0) {
                errorOverride();
                return;
            }
            if (record[E41_ACTIVE] == E41_RECORD_SET)
                services_->e41_record_reset();
            errorClear();
            return;
        }
        default:
            errorClear();
            return;
        }
    }
    const std::uint8_t vat = vatOfGroup();
    if (id == VAT_ERROR_E29) {
        errorClear();
        services_->sib_ato_alarm_reset(VAT_ID_RIGHT);
    } else if (id == VAT_ERROR_E37) {
        errorClear();
        services_->vib_e37_clear(VAT_ID_RIGHT);
    } else if (id == VAT_ERROR_E43) {
        // The error stays until the sensor reports again.
        NVM_paramSetValue(OIL_SENSOR_FAIL_COUNT_RIGHT, 0);
        NVM_paramSetValue(OIL_LEVEL_SENSOR_FAILED_RIGHT, 0);
        services_->vat_off_flag_set(vat);
    } else if (const ValveErrorRow* row = valve_error(shownGroup(), id)) {
        fib_reset_request();
        // The error is left uncleared and fibReset_ stays 0, so the supervisor goes straight to
        // idle.
        if (row->confirm == ValveConfirm::request_only)
            return;
        errorClear();
        services_->vat_valve_errors_cleared(vat);
        if (row->confirm == ValveConfirm::clear_all) {
            clearValveErrorByte();
            fibReset_ = 1;
            clearAllValveErrors();
        }
    } else {
        errorClear();
    }
}

// Declining mostly overrides the error instead of clearing it. The caller then goes to idle
// without looking at fibReset_.
void MainSupervisor::cancel()
{
    const std::uint32_t id = shownId();
    const bool system = shownGroup() == ERROR_KIND_SYSTEM;
    if (system && id == SYSTEM_ERROR_E41) {
        const auto record = e41_record();
        e41_vat_off_flag(*services_, record);
        // E41 is cleared when its record is no longer set, so there is nothing left to override.
        if (record[E41_ACTIVE] == E41_RECORD_SET)
            errorOverride();
        else
            errorClear();
    } else if (id == SYSTEM_ERROR_E64 && system) {
        services_->e64_clear_send(0);
        errorOverride();
    } else if (valve_error(shownGroup(), id) != nullptr) {
        errorOverride();
        services_->vat_valve_errors_cleared(vatOfGroup());
        services_->vat_switch_off(VAT_ID_RIGHT);
    } else if (!system && id == VAT_ERROR_E43) {
        errorOverride();
        services_->vat_off_flag_set(vatOfGroup());
    } else {
        errorOverride();
    }
}

// Publishes the filter-board reset request at most once per taken error: when E64 is shown and the
// filter board is absent, or when either quick parameter is 1. sets_fib_reset also asks for the
// pause before the next error.
void MainSupervisor::fibResetCheck(const char* why, bool sets_fib_reset)
{
    if (fibResetDone_ != 0)
        return;
    const bool fib_gone = shownGroup() == ERROR_KIND_SYSTEM && shownId() == SYSTEM_ERROR_E64 && services_->fib_present() == 0;
    if (fib_gone || NVM_paramGetValue(OIB_QUICK_RIGHT) == 1 || NVM_paramGetValue(OIB_QUICK_LEFT) == 1) {
        UIC_TRACE("%s", why);
        QF_publish_(&kFibResetReq);
        if (sets_fib_reset)
            fibReset_ = 1;
    }
    // Marked even when nothing was published, so the conditions are judged once per error;
    // entering MAIN_idle or MAIN_fibResetWait resets it.
    fibResetDone_ = 1;
}

void MainSupervisor::display(std::uint32_t step)
{
    const std::uint32_t id = shownId();
    if (shownGroup() != ERROR_KIND_SYSTEM) {
        services_->vat_error_show(id, vatOfGroup(), step);
        return;
    }
    if (step == STEP_SERVICE_REQUIRED)
        services_->popup_service_required(id);
    else if (step == STEP_WAIT)
        services_->popup_step0(id);
    else
        services_->popup_step2(id);
}

void MainSupervisor::displayClose()
{
    // Needs the group of the taken error, which is why the group is reset on entry to the next
    // state and not before the exit actions.
    if (shownGroup() == ERROR_KIND_SYSTEM)
        services_->popup_close();
    else
        services_->vat_error_clear(shownId(), vatOfGroup());
}

void MainSupervisor::keyboardCloseOnHome(bool trace)
{
    if (services_->on_home_screen() == 0)
        return;
    if (trace)
        UIC_TRACE(" Deleting password screen");
    services_->keyboard_close();
}

void MainSupervisor::errorClear() { services_->error_clear(shownId(), shownGroup()); }

void MainSupervisor::errorOverride() { services_->error_override(shownId(), shownGroup()); }

// Any group but the right one gives the left vat, so callers must have dealt with system errors
// first.
std::uint8_t MainSupervisor::vatOfGroup() const
{
    return shownGroup() == ERROR_KIND_RIGHT ? VAT_ID_RIGHT : VAT_ID_LEFT;
}

// ---- construction and access ----------------------------------------------------------

void MAIN_Init_Manager()
{
    g_object.init("MAIN_Init_Manager", LOC_INIT_TWICE);
}

void MAIN_Destroy_Manager() { g_object.reset(); }

MainSupervisor* MAIN_getAO()
{
    return g_object.get("MAIN_getAO", LOC_NOT_BUILT);
}

std::uint32_t MAIN_errorShownGet(const MainSupervisor* me) { return me != nullptr ? me->errorShown() : 0; }

std::uint8_t MAIN_isErrorShownForVat(std::uint8_t vat)
{
    const MainSupervisor* me = g_object.find();
    if (me == nullptr || me->errorShown() == 0)
        return 0;
    // The id and the group are two separate atomic loads, so the supervisor may return to idle
    // between them; the group is then MAIN_GROUP_NONE and the default case answers 0.
    switch (me->shownGroup()) {
    case ERROR_KIND_RIGHT:
        return vat == VAT_ID_RIGHT ? 1 : 0;
    case ERROR_KIND_LEFT:
        return vat == VAT_ID_LEFT ? 1 : 0;
    case ERROR_KIND_SYSTEM:
        return 1;
    default:
        return 0;
    }
}

void MAIN_postStatic(QEvt const* e)
{
    if (e == nullptr)
        return;
    MainSupervisor* me = g_object.find();
    // A priority of 0 means the active object has not been started. The event is then dropped
    // without being recycled, which is one reason it has to be a static one.
    if (me == nullptr || me->prio() == 0) {
        UIC_TRACE("main signal %u", e->sig);
        return;
    }
    QACTIVE_POST(me, e);
}
