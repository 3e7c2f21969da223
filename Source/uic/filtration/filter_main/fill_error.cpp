// The fill-error recovery of the filtration main machine: the board reports
// that the vat does not fill after a filtration (or, after an E41 pump error,
// asks again). The operator checks the prescreen filter, the board pumps
// again while two oil temperatures show whether oil is coming back, the
// operator may fill a second time, then checks, cleans and assembles the pan,
// and finally says whether the vat is full.

#include "filtration/filter_main/auto_filter.h"

#include "can/can_send.h"
#include "can/fib_messages.h"
#include "control/vat/vat_signals.h"
#include "filtration/filter_main/filter_main.h"
#include "filtration/filter_main/filter_main_internal.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/record_access.h"
#include "platform/platform_signals.h"

using namespace filter_main_internal;

namespace {

constexpr std::uint8_t PUMP_OFF = 0;
constexpr std::uint8_t PUMP_ON = 1;
constexpr std::uint8_t PUMP_COMMAND = 4;
constexpr std::uint8_t OIB_IN_OIL = 2;
// Seconds given to the board when the operator confirms the prescreen check: four and a half
// minutes.
constexpr std::uint16_t PRESCREEN_FILL_SECONDS = 270;
constexpr std::uint16_t SECOND_FILL_SECONDS = 120;
constexpr std::uint16_t OIL_BACK_SECONDS = 40;
// Serves as both the first delay and the period, so the reminder repeats until the question is
// left.
constexpr QTimeEvtCtr FULL_REMINDER_TICKS = 1000;  // 10 s

// E41 record: state, kind, vat (2: none).
constexpr std::uint8_t E41_CLEARED = 0;
constexpr std::uint8_t E41_MARKED = 1;
// State and kind are written independently: a pad change stores E41_MARKED with this kind, while
// the pump error itself stores E41_CLEARED with it.
constexpr std::uint8_t E41_KIND_SET = 2;
constexpr std::uint8_t E41_KIND_CLEARED = 3;
constexpr std::uint8_t E41_NO_VAT = 2;

// Entry and exit both walk this one list, so a signal added here is also released again.
constexpr std::array<QSignal, 4> kFillErrorSubscriptions{
    FIB_FILTER_COMPLETE_SIG, FIB_FILTER_CHANGE_FILTER_PAD_INIT_SIG, FIB_DISPOSE_VALVE_OPEN_SIG, FIB_INSERT_PAN_SIG};

bool electric() { return NVM_paramGetValue(ENERGY_TYPE) == 1; }

// The kinds whose completion resets the filter countdown and sends the machine to idle or
// power-off.
bool countdownKind(std::uint32_t kind)
{
    switch (kind) {
    case 3: case 4: case 19: case 21: case 22: case 24: case 25: case 26: case 27:
        return true;
    default:
        return false;
    }
}

}  // namespace

void FilterMain::pumpCommand(std::uint8_t on) const
{
    CAN_Send_Manual_Filter_Cmd(vat(), PUMP_COMMAND, PUMP_COMMAND, on, PUMP_COMMAND);
}

QState FilterMain::returnValveClosing()
{
    // The waiting state skips the sensor check of feReturnValveClosing and shows step 42 only
    // after a second fill. fillingError clears the flag on entry.
    return pumpErrorFill_ == 1 ? tran(&FilterMain::feReturnValveClosingWait) : tran(&FilterMain::feReturnValveClosing);
}

QState FilterMain::fibFillError(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        viewStateSave();
        for (QSignal s : kFillErrorSubscriptions)
            subscribe(s);
        return handled();
    case QSIG_EXIT:
        // A vat that has become faulted keeps that state; restoring the saved view would hide the
        // fault.
        if (services_->vat_state(vat()) != VAT_STATE_FAULTED)
            viewStateRestore();
        for (QSignal s : kFillErrorSubscriptions)
            unsubscribe(s);
        // feAssemblePan makes this subscription and is left at once, so it is released here, when
        // the whole recovery ends.
        unsubscribe(FILTER_POWER_KEY_RIGHT_SIG);
        return handled();
    case QSIG_INIT:
        return tran(&FilterMain::fillingError);
    case FIB_FILLING_SIG:
    case FIB_FILL_ERROR_SIG:
        // Also taken while errorFilling is active. It is then left and entered again, which
        // repeats the pump command, shows the step time anew and seeds the monitor afresh.
        return tran(&FilterMain::errorFilling);
    case FIB_DISPOSE_VALVE_OPEN_SIG:
        return tran(&FilterMain::feCloseDisposeValve);
    case FIB_INSERT_PAN_SIG:
        return tran(&FilterMain::feInsertPan);
    case FIB_WAND_HOSE_CLOSE_SIG:
        return tran(&FilterMain::fePushBlueHandle);
    case FIB_FILTER_CHANGE_FILTER_PAD_INIT_SIG:
        // The pad change interrupts the recovery: the E41 record marks it.
        services_->e41_update(E41_MARKED, E41_KIND_SET, vat());
        triggerMode_.store(0);
        // The state is left by whatever handles this event; until then the recovery stays active.
        postSelf(&kPadChange);
        return handled();
    // Arrives once feAssemblePan has subscribed to the key, and does the same closing work as its
    // confirm: clear the record, answer yes, move on to the return valve.
    case FILTER_POWER_KEY_RIGHT_SIG:
        services_->e41_update(E41_CLEARED, E41_KIND_CLEARED, E41_NO_VAT);
        answer(ANSWER_YES);
        return returnValveClosing();
    case FIB_FILTER_COMPLETE_SIG: {
        const std::uint8_t v = vat();
        // Read before the panel is closed, so the countdown test below uses the kind that was
        // running.
        const std::uint32_t kind = whichFilter_.load();
        // A fill that followed a pump error ends with the vat powered off. The flag is used up
        // here so that it does not steer the next completion.
        if (pumpErrorFill_ == 1) {
            pumpErrorFill_ = 0;
            services_->auto_filter_close(v, triggerMode_.load());
            auto_->previous_view_set(v, 0);
            postSelf(&kPowerOff);
        } else {
            filtrationPanelClose(v, maintKind() || powerOffAfterFill.load() != 0, auto_->maint_panel_close);
        }
        if (countdownKind(kind)) {
            auto_->filter_countdown_reset(v);
            idleOrPowerOff();
        }
        disposeExitIfPending();
        return handled();
    }
    }
    return super(&FilterMain::filterMainTop);
}

QState FilterMain::fillingError(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        subscribe(FIB_BUTTON_REQUEST_SIG);
        pumpErrorFill_ = 0;
        panExpected.store(PAN_CONSUMED);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_BUTTON_REQUEST_SIG);
        return handled();
    case FIB_BUTTON_REQUEST_SIG:
        // With low oil the request is swallowed and the state waits for the board to ask again.
        if (auto_->low_oil() != 0)
            return handled();
        // Maintenance kinds and the demo skip the prescreen check and go straight to the question
        // whether the vat is full.
        if (maintKind() || auto_->demo() != 0)
            return tran(&FilterMain::feIsVatFull);
        return tran(&FilterMain::feCheckPrescreen);
    }
    return super(&FilterMain::fibFillError);
}

// The pump stops (a gas fryer is to be powered off afterwards) and the
// operator is asked whether the board is to fill again: the confirm gives
// the board the form's seconds.
QState FilterMain::pumpStopAsk(QEvt const* e, const PumpStopAsk& form)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(form.step);
        // Set when the question appears, not when it is confirmed, so a cancel also counts as the
        // second fill in the later steps.
        if (form.secondFill)
            fillErrorSecondFill.store(1);
        pumpCommand(PUMP_OFF);
        if (!electric())
            powerOffRequired.store(1);
        return handled();
    case UI_BUTTON_CONFIRM:
        // Has to be stored before errorFilling is entered, because its entry shows the step time
        // from this parameter.
        NVM_paramSetValue(FIB_STEP_TIMEOUT, form.fillSeconds);
        return tran(&FilterMain::errorFilling);
    case UI_BUTTON_CANCEL:
        // A form without a cancel target lets the button pass to fibFillError, which does not act
        // on it.
        if (form.cancelled == nullptr)
            break;
        return tran(form.cancelled);
    }
    return super(&FilterMain::fibFillError);
}

QState FilterMain::feCheckPrescreen(QEvt const* e)
{
    static const PumpStopAsk form{44, false, PRESCREEN_FILL_SECONDS, nullptr};
    return pumpStopAsk(e, form);
}

// The board pumps again; each second the oil-return monitor, then the
// count-down and what its end decides.
QState FilterMain::errorFillingTick()
{
    const std::uint8_t v = vat();
    // The temperatures are watched only during the first fill; after a second one the pan check
    // follows whatever they show.
    const bool monitored = !maintKind() && auto_->demo() == 0 && fillErrorSecondFill.load() == 0;
    // The monitor is fed before the flag is tested, so it goes on receiving a sample each second
    // after the return was detected, while the flag keeps the block below from running twice.
    if (monitored && monitor_.feed(auto_->aif_temp(v), auto_->ato_temp(v)) && oilReturnDetected.load() == 0) {
        // Oil is coming back, so the long time, such as the 270 s of the prescreen form, gives way
        // to a short remainder.
        NVM_paramSetValue(FIB_STEP_TIMEOUT, OIL_BACK_SECONDS);
        oilReturnDetected.store(1);
        // Only this electric fryer heats on the temperatures alone; otherwise heating waits for
        // the board's FIB_HEAT_ON_REQ_SIG.
        if (NVM_paramGetValue(FRYER_TYPE) == FRYER_TYPE_KT20 && electric()) {
            auto_->sib_duty(v, 100);
            storedSetPointApply();
            FILTER_heaterOnRequestSet(1);
        }
    }
    // Nothing is decided while the count-down still runs.
    if (FILTER_stepCountDown(this) != 0)
        return handled();
    const std::uint8_t second = fillErrorSecondFill.load();
    const std::uint8_t back = oilReturnDetected.load();
    // The first fill ran out and no oil was seen: the pump stops and the operator is offered a
    // second fill, unless the oil is low, in which case the state stays.
    if (second == 0 && back == 0) {
        if (maintKind())
            return handled();  // the board goes on by itself
        pumpCommand(PUMP_OFF);
        return auto_->low_oil() == 0 ? tran(&FilterMain::feContinueFilling) : handled();
    }
    // Either the oil came back or the second fill is used up. Both stop the pump, and unless the
    // oil is low the board gets the answer no and the pan is checked.
    if (second == 1 || back == 1) {
        pumpCommand(PUMP_OFF);
        if (auto_->low_oil() == 0) {
            answer(ANSWER_NO);
            return tran(&FilterMain::feCheckPan);
        }
    }
    return handled();
}

QState FilterMain::errorFilling(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY: {
        const std::uint8_t v = vat();
        pumpCommand(PUMP_ON);
        show(maintKind() || auto_->demo() != 0 ? 6 : 45);
        stepTimeShow(static_cast<std::uint16_t>(NVM_paramGetValue(FIB_STEP_TIMEOUT)));
        subscribe(TICK_1S_SIG);
        subscribe(FIB_BUTTON_REQUEST_SIG);
        subscribe(FIB_HEAT_ON_REQ_SIG);
        panExpected.store(PAN_CONSUMED);
        // Starts the monitor with the temperatures of this attempt, before the first tick feeds
        // it.
        monitor_.seed(auto_->aif_temp(v), auto_->ato_temp(v));
        return handled();
    }
    case QSIG_EXIT:
        unsubscribe(TICK_1S_SIG);
        unsubscribe(FIB_BUTTON_REQUEST_SIG);
        unsubscribe(FIB_HEAT_ON_REQ_SIG);
        return handled();
    case TICK_1S_SIG:
        return errorFillingTick();
    case FIB_BUTTON_REQUEST_SIG:
        // Elsewhere the count-down ends the step; here the board's request does, provided the oil
        // is not low.
        if ((maintKind() || auto_->demo() != 0) && auto_->low_oil() == 0)
            return tran(&FilterMain::feIsVatFull);
        return handled();
    case FIB_HEAT_ON_REQ_SIG:
        // The board asks for heat once the vat has oil again: honoured as in
        // the refill, so the vat does not stay cold when the temperatures
        // did not show the oil coming back.
        auto_->sib_duty(vat(), 100);
        storedSetPointApply();
        FILTER_heaterOnRequestSet(1);
        return handled();
    }
    return super(&FilterMain::fibFillError);
}

QState FilterMain::feContinueFilling(QEvt const* e)
{
    // Declining the second fill goes straight to the pan check, the same place its end leads to.
    static const PumpStopAsk form{46, true, SECOND_FILL_SECONDS, &FilterMain::feCheckPan};
    return pumpStopAsk(e, form);
}

QState FilterMain::feCheckPan(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(47);
        // The decision has been taken. Left at 1, the flag would keep a later errorFilling from
        // reacting to a new return and from offering the second fill.
        oilReturnDetected.store(0);
        return handled();
    case UI_BUTTON_CONFIRM:
        return tran(&FilterMain::feCleanPan);
    }
    return super(&FilterMain::fibFillError);
}

QState FilterMain::feCleanPan(QEvt const* e)
{
    static const Prompt form{.parent = &FilterMain::fibFillError, .panel = Panel::AutoFilter, .step = 48,
                             .leaveOn = UI_BUTTON_CONFIRM, .next = &FilterMain::feAssemblePan};
    return prompt(e, form);
}

QState FilterMain::feAssemblePan(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(49);
        if (!electric())
            powerOffRequired.store(1);
        return handled();
    case UI_BUTTON_CONFIRM: {
        services_->e41_update(E41_CLEARED, E41_KIND_CLEARED, E41_NO_VAT);
        answer(ANSWER_YES);
        const std::uint32_t kind = whichFilter_.load();
        const bool automatic = kind == WHICH_FILTER__AUTO || kind == WHICH_FILTER__AUTO_BASIC ||
                               kind == WHICH_FILTER__POLISH || kind == WHICH_FILTER__POLISH_BASIC;
        // After a second fill, an automatic or polish filtration, or one with a pending tpm
        // display, listens for the power key, which fibFillError handles. All other cases raise
        // the flag instead: an automatic one without a second fill and without a pending display
        // does so too.
        if (fillErrorSecondFill.load() == 1 && (tpmDisplayPending.load() == 1 || automatic))
            subscribe(FILTER_POWER_KEY_RIGHT_SIG);
        else
            cpfNackVatIdleFlag.store(1);
        return returnValveClosing();
    }
    }
    return super(&FilterMain::fibFillError);
}

QState FilterMain::feInsertPan(QEvt const* e)
{
    // Names no button to leave on; the board's next signal moves the recovery on through
    // fibFillError. The two prompts below work the same way.
    static const Prompt form{&FilterMain::fibFillError, Panel::AutoFilter, 15};
    return prompt(e, form);
}

QState FilterMain::fePushBlueHandle(QEvt const* e)
{
    static const Prompt form{&FilterMain::fibFillError, Panel::AutoFilter, 58};
    return prompt(e, form);
}

QState FilterMain::feCloseDisposeValve(QEvt const* e)
{
    static const Prompt form{&FilterMain::fibFillError, Panel::AutoFilter, 16};
    return prompt(e, form);
}

QState FilterMain::feIsVatFull(QEvt const* e)
{
    // Worked out anew for each event. Kind and demo mode must not change while the state stands,
    // or the exit would miss the timer that the entry armed.
    const bool asksFull = maintKind() || auto_->demo() != 0;
    switch (e->sig) {
    case QSIG_ENTRY:
        if (asksFull) {
            show(17);
            // Periodic, first after ten seconds and then every ten.
            stepEvt_.armX(FULL_REMINDER_TICKS, FULL_REMINDER_TICKS);
        } else {
            show(30);
        }
        panExpected.store(PAN_CONSUMED);
        subscribe(FIB_PUMP_NOT_FILLING_SIG);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_PUMP_NOT_FILLING_SIG);
        if (asksFull) {
            stepEvt_.disarm();
            // Covers leaving the state while the tune still sounds.
            tunes_.stop(TUNE_PROMPT);
            unsubscribe(TICK_1S_SIG);
        }
        return handled();
    case FILTER_STEP_TIMEOUT_SIG:
        tunes_.play(TUNE_PROMPT);
        // The tick is needed only to end the tune: the next one stops it and unsubscribes, so it
        // sounds for a second at most in each period.
        subscribe(TICK_1S_SIG);
        return handled();
    case TICK_1S_SIG:
        tunes_.stop(TUNE_PROMPT);
        unsubscribe(TICK_1S_SIG);
        return handled();
    case FIB_PUMP_NOT_FILLING_SIG: {
        // E41: the pump does not fill. The record keeps the vat across a
        // restart; the filtration ends with the vat's counts reloaded.
        const std::uint8_t v = vat();
        // Read before the close, because the branches below depend on the kind that was running.
        const std::uint32_t kind = whichFilter_.load();
        services_->e41_update(E41_CLEARED, E41_KIND_SET, v);
        auto_->e41_raise();
        services_->auto_filter_close(v, triggerMode_.load());
        if (kind == WHICH_FILTER__AUTO || kind == WHICH_FILTER__AUTO_BASIC) {
            services_->aif_stop();
            const std::uint32_t record = gAR_Base_GetVATTuningId();
            const std::uint32_t cooks = NVM_vatLibFieldGetValue(FIELD_FILTER_AFTER_COOK, record);
            const std::uint32_t minutes = NVM_vatLibFieldGetValue(FIELD_FILTER_AFTER_TIME, record);
            // The limit and the remaining count both restart from the vat's library record, as
            // after a finished filtration.
            NVM_paramSetValue(v == RIGHT ? COOKS_TO_FILTER_RELOAD_RIGHT : COOKS_TO_FILTER_RELOAD_LEFT, cooks);
            NVM_paramSetValue(v == RIGHT ? COOKS_TO_FILTER_RIGHT : COOKS_TO_FILTER_LEFT, cooks);
            if (v == RIGHT)
                CAN_Send_Cooks_To_Filter(static_cast<std::uint16_t>(cooks));
            // The record holds minutes and the parameter seconds: 90 becomes 5400.
            NVM_paramSetValue(v == RIGHT ? TIME_TO_FILTER_RIGHT : TIME_TO_FILTER_LEFT, minutes * 60);
            FILTER_filterDoneTimeStamp(v);
        } else if (kind == WHICH_FILTER__OQS || kind == WHICH_FILTER__OQS_BASIC || kind == WHICH_FILTER__POLISH ||
                   kind == WHICH_FILTER__POLISH_BASIC) {
            services_->auto_filter_close(v, triggerMode_.load());
            services_->aif_stop();
            FILTER_filterDoneTimeStamp(v);
        }
        services_->view_state_set(v, ngVAT_PoweredOff);
        postSelf(&kGotoIdle);
        return handled();
    }
    case UI_BUTTON_CONFIRM:
        services_->e41_update(E41_CLEARED, E41_KIND_CLEARED, E41_NO_VAT);
        answer(ANSWER_YES);
        // The flag is raised only outside the maintenance kinds, while a cancel clears it for
        // every kind.
        if (!maintKind())
            cpfNackVatIdleFlag.store(1);
        return returnValveClosing();
    case UI_BUTTON_CANCEL:
        answer(ANSWER_NO);
        cpfNackVatIdleFlag.store(0);
        // The vat is not full: the answer is given and the machine waits for the board.
        return tran(&FilterMain::feReturnValveClosingWait);
    }
    return super(&FilterMain::fibFillError);
}

// Nested in feIsVatFull, so the pump error stays handled while the valve closes. Coming from
// feAssemblePan, the parent's entry runs first and shows its own step; without a second fill that
// step stays on the panel.
QState FilterMain::feReturnValveClosingWait(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        if (fillErrorSecondFill.load() == 1)
            show(42);
        return handled();
    case UI_BUTTON_CONFIRM:
    case UI_BUTTON_CANCEL:
        // Swallowed here, because the parent would answer the board a second time and start the
        // transition again.
        return handled();  // answered already
    }
    return super(&FilterMain::feIsVatFull);
}

QState FilterMain::feReturnValveClosing(QEvt const* e)
{
    if (e->sig == QSIG_ENTRY) {
        const std::uint8_t v = vat();
        // Applies to energy type 0 with the basic filter setting off, and only while the sensor
        // has not reached the in-oil state; in other cases only the step is shown.
        if (NVM_paramGetValue(ENERGY_TYPE) == 0 && NVM_paramGetValue(BASIC_AUTO_FILTER) == 0 &&
            services_->oib_state(v) != OIB_IN_OIL) {
            // The oil-in-basin sensor is not in oil yet: the vat manager
            // checks again once the sensor is switched on.
            FILTER_oibCheckPendingSet(v);
            auto_->oib_monitor_stop(v);
            auto_->cc_exec(v == LEFT ? 25 : 23);
            // Records the set point as not restored while the sensor check is still pending.
            FILTER_setPointRestoredSet(v, 0);
        }
        show(42);
        return handled();
    }
    return super(&FilterMain::feIsVatFull);
}
