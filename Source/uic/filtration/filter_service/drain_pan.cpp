/*
 * Moves a vat's oil into the drain pan and, as a second road, back from the pan into the vat. Each
 * road has a parent state, drainToPan or fillVatFromDrainPan, which holds the subscriptions and
 * turns board signals into substates, while the substates show prompts and take the operator's
 * answers. Both roads finish in serviceIdle, either after giving back the vat or after handOff()
 * has posted the follow-up to the main machine. The clean-up differs: the drain restores view and
 * set point explicitly before leaving, the fill relies partly on its parent's exit.
 */
#include "filtration/filter_service/filter_service_internal.h"

using namespace filter_service;

// ---- drain to pan ---------------------------------------------------------------------------------
// The vat is off; the board drains it into the pan and the main machine's
// oil-in-pan sequence takes it over (no 705 at the normal end).

namespace {
constexpr std::int16_t PAN_COUNTDOWN_SECONDS = 10;
constexpr std::array<QSignal, 2> kDrainSubscriptions{FIB_DRAINING_SIG, FIB_START_FILTER_SIG};
}  // namespace

// The main machine takes its vat from the current vat on 681 and 682.
void FilterService::handOff(QSignal sig)
{
    // Set before the post, because the receiver reads the vat from there and not from the event.
    // The event is a member so that its address outlives this call; a second hand-off before the
    // first is processed would overwrite its signal and kind.
    FILTER_currentVat.store(vat());
    services_->trigger_mode(0);
    handoff_.sig = sig;
    handoff_.kind = requestType_;
    services_->main_post(&handoff_);
}

// Counterpart of viewSave() and setPointSave() in the entry of drainToPan. The exit of drainToPan
// does not call it, so a path that ends the drain has to do so before its transition to
// serviceIdle.
void FilterService::drainGiveBack()
{
    viewRestore(vat());
    setPointRestore(vat());
}

// Shared by the two cancel points. It stops the request at the board and closes the panel but does
// not end the service: drainConfirm goes on to wait for the board, drainStartPrompt finishes at
// once.
void FilterService::drainCancelled(std::uint8_t v)
{
    CAN_Send_FILTER_REQ_Cmd(WHICH_FILTER__DTP, ACTION_STOP, 0, v);
    services_->drain_to_pan_close(v);
    // The vat is shown as powered off just when its status at the reservation was 0; with any
    // other status the view is left alone here.
    if (services_->main_vat_status_at_reserve() == 0)
        services_->view_state_set(v, ngVAT_PoweredOff);
    setPointRestore(v);
}

QState FilterService::drainToPan(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // View and set point are saved on entry to the parent, once per drain, so that moving
        // between prompts cannot replace the saved values with those set during the drain.
        services_->filter_mode_enter(vat());
        viewSave(vat(), VIEW_DRAIN_TO_PAN);
        setPointSave(vat());
        for (QSignal s : kDrainSubscriptions)
            subscribe(s);
        return handled();
    case QSIG_EXIT:
        for (QSignal s : kDrainSubscriptions)
            unsubscribe(s);
        // Disarmed with the road, so that no timer armed by a substate keeps running in
        // serviceIdle.
        timeEvt_.disarm();
        return handled();
    case QSIG_INIT:
        return tran(&FilterService::drainConfirm);
    // Draining can start from any substate, since the case sits in the parent; the pan expectation
    // is therefore settled here instead of in one particular prompt.
    case FIB_DRAINING_SIG:
        panExpected.store(PAN_CONSUMED);
        return tran(&FilterService::draining);
    case FIB_START_FILTER_SIG:
        return tran(&FilterService::drainStartPrompt);
    case FIB_DISPOSE_VALVE_OPEN_SIG:
        return tran(&FilterService::drain_dispose_valve_checkDTP);
    case FIB_INSERT_PAN_SIG:
        return tran(&FilterService::panRemovedDTP);
    case FIB_WAND_HOSE_CLOSE_SIG:
        return tran(&FilterService::WandHoseCloseDTP);
    }
    return super(&FilterService::serviceFilterTop);
}

QState FilterService::drainConfirm(QEvt const* e)
{
    const std::uint8_t v = vat();
    switch (e->sig) {
    case QSIG_ENTRY:
        drainShow(0);
        for (QSignal s : kBoardAnswerSubscriptions)
            subscribe(s);
        panExpected.store(PAN_CONSUMED);
        return handled();
    case QSIG_EXIT:
        for (QSignal s : kBoardAnswerSubscriptions)
            unsubscribe(s);
        return handled();
    case UI_BUTTON_CONFIRM:
        // The count goes to main_vat() while the request is sent for vat(). These are separate
        // sources, so one should not be swapped for the other.
        FILTER_countFilterConfirmedOf(services_->main_vat());
        CAN_Send_FILTER_REQ_Cmd(WHICH_FILTER__DTP, ACTION_START, 0, v);
        return tran(&FilterService::drainRequested);
    // The service is not ended yet. drainCancelWait holds the buttons until the board's answer
    // arrives, which keeps a second press from sending another start or stop.
    case UI_BUTTON_CANCEL:
        drainCancelled(v);
        return tran(&FilterService::drainCancelWait);
    // The ending for a refused request. View and set point are given back before the transition,
    // while vat() still refers to the vat being served.
    case FIB_REQUEST_REFUSED_SIG:
        endPost();
        drainGiveBack();
        return tran(&FilterService::serviceIdle);
    }
    return super(&FilterService::drainToPan);
}

// After a cancel the buttons wait for the board's answer.
QState FilterService::drainCancelWait(QEvt const* e)
{
    // drainConfirm is passed along because its case for the board's refusal contains the ending:
    // endPost(), drainGiveBack() and the return to serviceIdle.
    return buttonsWait(e, &FilterService::drainConfirm);
}

// Deliberately without cases. A second confirm finds no handler here or in drainToPan, so it sends
// no second start; the board's FIB_DRAINING_SIG or FIB_START_FILTER_SIG, caught in the parent,
// moves the road on.
QState FilterService::drainRequested(QEvt const* e)
{
    (void)e;
    return super(&FilterService::drainToPan);
}

QState FilterService::drainStartPrompt(QEvt const* e)
{
    const std::uint8_t v = vat();
    switch (e->sig) {
    case QSIG_ENTRY:
        drainShow(10);
        return handled();
    case UI_BUTTON_CONFIRM:
        holdAnswer(ANSWER_CONFIRM);
        return tran(&FilterService::drainRunning);
    case UI_BUTTON_CANCEL:
        // Unlike the cancel in drainConfirm, this one does not wait for the board: stop request,
        // end of service, give-back and cancel answer all happen in this step, before the
        // transition to serviceIdle.
        drainCancelled(v);
        endPost();
        drainGiveBack();
        holdAnswer(ANSWER_CANCEL);
        return tran(&FilterService::serviceIdle);
    }
    return super(&FilterService::drainToPan);
}

QState FilterService::drainRunning(QEvt const* e)
{
    // Runs once when the operator has agreed to start. The state then has nothing more to do until
    // FIB_DRAINING_SIG is caught in drainToPan.
    if (e->sig == QSIG_ENTRY) {
        panExpected.store(PAN_CONSUMED);
        heatingForDrain();
        return handled();
    }
    return super(&FilterService::drainToPan);
}

QState FilterService::draining(QEvt const* e)
{
    // The shared draining form is also used by both disposals. Here disposal is false, and panel
    // and time point to the drain-to-pan functions so that the prompt and the remaining time
    // appear on the same panel.
    static constexpr Draining form{.parent = &FilterService::drainToPan,
                                   .panel = &FilterServiceServices::drain_to_pan_show,
                                   .time = &FilterServiceServices::drain_to_pan_set_time,
                                   .prompt = 5,
                                   .subscribeStep = true,
                                   .disposal = false,
                                   .next = &FilterService::vatEmptyConfirm};
    return vatDraining(e, form);
}

QState FilterService::vatEmptyConfirm(QEvt const* e)
{
    // Moves on by the operator's confirm (onConfirm), whereas the disposal roads wait for a board
    // step (onStep) at this point.
    static constexpr VatEmpty form{.parent = &FilterService::drainToPan,
                                   .panel = &FilterServiceServices::drain_to_pan_show,
                                   .onConfirm = &FilterService::panCountdown};
    return vatEmpty(e, form);
}

// Ten seconds with the alert tune; then the confirmation goes to the board
// by itself.
QState FilterService::panCountdown(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::drainToPan,
                                 .panel = &FilterServiceServices::drain_to_pan_show,
                                 .prompt = 12,
                                 .alertTune = true};
    // Entry, exit and ordinary ticks break out of the switch and still reach prompt(), which shows
    // the text and handles the tune. Returning handled() from them would leave the prompt undone.
    switch (e->sig) {
    case QSIG_ENTRY:
        // Set on each entry, so coming back to this state starts again from 10.
        countdown_ = PAN_COUNTDOWN_SECONDS;
        subscribe(TICK_1S_SIG);
        break;
    case QSIG_EXIT:
        unsubscribe(TICK_1S_SIG);
        break;
    case TICK_1S_SIG:
        // The count is lowered before the test: ten ticks take it from 10 to 0 and the tenth sends
        // the answer. The tick is shared and the first may come just after entry, so the real wait
        // is between nine and ten seconds.
        if (--countdown_ == 0) {
            holdAnswer(ANSWER_CONFIRM);
            return tran(&FilterService::waitValveClose);
        }
        break;
    }
    return prompt(e, form);
}

QState FilterService::waitValveClose(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        drainShow(7);
        // Subscribed in this state alone; neither kDrainSubscriptions nor a case in drainToPan
        // covers it.
        subscribe(FIB_OIL_IN_PAN_VALVES_CLOSED_SIG);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_OIL_IN_PAN_VALVES_CLOSED_SIG);
        return handled();
    case FIB_OIL_IN_PAN_VALVES_CLOSED_SIG:
        // The main machine is told first, then the view and set point are given back. There is no
        // endPost() here, as the hand-off takes its place on this path.
        handOff(FILTER_SERVICE_OIL_IN_PAN_SIG);
        drainGiveBack();
        return tran(&FilterService::serviceIdle);
    }
    return super(&FilterService::drainToPan);
}

QState FilterService::WandHoseCloseDTP(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::drainToPan,
                                 .panel = &FilterServiceServices::drain_to_pan_show,
                                 .prompt = 13};
    return prompt(e, form);
}

QState FilterService::drain_dispose_valve_checkDTP(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::drainToPan,
                                 .panel = &FilterServiceServices::drain_to_pan_show,
                                 .prompt = 4};
    return prompt(e, form);
}

QState FilterService::panRemovedDTP(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::drainToPan,
                                 .panel = &FilterServiceServices::drain_to_pan_show,
                                 .prompt = 2};
    return prompt(e, form);
}

// ---- fill from the drain pan ----------------------------------------------------------------------
// The board pumps the pan's oil back into the vat; it ends the service with
// its filter-complete status.

namespace {
// FIB_BUTTON_REQUEST_SIG is subscribed for the whole road although fillVatFromDrainPan has no case
// for it; it is left to the substates and the states above.
constexpr std::array<QSignal, 7> kFillFromPanSubscriptions{
    FIB_FILLING_SIG, FIB_DISPOSE_VALVE_CLOSED_SIG, FIB_FILTER_COMPLETE_SIG, FIB_FILTER_CHANGE_FILTER_PAD_INIT_SIG,
    FIB_PUMP_NOT_FILLING_SIG, FIB_RETURN_VALVE_CLOSING_SIG, FIB_BUTTON_REQUEST_SIG};
}  // namespace

// A fill ended by the board (fill from the drain pan, fill from bulk): the
// vat switched off before it is given back (the state's exit does it again,
// harmlessly): the main machine's filter-mode exit must find it off.
void FilterService::fillEnd()
{
    vatBack(vat(), 0, true);
    endPost();
}

QState FilterService::fillVatFromDrainPan(QEvt const* e)
{
    const std::uint8_t v = vat();
    switch (e->sig) {
    case QSIG_ENTRY:
        fillRoadEnter(VIEW_FILL_FROM_PAN, kFillFromPanSubscriptions);
        // Set to 1 before any filling, and again when fillFromPanFilling is left, so that a later
        // filling phase does not carry on with the earlier one's countdown.
        FILTER_MAIN_fillTimerReload().store(1);
        return handled();
    case QSIG_EXIT:
        // Covers every way out, including the pad change, which does not go through fillEnd().
        vatBack(v, 0, true);
        roadExit(kFillFromPanSubscriptions);
        return handled();
    case QSIG_INIT:
        return tran(&FilterService::fillPanCheck);
    case FIB_FILLING_SIG:
        return tran(&FilterService::fillFromPanFilling);
    case FIB_FILTER_COMPLETE_SIG:
        services_->fill_from_pan_close(v);
        fillEnd();
        return tran(&FilterService::serviceIdle);
    case FIB_DISPOSE_VALVE_OPEN_SIG:
        return tran(&FilterService::fillDrainValveCheck);
    case FIB_DISPOSE_VALVE_CLOSED_SIG:
        return tran(&FilterService::fillFilterPanCheck);
    // The service passes to the main machine instead of ending, so neither fillEnd() nor its
    // endPost() is called; the vat is switched back by the exit above.
    case FIB_FILTER_CHANGE_FILTER_PAD_INIT_SIG:
        handOff(FILTER_SERVICE_PAD_CHANGE_SIG);
        return tran(&FilterService::serviceIdle);
    // The details of the error are updated before the error is set, so that they are in place when
    // it is raised. After that the road ends just as a completed fill does.
    case FIB_PUMP_NOT_FILLING_SIG:
        services_->e41_update(0, 2, v);
        services_->error_set(SYSTEM_ERROR_E41, ERROR_KIND_SYSTEM);
        services_->fill_from_pan_close(v);
        fillEnd();
        return tran(&FilterService::serviceIdle);
    case FIB_WAND_HOSE_OPEN_SIG:
        return tran(&FilterService::fillDisposeValveCheck1);
    case FIB_WAND_HOSE_CLOSE_SIG:
        return tran(&FilterService::fillDisposeValveCheck2);
    case FIB_RETURN_VALVE_CLOSING_SIG:
        return tran(&FilterService::fillReturnValveClosing);
    }
    return super(&FilterService::serviceFilterTop);
}

// The pan must be in place; its prompt is shown once per wait.
QState FilterService::fillPanCheck(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        promptPending_ = 1;
        // Both arguments are the same, so the timer fires after one period and then repeats. The
        // pan switch is first read one period after entry, not at once.
        timeEvt_.armX(PAN_POLL_TICKS, PAN_POLL_TICKS);
        return handled();
    case QSIG_EXIT:
        timeEvt_.disarm();
        return handled();
    case FILTER_SERVICE_TIMEOUT_SIG:
        // With readings out, out, in, the first shows prompt 1 and clears promptPending_, the
        // second shows nothing, and the third moves to fillConfirm. A value that is neither in nor
        // out changes nothing and goes on to the parent, while polling continues.
        switch (NVM_paramGetValue(FILTER_PAN_SWITCH)) {
        case FILTER_PAN_IN:
            promptPending_ = 1;
            return tran(&FilterService::fillConfirm);
        case FILTER_PAN_OUT:
            if (promptPending_ != 0) {
                fillShow(1);
                promptPending_ = 0;
            }
            return handled();
        default:
            break;
        }
        break;
    }
    return super(&FilterService::fillVatFromDrainPan);
}

QState FilterService::fillConfirm(QEvt const* e)
{
    // Plays the part that drainConfirm has in the drain, but through the shared form: wait names
    // the state after a cancel and accepted the one after the request.
    static constexpr RequestConfirm form{.parent = &FilterService::fillVatFromDrainPan,
                                         .panel = &FilterServiceServices::fill_from_pan_show,
                                         .close = &FilterServiceServices::fill_from_pan_close,
                                         .request = WHICH_FILTER__FVFDP,
                                         .answers = kBoardAnswerSubscriptions,
                                         .wait = &FilterService::fillConfirmWait,
                                         .accepted = &FilterService::fillAccepted,
                                         .fillEnds = true};
    return requestConfirm(e, form);
}

QState FilterService::fillConfirmWait(QEvt const* e)
{
    return buttonsWait(e, &FilterService::fillConfirm);
}

// Holds the road without cases of its own until the parent catches FIB_FILLING_SIG or another
// board signal.
QState FilterService::fillAccepted(QEvt const* e)
{
    (void)e;
    return super(&FilterService::fillVatFromDrainPan);
}

QState FilterService::fillFromPanFilling(QEvt const* e)
{
    const std::uint8_t v = vat();
    switch (e->sig) {
    case QSIG_ENTRY:
        fillShow(2);
        subscribe(TICK_1S_SIG);
        // Shows the stopped time until the first tick delivers a real value.
        services_->fill_from_pan_set_time(v, STEP_TIME_STOPPED);
        return handled();
    case QSIG_EXIT:
        unsubscribe(TICK_1S_SIG);
        FILTER_MAIN_fillTimerReload().store(1);
        return handled();
    case TICK_1S_SIG: {
        // The reload flag and fillSeconds_ are both handed over, so the count lives outside this
        // state. The result carries two separate decisions: stop sends the end request, while
        // shown is displayed on every tick, even the one that stops.
        const FillTick t = FILTER_fillCountDown(FILTER_MAIN_fillTimerReload(), fillSeconds_);
        if (t.stop)
            CAN_Send_FILTER_REQ_Cmd(REQ_DISPOSE_END, ACTION_STOP, 0, v);
        services_->fill_from_pan_set_time(v, t.shown);
        return handled();
    }
    }
    return super(&FilterService::fillVatFromDrainPan);
}

QState FilterService::vatFullConfirm(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::fillVatFromDrainPan,
                                 .panel = &FilterServiceServices::fill_from_pan_show,
                                 .prompt = 3,
                                 .pan = true,
                                 .answerConfirm = true,
                                 .answerCancel = true};
    return prompt(e, form);
}

QState FilterService::fillReturnValveClosing(QEvt const* e)
{
    // Leads to vatFullConfirm, so the question whether the vat is full comes after the return
    // valve step and not straight after filling.
    static constexpr Prompt form{.parent = &FilterService::fillVatFromDrainPan,
                                 .panel = &FilterServiceServices::fill_from_pan_show,
                                 .prompt = 13,
                                 .onStep = &FilterService::vatFullConfirm,
                                 .stepHeldAbove = true};
    return prompt(e, form);
}

QState FilterService::fillDrainValveCheck(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::fillVatFromDrainPan,
                                 .panel = &FilterServiceServices::fill_from_pan_show,
                                 .prompt = 9,
                                 .pan = true};
    return prompt(e, form);
}

QState FilterService::fillFilterPanCheck(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::fillVatFromDrainPan,
                                 .panel = &FilterServiceServices::fill_from_pan_show,
                                 .prompt = 8,
                                 .pan = true};
    return prompt(e, form);
}

QState FilterService::fillDisposeValveCheck1(QEvt const* e)
{
    // This check and the next use the maintenance filter panel, unlike the rest of the road. An
    // open wand hose signal leads to prompt 45, a close signal to 46, so the pair must stay in
    // step with the two cases in fillVatFromDrainPan.
    static constexpr Prompt form{.parent = &FilterService::fillVatFromDrainPan,
                                 .panel = &FilterServiceServices::maint_filter_show,
                                 .prompt = 45};
    return prompt(e, form);
}

QState FilterService::fillDisposeValveCheck2(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::fillVatFromDrainPan,
                                 .panel = &FilterServiceServices::maint_filter_show,
                                 .prompt = 46};
    return prompt(e, form);
}
