#include "filtration/filter_service/filter_service_internal.h"

using namespace filter_service;

// ---- disposal with the front wand -----------------------------------------------------------------
// The board drains the vat into the pan and pumps the pan out through the
// front wand into a disposal unit.

namespace {
constexpr std::array<QSignal, 6> kFrontWandSubscriptions{FIB_DISPOSING_SIG, FIB_OPEN_DISPOSE_VALVE_SIG,
                                                         FIB_DRAINING_SIG,  FIB_STATUS_58_SIG,
                                                         FIB_DRAIN_CLOSING_SIG, FIB_REMOVE_UNIT_SIG};
}  // namespace

// A prompt state's entry: the prompt, the pan consumed, the board's step
// signal when the state waits for it.
#define FRONT_PROMPT(prompt, step)                         \
    case QSIG_ENTRY:                                       \
        show(prompt);                                      \
        panExpected.store(PAN_CONSUMED);                   \
        if (step)                                          \
            subscribe(FIB_BUTTON_REQUEST_SIG);             \
        return handled();                                  \
    case QSIG_EXIT:                                        \
        if (step)                                          \
            unsubscribe(FIB_BUTTON_REQUEST_SIG);           \
        return handled()

QState FilterService::disposeFrontWand(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        viewSave(vat(), VIEW_DISPOSE);
        for (QSignal s : kFrontWandSubscriptions)
            subscribe(s);
        return handled();
    case QSIG_EXIT:
        for (QSignal s : kFrontWandSubscriptions)
            unsubscribe(s);
        panExpected.store(PAN_CONSUMED);
        return handled();
    case QSIG_INIT:
        return tran(&FilterService::frontDisposeConfirm);
    case FIB_DRAINING_SIG:
        return tran(&FilterService::frontDraining);
    case FIB_DISPOSE_VALVE_OPEN_SIG:
        return tran(&FilterService::frontCloseDisposeValve);
    case FIB_INSERT_PAN_SIG:
        return tran(&FilterService::frontPanRemoved);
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
    switch (e->sig) {
    case QSIG_ENTRY:
        disposeConfirmEntry(32);
        return handled();
    case UI_BUTTON_CONFIRM:
        FILTER_countFilterConfirmedOf(services_->main_vat());
        if (tpmDisplayPending.load() == 1)
            return tran(&FilterService::frontStartDispose);
        return tran(&FilterService::RemoveFilterPanFD);
    case UI_BUTTON_CANCEL:
        return disposeCancelResume();
    }
    return super(&FilterService::disposeFrontWand);
}

QState FilterService::RemoveFilterPanFD(QEvt const* e)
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
            return tran(&FilterService::isFilterPanEmptyFD);
        return handled();
    }
    return super(&FilterService::disposeFrontWand);
}

QState FilterService::isFilterPanEmptyFD(QEvt const* e)
{
    const std::uint8_t v = vat();
    switch (e->sig) {
    case QSIG_ENTRY:
        show(19);
        return handled();
    case UI_BUTTON_CONFIRM:
        return tran(&FilterService::frontInsertPanCheck);
    case UI_BUTTON_CANCEL:
        disposeStop();
        services_->dispose_close(v);
        viewRestore(v);
        if (services_->tpm_done() == 1)
            NVM_paramAddValue(DISPOSE_BYPASS_COUNT, 1);
        endPost();
        return tran(&FilterService::serviceIdle);
    }
    return super(&FilterService::disposeFrontWand);
}

QState FilterService::frontInsertPanCheck(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        if (NVM_paramGetValue(FILTER_PAN_SWITCH) == PAN_OUT)
            show(14);
        timeEvt_.armX(PAN_POLL_TICKS, PAN_POLL_TICKS);
        return handled();
    case QSIG_EXIT:
        timeEvt_.disarm();
        return handled();
    case FILTER_SERVICE_TIMEOUT_SIG:
        if (NVM_paramGetValue(FILTER_PAN_SWITCH) == 0)
            return tran(&FilterService::frontStartDispose);
        break;
    }
    return super(&FilterService::disposeFrontWand);
}

QState FilterService::frontStartDispose(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(20);
        return handled();
    case QSIG_EXIT:
        services_->filter_countdown_reset(vat());
        return handled();
    case UI_BUTTON_CONFIRM:
        CAN_Send_FILTER_REQ_Cmd(REQ_DISPOSE, ACTION_START, 0, vat());
        heatingDown();
        services_->oil_life_reset(vat());
        return handled();
    case UI_BUTTON_CANCEL:
        return disposeCancelResume();
    }
    return super(&FilterService::disposeFrontWand);
}

QState FilterService::frontDraining(QEvt const* e)
{
    const std::uint8_t v = vat();
    switch (e->sig) {
    case QSIG_ENTRY:
        show(10);
        subscribe(FIB_BUTTON_REQUEST_SIG);
        subscribe(TICK_1S_SIG);
        setPointSave(v);
        stepTimeShow();
        panExpected.store(PAN_CONSUMED);
        services_->dispose_record(v);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_BUTTON_REQUEST_SIG);
        unsubscribe(TICK_1S_SIG);
        return handled();
    case TICK_1S_SIG:
        stepTimeCountDown();
        return handled();
    case FIB_BUTTON_REQUEST_SIG:
        return tran(&FilterService::frontVatEmpty);
    }
    return super(&FilterService::disposeFrontWand);
}

QState FilterService::frontVatEmpty(QEvt const* e)
{
    switch (e->sig) {
        FRONT_PROMPT(31, true);
    case UI_BUTTON_CONFIRM:
        holdAnswer(ANSWER_CONFIRM);
        return handled();
    case UI_BUTTON_CANCEL:
        holdAnswer(ANSWER_CANCEL);
        return tran(&FilterService::frontDraining);
    case FIB_BUTTON_REQUEST_SIG:
        services_->sib_v_relay(vat(), 0);
        return tran(&FilterService::frontCleanComplete);
    }
    return super(&FilterService::disposeFrontWand);
}

QState FilterService::frontCleanComplete(QEvt const* e)
{
    switch (e->sig) {
        FRONT_PROMPT(7, false);
    case UI_BUTTON_CONFIRM:
        holdAnswer(ANSWER_CONFIRM);
        return handled();
    }
    return super(&FilterService::disposeFrontWand);
}

QState FilterService::frontAlert(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        subscribe(FIB_BUTTON_REQUEST_SIG);
        show(22);
        tune(TUNE_DISPOSE_ALERT, true);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_BUTTON_REQUEST_SIG);
        tune(TUNE_DISPOSE_ALERT, false);
        return handled();
    case FIB_BUTTON_REQUEST_SIG:
        return tran(&FilterService::frontPositionUnit);
    }
    return super(&FilterService::disposeFrontWand);
}

QState FilterService::frontPositionUnit(QEvt const* e)
{
    switch (e->sig) {
        FRONT_PROMPT(25, true);
    case UI_BUTTON_CONFIRM:
        holdAnswer(ANSWER_CONFIRM);
        return handled();
    case FIB_BUTTON_REQUEST_SIG:
        return tran(&FilterService::frontUnitInPlace);
    }
    return super(&FilterService::disposeFrontWand);
}

QState FilterService::frontUnitInPlace(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(4);
        return handled();
    case UI_BUTTON_CONFIRM:
        holdAnswer(ANSWER_CONFIRM);
        return handled();
    }
    return super(&FilterService::disposeFrontWand);
}

QState FilterService::frontPanRemoved(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        drainShow(2);
        subscribe(FIB_BUTTON_REQUEST_SIG);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_BUTTON_REQUEST_SIG);
        return handled();
    case FIB_BUTTON_REQUEST_SIG:
        return tran(&FilterService::frontUnitInPlace);
    }
    return super(&FilterService::disposeFrontWand);
}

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

QState FilterService::frontDisposingQuestion(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(45);
        return handled();
    case UI_BUTTON_CONFIRM:
        holdAnswer(ANSWER_CONFIRM);
        return handled();
    case UI_BUTTON_CANCEL:
        holdAnswer(ANSWER_CANCEL);
        return handled();
    }
    return super(&FilterService::frontDisposing);
}

QState FilterService::frontRemovePan(QEvt const* e)
{
    switch (e->sig) {
        FRONT_PROMPT(12, true);
    case FIB_BUTTON_REQUEST_SIG:
        return tran(&FilterService::panEmptyCheckFD);
    }
    return super(&FilterService::disposeFrontWand);
}

QState FilterService::panEmptyCheckFD(QEvt const* e)
{
    switch (e->sig) {
        FRONT_PROMPT(19, true);
    case FIB_BUTTON_REQUEST_SIG:
        holdAnswer(ANSWER_CONFIRM);
        return tran(&FilterService::frontOpenDisposeValve);
    case UI_BUTTON_CONFIRM:
        holdAnswer(ANSWER_CONFIRM);
        return tran(&FilterService::frontCleanFilterPan);
    case UI_BUTTON_CANCEL:
        holdAnswer(ANSWER_CANCEL);
        return handled();
    }
    return super(&FilterService::disposeFrontWand);
}

QState FilterService::frontOpenDisposeValve(QEvt const* e)
{
    switch (e->sig) {
        FRONT_PROMPT(28, false);
    }
    return super(&FilterService::disposeFrontWand);
}

QState FilterService::frontCleanFilterPan(QEvt const* e)
{
    switch (e->sig) {
        FRONT_PROMPT(29, false);
    case UI_BUTTON_CONFIRM:
        holdAnswer(ANSWER_CONFIRM);
        return tran(&FilterService::frontFilterPanDry);
    }
    return super(&FilterService::disposeFrontWand);
}

QState FilterService::frontFilterPanDry(QEvt const* e)
{
    switch (e->sig) {
        FRONT_PROMPT(30, false);
    case UI_BUTTON_CONFIRM:
        holdAnswer(ANSWER_CONFIRM);
        return handled();
    case FIB_INSERT_PAN_SIG:
        return tran(&FilterService::frontInsertPan);
    }
    return super(&FilterService::disposeFrontWand);
}

QState FilterService::frontInsertPan(QEvt const* e)
{
    switch (e->sig) {
        FRONT_PROMPT(14, true);
    case FIB_BUTTON_REQUEST_SIG:
        holdAnswer(ANSWER_CONFIRM);
        return tran(&FilterService::frontOpenDisposeValve);
    }
    return super(&FilterService::disposeFrontWand);
}

QState FilterService::returnValveClosingRTI(QEvt const* e)
{
    const std::uint8_t v = vat();
    switch (e->sig) {
    case QSIG_ENTRY:
        show(23);
        subscribe(FIB_FILTER_COMPLETE_SIG);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_FILTER_COMPLETE_SIG);
        return handled();
    case FIB_FILTER_COMPLETE_SIG:
        services_->dispose_done(v);
        if (services_->vat_state(v) != 0)
            services_->switch_vat_off(v);
        endPost();
        services_->view_state_set(v, 0);
        return tran(&FilterService::serviceIdle);
    }
    return super(&FilterService::disposeFrontWand);
}

QState FilterService::frontRemoveUnit(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(26);
        return handled();
    case UI_BUTTON_CONFIRM:
        switch (disposeButtonRequest()) {
        case Refill::Rotate:
            return handled();
        case Refill::Bulk:
            return tran(&FilterService::bulkFillConfirmAfterRotate);
        case Refill::Manual:
            return tran(&FilterService::frontManualFill);
        case Refill::None:
            break;
        }
        break;
    }
    return super(&FilterService::disposeFrontWand);
}

QState FilterService::frontManualFill(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(8);
        subscribe(FIB_FILTER_COMPLETE_SIG);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_FILTER_COMPLETE_SIG);
        return handled();
    case UI_BUTTON_CONFIRM:
        holdAnswer(ANSWER_CONFIRM);
        return handled();
    case FIB_FILTER_COMPLETE_SIG:
        disposeCompleted();
        return tran(&FilterService::serviceIdle);
    }
    return super(&FilterService::disposeFrontWand);
}

QState FilterService::frontCloseDisposeValve(QEvt const* e)
{
    if (e->sig == QSIG_ENTRY) {
        show(15);
        return handled();
    }
    return super(&FilterService::disposeFrontWand);
}

QState FilterService::frontWandHoseClose(QEvt const* e)
{
    if (e->sig == QSIG_ENTRY) {
        show(44);
        return handled();
    }
    return super(&FilterService::disposeFrontWand);
}

#undef FRONT_PROMPT

// ---- disposal with the external wand --------------------------------------------------------------
// The operator extracts the oil with an external wand system while the board
// pumps; a count-down answers the board by itself when the time is up.

namespace {
constexpr std::array<QSignal, 2> kExtWandSubscriptions{FIB_DISPOSING_SIG, FIB_REMOVE_UNIT_SIG};
constexpr std::uint16_t WAND_SECONDS = 119;
}  // namespace

WandTick FILTER_wandCountDown(std::atomic<std::uint8_t>& reload, std::uint16_t& seconds)
{
    if (reload.exchange(0) != 0)
        seconds = WAND_SECONDS;
    else if (seconds != 0 && seconds != STEP_TIME_STOPPED)
        --seconds;
    return {seconds, seconds == 0};
}

QState FilterService::disposeExternalWand(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        viewSave(vat(), VIEW_DISPOSE);
        for (QSignal s : kExtWandSubscriptions)
            subscribe(s);
        return handled();
    case QSIG_EXIT:
        for (QSignal s : kExtWandSubscriptions)
            unsubscribe(s);
        panExpected.store(PAN_CONSUMED);
        return handled();
    case QSIG_INIT:
        return tran(&FilterService::extDisposeConfirm);
    case FIB_INSERT_PAN_SIG:
        return tran(&FilterService::extInsertPan);
    case FIB_DISPOSING_SIG:
        return tran(&FilterService::extDisposing);
    case FIB_REMOVE_UNIT_SIG:
        switch (disposeButtonRequest()) {
        case Refill::Rotate:
            return handled();
        case Refill::Bulk:
            return tran(&FilterService::bulkFillConfirmAfterRotate);
        case Refill::Manual:
            return tran(&FilterService::extManualFill);
        case Refill::None:
            break;
        }
        break;
    case FIB_WAND_HOSE_CLOSE_SIG:
        return tran(&FilterService::extWandHoseClose);
    }
    return super(&FilterService::disposeAndRotate);
}

QState FilterService::extDisposeConfirm(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        disposeConfirmEntry(33);
        return handled();
    case QSIG_EXIT:
        panExpected.store(PAN_CONSUMED);
        return handled();
    case UI_BUTTON_CONFIRM:
        FILTER_countFilterConfirmedOf(services_->main_vat());
        return tran(&FilterService::extWandInPlace);
    case UI_BUTTON_CANCEL:
        disposeCancelPowerOff(false);
        return handled();
    }
    return super(&FilterService::disposeExternalWand);
}

QState FilterService::extWandInPlace(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(36);
        return handled();
    case UI_BUTTON_CONFIRM:
        return tran(&FilterService::extStartDispose);
    case UI_BUTTON_CANCEL:
        disposeCancelPowerOff(false);
        return handled();
    }
    return super(&FilterService::disposeExternalWand);
}

QState FilterService::extStartDispose(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(20);
        return handled();
    case QSIG_EXIT:
        services_->filter_countdown_reset(vat());
        return handled();
    case UI_BUTTON_CONFIRM:
        CAN_Send_FILTER_REQ_Cmd(REQ_DISPOSE, ACTION_START, 0, vat());
        heatingDown();
        return tran(&FilterService::extUseWand);
    case UI_BUTTON_CANCEL:
        disposeCancelPowerOff(false);
        return handled();
    }
    return super(&FilterService::disposeExternalWand);
}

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
        services_->oil_life_reset(v);
        show(5);
        services_->dispose_set_time(v, STEP_TIME_STOPPED);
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
        holdAnswer(ANSWER_CONFIRM);
        return tran(&FilterService::extFrypotEmpty);
    }
    }
    return super(&FilterService::disposeExternalWand);
}

QState FilterService::extFrypotEmpty(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(31);
        subscribe(FIB_REMOVE_PAN_SIG);
        panExpected.store(PAN_CONSUMED);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_REMOVE_PAN_SIG);
        return handled();
    case UI_BUTTON_CONFIRM:
        holdAnswer(ANSWER_CONFIRM);
        return handled();
    case UI_BUTTON_CANCEL:
        FILTER_MAIN_fillTimerReload().store(1);
        return tran(&FilterService::extDisposing);
    case FIB_REMOVE_PAN_SIG:
        services_->sib_v_relay(vat(), 0);
        return tran(&FilterService::extRemovePan);
    }
    return super(&FilterService::disposeExternalWand);
}

QState FilterService::extRemovePan(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(12);
        subscribe(FIB_BUTTON_REQUEST_SIG);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_BUTTON_REQUEST_SIG);
        return handled();
    case FIB_BUTTON_REQUEST_SIG:
        return tran(&FilterService::extPanEmpty);
    }
    return super(&FilterService::disposeExternalWand);
}

// The pan-cleaning steps: each shows its prompt and moves on at the confirm.
#define EXT_STEP(prompt, next)                    \
    switch (e->sig) {                             \
    case QSIG_ENTRY:                              \
        show(prompt);                             \
        return handled();                         \
    case UI_BUTTON_CONFIRM:                       \
        return tran(&FilterService::next);        \
    }                                             \
    return super(&FilterService::disposeExternalWand)

QState FilterService::extPanEmpty(QEvt const* e)
{
    if (e->sig == UI_BUTTON_CANCEL)
        return tran(&FilterService::extUseWandPan);
    EXT_STEP(19, extUseWandPan2);
}

QState FilterService::extUseWandPan(QEvt const* e) { EXT_STEP(35, extUseWandPan2); }
QState FilterService::extUseWandPan2(QEvt const* e) { EXT_STEP(37, extClean); }
QState FilterService::extClean(QEvt const* e) { EXT_STEP(29, extScrub); }
QState FilterService::extScrub(QEvt const* e) { EXT_STEP(7, extPanDryCheck); }

#undef EXT_STEP

QState FilterService::extPanDryCheck(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(30);
        panExpected.store(PAN_CONSUMED);
        return handled();
    case UI_BUTTON_CONFIRM:
        holdAnswer(ANSWER_CONFIRM);
        return handled();
    }
    return super(&FilterService::disposeExternalWand);
}

QState FilterService::extManualFill(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(8);
        subscribe(FIB_FILTER_COMPLETE_SIG);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_FILTER_COMPLETE_SIG);
        return handled();
    case UI_BUTTON_CONFIRM:
        holdAnswer(ANSWER_CONFIRM);
        return handled();
    case FIB_FILTER_COMPLETE_SIG:
        disposeCompleted();
        return tran(&FilterService::serviceIdle);
    }
    return super(&FilterService::disposeExternalWand);
}

QState FilterService::extInsertPan(QEvt const* e)
{
    if (e->sig == QSIG_ENTRY) {
        show(14);
        return handled();
    }
    return super(&FilterService::disposeExternalWand);
}

QState FilterService::extWandHoseClose(QEvt const* e)
{
    if (e->sig == QSIG_ENTRY) {
        show(44);
        return handled();
    }
    return super(&FilterService::disposeExternalWand);
}
