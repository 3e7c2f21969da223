// The switch-on valve check of the vat manager: before a vat heats, the
// valves of the oil system must be closed. The check refuses to go on while
// this board itself holds the valves, asks the valve-interface board to close
// them all, tests them one at a time, waits for moving ones, drives a valve
// that has not closed once more and turns one that stays open into a valve
// error. The initial state of the on state then waits for both boards.

#include "control/vat/valve_check.h"

#include "can/can_signals.h"
#include "control/errors/error_codes.h"
#include "control/errors/error_manager.h"
#include "control/vat/vat_manager.h"
#include "control/vat/vat_manager_internal.h"
#include "control/boards/vib_board.h"
#include "params/param_ids.h"
#include "platform/platform_signals.h"
#include "platform/trace.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "ui/gui_app.h"

#include <array>

using namespace vat_internal;

namespace {

constexpr QTimeEvtCtr RETRY_TICKS = 1;
constexpr QTimeEvtCtr VALVE_TEST_TICKS = 100;
constexpr QTimeEvtCtr CLOSE_RETRY_TICKS = 800;
constexpr QTimeEvtCtr BOARDS_POLL_TICKS = 10;
constexpr QTimeEvtCtr ON_MINUTE_TICKS = 6000;
// Counted in TICK_1S_SIG events, unlike the timer constants above, which are in framework ticks.
constexpr std::uint8_t MOTION_WAIT_SECONDS = 8;
constexpr std::uint8_t VALVE_OFF = 0;

// Filter-board resets requested at the end of the check.
constexpr std::uint8_t FIB_RESET_AFTER_VALVE_ERROR = 4;
constexpr std::uint8_t FIB_RESET_AFTER_RETRY = 1;

// Valve error codes (one byte each of the valve error flags).
constexpr std::uint8_t VALVE_ERR_RV1_NOT_CLOSED = 0;
// These codes are also positions in the stored flag array, so each must stay below
// VALVE_ERROR_COUNT.
constexpr std::uint8_t VALVE_ERR_DV2_NOT_CLOSED = 2;
constexpr std::uint8_t VALVE_ERR_RV3_NOT_CLOSED = 4;
constexpr std::uint8_t VALVE_ERR_RV4_NOT_CLOSED = 6;

// Error types the vat view may show for a return valve left open, and the
// error each raises.
struct ShownValveError {
    std::uint32_t shown;
    std::uint32_t error_id;
};
constexpr std::array<ShownValveError, 3> kRightReturnValveErrors{{
    {12, VAT_ERROR_E35},
    {45, VAT_ERROR_E88},
    {47, VAT_ERROR_E90},
}};
constexpr ShownValveError kLeftReturnValveError{28, VAT_ERROR_E86};

// Errors a new switch-on clears first (kind 1).
constexpr std::array<std::uint32_t, 9> kValveErrorsCleared{
    VAT_ERROR_E35, VAT_ERROR_E34, VAT_ERROR_E32, VAT_ERROR_E85, VAT_ERROR_E86,
    VAT_ERROR_E87, VAT_ERROR_E88, VAT_ERROR_E90, VAT_ERROR_E89,
};

// The valve error a valve that stays open after its close retry sets.
constexpr std::array<std::uint8_t, VALVE_CHECK_VALVES> kValveErrorOfValve{
    VALVE_ERR_DV2_NOT_CLOSED, VALVE_ERR_RV1_NOT_CLOSED, VALVE_ERR_RV4_NOT_CLOSED, VALVE_ERR_RV3_NOT_CLOSED};

// Constant events with pool number 0: the framework does not recycle them, so both vats can post
// the same objects again and again without allocating.
constexpr QEvt kCheckNextValve{VAT_CHECK_NEXT_VALVE_SIG, 0, 0};
constexpr QEvt kValvesChecked{VAT_VALVES_CHECKED_SIG, 0, 0};
constexpr QEvt kFibError{FIB_ERROR_SIG, 0, 0};

// The flags are stored as one block, so changing one means reading all, setting it and writing all
// back.
std::array<std::uint8_t, VALVE_ERROR_COUNT> valve_error_flags()
{
    std::array<std::uint8_t, VALVE_ERROR_COUNT> flags{};
    NVM_paramGet(VALVE_ERROR_FLAGS, flags.data());
    return flags;
}

void fib_reset_request(std::uint8_t value)
{
    // The value goes in before the pending mark, so whoever acts on the mark finds the new value.
    NVM_paramSetValue(FIB_RESET_VALUE, value);
    NVM_paramSetValue(FIB_RESET_SEND_PENDING, 1);
}

// The filter board's last valve error asks for a reset when it is 2..5 or 9..12.
bool fib_valve_error_needs_reset(std::uint32_t id) { return (id >= 2 && id <= 5) || (id >= 9 && id <= 12); }

}  // namespace

// Fixes the order of the test: drain valve, RV1, then RV3 and RV4 where fitted. RV4 is asked about
// only after a fitted RV3; any other valve number ends the check.
std::uint32_t VAT_valveCheckNext(std::uint32_t valve)
{
    switch (valve) {
    case VALVE_CHECK_DRAIN:
        return VALVE_CHECK_RV1;
    case VALVE_CHECK_RV1:
        return GUI_App_IsReturnValvePresent(VALVE_CHECK_RV3) != 0 ? VALVE_CHECK_RV3 : VALVE_CHECK_DONE;
    case VALVE_CHECK_RV3:
        return GUI_App_IsReturnValvePresent(VALVE_CHECK_RV4) != 0 ? VALVE_CHECK_RV4 : VALVE_CHECK_DONE;
    default:
        return VALVE_CHECK_DONE;
    }
}

namespace vat_internal {

void oibMonitorDrive(std::uint8_t vat, std::uint8_t on, QActive* requester)
{
    VIB_OutputDrive(VIB_getAO(), vat == VAT_ID_LEFT ? VIB_OUTPUT_OIB_LEFT : VIB_OUTPUT_OIB_RIGHT, on, requester);
}

}  // namespace vat_internal

// ---- helpers -------------------------------------------------------------------------------

bool Vat::valveClosed() const
{
    return GUI_App_GetValveState(static_cast<std::uint8_t>(valveIndex_)) == vib::VALVE_CLOSED;
}

void Vat::valveNext()
{
    // The test timer may be periodic, so it is stopped first; another poll before the posted event
    // is handled could advance the check twice.
    poll_.disarm();
    const std::uint32_t next = VAT_valveCheckNext(valveIndex_);
    if (next == VALVE_CHECK_DONE) {
        // The outcome is posted, not acted on here, because the parent state VAT_valveCheck
        // handles both events for whichever substate called.
        QACTIVE_POST(this, &kValvesChecked);
        return;
    }
    valveIndex_ = next;
    QACTIVE_POST(this, &kCheckNextValve);
}

// ---- states ----------------------------------------------------------------------------------

QState Vat::VAT_valveRetry(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // A transition cannot be made from an entry action, so the decision waits one tick for the
        // poll event.
        poll_.armX(RETRY_TICKS, RETRY_TICKS);
        return handled();
    case QSIG_EXIT:
        poll_.disarm();
        return handled();
    // Consumed so that it does not rise to VAT_enabled; the flags are about to be cleared and the
    // drain valve tested anew.
    case VAT_DRAIN_VALVE_OPEN_ERROR_SIG:
        return handled();
    case VAT_POLL_SIG: {
        // Both conditions are needed: somebody holds the valves, and that holder is this board.
        // Valves held by another node do not stop the check here.
        if (GUI_App_GetValveOwnerNode() != VALVE_OWNER_NONE && GUI_App_IsValveOwnerNode() != 0)
            return tran(&Vat::VAT_faulted);
        const std::array<std::uint8_t, VALVE_ERROR_COUNT> none{};
        // Old flags have to go before the test, since VAT_initState chooses its branch from them
        // and would report an earlier failure again.
        NVM_paramSet(VALVE_ERROR_FLAGS, none.data());
        UIC_TRACE("Valve retry mechanism");
        for (std::uint32_t id : kValveErrorsCleared)
            ERROR_clear(ERROR_getAO(), id, ERROR_KIND_RIGHT);
        return tran(&Vat::VAT_valveCheck);
    }
    }
    return super(&Vat::VAT_enabled);
}

// Parent of the test states. Its entry sends the close-all command once; moving from valve to
// valve stays inside this state and does not send it again.
QState Vat::VAT_valveCheck(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        UIC_TRACE("CAN_RX : Close all valve sent");
        VIB_OutputDrive(VIB_getAO(), VIB_OUTPUT_CLOSE_ALL, 1, nullptr);
        // The event is handled only after this entry action has finished, so the valve index set
        // on the next line is in place in time.
        QACTIVE_POST(this, &kCheckNextValve);
        valveIndex_ = VALVE_CHECK_DRAIN;
        return handled();
    case VAT_DRAIN_VALVE_OPEN_ERROR_SIG:
        return handled();
    // Handled in the parent so that a switch-off request ends the check from each of the test
    // states below.
    case VAT_OFF_REQ_SIG:
        return tran(&Vat::VAT_off);
    // Closes the loop over the valves: the transition leaves the current substate and enters
    // VAT_valveCheckOne afresh, which restarts its timer for the new index.
    case VAT_CHECK_NEXT_VALVE_SIG:
        return tran(&Vat::VAT_valveCheckOne);
    case VAT_VALVES_CHECKED_SIG:
        // Reached only when the last valve has passed. A last error of 4 or 10 requests the reset,
        // while 7 does not.
        if (fib_valve_error_needs_reset(NVM_paramGetValue(FIB_LAST_VALVE_ERROR)))
            fib_reset_request(FIB_RESET_AFTER_VALVE_ERROR);
        return tran(&Vat::VAT_initState);
    }
    return super(&Vat::VAT_enabled);
}

QState Vat::VAT_valveCheckOne(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        retrySuccess_ = 0;
        if (pendingAction_ == VAT_PENDING_HEATING)
            statusPost(VAT_STATUS_VALVE_CHECK);
        else if (pendingAction_ == VAT_PENDING_HILIMIT_TEST)
            GUI_App_VatView_ShowValveCheck(id_);
        // The valve is judged only when this time is up, which gives the close-all command time to
        // take effect.
        poll_.armX(VALVE_TEST_TICKS, VALVE_TEST_TICKS);
        UIC_TRACE("Checking for valve: %u status", static_cast<unsigned>(valveIndex_));
        return handled();
    case QSIG_EXIT:
        poll_.disarm();
        return handled();
    case VAT_POLL_SIG:
        if (valveClosed()) {
            UIC_TRACE("valve: %u is closed , go and check for the next valve ", static_cast<unsigned>(valveIndex_));
            valveNext();
            return handled();
        }
        UIC_TRACE("valve: %u is not closed, try for closing ", static_cast<unsigned>(valveIndex_));
        return tran(&Vat::VAT_valveMotionWait);
    }
    return super(&Vat::VAT_valveCheck);
}

// Lets moving valves come to rest before a second close command. While they move, the ticks with
// counts 1 to 8 keep waiting and the ninth goes on regardless; if nothing moves, the first tick
// does.
QState Vat::VAT_valveMotionWait(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        valveWaitSeconds_ = 0;
        // Subscribed only while in this state, so the one-second signal is not delivered on its
        // account at other times.
        subscribe(TICK_1S_SIG);
        return handled();
    case QSIG_EXIT:
        unsubscribe(TICK_1S_SIG);
        return handled();
    case TICK_1S_SIG:
        ++valveWaitSeconds_;
        if (areValvesInMotion() != 0 && valveWaitSeconds_ <= MOTION_WAIT_SECONDS)
            return handled();
        return tran(&Vat::VAT_valveCloseRetry);
    }
    return super(&Vat::VAT_valveCheck);
}

QState Vat::VAT_valveCloseRetry(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        UIC_TRACE("valve: %u trying close again", static_cast<unsigned>(valveIndex_));
        // Unlike the close-all, this drives the single valve under test, with the valve index used
        // directly as the output number.
        VIB_OutputDrive(VIB_getAO(), static_cast<std::uint8_t>(valveIndex_), VALVE_OFF, this);
        // Armed without an interval, so the result is read exactly once after the longer wait.
        poll_.armX(CLOSE_RETRY_TICKS);
        return handled();
    case QSIG_EXIT:
        poll_.disarm();
        return handled();
    case VAT_POLL_SIG:
        if (valveClosed()) {
            retrySuccess_ = 1;
            UIC_TRACE(" Retry mechanism is succeed for valve: %u,go and check for next valve",
                      static_cast<unsigned>(valveIndex_));
            valveNext();
            return handled();
        }
        UIC_TRACE("Vat manager: Valve %u  has failed", static_cast<unsigned>(valveIndex_));
        retrySuccess_ = 0;
        // A drain valve that stays open ends the switch-on in the fault state, and the return
        // valves are not tested at all.
        if (valveIndex_ == VALVE_CHECK_DRAIN) {
            std::array<std::uint8_t, VALVE_ERROR_COUNT> flags = valve_error_flags();
            flags[VALVE_ERR_DV2_NOT_CLOSED] = 1;
            // Stored before the event is published, so a receiver that reads the flags finds the
            // drain error already set.
            NVM_paramSet(VALVE_ERROR_FLAGS, flags.data());
            QF_publish_(&kFibError);
            errorRaise(VAT_ERROR_E33);
            UIC_TRACE("RIGHT Drain valve retry failed throwing E33 error");
            return tran(&Vat::VAT_faulted);
        }
        // Must be set before the transition, because VAT_initState reads the error flags on entry.
        // The valves after this one are not tested.
        GUI_App_SetValveError(kValveErrorOfValve[valveIndex_], 0);
        return tran(&Vat::VAT_initState);
    }
    return super(&Vat::VAT_valveCheck);
}

// Final gate before the chosen operation. With a return-valve flag set it raises the matching
// error and arms no poll, so it does not move on by itself; otherwise it starts both boards and
// polls until they are ready.
QState Vat::VAT_initState(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY: {
        const std::array<std::uint8_t, VALVE_ERROR_COUNT> flags = valve_error_flags();
        UIC_TRACE("APP_Vatmanager : ValveState RV1Status %d", GUI_App_GetValveState(VALVE_CHECK_RV1));
        UIC_TRACE("APP_Vatmanager : ValveState RV3Status %d", GUI_App_GetValveState(VALVE_CHECK_RV3));
        UIC_TRACE("APP_Vatmanager : ValveState DV2Status %d", GUI_App_GetValveState(VALVE_CHECK_DRAIN));
        UIC_TRACE("APP_Vatmanager : ValveState RV4Status %d", GUI_App_GetValveState(VALVE_CHECK_RV4));
        if (flags[VALVE_ERR_RV1_NOT_CLOSED] == 1 || flags[VALVE_ERR_RV4_NOT_CLOSED] == 1) {
            UIC_TRACE("APP_Vatmanager INIT State : Return Valve right Error");
            // The error is raised only if the vat view is showing one of the listed types. A shown
            // type of 45 raises VAT_ERROR_E88; a type not in the table raises nothing.
            const std::uint32_t shown = gCookVATSpecific_Error_GetErrorType(VAT_ID_RIGHT);
            for (const ShownValveError& v : kRightReturnValveErrors) {
                if (v.shown == shown) {
                    UIC_TRACE("APP_Vatmanager INIT State : Show Return Valve screen");
                    ERROR_set(ERROR_getAO(), v.error_id, ERROR_KIND_RIGHT);
                }
            }
            retrySuccess_ = 0;
        } else if (flags[VALVE_ERR_RV3_NOT_CLOSED] == 1) {
            UIC_TRACE("APP_Vatmanager INIT State : Return Valve left Error");
            if (gCookVATSpecific_Error_GetErrorType(VAT_ID_RIGHT) == kLeftReturnValveError.shown) {
                UIC_TRACE("APP_Vatmanager INIT State : Show Return Valve screen");
                ERROR_set(ERROR_getAO(), kLeftReturnValveError.error_id, ERROR_KIND_RIGHT);
            }
            retrySuccess_ = 0;
        } else {
            poll_.armX(BOARDS_POLL_TICKS, BOARDS_POLL_TICKS);
            VIB_start(VIB_getAO(), nullptr);
            SIB_start(board_, nullptr);
            UIC_TRACE(" i am in  checking loss of comm");
            mode_.store(VAT_MODE_SWITCH_ON);
            const ParamId retry_flag = id_ == VAT_ID_LEFT ? VALVE_RETRY_LEFT : VALVE_RETRY_RIGHT;
            // A close retry may have succeeded just now or been noted in the stored flag. Both are
            // cleared after the request, so one success leads to one reset.
            if (retrySuccess_ == 1 || NVM_paramGetValue(retry_flag) == 1) {
                fib_reset_request(FIB_RESET_AFTER_RETRY);
                UIC_TRACE(" Retry success ,Giving FIB Reset 1 ");
                retrySuccess_ = 0;
                NVM_paramSetValue(retry_flag, 0);
            }
        }
        return handled();
    }
    case QSIG_EXIT:
        poll_.disarm();
        // The count of minutes switched on begins when this state is left, so time spent waiting
        // for the boards is not included.
        onMinutes_ = 0;
        onMinute_.armX(ON_MINUTE_TICKS, ON_MINUTE_TICKS);
        oibMonitorDrive(id_, 1, this);
        return handled();
    case VAT_POLL_SIG: {
        // Each vat looks only at the communication state of its own side.
        const std::uint8_t sib_missing =
            id_ == VAT_ID_LEFT ? SIB_commFailLeftGet(board_) : SIB_commFailRightGet(board_);
        // Both boards must be ready at the same poll; otherwise nothing changes and the periodic
        // timer asks again.
        if (sib_missing != 0 || GUI_App_GetVibBusyFlag() != 0)
            return handled();
        switch (pendingAction_) {
        case VAT_PENDING_HEATING:
            return tran(&Vat::VAT_heating);
        case VAT_PENDING_BOIL_OUT:
            return tran(&Vat::VAT_boilOutConfig);
        case VAT_PENDING_HILIMIT_TEST:
            return tran(&Vat::VAT_hiLimitConfig);
        // With no pending action the state keeps polling, so an action set later is picked up at
        // the next poll.
        default:
            return handled();
        }
    }
    }
    return super(&Vat::VAT_on);
}
