// The deep clean with the disposal unit: start and the oil's way (saved in
// the filter pan or disposed of), draining, solution and boil-out or cold
// soak, rinse, the saved oil pumped back or a manual fill, end.

#include "can/can_send.h"
#include "can/fib_messages.h"
#include "control/vat/vat_signals.h"
#include "control/vat/vat_states.h"
#include "filtration/deep_clean/deep_clean_internal.h"
#include "filtration/filter_main/filter_main.h"
#include "filtration/devices/valve_control.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/platform_signals.h"

using namespace deep_clean;

namespace {

constexpr std::uint16_t BOIL_OUT_DEGREES = 195;
// boilOutTick treats 2 as "heat" and 1 as "heat off". Another reading matches neither branch and
// leaves the set point as last written.
constexpr std::uint8_t OIB_OIL_OK = 2;
constexpr std::uint8_t OIB_LOW = 1;
constexpr std::uint16_t FILL_SECONDS = 270;
// On a type 1 fryer this replaces DRAIN_SECONDS as the countdown length that is shown and counted.
// sduDraining still hands DRAIN_SECONDS to armTimedStep, so changing this number changes the
// display and the count, not that argument.
constexpr std::uint16_t FRYER_TYPE_1_COUNTDOWN = 40;

// A switch value other than FILTER_PAN_IN counts as out, so an unexpected reading keeps
// sduInsertPanEnd waiting instead of letting it go on.
bool panSwitchOut() { return NVM_paramGetValue(FILTER_PAN_SWITCH) != FILTER_PAN_IN; }
// Hands back the shared counter itself, not a copy, so boilOutTick can count it up and clear it in
// place. A vat other than LEFT gets the right counter.
std::atomic<std::uint16_t>& boilOutCount(std::uint8_t vat)
{
    return vat == LEFT ? FILTER_DEEPCLEAN_deepcleanTimeCountLeft : FILTER_DEEPCLEAN_deepcleanTimeCountRight;
}

}  // namespace

// Parent state of the disposal unit variant. Its children pass on what they do not take
// themselves, so a resume event is turned into a transition here whichever child is current. A
// child therefore leaves by calling resume() with an index, and the table decides where that
// leads. A new resume index used by a child of this variant needs a row here, otherwise its event
// falls through to deepClean.
QState DeepClean::deepCleanSdu(QEvt const* e)
{
    // Resume events under this variant and the states they return to.
    static const std::array<ResumeRow, 11> kResumeTargets{{
        {DC_RESUME_SIGNALS[DC_RESUME_FILLING], &DeepClean::sduFilling},
        {DEEP_CLEAN_BLOCKED_SIG, &DeepClean::filtrationBlockedSdu},
        {DC_RESUME_SIGNALS[DC_RESUME_DRAINING], &DeepClean::sduDraining},
        {DC_RESUME_SIGNALS[DC_RESUME_RINSE_DRAINING], &DeepClean::sduRinseDraining},
        {DC_RESUME_SIGNALS[DC_RESUME_VALVE_DRIVE_WAIT], &DeepClean::ValveDriveWaitSdu},
        {DC_RESUME_SIGNALS[DC_RESUME_REMOVE_PAN], &DeepClean::RemovePanSdu},
        {DC_RESUME_SIGNALS[DC_RESUME_PAN_EMPTY_2], &DeepClean::sduIsFilterPanEmpty2},
        {DC_RESUME_SIGNALS[DC_RESUME_PAN_EMPTY], &DeepClean::sduIsFilterPanEmpty},
        {DC_RESUME_SIGNALS[DC_RESUME_INSERT_PAN_OR_UNIT], &DeepClean::sduInsertPanOrUnit},
        {DC_RESUME_SIGNALS[DC_RESUME_SOLUTION_ADDED], &DeepClean::sduSolutionAdded},
        {DC_RESUME_SIGNALS[DC_RESUME_CLEAN_PAN_END], &DeepClean::sduCleanFilterPanEnd},
    }};
    switch (e->sig) {
    case QSIG_ENTRY:
        subscribe(FIB_REQUEST_ACCEPTED_SIG);
        sequenceEnter();
        return handled();
    case QSIG_EXIT:
        // With an exit already requested, the end notice and the clearing of Filtration_State are
        // skipped here; both belong to an exit nobody asked for.
        if (exitRequested_ == 0) {
            endNotify();
            Filtration_State.store(0);
        }
        return handled();
    case QSIG_INIT:
        return tran(&DeepClean::sduStart);
    }
    // A signal without a row gives a null target and goes on to the parent state deepClean.
    if (const StateFn target = resumeTarget(e->sig, kResumeTargets)) {
        // The clear message goes out before the transition, so it precedes whatever the entry of
        // sduSolutionAdded sends or shows.
        if (e->sig == DC_RESUME_SIGNALS[DC_RESUME_SOLUTION_ADDED])
            CAN_Send_OIP_Clear(vat());
        return tran(target);
    }
    return super(&DeepClean::deepClean);
}

// On a split fryer the other vat goes off unless it is off or in its boil-out.
void DeepClean::otherVatOff()
{
    // An undivided fryer has no second vat, so there is nothing to switch off.
    if (services_->split_fryer() == 0)
        return;
    // For the left vat the other is RIGHT; for another value of vat() it is LEFT. A boil-out in
    // that other vat is left running, since it is a clean of its own.
    const std::uint8_t other = vat() == LEFT ? RIGHT : LEFT;
    const std::uint8_t st = services_->vat_status(other);
    if (st != 0 && st != VAT_STATE_BOIL_OUT)
        services_->switch_vat_off(other);
}

// Like many states below, this one is a thin shell: the behaviour sits in a shared handler, and
// the static form tells it the parent and the states of this variant that may follow. The form is
// built once and stays constant, so what differs between runs must live in members or in the
// shared atomics, not in the form.
QState DeepClean::sduStart(QEvt const* e)
{
    static const Start form{&DeepClean::deepCleanSdu, &DeepClean::sduSwitchVatOff, &DeepClean::sduConfirm,
                            &DeepClean::sduSolutionRemoved, true, true};
    return start(e, form);
}

QState DeepClean::sduSwitchVatOff(QEvt const* e)
{
    static const SwitchVatOff form{&DeepClean::deepCleanSdu, &DeepClean::sduConfirm, &DeepClean::sduSolutionRemoved};
    return switchVatOff(e, form);
}

// From here the oil's way splits: sduSaveOil asks whether the oil is kept, while sduOilRemoved
// deals with a vat whose oil is already out.
QState DeepClean::sduConfirm(QEvt const* e)
{
    static const Confirm form{&DeepClean::deepCleanSdu, false, false, &DeepClean::sduSaveOil,
                              &DeepClean::sduOilRemoved};
    return confirm(e, form);
}

// Decides isSavingOil, which later states read to choose between pan and disposal unit, between
// pumping back and filling by hand, and whether the oil life is reset. Cancel has to be caught
// before the shared handler, because here it means "do not save" and leads on to sduOilRemoved;
// the form's action stores the 1.
QState DeepClean::sduSaveOil(QEvt const* e)
{
    if (e->sig == UI_BUTTON_CANCEL) {
        isSavingOil.store(0);
        return tran(&DeepClean::sduOilRemoved);
    }
    static const ResumeOnce form{&DeepClean::deepCleanSdu, 30, [](DeepClean&) { isSavingOil.store(1); },
                                 DC_RESUME_PAN_EMPTY, DC_RESUME_REMOVE_PAN};
    return resumeOnce(e, form);
}

// Both buttons first send the crew to take the pan out, and resumeIndex_ holds what comes after
// that: confirm goes to the second pan question and so to the solution, cancel goes to inserting
// the pan or the unit and so to draining. The index must be set before resume() is called.
QState DeepClean::sduOilRemoved(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(45);
        panCheckOff();
        confirmLatch_ = 0;
        return handled();
    case UI_BUTTON_CONFIRM:
    case UI_BUTTON_CANCEL:
        // The state stays current until the resume event arrives, so a second press could
        // overwrite resumeIndex_ or post another resume. The latch swallows it; the next entry
        // opens it again.
        if (confirmLatch_ == 0) {
            resumeIndex_ = e->sig == UI_BUTTON_CONFIRM ? DC_RESUME_PAN_EMPTY_2 : DC_RESUME_INSERT_PAN_OR_UNIT;
            resume(DC_RESUME_REMOVE_PAN);
            confirmLatch_ = 1;
        }
        return handled();
    }
    return super(&DeepClean::deepCleanSdu);
}

// Pan question on the way to draining. It shows the same screen, 27, as sduIsFilterPanEmpty2 but
// leads to other states, so the two cannot be merged without losing the way on.
QState DeepClean::sduIsFilterPanEmpty(QEvt const* e)
{
    static const Question form{&DeepClean::deepCleanSdu, 27, false, &DeepClean::sduInsertPanOrUnit,
                               &DeepClean::sduEmptyFilterPan};
    return question(e, form);
}

// Pan question on the way to the solution, reached after draining or when the vat had no oil to
// drain.
QState DeepClean::sduIsFilterPanEmpty2(QEvt const* e)
{
    static const Question form{&DeepClean::deepCleanSdu, 27, false, &DeepClean::sduSolutionAdded,
                               &DeepClean::sduEmptyFilterPan2};
    return question(e, form);
}

QState DeepClean::sduEmptyFilterPan(QEvt const* e)
{
    static const EmptyPan form{&DeepClean::deepCleanSdu, 55, 56, false};
    return emptyPan(e, form);
}

QState DeepClean::sduEmptyFilterPan2(QEvt const* e)
{
    static const EmptyPan form{&DeepClean::deepCleanSdu, 43, 43, false};
    return emptyPan(e, form);
}

// Waits for whatever will receive the oil. When saving, the pan is polled every 100 ticks and a
// pan still out simply waits for the next poll. For the disposal unit nothing is sensed: the
// screen stands for 500 ticks and then sduDisposalUnitInPlace asks the crew.
QState DeepClean::sduInsertPanOrUnit(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY: {
        const bool saving = isSavingOil.load() == 1;
        show(saving ? 8 : 3);
        const QTimeEvtCtr every = saving ? 100 : 500;
        // First delay and interval are equal, so the timer repeats by itself; the exit must disarm
        // it or its step signal would reach the next state.
        stepTimer_.armX(every, every);
        panCheckOff();
        return handled();
    }
    case QSIG_EXIT:
        stepTimer_.disarm();
        return handled();
    case DEEP_CLEAN_STEP_SIG:
        if (isSavingOil.load() == 1) {
            if (services_->pan_out() == 1)
                return handled();
            // Cleared before the drain starts, because sduDraining reports RemainingTime_ to the
            // status message as it enters. The disposal unit's way clears it in the next state
            // instead.
            RemainingTime_ = 0;
            checkPan_ = 1;
            return tran(&DeepClean::sduDrainToFilterPan);
        }
        checkPan_ = 0;
        return tran(&DeepClean::sduDisposalUnitInPlace);
    }
    return super(&DeepClean::deepCleanSdu);
}

// The action prepares a fresh drain: time spent back to 0, and the restart flag set so that
// sduDraining shows the full countdown. The valves are then driven through ValveDriveWaitSdu.
QState DeepClean::sduDisposalUnitInPlace(QEvt const* e)
{
    static const ResumeOnce form{&DeepClean::deepCleanSdu, 4,
                                 [](DeepClean& me) {
                                     me.RemainingTime_ = 0;
                                     stepTimerRestart.store(1);
                                 },
                                 DC_RESUME_DRAINING, DC_RESUME_VALVE_DRIVE_WAIT};
    return resumeOnce(e, form);
}

// Counterpart of sduDisposalUnitInPlace for saved oil. RemainingTime_ was already cleared in
// sduInsertPanOrUnit, so the restart flag is enough here.
QState DeepClean::sduDrainToFilterPan(QEvt const* e)
{
    static const ResumeOnce form{&DeepClean::deepCleanSdu, 54, [](DeepClean&) { stepTimerRestart.store(1); },
                                 DC_RESUME_DRAINING, DC_RESUME_VALVE_DRIVE_WAIT};
    return resumeOnce(e, form);
}

// Shared by the first drain and the rinse drain. It does not know which one it serves:
// resumeIndex_ must have been set before entry, and once the valves report open it picks
// sduDraining or sduRinseDraining.
QState DeepClean::ValveDriveWaitSdu(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        openDrain(NO_COUNTDOWN);
        return handled();
    case VALVES_OPEN_DONE:
        resume(resumeIndex_);
        return handled();
    }
    return super(&DeepClean::deepCleanSdu);
}

// Names no following states of its own. The callers in this variant, such as sduOilRemoved and
// sduCloseDrainValve, store resumeIndex_ before they ask for this state.
QState DeepClean::RemovePanSdu(QEvt const* e)
{
    static const PanOut form{&DeepClean::deepCleanSdu, 25, false, false, true, nullptr, nullptr, nullptr};
    return panOut(e, form);
}

// Runs one drain period, then sduIsVatEmpty asks whether it was enough and can send the flow back
// here. Leaving the exit disallowed is limited to this state: entry forbids it and the exit action
// allows it again, including when a blocker interrupts the drain.
QState DeepClean::sduDraining(QEvt const* e)
{
    const std::uint16_t full = fryerType1() != 0 ? FRYER_TYPE_1_COUNTDOWN : DRAIN_SECONDS;
    switch (e->sig) {
    case QSIG_ENTRY:
        exitAllowed(0);
        show(9);
        status(3, RemainingTime_);
        // The full time is shown just for a fresh drain. A drain resumed after a blocker comes in
        // by the same entry, and there the status message carries the time already spent.
        if (stepTimerRestart.load() == 1)
            showTime(full);
        armTimedStep(DRAIN_SECONDS);
        subscribe(TICK_1S_SIG);
        panCheckOff();
        if (isSavingOil.load() == 0)
            CAN_Send_OIP_Clear(vat());
        return handled();
    case QSIG_EXIT:
        stepTimer_.disarm();
        unsubscribe(TICK_1S_SIG);
        // Written on every way out, so the valve request also changes when the drain is
        // interrupted, not just when it is finished.
        ValveRequest.valveSet.store(VALVE_SET_DV2);
        exitAllowed(1);
        return handled();
    case TICK_1S_SIG:
        countedSecond(stepCountdown_, full, fryerType1() != 0 ? 33 : 28);
        // The test is for equality, so it fires on one count: 35 for type 1 and 30 otherwise, each
        // two above the value given to countedSecond (33 and 28). Keep the pairs together when
        // changing the times.
        if (stepCountdown_ == (fryerType1() != 0 ? 35 : 30))
            panCheckOff();
        // The index given to block() is the way back: its row in kResumeTargets points to this
        // state.
        if (checkBlockers() == 1)
            block(DC_RESUME_DRAINING);
        return handled();
    case DEEP_CLEAN_STEP_SIG:
        return tran(&DeepClean::sduIsVatEmpty);
    }
    return super(&DeepClean::deepCleanSdu);
}

// The answers lead either on to draining the water back or round to sduDraining for another
// period.
QState DeepClean::sduIsVatEmpty(QEvt const* e)
{
    static const VatEmpty form{&DeepClean::deepCleanSdu, &DeepClean::drainWaterBackSduAfterVatEmpty,
                               &DeepClean::sduDraining};
    return isVatEmpty(e, form);
}

QState DeepClean::sduDrainBackPause(QEvt const* e)
{
    static const Countdown form{&DeepClean::deepCleanSdu, &DeepClean::sduCloseDrainValve, false, false};
    return alertCountdown(e, form);
}

// The saved oil stays in the pan: the pan comes out before the solution.
QState DeepClean::sduCloseDrainValve(QEvt const* e)
{
    // Must run before the shared handler, which would go on to RemoveSDU. With saved oil there is
    // no disposal unit to remove, so the pan is taken out instead and the flow resumes at
    // sduSolutionAdded. With isSavingOil at 0 the shared handler keeps control.
    if (e->sig == VALVES_CLOSE_DONE && isSavingOil.load() != 0) {
        resumeIndex_ = DC_RESUME_SOLUTION_ADDED;
        resume(DC_RESUME_REMOVE_PAN);
        return handled();
    }
    static const CloseDrain form{&DeepClean::deepCleanSdu, &DeepClean::RemoveSDU};
    return closeDrain(e, form);
}

// Disposal way only. It sends the clear message itself; the saved-oil way gets the same message
// from deepCleanSdu when the solution state is resumed.
QState DeepClean::RemoveSDU(QEvt const* e)
{
    static const Prompt form{&DeepClean::deepCleanSdu, 38, false, nullptr, nullptr,
                             [](DeepClean& me) { CAN_Send_OIP_Clear(me.vat()); }, &DeepClean::sduIsFilterPanEmpty2};
    return prompt(e, form);
}

// ---- solution, boil-out or cold soak, rinse -------------------------------------------------------

QState DeepClean::sduSolutionAdded(QEvt const* e)
{
    // The vats have separate boil-out states because their stored flag, idle signal and off timer
    // differ.
    static const SolutionAdded form{&DeepClean::deepCleanSdu, &DeepClean::sduBoilOutLeft, &DeepClean::sduBoilOutRight};
    return solutionAdded(e, form);
}

// Heats only while the vat's oil sensor sees liquid (and not for a cold
// soak); the set point is written every second.
bool DeepClean::boilOutTick()
{
    const std::uint8_t v = vat();
    const std::uint8_t cleanType = static_cast<std::uint8_t>(NVM_paramGetValue(CLEAN_TYPE));
    const std::uint8_t oib = services_->oib_state(v);
    std::atomic<std::uint16_t>& count = boilOutCount(v);
    // The guard keeps the unsigned remainder from wrapping below 0. The shared counter goes up in
    // the same step, so with a time of 3 and a counter at 0 the pairs run 2/1, 1/2, 0/3, and the
    // third second ends the boil-out.
    if (boilOutLeft_ != 0) {
        --boilOutLeft_;
        count.store(static_cast<std::uint16_t>(count.load() + 1));
    }
    showTime(boilOutLeft_);
    if (oib == OIB_OIL_OK) {
        if (cleanType == 0)
            services_->vat_set_point(v, BOIL_OUT_DEGREES);
    } else if (oib == OIB_LOW) {
        services_->vat_set_point(v, 0);
    }
    // The time is read again each second, so a changed setting takes effect during the run. A time
    // of 0 ends at the first tick. The counter is cleared here at the end and not on entry.
    if (count.load() >= services_->boil_out_time()) {
        count.store(0);
        return true;
    }
    return false;
}

// Common body of both boil-outs. The stored flag is 1 exactly while the state is current, which
// lets the filter board object find after a restart that a clean was cut off; see found(), which
// then reports it ended. The exit must therefore clear the flag on each way out.
QState DeepClean::boilOut(QEvt const* e, const BoilOut& form)
{
    const ParamId param = form.param;
    switch (e->sig) {
    case QSIG_ENTRY: {
        const std::uint16_t length = services_->boil_out_time();
        NVM_paramSetValue(param, 1);
        services_->filter_busy_set(0);
        filterRequest(REQ_BOIL_OUT_START, 1);
        show(16);
        // Avoids 0 - 1 wrapping to 65535. For a length of 600 the entry shows 599, and the first
        // tick, taking boilOutLeft_ from 600 to 599, shows 599 as well.
        const std::uint16_t first = length != 0 ? static_cast<std::uint16_t>(length - 1) : 0;
        showTime(first);
        status(46, first);
        subscribe(TICK_1S_SIG);
        services_->vat_reinit(vat());
        panCheckOff();
        boilOutLeft_ = length;
        return handled();
    }
    case QSIG_EXIT:
        NVM_paramSetValue(param, 0);
        unsubscribe(TICK_1S_SIG);
        // boilOutTick may have written the heating set point a moment before, even in its last
        // second, so the exit sets it to 0 whatever the reason for leaving.
        services_->vat_set_point(vat(), 0);
        if (form.exitAllowedOnExit)
            exitAllowed(1);
        return handled();
    case TICK_1S_SIG:
        if (form.exitAllowedEachSecond)
            exitAllowed(1);
        if (boilOutTick())
            return tran(form.stop);
        return handled();
    }
    return super(form.parent);
}

// The left vat uses DEEP_CLEANING_SDU, the parameter without a side in its name; the right one has
// DEEP_CLEANING_SDU_RIGHT.
QState DeepClean::sduBoilOutLeft(QEvt const* e)
{
    static const BoilOut form{&DeepClean::deepCleanSdu, DEEP_CLEANING_SDU, false, false,
                              &DeepClean::sduBoilOutStopLeft};
    return boilOut(e, form);
}

QState DeepClean::sduBoilOutRight(QEvt const* e)
{
    static const BoilOut form{&DeepClean::deepCleanSdu, DEEP_CLEANING_SDU_RIGHT, false, true,
                              &DeepClean::sduBoilOutStopRight};
    return boilOut(e, form);
}

QState DeepClean::sduBoilOutStopLeft(QEvt const* e)
{
    static const BoilOutStop form{&DeepClean::deepCleanSdu, FIB_FILTER_IDLE_LEFT_SIG, &DeepClean::stepTimer_,
                                  DEEP_CLEAN_STEP_SIG, &DeepClean::sduCleanDone};
    return boilOutStop(e, form);
}

// Differs from the left vat in the idle signal it is given and in using rightOffTimer_ with its
// own signal instead of the common step timer.
QState DeepClean::sduBoilOutStopRight(QEvt const* e)
{
    static const BoilOutStop form{&DeepClean::deepCleanSdu, FIB_FILTER_IDLE_SIG, &DeepClean::rightOffTimer_,
                                  DEEP_CLEAN_RIGHT_OFF_SIG, &DeepClean::sduCleanDone};
    return boilOutStop(e, form);
}

QState DeepClean::sduCleanDone(QEvt const* e)
{
    static const CleanDone form{&DeepClean::deepCleanSdu, &DeepClean::sduRemoveFilterPan,
                                &DeepClean::InsertDisposeCaddy};
    return cleanDone(e, form);
}

QState DeepClean::sduRemoveFilterPan(QEvt const* e)
{
    static const PanOut form{&DeepClean::deepCleanSdu, 100, true, true, true, nullptr, nullptr,
                             &DeepClean::InsertDisposeCaddy};
    return panOut(e, form);
}

QState DeepClean::InsertDisposeCaddy(QEvt const* e)
{
    static const InsertCaddy form{&DeepClean::deepCleanSdu, true, &DeepClean::InsertDisposeCaddyYes};
    return insertCaddy(e, form);
}

// Last confirmation before the solution is drained. One press prepares the rinse drain: time
// cleared, restart flag set and resumeIndex_ pointed at sduRinseDraining, which ValveDriveWaitSdu
// takes up when the valves are open. The latch keeps a second press from sending the solution
// message twice.
QState DeepClean::InsertDisposeCaddyYes(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(services_->caddy_type() != 0 ? 60 : 40);
        confirmLatch_ = 0;
        return handled();
    case UI_BUTTON_CONFIRM:
        if (confirmLatch_ == 0) {
            RemainingTime_ = 0;
            sibCleaningSetup();
            CAN_Send_Solution_Removed(vat(), 1);
            stepTimerRestart.store(1);
            resumeIndex_ = DC_RESUME_RINSE_DRAINING;
            resume(DC_RESUME_VALVE_DRIVE_WAIT);
            confirmLatch_ = 1;
        }
        return handled();
    }
    return super(&DeepClean::deepCleanSdu);
}

QState DeepClean::sduRinseDraining(QEvt const* e)
{
    static const RinseDrain form{&DeepClean::deepCleanSdu, &DeepClean::stepCountdown_, FRYER_TYPE_1_COUNTDOWN,
                                 nullptr, false, false, &DeepClean::sduSolutionRemoved};
    return rinseDrain(e, form);
}

// Two ways meet here: the end of the rinse drain, and the start states, which name it for a clean
// that goes on with the solution already out.
QState DeepClean::sduSolutionRemoved(QEvt const* e)
{
    static const Next form{&DeepClean::deepCleanSdu, &DeepClean::drainWaterBackSdu};
    return solutionRemoved(e, form);
}

QState DeepClean::sduRinseCountdown(QEvt const* e)
{
    static const Countdown form{&DeepClean::deepCleanSdu, &DeepClean::sduRemoveSolutionUnit, true, true};
    return alertCountdown(e, form);
}

// ---- oil return, refill, end ----------------------------------------------------------------------

QState DeepClean::sduRemoveSolutionUnit(QEvt const* e)
{
    // The drain valves are closed on entry, before a way to refill can be chosen. Saved oil then
    // goes back through the pan and keeps its oil life; otherwise the life counter restarts, since
    // the vat will get other oil, and the pumped fill is skipped.
    switch (e->sig) {
    case QSIG_ENTRY:
        show(39);
        closeDrainValves();
        return handled();
    case UI_BUTTON_CONFIRM:
        if (isSavingOil.load() == 1)
            return tran(&DeepClean::sduIsFrypotDry);
        services_->oil_life_reset(vat());
        return tran(&DeepClean::sduIsFilterPanClean);
    }
    return super(&DeepClean::deepCleanSdu);
}

// This question and the next have a single way on; the second target is null, so there is no other
// branch to follow.
QState DeepClean::sduIsFrypotDry(QEvt const* e)
{
    static const Question form{&DeepClean::deepCleanSdu, 41, false, &DeepClean::sduReturnSavedOil, nullptr};
    return question(e, form);
}

QState DeepClean::sduReturnSavedOil(QEvt const* e)
{
    static const Question form{&DeepClean::deepCleanSdu, 31, false, &DeepClean::sduInsertPan, nullptr};
    return question(e, form);
}

// Polls every 100 ticks and goes on once pan_out() reads 0. The pump must not draw before that,
// which is why the fill states come after this one.
QState DeepClean::sduInsertPan(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(8);
        status(26, 0);
        stepTimer_.armX(100, 100);
        return handled();
    case QSIG_EXIT:
        stepTimer_.disarm();
        exitAllowed(1);
        return handled();
    case DEEP_CLEAN_STEP_SIG:
        if (services_->pan_out() != 0)
            return handled();
        if (isSavingOil.load() == 0)
            services_->oil_life_reset(vat());
        return tran(&DeepClean::sduFillFromPan);
    }
    return super(&DeepClean::deepCleanSdu);
}

QState DeepClean::sduFillFromPan(QEvt const* e)
{
    static const Prompt form{&DeepClean::deepCleanSdu, 34, false, nullptr, [](DeepClean& me) { me.RemainingTime_ = 0; },
                             nullptr, &DeepClean::sduFillValveDrive};
    return prompt(e, form);
}

// Entered only from the crew's yes, which clears the time spent: the board hears 0.
QState DeepClean::sduFillValveDrive(QEvt const* e)
{
    static const ValveDrive form{&DeepClean::deepCleanSdu, nullptr, false, 35, 8, VALVE_SET_RV1, nullptr,
                                 &DeepClean::sduFilling};
    return valveDrive(e, form);
}

// Pumps the saved oil back for one fill period, then asks whether the vat is full. The exit action
// stops the timer and the ticks but not the pump: the OFF command belongs to sduIsFrypotFull.
QState DeepClean::sduFilling(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        fibCommand(KEEP, KEEP, ON, KEEP);
        pumpOn_ = 1;
        checkPan_ = 1;
        exitAllowed(0);
        show(35);
        status(8, RemainingTime_);
        armTimedStep(FILL_SECONDS);
        subscribe(TICK_1S_SIG);
        panCheckOff();
        return handled();
    case QSIG_EXIT:
        stepTimer_.disarm();
        unsubscribe(TICK_1S_SIG);
        exitAllowed(1);
        return handled();
    case TICK_1S_SIG:
        countedSecond(stepCountdown_, FILL_SECONDS, 260);
        if (checkBlockers() == 1)
            block(DC_RESUME_FILLING);
        return handled();
    case DEEP_CLEAN_STEP_SIG:
        return tran(&DeepClean::sduIsFrypotFull);
    }
    return super(&DeepClean::deepCleanSdu);
}

QState DeepClean::sduIsFrypotFull(QEvt const* e)
{
    // "Not full" starts a complete new fill period: with the time spent at 0, the entry of
    // sduFilling again reports 0 and arms the timer.
    if (e->sig == UI_BUTTON_CANCEL) {
        RemainingTime_ = 0;
        stepTimerRestart.store(1);
        return tran(&DeepClean::sduFilling);
    }
    static const ResumeOnce form{&DeepClean::deepCleanSdu, 36,
                                 [](DeepClean& me) {
                                     me.fibCommand(KEEP, OFF, OFF, KEEP);
                                     me.pumpOn_ = 0;
                                 },
                                 DC_RESUME_CLEAN_PAN_END, DC_RESUME_REMOVE_PAN};
    return resumeOnce(e, form);
}

// For disposed oil this state and sduIsFilterPanClean form a loop that ends when the crew calls
// the pan clean. Saved oil skips the question.
QState DeepClean::sduCleanFilterPanEnd(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(32);
        return handled();
    case UI_BUTTON_CONFIRM:
        return isSavingOil.load() == 1 ? tran(&DeepClean::sduVatAndPanDry) : tran(&DeepClean::sduIsFilterPanClean);
    }
    return super(&DeepClean::deepCleanSdu);
}

QState DeepClean::sduIsFilterPanClean(QEvt const* e)
{
    static const Question form{&DeepClean::deepCleanSdu, 44, false, &DeepClean::sduVatAndPanDry,
                               &DeepClean::sduCleanFilterPanEnd};
    return question(e, form);
}

QState DeepClean::sduVatAndPanDry(QEvt const* e)
{
    // The next state is given as a function, which the shared handler can ask at run time; here
    // the answer is fixed.
    static const VatAndPanDry form{&DeepClean::deepCleanSdu, true,
                                   [](const DeepClean&) -> StateFn { return &DeepClean::sduInsertPanEnd; }};
    return vatAndPanDry(e, form);
}

// The prompt appears if the pan is out, but the timer is armed either way, so a pan already in
// place goes on after the first 200 ticks without a prompt.
QState DeepClean::sduInsertPanEnd(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        if (NVM_paramGetValue(FILTER_PAN_SWITCH) == FILTER_PAN_OUT) {
            status(26, 0);
            show(8);
        }
        stepTimer_.armX(200, 200);
        panCheckOff();
        return handled();
    case QSIG_EXIT:
        stepTimer_.disarm();
        return handled();
    case DEEP_CLEAN_STEP_SIG:
        if (panSwitchOut())
            return handled();
        // Saved oil is already back in the vat, so the vat is switched off and the clean is
        // complete. Without it the vat is still empty and the manual fill comes first.
        if (isSavingOil.load() == 1) {
            services_->switch_vat_off(vat());
            return tran(&DeepClean::deepCleanComplete);
        }
        return tran(&DeepClean::sduManualFillVat);
    }
    return super(&DeepClean::deepCleanSdu);
}

QState DeepClean::sduManualFillVat(QEvt const* e)
{
    static const Next form{&DeepClean::deepCleanSdu, &DeepClean::deepCleanComplete};
    return manualFillVat(e, form);
}
