// Rotate-oil draining: this board's frypot is the source of an oil rotation
// another panel board runs. The filter board drains the frypot (always vat 1,
// the right or only vat) into the pan; the count-down stops while the pan is
// out or the dispose valve is open on a waste that leaves through it, and the
// board's next draining status resumes it where it stopped.

#include "can/can_send.h"
#include "can/fib_messages.h"
#include "control/vat/vat_signals.h"
#include "filtration/filter_main/auto_filter.h"
#include "filtration/filter_main/filter_main.h"
#include "filtration/filter_main/filter_main_internal.h"
#include "filtration/filter_service/filter_service.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/platform_signals.h"
#include "ui/gui_app_valves.h"

#include <array>

using namespace filter_main_internal;

namespace {

// Used for the first drain and again each time the operator answers that the frypot is not empty.
constexpr std::uint8_t DRAIN_SECONDS = 80;
constexpr std::uint8_t VIEW_DISPOSE_STATE = ngVAT_DisposeState;
constexpr std::uint32_t STEP_DRAINING = 0;
constexpr std::uint32_t STEP_SOURCE_EMPTY = 10;
constexpr std::uint32_t TUNE_DRAIN_CLOSING = 2;
constexpr QTimeEvtCtr ANSWER_NO_TICKS = 1000;
constexpr std::uint32_t AUTO_VAT_EMPTY_PROMPT = 10;

constexpr std::array<QSignal, 2> kWaitSubscriptions{FIB_DRAINING_SIG, FIB_FILTER_COMPLETE_SIG};

// Class 2 lets the drain go on, see FILTER_rotateValveClass; the two inputs are read anew at each
// call.
std::uint8_t valveClass()
{
    return FILTER_rotateValveClass(GUI_App_GetValvePairStateB(), NVM_paramGetValue(WASTE_OIL_TYPE));
}

}  // namespace

// One second of the drain count and what to do next. The order is the rule: an expired count wins
// over a missing pan, and a missing pan over the valve. With 1 second left and the pan out the
// result is Empty. With 80 left, the pan in, valve class 1 and waste type 1 it is CloseValve with
// 79 left. The second is counted before the pause, and only waste types 1 and 2 can pause for the
// valve.
RotateDrainNext FILTER_rotateDrainTick(std::uint8_t& seconds, std::uint8_t valve, std::uint32_t panSwitch,
                                       std::uint32_t wasteType)
{
    if (seconds != 0)
        --seconds;
    if (seconds == 0)
        return RotateDrainNext::Empty;
    if (panSwitch == FILTER_PAN_OUT)
        return RotateDrainNext::InsertPan;
    if (valve == 2 || (wasteType != 1 && wasteType != 2))
        return RotateDrainNext::Stay;
    return RotateDrainNext::CloseValve;
}

// Switches the relay on, the heating set point to 0 and the blower on for the vat being drained.
// Both draining states call it, so it is repeated after an interruption.
void FilterMain::rotateDrainHeatOff()
{
    const std::uint8_t v = vat();
    services_->sib_v_relay(v, 1);
    services_->sib_set_point(v, 0);
    services_->sib_blower(v, 1);
}

QState FilterMain::RotateOilDraining(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        vatId_.store(RIGHT);
        services_->previous_view_set(RIGHT, 0);
        services_->trigger_mode(1);
        services_->filter_busy_set(1);
        triggerMode_.store(1);
        services_->filter_mode_enter(RIGHT);
        services_->view_state_set(RIGHT, VIEW_DISPOSE_STATE);
        return handled();
    case QSIG_INIT:
        return tran(&FilterMain::ROD_Draining);
    }
    return super(&FilterMain::filterMainTop);
}

// Tells the board yes on entry and then waits for its draining status, which loads the 80 seconds.
// Until then the panel gets NO_COUNT as its time.
QState FilterMain::ROD_Draining(QEvt const* e)
{
    const std::uint8_t v = vat();
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->dispose_show(10, v);
        // The set point is stored before the loop below writes 0 to the heating boards of the vats
        // that are running.
        NVM_paramSetValue(v == RIGHT ? SET_POINT_RIGHT : SET_POINT_LEFT,
                          static_cast<std::uint32_t>(services_->set_point(v)));
        for (std::uint8_t other : {LEFT, RIGHT})
            if (services_->vat_state(other) != 0)
                services_->sib_set_point(other, 0);
        services_->dispose_time(v, NO_COUNT);
        panExpected.store(PAN_CONSUMED);
        rotateOilStep.store(STEP_DRAINING);
        answer(ANSWER_YES);
        subscribe(FIB_DRAINING_SIG);
        services_->view_state_set(v, VIEW_DISPOSE_STATE);
        rotateDrainHeatOff();
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_DRAINING_SIG);
        return handled();
    case FIB_DRAINING_SIG:
        drainSeconds_ = DRAIN_SECONDS;
        NVM_paramSetValue(FIB_STEP_TIMEOUT, DRAIN_SECONDS);
        return tran(&FilterMain::ROD_DrainTimer);
    }
    return super(&FilterMain::RotateOilDraining);
}

// Counts the drain. The entry shows drainSeconds_ without loading it, so a return from one of the
// two interruptions goes on with what was left: a pause at 50 resumes at 50.
QState FilterMain::ROD_DrainTimer(QEvt const* e)
{
    const std::uint8_t v = vat();
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->dispose_show(10, v);
        subscribe(TICK_1S_SIG);
        services_->dispose_time(v, drainSeconds_);
        panExpected.store(PAN_CONSUMED);
        rotateOilStep.store(STEP_DRAINING);
        rotateDrainHeatOff();
        if (services_->heat_indicator_shown(v) != 0)
            services_->heat_indicator_remove(v);
        return handled();
    case QSIG_EXIT:
        unsubscribe(TICK_1S_SIG);
        return handled();
    case TICK_1S_SIG: {
        const RotateDrainNext next = FILTER_rotateDrainTick(drainSeconds_, valveClass(),
                                                            NVM_paramGetValue(FILTER_PAN_SWITCH),
                                                            NVM_paramGetValue(WASTE_OIL_TYPE));
        // The new time goes to the panel before the choice below, so the last second is shown also
        // when the state is left.
        services_->dispose_time(v, drainSeconds_);
        switch (next) {
        case RotateDrainNext::Stay:
            return handled();
        case RotateDrainNext::Empty:
            return tran(&FilterMain::IsSelectedFrypotEmpty);
        case RotateDrainNext::InsertPan:
            // The no tells the board of the interruption; the state entered next sends the yes
            // when the pan is back.
            answer(ANSWER_NO);
            return tran(&FilterMain::ROD_InsertFilterPan);
        case RotateDrainNext::CloseValve:
            answer(ANSWER_NO);
            return tran(&FilterMain::ROD_CloseDisposeValve);
        }
        return handled();
    }
    }
    return super(&FilterMain::RotateOilDraining);
}

// The two interruptions: the prompt until the condition clears, the yes to
// the board once, and the board's next draining status back to the count.
QState FilterMain::rotateDrainWait(QEvt const* e, std::uint8_t prompt, bool (*cleared)())
{
    // Polls the cleared test once a second. The first success answers yes and disarms the timer,
    // so the board gets one yes however long it takes to report draining again.
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->dispose_show(prompt, vat());
        stepEvt_.armX(SECOND_TICKS, SECOND_TICKS);
        for (QSignal s : kWaitSubscriptions)
            subscribe(s);
        panExpected.store(PAN_CONSUMED);
        return handled();
    case QSIG_EXIT:
        stepEvt_.disarm();
        for (QSignal s : kWaitSubscriptions)
            unsubscribe(s);
        return handled();
    case FIB_DRAINING_SIG:
        return tran(&FilterMain::ROD_DrainTimer);
    // Taken and ignored here, so that a complete status during an interruption does not reach the
    // parent states.
    case FIB_FILTER_COMPLETE_SIG:
        return handled();
    case FILTER_STEP_TIMEOUT_SIG:
        if (cleared()) {
            answer(ANSWER_YES);
            stepEvt_.disarm();
        }
        return handled();
    }
    return super(&FilterMain::RotateOilDraining);
}

QState FilterMain::ROD_CloseDisposeValve(QEvt const* e)
{
    // The tests take no captures, which lets them be passed as plain function pointers. The wait
    // ends at the same class that lets FILTER_rotateDrainTick stay.
    return rotateDrainWait(e, 15, [] { return valveClass() == 2; });
}

QState FilterMain::ROD_InsertFilterPan(QEvt const* e)
{
    return rotateDrainWait(e, 14, [] { return NVM_paramGetValue(FILTER_PAN_SWITCH) == FILTER_PAN_IN; });
}

// Reached when the count is at 0. A no loads a full 80 seconds again and drains on; a yes goes on
// to the closing of the drain.
QState FilterMain::IsSelectedFrypotEmpty(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(AUTO_VAT_EMPTY_PROMPT);
        rotateOilStep.store(STEP_SOURCE_EMPTY);
        return handled();
    case UI_BUTTON_CONFIRM:
        return tran(&FilterMain::ROD_DrainValveClosing);
    case UI_BUTTON_CANCEL:
        drainSeconds_ = DRAIN_SECONDS;
        NVM_paramSetValue(FIB_STEP_TIMEOUT, DRAIN_SECONDS);
        return tran(&FilterMain::ROD_DrainTimer);
    }
    return super(&FilterMain::RotateOilDraining);
}

// The drain closes: the alert until the board's filter complete; with no
// operator the no goes to the board by itself after 10 s.
QState FilterMain::ROD_DrainValveClosing(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->dispose_show(22, vat());
        tunes_.play(TUNE_DRAIN_CLOSING);
        subscribe(FIB_FILTER_COMPLETE_SIG);
        // One shot: an interval of 0 means the no is sent once, 1000 ticks after entry.
        stepEvt_.armX(ANSWER_NO_TICKS, 0);
        return handled();
    case QSIG_EXIT:
        tunes_.stop(TUNE_DRAIN_CLOSING);
        unsubscribe(FIB_FILTER_COMPLETE_SIG);
        stepEvt_.disarm();
        return handled();
    case FIB_FILTER_COMPLETE_SIG:
        // The board is told the disposal is done first, then the machine posts itself the
        // power-off event, which is handled after this step has returned.
        CAN_Send_FILTER_REQ_Cmd(DISPOSE_DONE, ACTION_STOP, 0, vat());
        QACTIVE_POST(this, &kPowerOff);
        return handled();
    case FILTER_STEP_TIMEOUT_SIG:
        answer(ANSWER_NO);
        return handled();
    }
    return super(&FilterMain::RotateOilDraining);
}
