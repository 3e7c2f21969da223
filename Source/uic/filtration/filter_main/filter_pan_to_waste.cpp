// Oil pan to waste: the oil in the filter pan goes to the waste system
// through the dispose valve. Started from the filter menu (kind 12) or by
// the oil-in-pan sequence; the board drives the steps, these states show
// them on the vat's pan-to-waste panel and relay the operator's answers.

#include "can/can_send.h"
#include "can/fib_messages.h"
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

// The view number kept for the vat while the sequence runs; oilPanToWaste saves the old view under
// it on entry and puts that back on exit.
constexpr std::uint8_t VIEW_PAN_TO_WASTE = ngVAT_BulkDisposeState;
constexpr std::uint8_t STOP_KIND = 3;  // this sequence's stop carries kind 3
// At 100 ticks a second this reads the pan switch four times a second.
constexpr QTimeEvtCtr PAN_POLL_TICKS = 25;
// The tick that loads this value shows it without counting, while DISPOSE_AGAIN is counted down
// before it is shown. Both therefore last 240 ticks: 239 shown down to 0, each time.
constexpr std::uint16_t DISPOSE_FIRST = 239;
constexpr std::uint16_t DISPOSE_AGAIN = 240;

constexpr QSignal FIB_STATUS_27_SIG = 276;
constexpr std::array<QSignal, 9> kSubscriptions{
    FIB_DISPOSING_SIG,   FIB_INSERT_PAN_SIG,          FIB_DISPOSING_FRONT_SIG,
    FIB_FILTER_COMPLETE_SIG, FIB_REMOVE_PAN_SIG,     FIB_OPEN_DISPOSE_VALVE_SIG,
    FIB_DISPOSE_VALVE_OPEN_SIG, FIB_BUTTON_REQUEST_SIG, FIB_STATUS_27_SIG,
};

}  // namespace

// The seconds left live outside the state so that they survive a pause: ptwDisposingBulk loads
// them at each tick and stores them back, and a return to it goes on from where it stopped.
std::atomic<std::uint16_t> bulkDisposeSeconds{0};

// One tick of the disposal count. A set reload flag is taken and cleared in one exchange and
// starts a run at 239; otherwise the count drops by one, and NO_COUNT stays as it is. At 0 the
// tick reports complete and loads 240 for the next run. With seconds at 1 the result is 0 and
// complete, with 240 left behind; the next tick shows 239. A count of 0 without a reload completes
// at once.
DisposeTick FILTER_disposeCountDown(std::atomic<std::uint8_t>& reload, std::uint16_t& seconds)
{
    if (reload.exchange(0) != 0) {
        seconds = DISPOSE_FIRST;
    } else if (seconds != 0 && seconds != NO_COUNT) {
        --seconds;
    }
    DisposeTick t{seconds, false};
    if (seconds == 0) {
        seconds = DISPOSE_AGAIN;
        t.complete = true;
    }
    return t;
}

// The main machine's reload flag, shared with the filter service's counts. With no main machine
// the callers get a stand-by flag that lasts for the program, so the reference can be used either
// way.
std::atomic<std::uint8_t>& FILTER_MAIN_fillTimerReload()
{
    static std::atomic<std::uint8_t> standBy{0};
    FilterMain* me = FILTER_MAIN_getAO();
    return me != nullptr ? me->fillTimerReload() : standBy;
}

// One tick of the fill count. The length comes from FIB_STEP_TIMEOUT at the tick that finds the
// reload flag set. Stop is reported one tick after 0 was shown, and again at each tick until a
// reload: a timeout of 3 shows 2, 1, 0 without stop, then 0 with stop.
FillTick FILTER_fillCountDown(std::atomic<std::uint8_t>& reload, std::uint16_t& seconds)
{
    if (reload.exchange(0) != 0)
        seconds = static_cast<std::uint16_t>(NVM_paramGetValue(FIB_STEP_TIMEOUT));
    if (seconds == 0)
        return {0, true};
    if (seconds != NO_COUNT)
        --seconds;
    return {seconds, false};
}

// Parent of the pan-to-waste steps. The board's status signals are taken here, so the board can
// move the operator from one prompt to another whatever step is active; a child handles a signal
// itself only where it means something else in that step. The reload flag set on entry makes the
// first disposing second start a new count.
QState FilterMain::oilPanToWaste(QEvt const* e)
{
    const std::uint8_t v = vat();
    switch (e->sig) {
    case QSIG_ENTRY:
        FILTER_SERVICE_viewSave(v, VIEW_PAN_TO_WASTE);
        for (QSignal s : kSubscriptions)
            subscribe(s);
        vatSwitchedOff_ = 1;
        Filtration_State.store(1);
        fillTimerReload_ = 1;
        return handled();
    case QSIG_EXIT:
        // A faulted vat keeps the view it has now; restoring the saved one would cover it.
        if (services_->vat_state(v) != VAT_STATE_FAULTED)
            FILTER_SERVICE_viewRestore(v);
        for (QSignal s : kSubscriptions)
            unsubscribe(s);
        Filtration_State.store(0);
        return handled();
    case QSIG_INIT:
        return tran(&FilterMain::ptwWaitPan);
    case FIB_FILTER_COMPLETE_SIG:
        // The failure record of this vat decides the end: none finishes the sequence at once,
        // otherwise the operator is asked about the sensor first.
        oilSensorFail_ = NVM_paramGetValue(v == RIGHT ? OIL_LEVEL_SENSOR_FAILED_RIGHT : OIL_LEVEL_SENSOR_FAILED_LEFT) != 0;
        if (oilSensorFail_ != 0)
            return tran(&FilterMain::ptwOilSensorFail);
        filtrationEnd(true, true);
        return handled();
    case FIB_REMOVE_PAN_SIG:
        return tran(&FilterMain::ptwRemovePan);
    case FIB_DISPOSE_VALVE_OPEN_SIG:
        return tran(&FilterMain::ptwCloseDisposeValve);
    case FIB_INSERT_PAN_SIG:
        return tran(&FilterMain::ptwInsertPan);
    case FIB_DISPOSING_SIG:
        return tran(&FilterMain::ptwDisposingBulk);
    case FIB_OPEN_DISPOSE_VALVE_SIG:
        return tran(&FilterMain::ptwOpenDisposeValve);
    case FIB_WAND_HOSE_CLOSE_SIG:
        return tran(&FilterMain::ptwWandHoseClose);
    case FIB_DISPOSING_FRONT_SIG:
        return tran(&FilterMain::ptwDisposingFront);
    }
    return super(&FilterMain::filterMainTop);
}

// Waits until the pan switch reads in. The prompt for the pan is shown at the first poll that
// finds it not in, and panAlertPending_ keeps later polls from showing it again.
QState FilterMain::ptwWaitPan(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        panAlertPending_ = 1;
        stepEvt_.armX(PAN_POLL_TICKS, PAN_POLL_TICKS);
        return handled();
    case QSIG_EXIT:
        stepEvt_.disarm();
        return handled();
    case FILTER_STEP_TIMEOUT_SIG:
        if (NVM_paramGetValue(FILTER_PAN_SWITCH) == FILTER_PAN_IN) {
            panAlertPending_ = 1;
            return tran(&FilterMain::ptwRequest);
        }
        if (panAlertPending_ != 0) {
            services_->pan_to_waste_show(1, vat());
            panAlertPending_ = 0;
        }
        return handled();
    }
    return super(&FilterMain::oilPanToWaste);
}

// Asks whether to start. The confirm sends the start request and moves to ptwWaitAccept, a child
// of this state, so the exit below runs when the pair is left and not at the press.
QState FilterMain::ptwRequest(QEvt const* e)
{
    const std::uint8_t v = vat();
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->pan_to_waste_show(0, v);
        panExpected.store(PAN_CONSUMED);
        return handled();
    case QSIG_EXIT:
        // The set point is stored here for the later steps: they write 0 to the heating board and
        // put this value back through FILTER_SERVICE_setPointRestore.
        NVM_paramSetValue(v == RIGHT ? SET_POINT_RIGHT : SET_POINT_LEFT,
                          static_cast<std::uint32_t>(services_->set_point(v)));
        return handled();
    case FIB_BUTTON_REQUEST_SIG:
        return tran(&FilterMain::ptwBulkTankFullCheck);
    case UI_BUTTON_CONFIRM:
        CAN_Send_FILTER_REQ_Cmd(WHICH_FILTER__PAN_TO_WASTE, ACTION_START, 0, v);
        return tran(&FilterMain::ptwWaitAccept);
    case UI_BUTTON_CANCEL:
        CAN_Send_FILTER_REQ_Cmd(STOP_KIND, ACTION_STOP, 0, v);
        services_->pan_to_waste_close(v);
        // The idle signal is posted to this machine instead of a direct transition, so this
        // handler ends first and the cancel steps are complete before the state is left.
        postSelf(&kGotoIdle);
        return handled();
    }
    return super(&FilterMain::oilPanToWaste);
}

// The request is on its way: a second press sends nothing.
QState FilterMain::ptwWaitAccept(QEvt const* e)
{
    switch (e->sig) {
    case UI_BUTTON_CONFIRM:
    case UI_BUTTON_CANCEL:
        return handled();
    }
    return super(&FilterMain::ptwRequest);
}

// The confirm only answers the board and the state stays; the board's next status moves on.
// Heating goes to 0 for a vat that is not off, and the exit gives the stored set point back.
QState FilterMain::ptwBulkTankFullCheck(QEvt const* e)
{
    const std::uint8_t v = vat();
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->pan_to_waste_show(2, v);
        if (services_->vat_state(v) != VAT_STATE_OFF)
            services_->sib_set_point(v, 0);
        panExpected.store(PAN_CONSUMED);
        return handled();
    case QSIG_EXIT:
        FILTER_SERVICE_setPointRestore(v);
        return handled();
    case UI_BUTTON_CONFIRM:
        answer(ANSWER_YES);
        return handled();
    }
    return super(&FilterMain::oilPanToWaste);
}

QState FilterMain::ptwOpenDisposeValve(QEvt const* e)
{
    const std::uint8_t v = vat();
    if (e->sig == QSIG_ENTRY) {
        services_->pan_to_waste_show(3, v);
        if (services_->vat_state(v) != VAT_STATE_OFF)
            services_->sib_set_point(v, 0);
        panExpected.store(PAN_CONSUMED);
        return handled();
    }
    return super(&FilterMain::oilPanToWaste);
}

// Runs the count once a second. The entry does not touch the count, so a second disposing status
// or a return from the tank-full question resumes it.
QState FilterMain::ptwDisposingBulk(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->pan_to_waste_show(4, vat());
        subscribe(TICK_1S_SIG);
        panExpected.store(PAN_CONSUMED);
        return handled();
    case QSIG_EXIT:
        unsubscribe(TICK_1S_SIG);
        return handled();
    case TICK_1S_SIG: {
        std::uint16_t s = bulkDisposeSeconds.load();
        const DisposeTick t = FILTER_disposeCountDown(fillTimerReload_, s);
        bulkDisposeSeconds.store(s);
        services_->pan_to_waste_time(vat(), t.shown);
        // The board is told when the count reaches 0. The count has then been loaded again, so if
        // the board stays in this step it is told again 240 s later.
        if (t.complete)
            CAN_Send_FILTER_REQ_Cmd(DISPOSE_DONE, ACTION_STOP, 0, vat());
        return handled();
    }
    case FIB_BUTTON_REQUEST_SIG:
        return tran(&FilterMain::ptwBulkTankFullCheck);
    }
    return super(&FilterMain::oilPanToWaste);
}

QState FilterMain::ptwCloseDisposeValve(QEvt const* e)
{
    const std::uint8_t v = vat();
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->pan_to_waste_show(8, v);
        panExpected.store(PAN_CONSUMED);
        return handled();
    case QSIG_EXIT:
        FILTER_SERVICE_setPointRestore(v);
        panExpected.store(PAN_CONSUMED);
        return handled();
    }
    return super(&FilterMain::oilPanToWaste);
}

QState FilterMain::ptwRemovePan(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->pan_to_waste_show(5, vat());
        panExpected.store(PAN_CONSUMED);
        return handled();
    case FIB_BUTTON_REQUEST_SIG:
        return tran(&FilterMain::ptwIsPanEmpty);
    }
    return super(&FilterMain::oilPanToWaste);
}

// Both buttons are passed to the board as yes or no; the state waits for the board to choose the
// next step.
QState FilterMain::ptwIsPanEmpty(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->pan_to_waste_show(6, vat());
        return handled();
    case UI_BUTTON_CONFIRM:
    case UI_BUTTON_CANCEL:
        answer(e->sig == UI_BUTTON_CONFIRM ? ANSWER_YES : ANSWER_NO);
        return handled();
    }
    return super(&FilterMain::oilPanToWaste);
}

QState FilterMain::ptwInsertPan(QEvt const* e)
{
    // The form names the parent, the panel and the prompt number for the shared prompt handler. It
    // is static, so it is built once and outlives the call.
    static const Prompt form{&FilterMain::oilPanToWaste, Panel::DrainToPan, 2};
    return prompt(e, form);
}

QState FilterMain::ptwWandHoseClose(QEvt const* e)
{
    static const Prompt form{&FilterMain::oilPanToWaste, Panel::Maint, 46};
    return prompt(e, form);
}

QState FilterMain::ptwDisposingFront(QEvt const* e)
{
    static const Prompt form{&FilterMain::oilPanToWaste, Panel::Dispose, 16};
    return prompt(e, form);
}

QState FilterMain::ptwOilSensorFail(QEvt const* e)
{
    const std::uint8_t v = vat();
    switch (e->sig) {
    case QSIG_ENTRY:
        if (NVM_paramGetValue(v == RIGHT ? OIL_LEVEL_SENSOR_FAILED_RIGHT : OIL_LEVEL_SENSOR_FAILED_LEFT) == 1)
            services_->fill_from_pan_show(10, v);
        return handled();
    case UI_BUTTON_CONFIRM:
        return tran(&FilterMain::ptwOilSensorFixed);
    case UI_BUTTON_CANCEL:
        // Declined: closed as done, the failure record kept.
        services_->auto_filter_close(v, triggerMode_.load());
        services_->aif_stop();
        services_->filter_countdown_reset(v);
        FILTER_filterDoneTimeStamp(v);
        sequencePanelClose(v, true);
        postSelf(&kGotoIdle);
        return handled();
    }
    return super(&FilterMain::oilPanToWaste);
}

// Reached from the sensor question with a yes, and shows no prompt of its own. A confirm finishes
// the sequence and clears this vat's failure record; a cancel goes back to the question.
QState FilterMain::ptwOilSensorFixed(QEvt const* e)
{
    switch (e->sig) {
    case UI_BUTTON_CONFIRM:
        // The finish posts the idle signal once.
        filtrationEnd(true, true);
        oilSensorFailClear(vat());
        return handled();
    case UI_BUTTON_CANCEL:
        return tran(&FilterMain::ptwOilSensorFail);
    }
    return super(&FilterMain::oilPanToWaste);
}
