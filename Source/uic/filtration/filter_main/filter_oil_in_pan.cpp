// Oil in the pan: the board finds oil standing in the filter pan while no
// filtration runs (or the filter service hands such a report over). The
// machine takes the vat, waits until it is idle and the pan is in, and the
// operator returns the oil to the vat or sends it to waste on the vat's
// fill-from-pan panel; the board runs pump and valves.

#include "can/can_send.h"
#include "can/fib_messages.h"
#include "control/errors/error_codes.h"
#include "control/vat/vat_manager.h"
#include "control/vat/vat_signals.h"
#include "filtration/filter_main/auto_filter.h"
#include "filtration/filter_main/filter_main.h"
#include "filtration/filter_main/filter_main_internal.h"
#include "filtration/filter_service/filter_service.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/platform_signals.h"

#include <array>

using namespace filter_main_internal;

namespace {

constexpr std::uint8_t VIEW_FILL_PAN = ngVAT_FillPanState;
// Both waits poll on a periodic timer: the vat's state every 20 ticks, the pan switch every 10, so
// an operator pushing the pan in is noticed sooner.
constexpr QTimeEvtCtr VAT_IDLE_POLL_TICKS = 20;
constexpr QTimeEvtCtr PAN_POLL_TICKS = 10;

constexpr QSignal FIB_DISPOSE_VALVE_OPEN = FIB_DISPOSE_VALVE_OPEN_SIG;  // status 21
constexpr QSignal FIB_STATUS_33_SIG = 281;
constexpr QSignal FIB_STATUS_38_SIG = 292;
constexpr QSignal FIB_PTW_DISPOSE_VALVE_SIG = FIB_OPEN_DISPOSE_VALVE_SIG;  // status 34
// oilInPan subscribes to the whole list on entry and drops it on exit, so its substates need no
// subscriptions of their own for these signals. The size must match the entries: with one removed
// and 14 kept, the last slot would be 0 and signal 0 would be subscribed.
constexpr std::array<QSignal, 14> kSubscriptions{
    FIB_REMOVE_PAN_SIG, FIB_INSERT_PAN_SIG, FIB_DISPOSE_VALVE_OPEN, FIB_STATUS_38_SIG,
    FIB_FILTER_COMPLETE_SIG, FIB_BUTTON_REQUEST_SIG, FIB_PTW_DISPOSE_VALVE_SIG, FIB_OIL_IN_PAN_VALVES_CLOSED_SIG,
    FIB_STATUS_33_SIG, FIB_FILTER_CHANGE_FILTER_PAD_INIT_SIG, FIB_PUMP_NOT_FILLING_SIG, FIB_DISPOSING_SIG,
    FIB_DISPOSING_FRONT_SIG, FIB_RETURN_VALVE_CLOSING_SIG,
};

// Constant events with pool id 0, so the framework never recycles them and their addresses can be
// posted again and again.
const QEvt kAgain{OIL_IN_PAN_AGAIN_SIG, 0, 0};
const QEvt kBulkTankCheck{PTW_BULK_TANK_CHECK_SIG, 0, 0};

}  // namespace

// The vat's oil-level sensor failed (its flag 1); a vat other than 0 and 1
// has the machine's own flag.
bool FilterMain::oilSensorFailed() const
{
    // Read once, so both comparisons see the same vat even if vatId_ is changed meanwhile.
    const std::uint32_t v = vatId_.load();
    if (v == LEFT)
        return NVM_paramGetValue(OIL_LEVEL_SENSOR_FAILED_LEFT) == 1;
    if (v == RIGHT)
        return NVM_paramGetValue(OIL_LEVEL_SENSOR_FAILED_RIGHT) == 1;
    return oilSensorFail_ == 1;
}

void FilterMain::oilSensorFailClear(std::uint8_t v)
{
    // Count and flag are cleared together, so old failures do not count towards a new one. A vat
    // other than RIGHT clears the left pair.
    NVM_paramSetValue(v == RIGHT ? OIL_SENSOR_FAIL_COUNT_RIGHT : OIL_SENSOR_FAIL_COUNT_LEFT, 0);
    NVM_paramSetValue(v == RIGHT ? OIL_LEVEL_SENSOR_FAILED_RIGHT : OIL_LEVEL_SENSOR_FAILED_LEFT, 0);
}

// Ends the vat's filtration by its kind: the automatic kinds' panel and
// timing, a drain to pan cancelled with the vat off, or the sequence's own
// panel closed; then idle.
void FilterMain::filtrationEnd(bool reloadCountdown, bool panToWastePanel, bool offUnlessValveError)
{
    // The close-down calls run at once, but idle is only posted: the current state's exit action
    // runs later, when that event is taken from the queue. Callers can therefore still work on the
    // same vat after this returns.
    const std::uint8_t v = vat();
    if (automaticKind()) {
        services_->auto_filter_close(v, triggerMode_.load());
        services_->aif_stop();
        // The count-down reload applies to the automatic kinds alone; for other sequences the
        // argument has no effect. isVatFullOip passes false, while panToWaste, panInsertedCheck
        // and servicePasscode pass true.
        if (reloadCountdown)
            services_->filter_countdown_reset(v);
        FILTER_filterDoneTimeStamp(v);
    } else {
        sequencePanelClose(v, panToWastePanel, offUnlessValveError);
    }
    postSelf(&kGotoIdle);
}

// A drain to the pan is cancelled with its vat off (kept on with a valve
// error where asked); any other sequence closes its own panel.
void FilterMain::sequencePanelClose(std::uint8_t v, bool panToWastePanel, bool offUnlessValveError)
{
    if (whichFilter_.load() == WHICH_FILTER__DTP) {
        services_->drain_to_pan_cancel(v);
        // With offUnlessValveError false, a vat that is still on is switched off. With it true and
        // any_valve_error() returning 1, the vat stays on; returning 0, it is switched off as
        // well. A vat already off is not switched again.
        if (services_->vat_state(v) != VAT_STATE_OFF && (!offUnlessValveError || services_->any_valve_error() == 0))
            services_->switch_vat_off(v);
    } else if (panToWastePanel) {
        services_->pan_to_waste_close(v);
    } else {
        services_->fill_from_pan_close(v);
    }
}

// ---- waiting for the vat ------------------------------------------------------------------------------

QState FilterMain::oilInPanVatCheck(QEvt const* e)
{
    // A transition to this parent starts with the wait for the vat; oilInPanStart and
    // oilInPanInsertPan run under the same parent but are entered by name.
    if (e->sig == QSIG_INIT)
        return tran(&FilterMain::oilInPanWaitVatIdle);
    return super(&FilterMain::filterMainTop);
}

// Claims the vat, switches it off and polls until its status is 0, then goes on to the insert-pan
// prompt. There is no time limit: a vat that never reports 0 keeps the machine here.
QState FilterMain::oilInPanWaitVatIdle(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY: {
        // requestEvt_ is shared by the three waiting states. Each disarms it on exit, because the
        // next one arms it again and a time event must not be armed twice.
        requestEvt_.armX(VAT_IDLE_POLL_TICKS, VAT_IDLE_POLL_TICKS);
        // Stays 1 across the change to oilInPanInsertPan, whose exit sets it back to 0; this
        // state's own exit leaves it alone.
        oilInPanSequence.store(1);
        // The mask keeps the lowest bit, so the result is 0 or 1 whatever the global holds: 2
        // gives 0 and 3 gives 1. The vat is stored before the calls below and before the exit
        // action, which look it up.
        const std::uint8_t v = FILTER_currentVat.load() & 1;
        vatId_.store(v);
        oilInPanVat_ = v;
        services_->switch_vat_off(v);
        services_->trigger_mode(0);
        services_->filter_busy_set(1);
        Filtration_State.store(1);
        vatSwitchedOff_ = 1;
        return handled();
    }
    case QSIG_EXIT:
        requestEvt_.disarm();
        // Filter mode is entered on the way out, so it also happens when a parent's transition
        // ends the wait. oilInPan enters it once more on its own entry.
        services_->filter_mode_enter(vat());
        return handled();
    case FILTER_REQUEST_TIMEOUT_SIG:
        if (services_->vat_status(vat()) == 0)
            return tran(&FilterMain::oilInPanInsertPan);
        return handled();
    }
    return super(&FilterMain::oilInPanVatCheck);
}

// A shorter way in: it keeps the vat already chosen, does not switch it off, and goes straight to
// oilInPan without the insert-pan prompt. The vat's panel flag is up for as long as this state
// lasts.
QState FilterMain::oilInPanStart(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        requestEvt_.armX(VAT_IDLE_POLL_TICKS, VAT_IDLE_POLL_TICKS);
        oilInPanSequence.store(1);
        vatPanelFlag_[vat()].store(1);
        return handled();
    case QSIG_EXIT:
        requestEvt_.disarm();
        oilInPanSequence.store(0);
        vatPanelFlag_[vat()].store(0);
        return handled();
    case FILTER_REQUEST_TIMEOUT_SIG:
        // Written at every poll, before the vat is known to be idle, so the parameter is already 1
        // while the wait goes on. oilInPanInsertPan sets it only when it moves on.
        NVM_paramSetValue(OIL_IN_PAN_ACTIVE, 1);
        if (services_->vat_status(vat()) == 0)
            return tran(&FilterMain::oilInPan);
        return handled();
    }
    return super(&FilterMain::oilInPanVatCheck);
}

// Shows the insert-pan prompt and polls until the pan is seated. No button is handled here; the
// pan switch moves the sequence on.
QState FilterMain::oilInPanInsertPan(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->view_state_set(vat(), VIEW_FILL_PAN);
        services_->fill_from_pan_show(6, vat());
        requestEvt_.armX(PAN_POLL_TICKS, PAN_POLL_TICKS);
        return handled();
    case QSIG_EXIT:
        requestEvt_.disarm();
        oilInPanSequence.store(0);
        return handled();
    case FILTER_REQUEST_TIMEOUT_SIG:
        // Both conditions must hold in the same poll: vib_busy() at 0 and the switch reading in.
        // Otherwise the periodic timer tries again 10 ticks later.
        if (services_->vib_busy() == 0 && NVM_paramGetValue(FILTER_PAN_SWITCH) == FILTER_PAN_IN) {
            NVM_paramSetValue(OIL_IN_PAN_ACTIVE, 1);
            return tran(&FilterMain::oilInPan);
        }
        return handled();
    }
    return super(&FilterMain::oilInPanVatCheck);
}

// ---- the sequence ---------------------------------------------------------------------------------------

QState FilterMain::oilInPan(QEvt const* e)
{
    // Parent of the prompts below. The board leads: its signals pick the next prompt from
    // whichever substate is active, unless that substate handles the signal first. Moving between
    // substates does not leave this state, so the subscriptions and the saved view last for the
    // whole sequence.
    const std::uint8_t v = vat();
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->filter_mode_enter(v);
        // Must be read before the next call overwrites the view, or exit would have nothing to put
        // back.
        savedViewState_ = services_->view_state_get(v);
        services_->view_state_set(v, VIEW_FILL_PAN);
        for (QSignal s : kSubscriptions)
            subscribe(s);
        Filtration_State.store(1);
        vatSwitchedOff_ = 1;
        // An error left from an earlier run is wiped at the start, so that it is not taken for one
        // of this sequence; the last valve error goes with it.
        if (NVM_paramGetValue(FIB_ERROR_DATA) != 0) {
            NVM_paramSetValue(FIB_ERROR_DATA, 0);
            NVM_paramSetValue(FIB_LAST_VALVE_ERROR, 0);
        }
        return handled();
    case QSIG_EXIT:
        // A faulted vat keeps the view it has now; putting the saved one back would cover the
        // fault.
        if (services_->vat_state(v) != VAT_STATE_FAULTED)
            services_->view_state_set(v, savedViewState_);
        for (QSignal s : kSubscriptions)
            unsubscribe(s);
        vatSwitchedOff_ = 0;
        Filtration_State.store(0);
        panExpected.store(PAN_IGNORED);
        return handled();
    case QSIG_INIT:
    // Posted by isVatFullOip once the valves are closed and oil remains to be dealt with; the
    // sequence then starts over at the first question.
    case OIL_IN_PAN_AGAIN_SIG:
        return tran(&FilterMain::fillFromPanQuestion);
    // Swallowed here so that it does not reach filterMainTop. isVatFullOip handles the same signal
    // first and turns it into a pad change.
    case FIB_FILTER_CHANGE_FILTER_PAD_INIT_SIG:
        return handled();
    case FIB_FILLING_SIG:
        return tran(&FilterMain::fillFromPanFilling);
    case FIB_REMOVE_PAN_SIG:
        return tran(&FilterMain::fillFromPanRemovePan);
    case FIB_DISPOSE_VALVE_OPEN:
        return tran(&FilterMain::panRemovedPrompt);
    // Default for a missing pan. fillFromPanQuestion and panEmptyCheck take this signal themselves
    // and lead to other states.
    case FIB_INSERT_PAN_SIG:
        return tran(&FilterMain::insertPanOip);
    case FIB_DISPOSING_SIG:
        return tran(&FilterMain::ptwDisposingBulk);
    case FIB_WAND_HOSE_OPEN_SIG:
        return tran(&FilterMain::wandHoseOpen);
    case FIB_WAND_HOSE_CLOSE_SIG:
        return tran(&FilterMain::wandHoseClose);
    case FIB_DISPOSING_FRONT_SIG:
        return tran(&FilterMain::ptwDisposingFront);
    }
    return super(&FilterMain::filterMainTop);
}

// Asks whether the oil goes back to the vat. An answer is sent to the board and the state stays;
// the board's reply moves on, for example its filling signal to fillFromPanFilling through the
// parent, or its button request to panToWaste.
QState FilterMain::fillFromPanQuestion(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->fill_from_pan_show(0, vat());
        vatSwitchedOff_ = 1;
        panExpected.store(PAN_CONSUMED);
        tunes_.play(TUNE_PAN);
        return handled();
    case QSIG_EXIT:
        tunes_.stop(TUNE_PAN);
        return handled();
    case FIB_BUTTON_REQUEST_SIG:
        return tran(&FilterMain::panToWaste);
    case FIB_INSERT_PAN_SIG:
        return tran(&FilterMain::fillFromPanInsertPan);
    case UI_BUTTON_CONFIRM:
        answer(ANSWER_YES);
        return handled();
    case UI_BUTTON_CANCEL:
        answer(ANSWER_NO);
        // After a No the vat is taken again from the global, masked to 0 or 1, so the following
        // panels belong to the vat that is current now.
        vatId_.store(FILTER_currentVat.load() & 1);
        return handled();
    }
    return super(&FilterMain::oilInPan);
}

// Repeats the question of fillFromPanQuestion, with the same step 0, tune and way on to
// panToWaste, but after the pan has been emptied and put back. Form fields not named keep their
// defaults.
QState FilterMain::fillFromDrain(QEvt const* e)
{
    static const Prompt form{.parent = &FilterMain::oilInPan, .panel = Panel::FillFromPan, .step = 0, .tune = TUNE_PAN,
                             .panCheck = true, .answers = Answers::YesNo, .leaveOn = FIB_BUTTON_REQUEST_SIG,
                             .next = &FilterMain::panToWaste};
    return prompt(e, form);
}

// Takes the insert-pan signal as its own way on, so the pan coming back leads to panInsertedCheck
// and not to the parent's insertPanOip.
QState FilterMain::panEmptyCheck(QEvt const* e)
{
    static const Prompt form{.parent = &FilterMain::oilInPan, .panel = Panel::FillFromPan, .step = 7, .panCheck = true,
                             .answers = Answers::YesNo, .leaveOn = FIB_INSERT_PAN_SIG,
                             .next = &FilterMain::panInsertedCheck};
    return prompt(e, form);
}

// First step of the pan-removal path: remove the pan (step 5), confirm it is empty (step 7), put
// it back (step 6 in panInsertedCheck), then either fillFromDrain or the end of the filtration.
QState FilterMain::fillFromPanRemovePan(QEvt const* e)
{
    static const Prompt form{.parent = &FilterMain::oilInPan, .panel = Panel::FillFromPan, .step = 5, .panCheck = true,
                             .leaveOn = FIB_BUTTON_REQUEST_SIG, .next = &FilterMain::panEmptyCheck};
    return prompt(e, form);
}

// Names no leaving signal, so the way out is through the board signals oilInPan handles. Unlike
// insertPanOip, which shows the same step 6, it asks for the pan check.
QState FilterMain::fillFromPanInsertPan(QEvt const* e)
{
    static const Prompt form{.parent = &FilterMain::oilInPan, .panel = Panel::FillFromPan, .step = 6, .panCheck = true};
    return prompt(e, form);
}

// Only parent, panel and step are given, so this prompt has no answers and no next state of its
// own; the parent's signals end it.
QState FilterMain::panRemovedPrompt(QEvt const* e)
{
    static const Prompt form{&FilterMain::oilInPan, Panel::FillFromPan, 9};
    return prompt(e, form);
}

QState FilterMain::insertPanOip(QEvt const* e)
{
    static const Prompt form{&FilterMain::oilInPan, Panel::FillFromPan, 6};
    return prompt(e, form);
}

// The two hose prompts use the maintenance panel instead of the fill-from-pan one, as step 45 for
// open and 46 for close.
QState FilterMain::wandHoseOpen(QEvt const* e)
{
    static const Prompt form{&FilterMain::oilInPan, Panel::Maint, 45};
    return prompt(e, form);
}

QState FilterMain::wandHoseClose(QEvt const* e)
{
    static const Prompt form{&FilterMain::oilInPan, Panel::Maint, 46};
    return prompt(e, form);
}

// Shows the remaining time while oil is pumped up. The time is for display: no branch tests it,
// and the board's button request ends the step.
QState FilterMain::fillFromPanFilling(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->fill_from_pan_show(2, vat());
        services_->fill_from_pan_time(vat(), NVM_paramGetValue(FIB_STEP_TIMEOUT));
        // The one-second tick is wanted in this state alone, so it is not in kSubscriptions and is
        // dropped again on exit.
        subscribe(TICK_1S_SIG);
        vatSwitchedOff_ = 1;
        panExpected.store(PAN_CONSUMED);
        return handled();
    case QSIG_EXIT:
        unsubscribe(TICK_1S_SIG);
        return handled();
    case TICK_1S_SIG:
        services_->fill_from_pan_time(vat(), FILTER_stepTimeoutDecrement());
        return handled();
    case FIB_BUTTON_REQUEST_SIG:
        return tran(&FilterMain::isVatFullOip);
    }
    return super(&FilterMain::oilInPan);
}

QState FilterMain::panToWaste(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->fill_from_pan_show(4, vat());
        panExpected.store(PAN_CONSUMED);
        return handled();
    case FIB_FILTER_COMPLETE_SIG:
        filtrationEnd(true, false);
        return handled();
    case FIB_BUTTON_REQUEST_SIG:
        // Set before the event is posted, so whoever handles the check sees trigger mode 0. No
        // state from here up to oilInPan takes that event, so it passes on to filterMainTop.
        triggerMode_.store(0);
        postSelf(&kBulkTankCheck);
        return handled();
    case UI_BUTTON_CONFIRM:
    case UI_BUTTON_CANCEL:
        // The answer does not change the state; the board replies with its completion or with a
        // further button request.
        answer(e->sig == UI_BUTTON_CONFIRM ? ANSWER_YES : ANSWER_NO);
        return handled();
    }
    return super(&FilterMain::oilInPan);
}

QState FilterMain::panInsertedCheck(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->fill_from_pan_show(6, vat());
        panExpected.store(PAN_CONSUMED);
        return handled();
    case FIB_BUTTON_REQUEST_SIG:
        return tran(&FilterMain::fillFromDrain);
    case FIB_FILTER_COMPLETE_SIG:
        // Checked before the normal end: with a failed oil-level sensor, completion leads to the
        // service question and the filtration is closed from there.
        if (oilSensorFailed()) {
            // Kept in step with the result because oilSensorFailed() falls back to this flag for a
            // vat other than 0 and 1.
            oilSensorFail_ = 1;
            return tran(&FilterMain::oilSensorFailOip);
        }
        oilSensorFail_ = 0;
        filtrationEnd(true, false);
        return handled();
    }
    return super(&FilterMain::oilInPan);
}

// Asks whether the vat is full after filling. Yes or No goes to the board, which then reports
// completion, closed valves for another round, a pad change or a pump that does not fill.
QState FilterMain::isVatFullOip(QEvt const* e)
{
    const std::uint8_t v = vat();
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->fill_from_pan_show(3, v);
        panExpected.store(PAN_CONSUMED);
        return handled();
    case FIB_FILTER_COMPLETE_SIG:
        if (oilSensorFailed()) {
            oilSensorFail_ = 1;
            return tran(&FilterMain::oilSensorFailOip);
        }
        oilSensorFail_ = 0;
        filtrationEnd(false, false);
        return handled();
    case FIB_OIL_IN_PAN_VALVES_CLOSED_SIG:
        postSelf(&kAgain);
        return handled();
    case FIB_FILTER_CHANGE_FILTER_PAD_INIT_SIG:
        // Trigger mode 0 limits the pad change to this vat: changeFp then saves its view, and
        // changeFilterPad watches this vat alone.
        triggerMode_.store(0);
        services_->e41_update(1, 2, v);
        postSelf(&kPadChange);
        return handled();
    case FIB_PUMP_NOT_FILLING_SIG:
        services_->e41_update(0, 2, v);
        services_->error_set(SYSTEM_ERROR_E41, ERROR_KIND_SYSTEM);
        // The third argument keeps a vat on after a drain to the pan when a valve error is
        // present; without a valve error it is switched off.
        filtrationEnd(false, false, true);
        return handled();
    case FIB_RETURN_VALVE_CLOSING_SIG:
        return tran(&FilterMain::returnValveClosing);
    case UI_BUTTON_CONFIRM:
    case UI_BUTTON_CANCEL:
        answer(e->sig == UI_BUTTON_CONFIRM ? ANSWER_YES : ANSWER_NO);
        return handled();
    }
    return super(&FilterMain::oilInPan);
}

// Its parent is isVatFullOip, not oilInPan, so completion, pad change, pump failure and the
// answers are still handled there while this step is on show.
QState FilterMain::returnValveClosing(QEvt const* e)
{
    static const Prompt form{&FilterMain::isVatFullOip, Panel::FillFromPan, 13};
    return prompt(e, form);
}

// Asks whether service should look at the failed sensor. Confirm goes to the passcode; Cancel ends
// the filtration at once and leaves the failure flag set.
QState FilterMain::oilSensorFailOip(QEvt const* e)
{
    const std::uint8_t v = vat();
    switch (e->sig) {
    case QSIG_ENTRY:
        panExpected.store(PAN_CONSUMED);
        // Tested again because servicePasscode comes back here on Cancel, and the question is
        // shown only while the failure still stands.
        if (oilSensorFailed())
            services_->fill_from_pan_show(10, v);
        return handled();
    case UI_BUTTON_CONFIRM:
        return tran(&FilterMain::servicePasscode);
    case UI_BUTTON_CANCEL: {
        // No service check: the vat's oil-level sensor error is raised and
        // its filter count-downs start again.
        services_->auto_filter_close(v, triggerMode_.load());
        services_->aif_stop();
        // The error is filed for the vat's side; a vat other than RIGHT counts as left.
        services_->error_set(VAT_ERROR_E43, v == RIGHT ? ERROR_KIND_RIGHT : ERROR_KIND_LEFT);
        FILTER_filterCountsReload(v, true);
        FILTER_filterDoneTimeStamp(v);
        sequencePanelClose(v, false);
        postSelf(&kGotoIdle);
        return handled();
    }
    }
    return super(&FilterMain::oilInPan);
}

// A confirmed passcode ends the filtration and clears the failure; Cancel goes back to the
// question, so the operator can still choose to go on without service.
QState FilterMain::servicePasscode(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        panExpected.store(PAN_CONSUMED);
        services_->service_passcode(vat());
        return handled();
    case UI_BUTTON_CONFIRM:
        filtrationEnd(true, false);
        // Clearing after filtrationEnd is in order because that only posts idle. With count and
        // flag at 0, the next completion does not bring up the service question again.
        oilSensorFailClear(vat());
        return handled();
    case UI_BUTTON_CANCEL:
        return tran(&FilterMain::oilSensorFailOip);
    }
    return super(&FilterMain::oilInPan);
}
