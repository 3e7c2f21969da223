/*
 * Runs the two ways of discarding a vat's oil, through the front wand or with an external wand, as
 * nested states of the FilterService state machine. Each road has a parent state under
 * disposeAndRotate. It takes the board's signals while a child step shows a prompt, so the board
 * can move the road on from steps that don't take the signal themselves. Many steps are just a
 * constant form (prompt number, next states, what to answer) passed to a shared handler such as
 * prompt() or startDispose(). The front road is paced largely by board signals; the external one
 * adds operator confirms and a count-down run by TICK_1S_SIG. The roads share panExpected, the
 * held answer to the board and the stored disposal-pending mark.
 */
#include "filtration/filter_service/filter_service_internal.h"

using namespace filter_service;

// ---- disposal with the front wand -----------------------------------------------------------------
// The board drains the vat into the pan and pumps the pan out through the
// front wand into a disposal unit.

namespace {
// The same list goes to disposeRoadEnter() and roadExit(), so entry and exit stay matched when a
// signal is added or dropped. disposeFrontWand also handles FIB_DISPOSE_VALVE_OPEN_SIG,
// FIB_INSERT_PAN_SIG and FIB_WAND_HOSE_CLOSE_SIG, which are not in this list.
constexpr std::array<QSignal, 6> kFrontWandSubscriptions{FIB_DISPOSING_SIG, FIB_OPEN_DISPOSE_VALVE_SIG,
                                                         FIB_DRAINING_SIG,  FIB_STATUS_58_SIG,
                                                         FIB_DRAIN_CLOSING_SIG, FIB_REMOVE_UNIT_SIG};
}  // namespace

// Parent of the front-wand steps. An event arrives here only when the active step passes it up, so
// a step can override a case: frontFilterPanDry turns FIB_INSERT_PAN_SIG into frontInsertPan,
// while by default it leads to frontPanRemoved. Signals not matched here go on to
// disposeAndRotate.
QState FilterService::disposeFrontWand(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        disposeRoadEnter(kFrontWandSubscriptions);
        return handled();
    case QSIG_EXIT:
        roadExit(kFrontWandSubscriptions);
        return handled();
    case QSIG_INIT:
        return tran(&FilterService::frontDisposeConfirm);
    case FIB_DRAINING_SIG:
        return tran(&FilterService::frontDraining);
    case FIB_DISPOSE_VALVE_OPEN_SIG:
        return tran(&FilterService::frontCloseDisposeValve);
    case FIB_INSERT_PAN_SIG:
        return tran(&FilterService::frontPanRemoved);
    // This also fires when frontDisposing or its question is already active. The step is then left
    // and entered again, which shows prompt 27 once more and closes an open question.
    case FIB_DISPOSING_SIG:
        return tran(&FilterService::frontDisposing);
    case FIB_OPEN_DISPOSE_VALVE_SIG:
        return tran(&FilterService::frontOpenDisposeValve);
    case FIB_STATUS_58_SIG:
        return tran(&FilterService::returnValveClosingRTI);
    case FIB_REMOVE_UNIT_SIG:
        return tran(&FilterService::frontRemoveUnit);
    case FIB_DRAIN_CLOSING_SIG:
        return tran(&FilterService::frontAlert);
    case FIB_WAND_HOSE_CLOSE_SIG:
        return tran(&FilterService::frontWandHoseClose);
    }
    return super(&FilterService::disposeAndRotate);
}

// A disposal's first question: after an oil-quality reading it asks to
// discard the oil now (and marks the disposal pending), else the variant's
// own question; either way the pan's oil is the disposal's from here.
void FilterService::disposeConfirmEntry(std::uint8_t plainPrompt)
{
    if (services_->tpm_done() == 1) {
        // The step and the stored pending mark are set only on this branch. The other branch
        // leaves both as they were, so a mark from earlier is not cleared here.
        disposeStep_ = 1;
        NVM_paramSetValue(OQS_DISPOSE_PENDING, 1);
        show(18);
    } else {
        show(plainPrompt);
    }
    panExpected.store(PAN_CONSUMED);
}

QState FilterService::frontDisposeConfirm(QEvt const* e)
{
    // Two ways lead on from the question. The plain one runs through RemoveFilterPanFD,
    // isFilterPanEmptyFD and frontInsertPanCheck before it reaches frontStartDispose; the pending
    // one goes to frontStartDispose directly and skips those pan checks.
    static constexpr DisposeConfirm form{.parent = &FilterService::disposeFrontWand,
                                         .plainPrompt = 32,
                                         .next = &FilterService::RemoveFilterPanFD,
                                         .pendingNext = &FilterService::frontStartDispose,
                                         .cancel = Cancel::Resume};
    return disposeConfirm(e, form);
}

QState FilterService::RemoveFilterPanFD(QEvt const* e)
{
    return removePanCheck(e, &FilterService::disposeFrontWand, &FilterService::isFilterPanEmptyFD);
}

QState FilterService::isFilterPanEmptyFD(QEvt const* e)
{
    static constexpr PanEmptyConfirm form{.parent = &FilterService::disposeFrontWand,
                                          .next = &FilterService::frontInsertPanCheck};
    return panEmptyConfirm(e, form);
}

// Waits until the pan switch reads FILTER_PAN_IN, by polling it. With the pan already in at entry
// no prompt is shown, and the first poll moves on to frontStartDispose.
QState FilterService::frontInsertPanCheck(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        if (NVM_paramGetValue(FILTER_PAN_SWITCH) == FILTER_PAN_OUT)
            show(14);
        // The first poll comes after one full period and then repeats. Moving on is left to the
        // timeout case because an entry action in this framework cannot make a transition.
        timeEvt_.armX(PAN_POLL_TICKS, PAN_POLL_TICKS);
        return handled();
    case QSIG_EXIT:
        // The timer is periodic, so without this it would keep posting FILTER_SERVICE_TIMEOUT_SIG
        // into the steps that follow.
        timeEvt_.disarm();
        return handled();
    case FILTER_SERVICE_TIMEOUT_SIG:
        if (NVM_paramGetValue(FILTER_PAN_SWITCH) == FILTER_PAN_IN)
            return tran(&FilterService::frontStartDispose);
        // The pan is not in yet: the timeout goes to the parent and the next period tries again.
        break;
    }
    return super(&FilterService::disposeFrontWand);
}

QState FilterService::frontStartDispose(QEvt const* e)
{
    // No next state is named, so the road continues through the board signals in disposeFrontWand,
    // FIB_DRAINING_SIG for one. Oil life is reset through this form, whereas the external road
    // does it on entry to extDisposing.
    static constexpr StartDispose form{.parent = &FilterService::disposeFrontWand,
                                       .request = true,
                                       .resetOilLife = true,
                                       .cancel = Cancel::Resume};
    return startDispose(e, form);
}

QState FilterService::frontDraining(QEvt const* e)
{
    static constexpr Draining form{.parent = &FilterService::disposeFrontWand,
                                   .prompt = 10,
                                   .subscribeStep = true,
                                   .savePoint = true,
                                   .next = &FilterService::frontVatEmpty};
    return vatDraining(e, form);
}

QState FilterService::frontVatEmpty(QEvt const* e)
{
    // Cancel is caught before the form sees it, because it needs both the answer to the board and
    // a step back to frontDraining.
    if (e->sig == UI_BUTTON_CANCEL) {
        holdAnswer(ANSWER_CANCEL);
        return tran(&FilterService::frontDraining);
    }
    // There is no return after the relay: the same event must still reach prompt() below, or the
    // form would never see it.
    if (e->sig == FIB_BUTTON_REQUEST_SIG)
        services_->sib_v_relay(vat(), 0);
    static constexpr Prompt form{.parent = &FilterService::disposeFrontWand,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 31,
                                 .pan = true,
                                 .answerConfirm = true,
                                 .onStep = &FilterService::frontCleanComplete};
    return prompt(e, form);
}

QState FilterService::frontCleanComplete(QEvt const* e)
{
    // Neither a confirm target nor a step target is named. The confirm is answered to the board,
    // and a signal handled in disposeFrontWand, such as FIB_DRAIN_CLOSING_SIG, takes the road
    // further.
    static constexpr Prompt form{.parent = &FilterService::disposeFrontWand,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 7,
                                 .pan = true,
                                 .answerConfirm = true};
    return prompt(e, form);
}

// Start of the sequence that gets the disposal unit into position, entered on
// FIB_DRAIN_CLOSING_SIG. Each onStep leads to the next: frontAlert (22), frontPositionUnit (25),
// frontUnitInPlace (4).
QState FilterService::frontAlert(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::disposeFrontWand,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 22,
                                 .onStep = &FilterService::frontPositionUnit,
                                 .alertTune = true};
    return prompt(e, form);
}

QState FilterService::frontPositionUnit(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::disposeFrontWand,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 25,
                                 .pan = true,
                                 .answerConfirm = true,
                                 .onStep = &FilterService::frontUnitInPlace};
    return prompt(e, form);
}

QState FilterService::frontUnitInPlace(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::disposeFrontWand,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 4,
                                 .answerConfirm = true};
    return prompt(e, form);
}

// Default target of FIB_INSERT_PAN_SIG on this road. It shows its prompt on the drain-to-pan
// panel, unlike the other forms here, and joins the positioning sequence at frontUnitInPlace.
QState FilterService::frontPanRemoved(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::disposeFrontWand,
                                 .panel = &FilterServiceServices::drain_to_pan_show,
                                 .prompt = 2,
                                 .onStep = &FilterService::frontUnitInPlace};
    return prompt(e, form);
}

// Active while the board pumps the oil out. The two extra signals are subscribed only between
// entry and exit, so a pan removal or a question from the board has an effect here but does not
// reach the other steps through this subscription.
QState FilterService::frontDisposing(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(27);
        subscribe(FIB_REMOVE_PAN_SIG);
        subscribe(FIB_DISPOSE_QUESTION_SIG);
        panExpected.store(PAN_CONSUMED);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_REMOVE_PAN_SIG);
        unsubscribe(FIB_DISPOSE_QUESTION_SIG);
        return handled();
    case FIB_REMOVE_PAN_SIG:
        return tran(&FilterService::frontRemovePan);
    case FIB_DISPOSE_QUESTION_SIG:
        return tran(&FilterService::frontDisposingQuestion);
    }
    return super(&FilterService::disposeFrontWand);
}

// A child of frontDisposing, not of disposeFrontWand. Opening the question therefore does not run
// frontDisposing's exit, and FIB_REMOVE_PAN_SIG stays subscribed and still leads to
// frontRemovePan.
QState FilterService::frontDisposingQuestion(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::frontDisposing,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 45,
                                 .answerConfirm = true,
                                 .answerCancel = true};
    return prompt(e, form);
}

QState FilterService::frontRemovePan(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::disposeFrontWand,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 12,
                                 .pan = true,
                                 .onStep = &FilterService::panEmptyCheckFD};
    return prompt(e, form);
}

// The road forks here. A confirm starts the pan cleaning: frontCleanFilterPan, frontFilterPanDry,
// then frontInsertPan. A step signal goes straight to frontOpenDisposeValve, where the cleaning
// branch also ends.
QState FilterService::panEmptyCheckFD(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::disposeFrontWand,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 19,
                                 .pan = true,
                                 .answerConfirm = true,
                                 .answerCancel = true,
                                 .onConfirm = &FilterService::frontCleanFilterPan,
                                 .onStep = &FilterService::frontOpenDisposeValve,
                                 .answerStep = true};
    return prompt(e, form);
}

QState FilterService::frontOpenDisposeValve(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::disposeFrontWand,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 28,
                                 .pan = true};
    return prompt(e, form);
}

QState FilterService::frontCleanFilterPan(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::disposeFrontWand,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 29,
                                 .pan = true,
                                 .answerConfirm = true,
                                 .onConfirm = &FilterService::frontFilterPanDry};
    return prompt(e, form);
}

QState FilterService::frontFilterPanDry(QEvt const* e)
{
    // Must be tested here, before the parent gets the event: disposeFrontWand would take the same
    // signal to frontPanRemoved and leave the cleaning branch.
    if (e->sig == FIB_INSERT_PAN_SIG)
        return tran(&FilterService::frontInsertPan);
    static constexpr Prompt form{.parent = &FilterService::disposeFrontWand,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 30,
                                 .pan = true,
                                 .answerConfirm = true};
    return prompt(e, form);
}

QState FilterService::frontInsertPan(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::disposeFrontWand,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 14,
                                 .pan = true,
                                 .onStep = &FilterService::frontOpenDisposeValve,
                                 .answerStep = true};
    return prompt(e, form);
}

QState FilterService::returnValveClosingRTI(QEvt const* e)
{
    // The form sets onComplete instead of a next state, so the disposal finishes from this step
    // with DisposalEnd::Ended.
    static constexpr Prompt form{.parent = &FilterService::disposeFrontWand,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 23,
                                 .onComplete = DisposalEnd::Ended};
    return prompt(e, form);
}

QState FilterService::frontRemoveUnit(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(26);
        return handled();
    // The refill waits for the operator's confirm. The external road calls refill() directly on
    // FIB_REMOVE_UNIT_SIG, with no prompt of its own in between.
    case UI_BUTTON_CONFIRM:
        return refill(&FilterService::frontManualFill, &FilterService::disposeFrontWand);
    }
    return super(&FilterService::disposeFrontWand);
}

QState FilterService::frontManualFill(QEvt const* e)
{
    return manualFill(e, &FilterService::disposeFrontWand, ManualFillEnd::Disposal);
}

QState FilterService::frontCloseDisposeValve(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::disposeFrontWand,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 15};
    return prompt(e, form);
}

QState FilterService::frontWandHoseClose(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::disposeFrontWand,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 44};
    return prompt(e, form);
}

// ---- disposal with the external wand --------------------------------------------------------------
// The operator extracts the oil with an external wand system while the board
// pumps; a count-down answers the board by itself when the time is up.

namespace {
// Shorter than the front list because draining and the dispose valve have no cases in
// disposeExternalWand. Its FIB_INSERT_PAN_SIG and FIB_WAND_HOSE_CLOSE_SIG cases are not in this
// list either.
constexpr std::array<QSignal, 2> kExtWandSubscriptions{FIB_DISPOSING_SIG, FIB_REMOVE_UNIT_SIG};
// The tick that loads the value does not count it down, so zero comes on the 120th tick: tick 1
// gives 119, tick 2 gives 118, tick 120 gives 0.
constexpr std::uint16_t WAND_SECONDS = 119;
}  // namespace

WandTick FILTER_wandCountDown(std::atomic<std::uint8_t>& reload, std::uint16_t& seconds)
{
    // The exchange reads and clears the request in one atomic step, so each request reloads once
    // and one stored at the same moment is not lost. A reload wins over any current value,
    // including zero and STEP_TIME_STOPPED. Without one, STEP_TIME_STOPPED stays as it is, and
    // zero stays zero instead of wrapping to 65535.
    if (reload.exchange(0) != 0)
        seconds = WAND_SECONDS;
    else if (seconds != 0 && seconds != STEP_TIME_STOPPED)
        --seconds;
    // Done is reported on the tick that reaches zero: 1 becomes 0 and done is true at once. It is
    // reported again on later calls until a reload.
    return {seconds, seconds == 0};
}

// Parent of the external-wand steps, with the same override rule as disposeFrontWand.
// FIB_DISPOSING_SIG starts extDisposing from whichever step passes it up, even if the operator has
// not answered yet.
QState FilterService::disposeExternalWand(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        disposeRoadEnter(kExtWandSubscriptions);
        return handled();
    case QSIG_EXIT:
        roadExit(kExtWandSubscriptions);
        return handled();
    case QSIG_INIT:
        return tran(&FilterService::extDisposeConfirm);
    case FIB_INSERT_PAN_SIG:
        return tran(&FilterService::extInsertPan);
    case FIB_DISPOSING_SIG:
        return tran(&FilterService::extDisposing);
    case FIB_REMOVE_UNIT_SIG:
        return refill(&FilterService::extManualFill, &FilterService::disposeAndRotate);
    case FIB_WAND_HOSE_CLOSE_SIG:
        return tran(&FilterService::extWandHoseClose);
    }
    return super(&FilterService::disposeAndRotate);
}

QState FilterService::extDisposeConfirm(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // Shows 18 after an oil-quality reading, otherwise 33.
        disposeConfirmEntry(33);
        return handled();
    case QSIG_EXIT:
        // Stored again on leaving, which overwrites a value that was written while the question
        // was up.
        panExpected.store(PAN_CONSUMED);
        return handled();
    case UI_BUTTON_CONFIRM:
        FILTER_countFilterConfirmedOf(services_->main_vat());
        return tran(&FilterService::extWandInPlace);
    case UI_BUTTON_CANCEL:
        // No transition is returned here. Returning handled() keeps the cancel from also reaching
        // the parent states.
        disposeCancelPowerOff(false);
        return handled();
    }
    return super(&FilterService::disposeExternalWand);
}

QState FilterService::extWandInPlace(QEvt const* e)
{
    // The form has no entry for cancel, so it is taken out before prompt() is called.
    if (e->sig == UI_BUTTON_CANCEL)
        return disposeCancel(Cancel::PowerOff);
    static constexpr Prompt form{.parent = &FilterService::disposeExternalWand,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 36,
                                 .onConfirm = &FilterService::extStartDispose};
    return prompt(e, form);
}

QState FilterService::extStartDispose(QEvt const* e)
{
    static constexpr StartDispose form{.parent = &FilterService::disposeExternalWand,
                                       .request = true,
                                       .next = &FilterService::extUseWand,
                                       .cancel = Cancel::PowerOff};
    return startDispose(e, form);
}

// Asks the operator to use the wand and waits for the board. The step also requests a fresh
// count-down, which extDisposing picks up on its first tick.
QState FilterService::extUseWand(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(34);
        // The board may report disposing before the operator answers: the
        // count-down then starts at once.
        FILTER_MAIN_fillTimerReload().store(1);
        return handled();
    case UI_BUTTON_CONFIRM:
        // The confirm is only held for the board and the step stays active. The move to
        // extDisposing comes from FIB_DISPOSING_SIG in the parent.
        holdAnswer(ANSWER_CONFIRM);
        return handled();
    }
    return super(&FilterService::disposeExternalWand);
}

QState FilterService::extDisposing(QEvt const* e)
{
    const std::uint8_t v = vat();
    switch (e->sig) {
    case QSIG_ENTRY:
        // The entry runs again when extFrypotEmpty is cancelled or FIB_DISPOSING_SIG repeats, so
        // the oil-life reset and the disposal record are repeated then too.
        services_->oil_life_reset(v);
        show(5);
        // A placeholder until the first tick writes the real count.
        services_->dispose_set_time(v, STEP_TIME_STOPPED);
        // Ticks are taken only while this state is active, so wandSeconds_ stands still elsewhere.
        // On return it continues from the old value unless a reload was requested.
        subscribe(TICK_1S_SIG);
        services_->dispose_record(v);
        return handled();
    case QSIG_EXIT:
        unsubscribe(TICK_1S_SIG);
        return handled();
    case TICK_1S_SIG: {
        const WandTick t = FILTER_wandCountDown(FILTER_MAIN_fillTimerReload(), wandSeconds_);
        services_->dispose_set_time(v, t.shown);
        if (!t.done)
            return handled();
        // Time is up: the confirm is held as if the operator had pressed it, before the change to
        // extFrypotEmpty.
        holdAnswer(ANSWER_CONFIRM);
        return tran(&FilterService::extFrypotEmpty);
    }
    }
    return super(&FilterService::disposeExternalWand);
}

// A cancel goes back to the wand with its count-down reloaded.
QState FilterService::extFrypotEmpty(QEvt const* e)
{
    if (e->sig == UI_BUTTON_CANCEL) {
        // wandSeconds_ is still 0 after the count-down ran out. Without the reload the first tick
        // in extDisposing would report done again and send another confirm.
        FILTER_MAIN_fillTimerReload().store(1);
        return tran(&FilterService::extDisposing);
    }
    // The form uses this same signal as its stepSig. The event is first relayed and then, with no
    // return in between, carried on to prompt(), which moves to extRemovePan.
    if (e->sig == FIB_REMOVE_PAN_SIG)
        services_->sib_v_relay(vat(), 0);
    static constexpr Prompt form{.parent = &FilterService::disposeExternalWand,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 31,
                                 .pan = true,
                                 .answerConfirm = true,
                                 .onStep = &FilterService::extRemovePan,
                                 .stepSig = FIB_REMOVE_PAN_SIG};
    return prompt(e, form);
}

QState FilterService::extRemovePan(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::disposeExternalWand,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 12,
                                 .onStep = &FilterService::extPanEmpty};
    return prompt(e, form);
}

// The pan-cleaning steps: each shows its prompt and moves on at the confirm.

QState FilterService::extPanEmpty(QEvt const* e)
{
    // Cancel adds one step: extUseWandPan shows 35 first, and its confirm leads to extUseWandPan2,
    // where a confirm here goes directly.
    if (e->sig == UI_BUTTON_CANCEL)
        return tran(&FilterService::extUseWandPan);
    static constexpr Prompt form{.parent = &FilterService::disposeExternalWand,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 19,
                                 .onConfirm = &FilterService::extUseWandPan2};
    return prompt(e, form);
}

QState FilterService::extUseWandPan(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::disposeExternalWand,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 35,
                                 .onConfirm = &FilterService::extUseWandPan2};
    return prompt(e, form);
}

// Both answers of extPanEmpty meet here. From this point the confirms run in a fixed order: 37,
// 29, 7, then 30 in extPanDryCheck.
QState FilterService::extUseWandPan2(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::disposeExternalWand,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 37,
                                 .onConfirm = &FilterService::extClean};
    return prompt(e, form);
}

QState FilterService::extClean(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::disposeExternalWand,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 29,
                                 .onConfirm = &FilterService::extScrub};
    return prompt(e, form);
}

QState FilterService::extScrub(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::disposeExternalWand,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 7,
                                 .onConfirm = &FilterService::extPanDryCheck};
    return prompt(e, form);
}

// Last of the cleaning steps. Unlike those before it, its form has the confirm answered to the
// board and names no next state; FIB_INSERT_PAN_SIG in the parent then leads to extInsertPan.
QState FilterService::extPanDryCheck(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::disposeExternalWand,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 30,
                                 .pan = true,
                                 .answerConfirm = true};
    return prompt(e, form);
}

// Entered through refill() in the parent. It remains a child of disposeExternalWand, so that
// state's board signals still apply to whatever manualFill() passes up.
QState FilterService::extManualFill(QEvt const* e)
{
    return manualFill(e, &FilterService::disposeExternalWand, ManualFillEnd::Disposal);
}

QState FilterService::extInsertPan(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::disposeExternalWand,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 14};
    return prompt(e, form);
}

// Nothing in the form leads on from here. A signal handled by a parent state ends the step, and a
// repeated FIB_WAND_HOSE_CLOSE_SIG enters it afresh.
QState FilterService::extWandHoseClose(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::disposeExternalWand,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 44};
    return prompt(e, form);
}
