// The deep clean with the oil disposed of to the bulk tank, through the
// front disposal or with the external wand: start and the oil's way, the
// disposal, solution and boil-out or cold soak, rinse, the refill by hand or
// from bulk, end. Built on the frame's step actions, blockers, resume table
// and drain-back form.

#include "can/can_send.h"
#include "can/fib_messages.h"
#include "control/vat/vat_signals.h"
#include "filtration/deep_clean/deep_clean_internal.h"
#include "filtration/filter_main/filter_main.h"
#include "filtration/filter_service/filter_service.h"
#include "filtration/devices/valve_control.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/platform_signals.h"
#include "ui/gui_app.h"
#include "ui/gui_app_filtration.h"
#include "ui/gui_app_valves.h"

#include <atomic>

using namespace deep_clean;

namespace {

// Length of the vat drain with the front disposal, in place of the 35 s of DRAIN_SECONDS.
// rtiDrainValveDrive and rtiDraining each choose between the two by WasteOilType_, and both
// choices have to agree, or the time left would start from another length than the one the step
// timer is armed with.
constexpr std::uint16_t FRONT_DRAIN_SECONDS = 11;
// Counted down one per TICK_1S_SIG in rtiDisposingBulk, so 240 means four minutes of pumping. Time
// spent in a blocker step is not counted, because the tick subscription ends with the disposal
// step.
constexpr std::uint16_t BULK_DISPOSE_SECONDS = 240;
constexpr std::uint16_t WAND_SECONDS = 120;
constexpr std::uint32_t TRIGGER_MAIN = 0;

// Oil systems: refilled by hand or from bulk.
constexpr std::uint32_t OIL_MANUAL = 1;
constexpr std::uint32_t OIL_BULK = 2;

// Fill-from-bulk prompts.
constexpr std::uint32_t FFB_START = 0;
constexpr std::uint32_t FFB_HOLD = 2;
constexpr std::uint32_t FFB_STOPPED = 3;
constexpr std::uint32_t FFB_WAIT = 5;
constexpr std::uint32_t FFB_CLOSING = 6;

// Holds a usable function from the start, and the setter below swaps null for the default, so the
// fill steps call the loaded pointer without a check. It is atomic because it may be replaced from
// another thread than the machine's; each prompt loads it anew, so a replacement takes effect from
// the next prompt on.
std::atomic<void (*)(std::uint32_t, std::uint8_t)> g_fillBulkPanel{GUI_App_FillFromBulk_Show};

std::uint32_t param(ParamId id) { return NVM_paramGetValue(id); }

}  // namespace

// Puts another panel function in place of the fill-from-bulk prompts; null brings the default
// back. The pointer is shared by the machines of both vats, which is why the function gets the vat
// as its second argument.
void DEEP_CLEAN_fillBulkPanelSet(void (*show)(std::uint32_t prompt, std::uint8_t vat))
{
    g_fillBulkPanel.store(show != nullptr ? show : GUI_App_FillFromBulk_Show);
}

// Super-state of the bulk, front and, through deepCleanWand, wand steps. A step returns what it
// does not handle to this function, so the end notice, the blocked signal and the resume signals
// are dealt with once here, and the rest goes on to deepClean. Moves between two steps below it do
// not run its entry or exit.
QState DeepClean::deepCleanRti(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        sequenceEnter();
        return handled();
    case QSIG_EXIT:
        // The end notice and the reset of Filtration_State are left out in two cases: the oil is
        // being saved, where rtiSaveOil has handed the run to RemovePanSdu, or an exit was
        // requested. Both flags must therefore be set before the transition that leaves this
        // super-state, since this exit action runs as part of it.
        if (isSavingOil.load() != 1 && exitRequested_ != 1) {
            endNotify();
            Filtration_State.store(0);
        }
        return handled();
    case QSIG_INIT:
        return tran(&DeepClean::rtiStart);
    case DEEP_CLEAN_BLOCKED_SIG:
        return tran(&DeepClean::filtrationBlockedRti);
    }
    // Disposing cannot be a row of the table below, because its target depends on the waste type:
    // bulk goes back to the timed pumping, front to the step that watches the dispose valve. With
    // another type the signal is consumed and the current step stays; the wand has a resume signal
    // of its own.
    if (e->sig == DC_RESUME_SIGNALS[DC_RESUME_DISPOSING]) {
        if (WasteOilType_ == WASTE_BULK) return tran(&DeepClean::rtiDisposingBulk);
        if (WasteOilType_ == WASTE_FRONT) return tran(&DeepClean::rtiDisposingFront);
        return handled();
    }
    // Filling resumes at rtiStopFilling and not at rtiStartFilling: the bulk pump stays off after
    // a blocker until the crew confirms there and again at the hold prompt. The other rows lead
    // back into the very step that was interrupted, whose entry action then sets up its timers and
    // subscriptions afresh.
    static const std::array<ResumeRow, 4> kResumeTargets{{
        {DC_RESUME_SIGNALS[DC_RESUME_FILLING], &DeepClean::rtiStopFilling},
        {DC_RESUME_SIGNALS[DC_RESUME_WAND_DISPOSING], &DeepClean::wandDisposing},
        {DC_RESUME_SIGNALS[DC_RESUME_DRAINING], &DeepClean::rtiDraining},
        {DC_RESUME_SIGNALS[DC_RESUME_RINSE_DRAINING], &DeepClean::rtiRinseDraining},
    }};
    if (const StateFn target = resumeTarget(e->sig, kResumeTargets)) return tran(target);
    return super(&DeepClean::deepClean);
}

// Handles nothing itself, and only groups the wand steps. Their blocked and resume signals still
// reach deepCleanRti, and going from a wand step to rtiSolutionAdded leaves this state but not
// deepCleanRti, so no end notice is sent on the way.
QState DeepClean::deepCleanWand(QEvt const*) { return super(&DeepClean::deepCleanRti); }

// ---- start ---------------------------------------------------------------------------------------------

QState DeepClean::rtiStart(QEvt const* e)
{
    static const Start form{&DeepClean::deepCleanRti, &DeepClean::rtiSwitchVatOff, &DeepClean::rtiConfirm,
                            &DeepClean::rtiSolutionRemoved, false, false};
    return start(e, form);
}

QState DeepClean::rtiSwitchVatOff(QEvt const* e)
{
    static const SwitchVatOff form{&DeepClean::deepCleanRti, &DeepClean::rtiConfirm, &DeepClean::rtiSolutionRemoved};
    return switchVatOff(e, form);
}

QState DeepClean::rtiConfirm(QEvt const* e)
{
    static const Confirm form{&DeepClean::deepCleanRti, true, true, &DeepClean::rtiSaveOil,
                              &DeepClean::rtiIsOilDisposed};
    return confirm(e, form);
}

QState DeepClean::rtiSaveOil(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(30);
        panCheckOff();
        // Makes the next entry of rtiDraining show the time left at once. That step clears the
        // flag on its exit, so a later entry, such as a resume after a blocker, leaves the display
        // to the one-second tick.
        disposeTimeShown_ = 1;
        return handled();
    case UI_BUTTON_CONFIRM:
        // The saved oil goes the disposal unit's way; leaving this
        // super-state then sends no end notification.
        isSavingOil.store(1);
        resumeIndex_ = DC_RESUME_PAN_EMPTY;
        return tran(&DeepClean::RemovePanSdu);
    case UI_BUTTON_CANCEL:
        // Clears the flag that the confirm branch sets, so that leaving deepCleanRti later sends
        // the end notice and resets Filtration_State as usual.
        isSavingOil.store(0);
        return tran(&DeepClean::rtiIsOilDisposed);
    }
    return super(&DeepClean::deepCleanRti);
}

// Yes means there is no oil left to drain, so the run skips the drain and the disposal: pan out,
// pan empty, then rtiSolutionAdded. No starts the disposal that fits the waste type.
QState DeepClean::rtiIsOilDisposed(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(45);
        panCheckOff();
        disposeTimeShown_ = 1;
        return handled();
    case UI_BUTTON_CONFIRM:
        return tran(&DeepClean::rtiWaitPanOut);
    case UI_BUTTON_CANCEL:
        // The wand takes the oil straight from the vat, so it needs neither the tank check nor the
        // drain into the pan. Bulk and front both go on to rtiTankCheck, which lets the front
        // disposal through without a tank reading.
        return WasteOilType_ == WASTE_WAND ? tran(&DeepClean::wandSystemInPlace) : tran(&DeepClean::rtiTankCheck);
    }
    return super(&DeepClean::deepCleanRti);
}

QState DeepClean::rtiWaitPanOut(QEvt const* e)
{
    static const PanOut form{&DeepClean::deepCleanRti, 25, false, false, false, nullptr, nullptr,
                             &DeepClean::rtiIsFilterPanEmpty};
    return panOut(e, form);
}

QState DeepClean::rtiIsFilterPanEmpty(QEvt const* e)
{
    static const Question form{&DeepClean::deepCleanRti, 27, false, &DeepClean::rtiSolutionAdded,
                               &DeepClean::rtiEmptyPan};
    return question(e, form);
}

QState DeepClean::rtiEmptyPan(QEvt const* e)
{
    static const EmptyPan form{&DeepClean::deepCleanRti, 43, 43, true};
    return emptyPan(e, form);
}

// ---- draining and disposal -----------------------------------------------------------------------------

QState DeepClean::rtiTankCheck(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // Polls every 100 ticks, which is one second, with the first check one second after entry.
        // The timer and its signal are shared with many other steps, so the exit has to disarm it:
        // in rtiDraining, for example, the same signal means that the drain time is over.
        stepTimer_.armX(100, 100);
        panCheckOff();
        return handled();
    case QSIG_EXIT:
        stepTimer_.disarm();
        return handled();
    case DEEP_CLEAN_STEP_SIG: {
        // The front disposal does not fill the bulk tank, so a full tank must not hold it up; the
        // tank status is left unread.
        if (param(WASTE_OIL_TYPE) == WASTE_FRONT) return tran(&DeepClean::rtiInsertPan);
        // Any other reading than full or not full: the tank is asked again.
        const std::uint32_t full = param(RTI_TANK_FULL_STATUS);
        if (full == 1) return tran(&DeepClean::rtiBulkTankFull);
        if (full == 0) return tran(&DeepClean::rtiInsertPan);
        return handled();
    }
    }
    return super(&DeepClean::deepCleanRti);
}

// Reached from two sides: from rtiTankCheck before anything is drained, and from rtiBulkTankExit
// when the tank fills up during the disposal, by then with the pump off and the valves commanded
// closed. Confirm is the one button handled here, and it ends the deep clean instead of going on.
QState DeepClean::rtiBulkTankFull(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(7);
        panCheckOff();
        return handled();
    case UI_BUTTON_CONFIRM:
        services_->sib_v_relay_off(vat());
        return finish(false);
    }
    return super(&DeepClean::deepCleanRti);
}

QState DeepClean::rtiInsertPan(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        status(26, 0);
        stepTimer_.armX(100, 100);
        panCheckOff();
        return handled();
    case QSIG_EXIT:
        stepTimer_.disarm();
        return handled();
    case DEEP_CLEAN_STEP_SIG: {
        const std::uint32_t pan = param(FILTER_PAN_SWITCH);
        // The prompt comes up only on a definite "out" reading. With a reading that is neither in
        // nor out, the panel is left as it is and the switch is read again a second later.
        if (pan == FILTER_PAN_OUT) {
            show(8);
        } else if (pan == FILTER_PAN_IN) {
            // rtiDraining reports RemainingTime_ in its status on entry, so a value left from an
            // earlier step has to be cleared before the drain begins. insertCaddyYes does the same
            // ahead of the rinse.
            RemainingTime_ = 0;
            return tran(&DeepClean::rtiDrainValveDrive);
        }
        return handled();
    }
    }
    return super(&DeepClean::deepCleanRti);
}

QState DeepClean::rtiDrainValveDrive(QEvt const* e)
{
    // The form is static and shared by the machines of both vats, so its function captures nothing
    // and reaches the vat's data through me. The time left is set here and not in the entry of
    // rtiDraining, because that step is entered again after a blocker, and a reset there would
    // lose the seconds already drained.
    static const ValveDrive form{&DeepClean::deepCleanRti, nullptr, true, 9, 3, VALVE_SET_DV2,
                                 [](DeepClean& me) {
                                     me.DrainingTimeLeft_ =
                                         me.WasteOilType_ == WASTE_FRONT ? FRONT_DRAIN_SECONDS : DRAIN_SECONDS;
                                 },
                                 &DeepClean::rtiDraining};
    return valveDrive(e, form);
}

QState DeepClean::rtiDraining(QEvt const* e)
{
    const std::uint16_t full = WasteOilType_ == WASTE_FRONT ? FRONT_DRAIN_SECONDS : DRAIN_SECONDS;
    switch (e->sig) {
    case QSIG_ENTRY:
        // The early exit is closed off for as long as the oil is draining. The exit action opens
        // it again whichever way the step is left: time over, blocker or a transition of a
        // super-state.
        exitAllowed(0);
        show(9);
        status(3, RemainingTime_);
        if (disposeTimeShown_ == 1) showTime(DrainingTimeLeft_);
        // Two clocks run side by side: the step timer ends the drain with DEEP_CLEAN_STEP_SIG,
        // while the one-second tick updates the time left and looks for blockers.
        armTimedStep(full);
        subscribe(TICK_1S_SIG);
        rightPanCheckOff();
        return handled();
    case QSIG_EXIT:
        unsubscribe(TICK_1S_SIG);
        stepTimer_.disarm();
        disposeTimeShown_ = 0;
        exitAllowed(1);
        return handled();
    case TICK_1S_SIG:
        countedSecond(DrainingTimeLeft_, full, 28);
        rightPanCheckOff();
        if (checkBlockers() == 1) block(DC_RESUME_DRAINING);
        return handled();
    case DEEP_CLEAN_STEP_SIG:
        return tran(&DeepClean::rtiIsVatEmpty);
    }
    return super(&DeepClean::deepCleanRti);
}

// No takes the crew back to rtiDraining for another drain; yes goes on to the drain-back.
QState DeepClean::rtiIsVatEmpty(QEvt const* e)
{
    static const VatEmpty form{&DeepClean::deepCleanRti, &DeepClean::drainWaterBackRtiAfterVatEmpty,
                               &DeepClean::rtiDraining};
    return isVatEmpty(e, form);
}

QState DeepClean::drainWaterBackRtiAfterVatEmpty(QEvt const* e)
{
    static const DrainBack form{&DeepClean::deepCleanRti, [](const DeepClean& me) -> StateFn {
                                    // Bulk goes straight to the dispose valve. The front disposal
                                    // first has the vat scrubbed, the drain closed and the
                                    // container placed, and reaches rtiOpenDisposeValve only after
                                    // that. Null names no next step for other types; the wand has
                                    // its own drain-back step further down.
                                    if (me.WasteOilType_ == WASTE_BULK) return &DeepClean::rtiOpenDisposeValve;
                                    if (me.WasteOilType_ == WASTE_FRONT) return &DeepClean::rtiScrubComplete;
                                    return nullptr;
                                }};
    return drainBack(e, form);
}

QState DeepClean::rtiOpenDisposeValve(QEvt const* e)
{
    static const DisposeValve form{&DeepClean::deepCleanRti, 10, 34, VALVE_PAIR_OPEN, false,
                                   [](const DeepClean& me) -> StateFn {
                                       if (me.WasteOilType_ == WASTE_FRONT) return &DeepClean::rtiDisposingFront;
                                       if (me.WasteOilType_ != WASTE_BULK) return nullptr;
                                       // Asks rtiDisposingBulk to load the full 240 s on its first
                                       // tick. It is set here, on the way from the valve step, and
                                       // not in the entry of the disposal, because a resume after
                                       // a blocker enters that step directly and should go on with
                                       // the seconds that were left.
                                       stepTimerRestart.store(1);
                                       return &DeepClean::rtiDisposingBulk;
                                   }};
    return disposeValve(e, form);
}

QState DeepClean::rtiDisposingBulk(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // The four fields are, in order, the drain valves, the return valve, the pump and the bulk
        // pump. KEEP leaves a field as it is, so this starts the pump without moving a valve.
        // pumpOn_ is the machine's own record of that output and is updated by hand beside each
        // pump command in these steps.
        fibCommand(KEEP, KEEP, ON, KEEP);
        pumpOn_ = 1;
        show(11);
        status(35, BULK_DISPOSE_SECONDS);
        subscribe(TICK_1S_SIG);
        disposeTimer_.armX(100, 100);
        panCheckOff();
        checkDisposeValve_ = 1;
        return handled();
    case QSIG_EXIT:
        disposeTimer_.disarm();
        unsubscribe(TICK_1S_SIG);
        exitAllowed(1);
        return handled();
    case TICK_1S_SIG:
        // The reload and the first decrement fall in the same tick, so the first time shown is 239
        // and zero comes on the 240th tick. A disposal interrupted at 100 without the restart flag
        // shows 99 on its first tick after the resume.
        if (stepTimerRestart.load() == 1) {
            bulkCountdown_ = BULK_DISPOSE_SECONDS;
            stepTimerRestart.store(0);
        }
        exitAllowed(1);
        if (bulkCountdown_ != 0) --bulkCountdown_;
        showTime(bulkCountdown_);
        // Leaves with the pump still running, since the exit action does not stop it; the form of
        // rtiRemovePanAfterDisposal holds the command that does. The check stands before the
        // blockers, so a blocker found in the last second does not hold up a finished disposal.
        if (bulkCountdown_ == 0) return tran(&DeepClean::rtiRemovePanAfterDisposal);
        if (checkBlockers() == 1) block(DC_RESUME_DISPOSING);
        return handled();
    case DEEP_CLEAN_DISPOSE_SIG:
        if (param(WASTE_OIL_TYPE) == WASTE_FRONT) return handled();
        // Read once a second on disposeTimer_, apart from the countdown. A full tank stops the
        // pump here at once, because this way out does not pass through rtiRemovePanAfterDisposal.
        if (param(RTI_TANK_FULL_STATUS) == 1) {
            fibCommand(KEEP, KEEP, OFF, KEEP);
            pumpOn_ = 0;
            return tran(&DeepClean::rtiBulkTankExit);
        }
        return handled();
    }
    return super(&DeepClean::deepCleanRti);
}

QState DeepClean::rtiBulkTankExit(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // Waits 200 ticks, two seconds, between the pump's stop and the closing of the drain
        // valves, so the two commands do not go out together. valvesOpen_ is cleared with the
        // close command, and only then does the crew see that the tank is full.
        stepTimer_.armX(200, 200);
        return handled();
    case QSIG_EXIT:
        stepTimer_.disarm();
        return handled();
    case DEEP_CLEAN_STEP_SIG:
        fibCommand(OFF, KEEP, KEEP, KEEP);
        valvesOpen_ = 0;
        return tran(&DeepClean::rtiBulkTankFull);
    }
    return super(&DeepClean::deepCleanRti);
}

// This disposal has no time limit: the pump runs until the dispose valve is no longer read as
// open, which the step checks once a second.
QState DeepClean::rtiDisposingFront(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        exitAllowed(1);
        fibCommand(KEEP, KEEP, ON, KEEP);
        pumpOn_ = 1;
        show(24);
        disposeTimer_.armX(100, 100);
        panCheckOff();
        // Closing the dispose valve ends this disposal: it is no blocker here.
        checkDisposeValve_ = 0;
        return handled();
    case QSIG_EXIT:
        disposeTimer_.disarm();
        exitAllowed(1);
        return handled();
    case DEEP_CLEAN_DISPOSE_SIG:
        // Anything but VALVE_PAIR_OPEN ends the disposal, so a valve still on its way counts as
        // closed. The valve is looked at before the blockers, so a finished disposal moves on even
        // if a blocker shows up in the same second.
        if (services_->dispose_valve_state() != VALVE_PAIR_OPEN) return tran(&DeepClean::rtiRemovePanAfterDisposal);
        if (checkBlockers() == 1) block(DC_RESUME_DISPOSING);
        return handled();
    }
    return super(&DeepClean::deepCleanRti);
}

QState DeepClean::rtiRemovePanAfterDisposal(QEvt const* e)
{
    static const PanOut form{&DeepClean::deepCleanRti, 100, false, true, false,
                             [](DeepClean& me) {
                                 // Stops the pump that either disposal step started; neither of
                                 // them does so on its normal way here.
                                 me.fibCommand(KEEP, KEEP, OFF, KEEP);
                                 me.pumpOn_ = 0;
                             },
                             [](DeepClean& me) { me.exitAllowed(1); }, &DeepClean::isPanEmptyRti};
    return panOut(e, form);
}

QState DeepClean::isPanEmptyRti(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(27);
        panCheckOff();
        return handled();
    case UI_BUTTON_CONFIRM:
        CAN_Send_OIP_Clear(vat());
        // From here on the blocker check has to expect a closed dispose valve, as the disposal is
        // over. With the front disposal the crew has already moved the valve, so that way goes
        // straight to the wand's removal; with bulk the valve still has to be closed at the next
        // step.
        expectedDisposeValve_ = VALVE_PAIR_CLOSED;
        if (WasteOilType_ == WASTE_BULK) return tran(&DeepClean::rtiCloseDisposeValve);
        if (WasteOilType_ == WASTE_FRONT) return tran(&DeepClean::rtiDetachWand);
        return handled();
    case UI_BUTTON_CANCEL:
        // The crew's no takes the same route as the end of a blocker: the disposing resume signal
        // in deepCleanRti picks the bulk or the front step, so the waste type is not tested again
        // here.
        resumeIndex_ = DC_RESUME_DISPOSING;
        resume(DC_RESUME_DISPOSING);
        return handled();
    }
    return super(&DeepClean::deepCleanRti);
}

QState DeepClean::rtiCloseDisposeValve(QEvt const* e)
{
    static const DisposeValve form{&DeepClean::deepCleanRti, 14, 36, VALVE_PAIR_CLOSED, true,
                                   [](const DeepClean&) -> StateFn { return &DeepClean::rtiDisposeCountdown; }};
    return disposeValve(e, form);
}

QState DeepClean::rtiDisposeCountdown(QEvt const* e)
{
    static const Countdown form{&DeepClean::deepCleanRti, &DeepClean::rtiCloseDrainAfterDisposal, false, true};
    return alertCountdown(e, form);
}

QState DeepClean::rtiCloseDrainAfterDisposal(QEvt const* e)
{
    static const CloseDrain form{&DeepClean::deepCleanRti, &DeepClean::rtiSolutionAdded};
    return closeDrain(e, form);
}

QState DeepClean::rtiDetachWand(QEvt const* e)
{
    // The last field, the step for the crew's no, is null: there is no other way on than
    // confirming.
    static const Question form{&DeepClean::deepCleanRti, 52, false, &DeepClean::rtiSolutionAdded, nullptr};
    return question(e, form);
}

// First of the steps that only the front disposal takes between the drain and the pumping. The
// order is scrub, countdown, drain closed, disposal unit placed, container in place, and then the
// dispose valve opens. Bulk does its countdown and drain closing after the disposal instead.
QState DeepClean::rtiScrubComplete(QEvt const* e)
{
    static const Question form{&DeepClean::deepCleanRti, 23, true, &DeepClean::rtiScrubCountdown, nullptr};
    return question(e, form);
}

QState DeepClean::rtiScrubCountdown(QEvt const* e)
{
    static const Countdown form{&DeepClean::deepCleanRti, &DeepClean::rtiCloseDrainAfterClean, false, true};
    return alertCountdown(e, form);
}

QState DeepClean::rtiCloseDrainAfterClean(QEvt const* e)
{
    static const CloseDrain form{&DeepClean::deepCleanRti, &DeepClean::rtiPositionDisposalUnit};
    return closeDrain(e, form);
}

QState DeepClean::rtiPositionDisposalUnit(QEvt const* e)
{
    static const Question form{&DeepClean::deepCleanRti, 51, false, &DeepClean::rtiDisposeContainerInPlace, nullptr};
    return question(e, form);
}

QState DeepClean::rtiDisposeContainerInPlace(QEvt const* e)
{
    static const Prompt form{&DeepClean::deepCleanRti, 5, true, nullptr,
                             [](DeepClean&) { stepTimerRestart.store(1); }, nullptr, &DeepClean::rtiOpenDisposeValve};
    return prompt(e, form);
}

// ---- solution, boil-out, rinse -------------------------------------------------------------------------

QState DeepClean::rtiSolutionAdded(QEvt const* e)
{
    // All three waste types meet here. From this step on they share one path up to the refill,
    // apart from the split into a left and a right boil-out.
    static const SolutionAdded form{&DeepClean::deepCleanRti, &DeepClean::rtiBoilOutLeft, &DeepClean::rtiBoilOutRight};
    return solutionAdded(e, form);
}

QState DeepClean::rtiBoilOutLeft(QEvt const* e)
{
    static const BoilOut form{&DeepClean::deepCleanRti, DEEP_CLEANING_SDU, true, true, &DeepClean::rtiBoilOutStopLeft};
    return boilOut(e, form);
}

QState DeepClean::rtiBoilOutRight(QEvt const* e)
{
    static const BoilOut form{&DeepClean::deepCleanRti, DEEP_CLEANING_SDU_RIGHT, true, true,
                              &DeepClean::rtiBoilOutStopRight};
    return boilOut(e, form);
}

QState DeepClean::rtiBoilOutStopLeft(QEvt const* e)
{
    // The timer and the signal belong together: stepTimer_ posts DEEP_CLEAN_STEP_SIG, while the
    // right side uses rightOffTimer_ with DEEP_CLEAN_RIGHT_OFF_SIG and another idle signal of the
    // filter board. The timer is a pointer to member, so the static form works for whichever
    // instance runs the step.
    static const BoilOutStop form{&DeepClean::deepCleanRti, FIB_FILTER_IDLE_LEFT_SIG, &DeepClean::stepTimer_,
                                  DEEP_CLEAN_STEP_SIG, &DeepClean::rtiCleanDone};
    return boilOutStop(e, form);
}

QState DeepClean::rtiBoilOutStopRight(QEvt const* e)
{
    static const BoilOutStop form{&DeepClean::deepCleanRti, FIB_FILTER_IDLE_SIG, &DeepClean::rightOffTimer_,
                                  DEEP_CLEAN_RIGHT_OFF_SIG, &DeepClean::rtiCleanDone};
    return boilOutStop(e, form);
}

QState DeepClean::rtiCleanDone(QEvt const* e)
{
    static const CleanDone form{&DeepClean::deepCleanRti, &DeepClean::rtiRemoveFilterPan, nullptr};
    return cleanDone(e, form);
}

QState DeepClean::rtiRemoveFilterPan(QEvt const* e)
{
    static const PanOut form{&DeepClean::deepCleanRti, 100, true, true, false, nullptr, nullptr,
                             &DeepClean::insertDisposalRtiChecks};
    return panOut(e, form);
}

QState DeepClean::insertDisposalRtiChecks(QEvt const* e)
{
    static const InsertCaddy form{&DeepClean::deepCleanRti, false, &DeepClean::insertCaddyYes};
    return insertCaddy(e, form);
}

QState DeepClean::insertCaddyYes(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(services_->caddy_type() != 0 ? 60 : 40);
        return handled();
    case UI_BUTTON_CONFIRM:
        RemainingTime_ = 0;
        return tran(&DeepClean::rtiRinseValveDrive);
    }
    return super(&DeepClean::deepCleanRti);
}

QState DeepClean::rtiRinseValveDrive(QEvt const* e)
{
    // The rinse uses the valve step of the oil drain with two differences: it reports the solution
    // as removed, and it sets no DrainingTimeLeft_, because rtiRinseDraining counts in
    // rtiRinseCountdown_ with its own 11 s.
    static const ValveDrive form{&DeepClean::deepCleanRti,
                                 [](DeepClean& me) { CAN_Send_Solution_Removed(me.vat(), 1); },
                                 true, 9, 3, VALVE_SET_DV2, nullptr, &DeepClean::rtiRinseDraining};
    return valveDrive(e, form);
}

QState DeepClean::rtiRinseDraining(QEvt const* e)
{
    static const RinseDrain form{&DeepClean::deepCleanRti, &DeepClean::rtiRinseCountdown_, RINSE_SECONDS,
                                 [](DeepClean& me) {
                                     me.expectedDisposeValve_ = VALVE_PAIR_CLOSED;
                                     // Switches the dispose valve check on again. The front
                                     // disposal turned it off, since there the closing valve was
                                     // the normal end, and without this line an open valve would
                                     // go unnoticed during the rinse.
                                     me.checkDisposeValve_ = 1;
                                     me.sibCleaningSetup();
                                 },
                                 true, true, &DeepClean::rtiSolutionRemoved};
    return rinseDrain(e, form);
}

// Follows the rinse drain, and is also named as a target by rtiStart and rtiSwitchVatOff, so a run
// can come here without having gone through the disposal, soak and rinse steps above.
QState DeepClean::rtiSolutionRemoved(QEvt const* e)
{
    static const Next form{&DeepClean::deepCleanRti, &DeepClean::drainWaterBackRti};
    return solutionRemoved(e, form);
}

QState DeepClean::drainWaterBackRti(QEvt const* e)
{
    static const DrainBack form{&DeepClean::deepCleanRti,
                                [](const DeepClean&) -> StateFn { return &DeepClean::rtiRinseCountdown; }};
    return drainBack(e, form);
}

// At zero the drain valves close here, and the next step waits for them.
QState DeepClean::rtiRinseCountdown(QEvt const* e)
{
    // The tick is handled here ahead of the shared countdown, while entry, exit and the other
    // signals still go to alertCountdown below.
    switch (e->sig) {
    case TICK_1S_SIG:
        if (countdown_ != 0) --countdown_;
        if (countdown_ == 0) {
            closeDrainValves();
            // countdown_ stays at zero while the valves move, so without this each further tick
            // would send the close request again. The step is left on VALVES_CLOSE_DONE and not on
            // the countdown, which is also why the form below names no next step.
            unsubscribe(TICK_1S_SIG);
        }
        return handled();
    case VALVES_CLOSE_DONE:
        return tran(&DeepClean::rtiRemoveSolutionUnit);
    }
    static const Countdown form{&DeepClean::deepCleanRti, nullptr, true, true};
    return alertCountdown(e, form);
}

QState DeepClean::rtiRemoveSolutionUnit(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(39);
        stepTimer_.armX(100, 100);
        panCheckOff();
        return handled();
    case QSIG_EXIT:
        stepTimer_.disarm();
        exitAllowed(1);
        return handled();
    case DEEP_CLEAN_STEP_SIG:
        return handled();
    case UI_BUTTON_CONFIRM:
        return tran(&DeepClean::rtiIsFilterPanClean);
    }
    return super(&DeepClean::deepCleanRti);
}

// A no leads to the cleaning prompt and from there back to this question, so the loop goes on
// until the crew confirms that the pan is clean.
QState DeepClean::rtiIsFilterPanClean(QEvt const* e)
{
    static const Question form{&DeepClean::deepCleanRti, 44, false, &DeepClean::rtiVatAndPanDry,
                               &DeepClean::rtiCleanFilterPanEnd};
    return question(e, form);
}

QState DeepClean::rtiCleanFilterPanEnd(QEvt const* e)
{
    static const Question form{&DeepClean::deepCleanRti, 32, false, &DeepClean::rtiIsFilterPanClean, nullptr};
    return question(e, form);
}

// ---- refill and end ------------------------------------------------------------------------------------

QState DeepClean::rtiVatAndPanDry(QEvt const* e)
{
    static const VatAndPanDry form{&DeepClean::deepCleanRti, false, [](const DeepClean& me) -> StateFn {
                                       if (me.WasteOilType_ == WASTE_FRONT || me.WasteOilType_ == WASTE_WAND)
                                           return &DeepClean::rtiInsertPanWand;
                                       if (me.WasteOilType_ == WASTE_BULK) return &DeepClean::rtiInsertPanBulk;
                                       return nullptr;
                                   }};
    return vatAndPanDry(e, form);
}

// Polls the pan switch until the pan is in, then refills by the oil system.
QState DeepClean::rtiPanInPoll(QEvt const* e, StateFn parent)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        stepTimer_.armX(100, 100);
        rightPanCheckOff();
        return handled();
    case QSIG_EXIT:
        stepTimer_.disarm();
        exitAllowed(1);
        return handled();
    case DEEP_CLEAN_STEP_SIG: {
        // Here anything but "in" brings up the prompt, an unclear reading included, unlike in
        // rtiInsertPan, which asks only on a definite "out".
        if (param(FILTER_PAN_SWITCH) != FILTER_PAN_IN) {
            show(8);
            return handled();
        }
        const std::uint32_t oil = param(OIL_SYSTEM_TYPE);
        if (oil == OIL_MANUAL) {
            // The oil life starts again with the fresh oil, and is reset only once the pan is in
            // and the kind of refill is known. An oil system other than manual or bulk resets
            // nothing, and the poll goes on.
            services_->oil_life_reset(vat());
            return tran(&DeepClean::rtiManualFillVat);
        }
        if (oil == OIL_BULK) {
            GUI_App_SetTriggerMode(TRIGGER_MAIN);
            services_->oil_life_reset(vat());
            return tran(&DeepClean::rtiFillFromBulk);
        }
        return handled();
    }
    }
    return super(parent);
}

// This state and rtiInsertPanBulk run the same poll under the same parent; they differ only in
// which waste type leads to them.
QState DeepClean::rtiInsertPanWand(QEvt const* e) { return rtiPanInPoll(e, &DeepClean::deepCleanRti); }

QState DeepClean::rtiInsertPanBulk(QEvt const* e) { return rtiPanInPoll(e, &DeepClean::deepCleanRti); }

QState DeepClean::rtiManualFillVat(QEvt const* e)
{
    static const Next form{&DeepClean::deepCleanRti, &DeepClean::rtiManualFillComplete};
    return manualFillVat(e, form);
}

QState DeepClean::rtiFillFromBulk(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        g_fillBulkPanel.load()(FFB_START, vat());
        // The return valve is about to open and oil to flow, so both checks are switched on and
        // the dispose valve is expected closed before the crew can start the fill.
        checkDisposeValve_ = 1;
        checkPan_ = 1;
        rightPanCheckOff();
        expectedDisposeValve_ = VALVE_PAIR_CLOSED;
        return handled();
    case UI_BUTTON_CONFIRM:
        return tran(&DeepClean::rtiFillFromBulkStart);
    case UI_BUTTON_CANCEL:
        // Declining the bulk fill still ends the deep clean, but by the manual ending, with the
        // vat switched off first. A finished bulk fill ends in rtiFillComplete instead, which
        // leaves the vat as it is.
        services_->switch_vat_off(vat());
        return tran(&DeepClean::rtiManualFillComplete);
    }
    return super(&DeepClean::deepCleanRti);
}

QState DeepClean::rtiFillFromBulkStart(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // Only the return valve is opened here. The bulk pump waits until the filter board's
        // status signal has arrived and the crew has confirmed the hold prompt. The step has no
        // timer of its own, so without that signal it stays on the wait prompt.
        fibCommand(KEEP, ON, KEEP, KEEP);
        g_fillBulkPanel.load()(FFB_WAIT, vat());
        panCheckOff();
        subscribe(FIB_STATUS_58_SIG);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_STATUS_58_SIG);
        return handled();
    case FIB_STATUS_58_SIG:
        return tran(&DeepClean::rtiPressAndHold);
    }
    return super(&DeepClean::deepCleanRti);
}

QState DeepClean::rtiPressAndHold(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        g_fillBulkPanel.load()(FFB_HOLD, vat());
        return handled();
    case UI_BUTTON_CONFIRM:
        return tran(&DeepClean::rtiStartFilling);
    }
    return super(&DeepClean::deepCleanRti);
}

QState DeepClean::rtiStartFilling(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // The bulk pump runs only while this state is the current one: entry starts it, and
        // cancel, a blocker or an exit further up all pass through the exit action that stops it.
        fibCommand(KEEP, KEEP, KEEP, ON);
        panCheckOff();
        stepTimer_.armX(100, 100);
        return handled();
    case QSIG_EXIT:
        // Whatever ends the filling, the bulk pump stops with it.
        fibCommand(KEEP, KEEP, KEEP, OFF);
        stepTimer_.disarm();
        return handled();
    case DEEP_CLEAN_STEP_SIG:
        if (checkBlockers() == 1) block(DC_RESUME_FILLING);
        return handled();
    case UI_BUTTON_CANCEL:
        return tran(&DeepClean::rtiStopFilling);
    }
    return super(&DeepClean::deepCleanRti);
}

// The pause between two fills, with the return valve still open. Confirm goes back to the hold
// prompt, so the vat can be topped up as often as needed; cancel closes the valve and finishes. A
// blocker during the filling also resumes here.
QState DeepClean::rtiStopFilling(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        g_fillBulkPanel.load()(FFB_STOPPED, vat());
        panCheckOff();
        return handled();
    case UI_BUTTON_CONFIRM:
        return tran(&DeepClean::rtiPressAndHold);
    case UI_BUTTON_CANCEL:
        fibCommand(KEEP, OFF, KEEP, KEEP);
        return tran(&DeepClean::rtiWaitReturnValveClosed);
    }
    return super(&DeepClean::deepCleanRti);
}

// Holds the ending back until the filter board reports the return valve closed, so the run is not
// declared complete while the valve is still moving.
QState DeepClean::rtiWaitReturnValveClosed(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        g_fillBulkPanel.load()(FFB_CLOSING, vat());
        subscribe(FIB_RETURN_VALVE_CLOSED_SIG);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_RETURN_VALVE_CLOSED_SIG);
        return handled();
    case FIB_RETURN_VALVE_CLOSED_SIG:
        return tran(&DeepClean::rtiFillComplete);
    }
    return super(&DeepClean::deepCleanRti);
}

// The vat stays as it is: it was filled to cook again.
QState DeepClean::rtiFillComplete(QEvt const* e) { return ending(e, &DeepClean::deepCleanRti, false); }

QState DeepClean::rtiManualFillComplete(QEvt const* e) { return ending(e, &DeepClean::deepCleanRti, true); }

// ---- the external wand's disposal ----------------------------------------------------------------------

QState DeepClean::wandSystemInPlace(QEvt const* e)
{
    static const Prompt form{&DeepClean::deepCleanWand, 47, false, [](DeepClean& me) { me.exitAllowed(1); }, nullptr,
                             nullptr, &DeepClean::wandExtractFromFrypot};
    return prompt(e, form);
}

QState DeepClean::wandExtractFromFrypot(QEvt const* e)
{
    static const Question form{&DeepClean::deepCleanWand, 48, false, &DeepClean::wandDisposing, nullptr};
    return question(e, form);
}

// Every entry runs the full 120 s, also after a blocker or the crew's no.
QState DeepClean::wandDisposing(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->oil_life_reset(vat());
        show(11);
        showTime(NO_COUNTDOWN);
        status(35, WAND_SECONDS);
        subscribe(TICK_1S_SIG);
        // 120 times 100 ticks makes 12000, the 120 s of the step. This timer alone ends the
        // disposal; wandCountdown_ serves the display.
        stepTimer_.armX(WAND_SECONDS * 100, WAND_SECONDS * 100);
        exitAllowed(1);
        checkDisposeValve_ = 1;
        checkPan_ = 1;
        expectedDisposeValve_ = VALVE_PAIR_CLOSED;
        return handled();
    case QSIG_EXIT:
        unsubscribe(TICK_1S_SIG);
        stepTimer_.disarm();
        // Has the next entry load 120 again, which keeps the display in line with the step timer,
        // itself armed afresh for the full time. The reload and the decrement share a tick, so 119
        // is the first number shown.
        stepTimerRestart.store(1);
        exitAllowed(1);
        return handled();
    case TICK_1S_SIG:
        if (stepTimerRestart.load() == 1) {
            wandCountdown_ = WAND_SECONDS;
            stepTimerRestart.store(0);
        }
        exitAllowed(1);
        // NO_COUNTDOWN stands for "no time to show" and must not be counted: one decrement would
        // turn 32767 into 32766, which the panel would get as a real time. Zero is held as well,
        // since the unsigned value would wrap.
        if (wandCountdown_ != 0 && wandCountdown_ != NO_COUNTDOWN) --wandCountdown_;
        showTime(wandCountdown_);
        if (checkBlockers() == 1) block(DC_RESUME_WAND_DISPOSING);
        return handled();
    case DEEP_CLEAN_STEP_SIG:
        return tran(&DeepClean::wandFrypotEmpty);
    }
    return super(&DeepClean::deepCleanWand);
}

QState DeepClean::wandFrypotEmpty(QEvt const* e)
{
    static const Question form{&DeepClean::deepCleanWand, 6, false, &DeepClean::drainWaterBackWandDispsoe,
                               &DeepClean::wandDisposing};
    return question(e, form);
}

QState DeepClean::drainWaterBackWandDispsoe(QEvt const* e)
{
    static const DrainBack form{&DeepClean::deepCleanWand,
                                [](const DeepClean&) -> StateFn { return &DeepClean::wandRemoveFilterPan; }};
    return drainBack(e, form);
}

QState DeepClean::wandRemoveFilterPan(QEvt const* e)
{
    static const PanOut form{&DeepClean::deepCleanWand, 25, false, false, false, nullptr,
                             [](DeepClean& me) { me.services_->sib_v_relay_off(me.vat()); },
                             &DeepClean::wandFilterPanEmpty};
    return panOut(e, form);
}

// A no adds the step in which the wand empties the pan. Both answers then meet at
// wandRemoveSystem, and the question is not asked a second time.
QState DeepClean::wandFilterPanEmpty(QEvt const* e)
{
    static const Question form{&DeepClean::deepCleanWand, 27, false, &DeepClean::wandRemoveSystem,
                               &DeepClean::wandExtractFromPan};
    return question(e, form);
}

QState DeepClean::wandExtractFromPan(QEvt const* e)
{
    static const Question form{&DeepClean::deepCleanWand, 49, false, &DeepClean::wandRemoveSystem, nullptr};
    return question(e, form);
}

QState DeepClean::wandRemoveSystem(QEvt const* e)
{
    static const Prompt form{&DeepClean::deepCleanWand, 50, false, nullptr, nullptr,
                             [](DeepClean& me) { me.exitAllowed(1); }, &DeepClean::wandInsertPan};
    return prompt(e, form);
}

QState DeepClean::wandInsertPan(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // Polls the pan switch every 25 ticks, a quarter of a second, where the other pan steps
        // take a full second.
        stepTimer_.armX(25, 25);
        panCheckOff();
        return handled();
    case QSIG_EXIT:
        stepTimer_.disarm();
        exitAllowed(1);
        return handled();
    case DEEP_CLEAN_STEP_SIG: {
        const std::uint32_t pan = param(FILTER_PAN_SWITCH);
        if (pan == FILTER_PAN_OUT) show(8);
        // Leaves the wand group but stays below deepCleanRti, so the run goes on with the solution
        // as it does after the other disposals.
        if (pan == FILTER_PAN_IN) return tran(&DeepClean::rtiSolutionAdded);
        return handled();
    }
    }
    return super(&DeepClean::deepCleanWand);
}
