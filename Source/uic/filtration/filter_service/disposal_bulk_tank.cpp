/*
 * Walks one vat through disposal of its oil to the bulk tank, with disposeBulk as the parent state
 * of the road and a substate for each screen or wait. The operator's confirmations lead to
 * bulkStartDispose; from there the board's signals, caught in disposeBulk, choose the next
 * substate whichever one is active. Substates mostly fill in a constant form and hand the event to
 * a shared handler such as prompt() or vatDraining(). A signal a substate must treat differently
 * has to be caught before that handler or disposeBulk sees it.
 */
#include "filtration/filter_service/filter_service_internal.h"

using namespace filter_service;

namespace {
// The same array goes to disposeRoadEnter() and roadExit(), so what is subscribed on entry is
// matched on exit. The signals for an open dispose valve, a missing pan and the wand hose have
// cases below but are not in this list.
constexpr std::array<QSignal, 6> kDisposeBulkSubscriptions{FIB_OPEN_DISPOSE_VALVE_SIG, FIB_DRAIN_CLOSING_SIG,
                                                           FIB_DRAINING_SIG,           FIB_STATUS_58_SIG,
                                                           FIB_DISPOSING_SIG,          FIB_BUTTON_REQUEST_SIG};
}  // namespace

// ---- disposal to the bulk tank ------------------------------------------------------------------

QState FilterService::disposeBulk(QEvt const* e)
{
    // A transition taken here exits the active substate and enters the target without leaving
    // disposeBulk, so the road's subscriptions stay in force. A repeated signal enters its
    // substate anew: a second FIB_DISPOSING_SIG runs the exit and entry of bulkDisposing again.
    switch (e->sig) {
    case QSIG_ENTRY:
        disposeRoadEnter(kDisposeBulkSubscriptions);
        return handled();
    case QSIG_EXIT:
        roadExit(kDisposeBulkSubscriptions);
        return handled();
    case QSIG_INIT:
        return tran(&FilterService::bulkDisposeConfirm);
    case FIB_DRAINING_SIG:
        return tran(&FilterService::bulkDraining);
    case FIB_DISPOSE_VALVE_OPEN_SIG:
        return tran(&FilterService::bulkCloseDisposeValve);
    case FIB_BUTTON_REQUEST_SIG:
        return refill(&FilterService::bulkManualFill, &FilterService::disposeAndRotate);
    case FIB_INSERT_PAN_SIG:
        return tran(&FilterService::bulkPanRemoved);
    case FIB_DISPOSING_SIG:
        return tran(&FilterService::bulkDisposing);
    case FIB_OPEN_DISPOSE_VALVE_SIG:
        return tran(&FilterService::bulkOpenDisposeValve);
    case FIB_STATUS_58_SIG:
        return tran(&FilterService::bulkReturnValveClosing);
    case FIB_DRAIN_CLOSING_SIG:
        return tran(&FilterService::bulkAlert);
    case FIB_WAND_HOSE_CLOSE_SIG:
        return tran(&FilterService::bulkWandHoseClose);
    }
    return super(&FilterService::disposeAndRotate);
}

QState FilterService::bulkDisposeConfirm(QEvt const* e)
{
    // Swallowed so that it does not climb to disposeBulk, which would start a refill before the
    // disposal has even been confirmed.
    if (e->sig == FIB_BUTTON_REQUEST_SIG)
        return handled();
    // Two ways lead on: next goes through the pan checks, while pendingNext skips both of them and
    // lands directly in bulkStartDispose.
    static constexpr DisposeConfirm form{.parent = &FilterService::disposeBulk,
                                         .plainPrompt = 0,
                                         .next = &FilterService::bulkRemovePanCheck,
                                         .pendingNext = &FilterService::bulkStartDispose,
                                         .cancel = Cancel::Resume};
    return disposeConfirm(e, form);
}

QState FilterService::bulkRemovePanCheck(QEvt const* e)
{
    return removePanCheck(e, &FilterService::disposeBulk, &FilterService::bulkPanEmptyConfirm);
}

QState FilterService::bulkPanEmptyConfirm(QEvt const* e)
{
    static constexpr PanEmptyConfirm form{.parent = &FilterService::disposeBulk,
                                          .next = &FilterService::bulkStartDispose};
    return panEmptyConfirm(e, form);
}

QState FilterService::bulkStartDispose(QEvt const* e)
{
    // Once the start has been asked for, the board's button request means the tank-full question.
    // Without this line it would reach the refill case in disposeBulk; bulkDisposing overrides it
    // for the same reason.
    if (e->sig == FIB_BUTTON_REQUEST_SIG)
        return tran(&FilterService::bulkTankFullCheck);
    // The request is made by this form, not by the confirmation forms before it. The disposal
    // unit's road does the reverse: its confirmation forms carry the request and its start form
    // does not.
    static constexpr StartDispose form{.parent = &FilterService::disposeBulk,
                                       .request = true,
                                       .resetOilLife = true,
                                       .cancel = Cancel::Resume};
    return startDispose(e, form);
}

QState FilterService::bulkDraining(QEvt const* e)
{
    // This prompt runs on FIB_DRAINING_SIG. The later FIB_DISPOSING_SIG has its own state,
    // bulkDisposing, so the two phases keep separate prompts (10 and 5) and separate ways out.
    static constexpr Draining form{.parent = &FilterService::disposeBulk,
                                   .prompt = 10,
                                   .savePoint = true,
                                   .countAtEntry = true,
                                   .next = &FilterService::bulkVatEmpty};
    return vatDraining(e, form);
}

QState FilterService::bulkVatEmpty(QEvt const* e)
{
    static constexpr VatEmpty form{.parent = &FilterService::disposeBulk,
                                   .panel = &FilterServiceServices::dispose_show,
                                   .onStep = &FilterService::bulkCleanComplete};
    return vatEmpty(e, form);
}

QState FilterService::bulkCleanComplete(QEvt const* e)
{
    // No following state is named in this form. After the confirm answer the road moves on when
    // disposeBulk receives a board signal, for instance FIB_DRAIN_CLOSING_SIG, which leads to
    // bulkAlert.
    static constexpr Prompt form{.parent = &FilterService::disposeBulk,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 7,
                                 .pan = true,
                                 .answerConfirm = true};
    return prompt(e, form);
}

QState FilterService::bulkAlert(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::disposeBulk,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 22,
                                 .onStep = &FilterService::bulkOpenDisposeValve,
                                 .stepHeldAbove = true,
                                 .alertTune = true};
    return prompt(e, form);
}

QState FilterService::bulkOpenDisposeValve(QEvt const* e)
{
    // Waits for the board: FIB_DISPOSING_SIG, caught in disposeBulk, is the usual way forward to
    // bulkDisposing.
    static constexpr Prompt form{.parent = &FilterService::disposeBulk,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 11};
    return prompt(e, form);
}

QState FilterService::bulkDisposing(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(5);
        stepTimeShow();
        // Subscribed for this state alone, since disposeBulk has no case for the signal. The exit
        // must drop both subscriptions, or ticks would go on arriving in states that do not count.
        subscribe(FIB_REMOVE_PAN_SIG);
        subscribe(TICK_1S_SIG);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_REMOVE_PAN_SIG);
        unsubscribe(TICK_1S_SIG);
        return handled();
    case TICK_1S_SIG:
        // Counting comes before the test, so a tick that brings the time to 0 already sends the
        // end request; with 1 or more left nothing is sent.
        stepTimeCountDown();
        // At 0 the board is told the disposal's end every second until it
        // reports its next step.
        if (NVM_paramGetValue(FIB_STEP_TIMEOUT) == 0)
            CAN_Send_FILTER_REQ_Cmd(REQ_DISPOSE_END, ACTION_STOP, 0, vat());
        return handled();
    case FIB_REMOVE_PAN_SIG:
        return tran(&FilterService::bulkRemovePan);
    case FIB_BUTTON_REQUEST_SIG:
        return tran(&FilterService::bulkTankFullCheck);
    }
    return super(&FilterService::disposeBulk);
}

QState FilterService::bulkRemovePan(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::disposeBulk,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 12,
                                 .onStep = &FilterService::bulkPanEmptyCheck,
                                 .stepHeldAbove = true};
    return prompt(e, form);
}

QState FilterService::bulkPanEmptyCheck(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::disposeBulk,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 13,
                                 .answerConfirm = true,
                                 .answerCancel = true};
    return prompt(e, form);
}

// The confirm answers the board and lets the heating's relay go.
QState FilterService::bulkTankFullCheck(QEvt const* e)
{
    // Caught ahead of prompt(), which therefore does not see this confirm. The state is kept: the
    // form's onComplete sets how the disposal ends once the board reports it.
    if (e->sig == UI_BUTTON_CONFIRM) {
        holdAnswer(ANSWER_CONFIRM);
        services_->sib_v_relay(vat(), 0);
        return handled();
    }
    static constexpr Prompt form{.parent = &FilterService::disposeBulk,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 9,
                                 .pan = true,
                                 .onComplete = DisposalEnd::Completed};
    const QState r = prompt(e, form);
    // Done after prompt() has handled the entry, and on entry alone; r is kept so that the
    // handler's own result still goes back to the framework.
    if (e->sig == QSIG_ENTRY)
        setPointSave(vat());
    return r;
}

QState FilterService::bulkReturnValveClosing(QEvt const* e)
{
    // Ends as Ended where bulkTankFullCheck ends as Completed, so the two endings stay distinct
    // for the shared handler.
    static constexpr Prompt form{.parent = &FilterService::disposeBulk,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 23,
                                 .onComplete = DisposalEnd::Ended};
    return prompt(e, form);
}

QState FilterService::bulkManualFill(QEvt const* e)
{
    return manualFill(e, &FilterService::disposeBulk, ManualFillEnd::Disposal);
}

QState FilterService::bulkCloseDisposeValve(QEvt const* e)
{
    // Prompt numbers belong to a panel. This state and the next two use the drain-to-pan panel,
    // where 13 is the wand hose prompt; on the dispose panel 13 is the one used by
    // bulkPanEmptyCheck. Change panel and number together.
    static constexpr Prompt form{.parent = &FilterService::disposeBulk,
                                 .panel = &FilterServiceServices::drain_to_pan_show,
                                 .prompt = 4};
    return prompt(e, form);
}

QState FilterService::bulkWandHoseClose(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::disposeBulk,
                                 .panel = &FilterServiceServices::drain_to_pan_show,
                                 .prompt = 13};
    return prompt(e, form);
}

QState FilterService::bulkPanRemoved(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::disposeBulk,
                                 .panel = &FilterServiceServices::drain_to_pan_show,
                                 .prompt = 2};
    return prompt(e, form);
}
