#include "filtration/filter_service/filter_service_internal.h"

using namespace filter_service;

namespace {
constexpr std::array<QSignal, 3> kDisposeUnitSubscriptions{FIB_DISPOSING_SIG, FIB_DISPOSE_FINISHED_SIG,
                                                           FIB_REMOVE_PAN_SIG};
}  // namespace

// ---- disposal with the disposal unit ------------------------------------------------------------

QState FilterService::disposeUnit(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        viewSave(vat(), VIEW_DISPOSE);
        for (QSignal s : kDisposeUnitSubscriptions)
            subscribe(s);
        Filtration_State.store(1);
        return handled();
    case QSIG_EXIT:
        for (QSignal s : kDisposeUnitSubscriptions)
            unsubscribe(s);
        panExpected.store(PAN_CONSUMED);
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
    switch (e->sig) {
    case QSIG_ENTRY:
        disposeConfirmEntry(0);
        return handled();
    case UI_BUTTON_CONFIRM:
        FILTER_countFilterConfirmedOf(services_->main_vat());
        if (tpmDisplayPending.load() == 1) {
            CAN_Send_FILTER_REQ_Cmd(REQ_DISPOSE, ACTION_START, 0, vat());
            return tran(&FilterService::sduWaitBoard);
        }
        return tran(&FilterService::sduRemovePanCheck);
    case UI_BUTTON_CANCEL:
        disposeCancelPowerOff(false);
        return handled();
    }
    return super(&FilterService::disposeUnit);
}

QState FilterService::sduRemovePanCheck(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        timeEvt_.armX(PAN_POLL_TICKS, PAN_POLL_TICKS);
        show(21);
        return handled();
    case QSIG_EXIT:
        timeEvt_.disarm();
        return handled();
    case FILTER_SERVICE_TIMEOUT_SIG:
        if (NVM_paramGetValue(FILTER_PAN_SWITCH) == PAN_OUT)
            return tran(&FilterService::sduPanEmptyConfirm);
        return handled();
    }
    return super(&FilterService::disposeUnit);
}

QState FilterService::sduPanEmptyConfirm(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(19);
        return handled();
    case UI_BUTTON_CONFIRM:
        CAN_Send_FILTER_REQ_Cmd(REQ_DISPOSE, ACTION_START, 0, vat());
        return tran(&FilterService::sduWaitBoard);
    case UI_BUTTON_CANCEL:
        disposeStop();
        services_->dispose_close(vat());
        viewRestore(vat());
        if (services_->tpm_done() == 1)
            NVM_paramAddValue(DISPOSE_BYPASS_COUNT, 1);
        endPost();
        return tran(&FilterService::serviceIdle);
    }
    return super(&FilterService::disposeUnit);
}

QState FilterService::sduWaitBoard(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        subscribe(FIB_BUTTON_REQUEST_SIG);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_BUTTON_REQUEST_SIG);
        return handled();
    case FIB_BUTTON_REQUEST_SIG:
        return tran(&FilterService::sduInsertUnit);
    }
    return super(&FilterService::disposeUnit);
}

QState FilterService::sduInsertUnit(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(2);
        subscribe(FIB_BUTTON_REQUEST_SIG);
        setPointSave(vat());
        panExpected.store(PAN_CONSUMED);
        heatingDown();
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_BUTTON_REQUEST_SIG);
        return handled();
    case UI_BUTTON_CONFIRM:
        holdAnswer(ANSWER_CONFIRM);
        return handled();
    case FIB_BUTTON_REQUEST_SIG:
        return tran(&FilterService::sduUnitInPlace);
    }
    return super(&FilterService::disposeUnit);
}

QState FilterService::sduUnitInPlace(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(3);
        return handled();
    case QSIG_EXIT:
        panExpected.store(PAN_CONSUMED);
        return handled();
    case UI_BUTTON_CONFIRM:
        return tran(&FilterService::sduStartDispose);
    case UI_BUTTON_CANCEL:
        disposeCancelPowerOff(true);
        return handled();
    }
    return super(&FilterService::disposeUnit);
}

QState FilterService::sduStartDispose(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(20);
        return handled();
    case QSIG_EXIT:
        services_->filter_countdown_reset(vat());
        return handled();
    case UI_BUTTON_CONFIRM:
        holdAnswer(ANSWER_CONFIRM);
        return handled();
    case UI_BUTTON_CANCEL:
        disposeCancelPowerOff(true);
        return handled();
    }
    return super(&FilterService::disposeUnit);
}

QState FilterService::sduDisposing(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->oil_life_reset(vat());
        show(5);
        subscribe(FIB_BUTTON_REQUEST_SIG);
        subscribe(TICK_1S_SIG);
        stepTimeShow();
        panExpected.store(PAN_CONSUMED);
        services_->dispose_record(vat());
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_BUTTON_REQUEST_SIG);
        unsubscribe(TICK_1S_SIG);
        return handled();
    case TICK_1S_SIG:
        stepTimeCountDown();
        return handled();
    case FIB_BUTTON_REQUEST_SIG:
        return tran(&FilterService::sduVatEmptyCheck);
    }
    return super(&FilterService::disposeUnit);
}

QState FilterService::sduVatEmptyCheck(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(6);
        subscribe(FIB_BUTTON_REQUEST_SIG);
        panExpected.store(PAN_CONSUMED);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_BUTTON_REQUEST_SIG);
        services_->sib_v_relay(vat(), 0);
        return handled();
    case UI_BUTTON_CONFIRM:
        holdAnswer(ANSWER_CONFIRM);
        return handled();
    case FIB_BUTTON_REQUEST_SIG:
        return tran(&FilterService::sduCleanVatCompleted);
    }
    return super(&FilterService::disposeUnit);
}

QState FilterService::sduCleanVatCompleted(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(7);
        subscribe(FIB_DRAIN_CLOSING_SIG);
        panExpected.store(PAN_CONSUMED);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_DRAIN_CLOSING_SIG);
        return handled();
    case UI_BUTTON_CONFIRM:
        holdAnswer(ANSWER_CONFIRM);
        return handled();
    case FIB_DRAIN_CLOSING_SIG:
        return tran(&FilterService::sduAlert);
    }
    return super(&FilterService::disposeUnit);
}

QState FilterService::sduAlert(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(22);
        tune(TUNE_DISPOSE_ALERT, true);
        return handled();
    case QSIG_EXIT:
        tune(TUNE_DISPOSE_ALERT, false);
        return handled();
    }
    return super(&FilterService::disposeUnit);
}

QState FilterService::sduButtonRequest(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(24);
        return handled();
    case UI_BUTTON_CONFIRM:
        holdAnswer(ANSWER_CONFIRM);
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

QState FilterService::sduWaitBulkFill(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        subscribe(FIB_BUTTON_REQUEST_SIG);
        subscribe(FIB_FILTER_COMPLETE_SIG);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_BUTTON_REQUEST_SIG);
        unsubscribe(FIB_FILTER_COMPLETE_SIG);
        return handled();
    case FIB_BUTTON_REQUEST_SIG:
        return tran(&FilterService::bulkFillConfirmAfterRotate);
    case FIB_FILTER_COMPLETE_SIG:  // the board ends without asking to fill
        disposeCompleted();
        return tran(&FilterService::serviceIdle);
    }
    return super(&FilterService::disposeUnit);
}

QState FilterService::sduManualFill(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(8);
        subscribe(FIB_FILTER_COMPLETE_SIG);
        return handled();
    case QSIG_EXIT: {
        unsubscribe(FIB_FILTER_COMPLETE_SIG);
        const std::uint8_t v = vat();
        if (services_->vat_state(v) != 0 && services_->any_valve_error() == 0)
            services_->switch_vat_off(v);
        services_->view_state_set(v, 0);
        endPost();
        return handled();
    }
    case UI_BUTTON_CONFIRM:
        holdAnswer(ANSWER_CONFIRM);
        return handled();
    case FIB_FILTER_COMPLETE_SIG:
        disposeCompleted();
        return tran(&FilterService::serviceIdle);
    }
    return super(&FilterService::disposeUnit);
}

QState FilterService::sduRemovePan(QEvt const* e)
{
    if (e->sig == QSIG_ENTRY) {
        show(12);
        panExpected.store(PAN_CONSUMED);
        return handled();
    }
    return super(&FilterService::disposeUnit);
}

QState FilterService::sduDisposeInsertPan(QEvt const* e)
{
    if (e->sig == QSIG_ENTRY) {
        show(14);
        return handled();
    }
    return super(&FilterService::disposeUnit);
}

QState FilterService::sduWandHoseClose(QEvt const* e)
{
    if (e->sig == QSIG_ENTRY) {
        show(44);
        return handled();
    }
    return super(&FilterService::disposeUnit);
}
