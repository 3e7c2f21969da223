/*
 * Disposes of a vat's oil through a disposal unit that the operator puts in place, with
 * disposeUnit as the parent state of the road. After the confirmation and pan checks the machine
 * waits for the board, asks for the unit and starts the disposal. FIB_DISPOSING_SIG then begins
 * the draining prompts, and FIB_DISPOSE_FINISHED_SIG brings the question whether to refill, whose
 * answer leads to rotation, a bulk fill or a manual fill. Board signals that can come at any step
 * are caught in disposeUnit, so substates handle just their own answers.
 */
#include "filtration/filter_service/filter_service_internal.h"

using namespace filter_service;

namespace {
// Used for both entering and leaving the road. FIB_INSERT_PAN_SIG and FIB_WAND_HOSE_CLOSE_SIG are
// handled below without being listed here.
constexpr std::array<QSignal, 3> kDisposeUnitSubscriptions{FIB_DISPOSING_SIG, FIB_DISPOSE_FINISHED_SIG,
                                                           FIB_REMOVE_PAN_SIG};
}  // namespace

// ---- disposal with the disposal unit ------------------------------------------------------------

QState FilterService::disposeUnit(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        disposeRoadEnter(kDisposeUnitSubscriptions);
        // Stays 1 for the whole road, because moves between substates do not exit disposeUnit. The
        // exit sets it back to 0 whichever transition leaves the road, so no substate needs to
        // clear it.
        Filtration_State.store(1);
        return handled();
    case QSIG_EXIT:
        roadExit(kDisposeUnitSubscriptions);
        Filtration_State.store(0);
        return handled();
    case QSIG_INIT:
        return tran(&FilterService::sduDisposeConfirm);
    case FIB_REMOVE_PAN_SIG:
        return tran(&FilterService::sduRemovePan);
    case FIB_INSERT_PAN_SIG:
        return tran(&FilterService::sduDisposeInsertPan);
    case FIB_DISPOSING_SIG:
        return tran(&FilterService::sduDisposing);
    case FIB_DISPOSE_FINISHED_SIG:
        return tran(&FilterService::sduButtonRequest);
    case FIB_WAND_HOSE_CLOSE_SIG:
        return tran(&FilterService::sduWandHoseClose);
    }
    return super(&FilterService::disposeAndRotate);
}

QState FilterService::sduDisposeConfirm(QEvt const* e)
{
    // Both ways on end in sduWaitBoard, and each must have made the request first: the direct one
    // does so through requestOnPending, the one through the pan checks through requestStart in
    // sduPanEmptyConfirm. Without it the wait would have no request to be answered.
    static constexpr DisposeConfirm form{.parent = &FilterService::disposeUnit,
                                         .plainPrompt = 0,
                                         .next = &FilterService::sduRemovePanCheck,
                                         .pendingNext = &FilterService::sduWaitBoard,
                                         .requestOnPending = true,
                                         .cancel = Cancel::PowerOff};
    return disposeConfirm(e, form);
}

QState FilterService::sduRemovePanCheck(QEvt const* e)
{
    return removePanCheck(e, &FilterService::disposeUnit, &FilterService::sduPanEmptyConfirm);
}

QState FilterService::sduPanEmptyConfirm(QEvt const* e)
{
    static constexpr PanEmptyConfirm form{.parent = &FilterService::disposeUnit,
                                          .next = &FilterService::sduWaitBoard,
                                          .requestStart = true};
    return panEmptyConfirm(e, form);
}

QState FilterService::sduWaitBoard(QEvt const* e)
{
    // Names no panel and no prompt number; the state exists to hold the road until the board's
    // step leads to sduInsertUnit.
    static constexpr Prompt form{.parent = &FilterService::disposeUnit,
                                 .onStep = &FilterService::sduInsertUnit};
    return prompt(e, form);
}

// The heating goes down as the operator is asked for the unit.
QState FilterService::sduInsertUnit(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::disposeUnit,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 2,
                                 .pan = true,
                                 .answerConfirm = true,
                                 .onStep = &FilterService::sduUnitInPlace};
    const QState r = prompt(e, form);
    // The set point is saved before heatingDown() is called. In the reverse order a value already
    // changed for the disposal could be the one saved. Both run on entry alone, after the prompt
    // has handled it.
    if (e->sig == QSIG_ENTRY) {
        setPointSave(vat());
        heatingDown();
    }
    return r;
}

QState FilterService::sduUnitInPlace(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(3);
        return handled();
    // Placed in the exit so that it covers a confirm as well as a board signal that disposeUnit
    // takes while this prompt is up.
    case QSIG_EXIT:
        panExpected.store(PAN_CONSUMED);
        return handled();
    case UI_BUTTON_CONFIRM:
        return tran(&FilterService::sduStartDispose);
    // No transition is made here; the state stays until another event moves the machine on.
    case UI_BUTTON_CANCEL:
        disposeCancelPowerOff(true);
        return handled();
    }
    return super(&FilterService::disposeUnit);
}

QState FilterService::sduStartDispose(QEvt const* e)
{
    // Cancelling differs by stage: PowerOff at the first confirmation, PowerOffAnswered here,
    // after the board has been brought into the exchange.
    static constexpr StartDispose form{.parent = &FilterService::disposeUnit,
                                       .cancel = Cancel::PowerOffAnswered};
    return startDispose(e, form);
}

QState FilterService::sduDisposing(QEvt const* e)
{
    // Here FIB_DISPOSING_SIG starts the draining form itself, with prompt 5 and the step into the
    // vat-empty check. In the bulk road that form belongs to FIB_DRAINING_SIG instead.
    static constexpr Draining form{.parent = &FilterService::disposeUnit,
                                   .prompt = 5,
                                   .oilLifeFirst = true,
                                   .subscribeStep = true,
                                   .next = &FilterService::sduVatEmptyCheck};
    return vatDraining(e, form);
}

QState FilterService::sduVatEmptyCheck(QEvt const* e)
{
    static constexpr VatEmpty form{.parent = &FilterService::disposeUnit,
                                   .panel = &FilterServiceServices::dispose_show,
                                   .subscribeStep = true,
                                   .onStep = &FilterService::sduCleanVatCompleted};
    return vatEmpty(e, form);
}

QState FilterService::sduCleanVatCompleted(QEvt const* e)
{
    // The step out of this state is FIB_DRAIN_CLOSING_SIG, named explicitly. disposeUnit has no
    // case for it, so the alert is reached from here; in the bulk road the parent catches the same
    // signal in every substate that lets it through.
    static constexpr Prompt form{.parent = &FilterService::disposeUnit,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 7,
                                 .pan = true,
                                 .answerConfirm = true,
                                 .onStep = &FilterService::sduAlert,
                                 .stepSig = FIB_DRAIN_CLOSING_SIG};
    return prompt(e, form);
}

QState FilterService::sduAlert(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::disposeUnit,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 22,
                                 .alertTune = true};
    return prompt(e, form);
}

QState FilterService::sduButtonRequest(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(24);
        return handled();
    case UI_BUTTON_CONFIRM:
        // The answer is held before the refill choice is looked at, so the board gets the same
        // confirm for all three outcomes.
        holdAnswer(ANSWER_CONFIRM);
        // Rotate makes no transition here, Bulk waits for the board's request to fill, and any
        // other value falls to the manual fill, so a new Refill value would also end there until
        // it gets its own case.
        switch (disposeButtonRequest()) {
        case Refill::Rotate:
            return handled();
        case Refill::Bulk:
            return tran(&FilterService::sduWaitBulkFill);
        default:
            return tran(&FilterService::sduManualFill);
        }
    }
    return super(&FilterService::disposeUnit);
}

// The board asks for the bulk fill, or ends without asking to fill.
QState FilterService::sduWaitBulkFill(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::disposeUnit,
                                 .onStep = &FilterService::bulkFillConfirmAfterRotate,
                                 .onComplete = DisposalEnd::CompletedHeedingValves};
    return prompt(e, form);
}

QState FilterService::sduManualFill(QEvt const* e)
{
    // Uses DisposalGiveBack where the bulk road passes Disposal; the shared manualFill() tells the
    // two roads apart by this value alone.
    return manualFill(e, &FilterService::disposeUnit, ManualFillEnd::DisposalGiveBack);
}

QState FilterService::sduRemovePan(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::disposeUnit,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 12,
                                 .pan = true};
    return prompt(e, form);
}

QState FilterService::sduDisposeInsertPan(QEvt const* e)
{
    // Same signal as the pan prompt of the bulk road, but shown on the dispose panel, so the
    // number is 14 here and 2 there. The wand hose prompt below differs likewise, 44 against 13.
    static constexpr Prompt form{.parent = &FilterService::disposeUnit,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 14};
    return prompt(e, form);
}

QState FilterService::sduWandHoseClose(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::disposeUnit,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 44};
    return prompt(e, form);
}
