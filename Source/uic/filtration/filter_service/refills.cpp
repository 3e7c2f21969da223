/*
 * Refills an emptied or low vat in three ways: with the oil of another frypot, from bulk, or by a
 * manual top-off. Each way is a parent state whose children are the steps; what a child does not
 * handle goes up through super(), and the parent's exit cleans up whichever child was active.
 * Board requests arrive as subscribed signals and panel buttons as UI_BUTTON events, and
 * holdAnswer sends the operator's or the state's reply. The rotation carries its source in
 * rotateFrypot_ and its time in FIB_STEP_TIMEOUT, while both hold-to-fill ways share holdReleased_
 * and holdFilling.
 */
#include "filtration/filter_service/filter_service_internal.h"

using namespace filter_service;

namespace {
// The zeros after the signal mark a static event for the framework, so it is not recycled after
// use and the same object can be posted again and again by its address.
const QEvt kBulkFill{FILTER_SERVICE_BULK_FILL_SIG, 0, 0};
// One list serves both ends of the road: fillRoadEnter gets it on entry and the exit of
// fillVatFromBulk unsubscribes each entry, so a signal added here is covered at both places.
constexpr std::array<QSignal, 4> kBulkFillSubscriptions{FIB_STATUS_58_SIG, FIB_PRESS_AND_HOLD_SIG,
                                                        FIB_STOP_FILLING_SIG, FIB_FILTER_COMPLETE_SIG};
}  // namespace

// ---- oil rotation from another frypot -------------------------------------------------------------
// The emptied vat is refilled with the oil of a frypot the operator chooses:
// the board drains the source (its panel board runs the draining), switches
// the valves and pumps the oil through the pan into this vat.

namespace {
constexpr std::uint8_t ROTATE_MSG = 1;
constexpr std::uint8_t ROTATE_STEP_DRAIN = 1;
constexpr std::uint8_t ROTATE_STEP_END = 4;
// Four and a half minutes for one fill. It is written to FIB_STEP_TIMEOUT before a new fill, and
// again when the operator says the pan is not empty yet.
constexpr std::uint32_t ROTATE_FILL_SECONDS = 270;
// Value of rotateOilStep while oil is pumped in. rotateInsertPanWait compares against it before it
// lets the fill go on.
constexpr std::uint32_t ROTATE_FILLING = 4;
constexpr QTimeEvtCtr RESELECT_TICKS = 25;
constexpr QTimeEvtCtr ROTATE_PAN_POLL_TICKS = 50;
constexpr QTimeEvtCtr ONE_SECOND_TICKS = 100;
// Sent for each pump field that the command must leave as it is, so that switching the filter pump
// does not disturb the others.
constexpr std::uint8_t PUMP_UNCHANGED = 4;
constexpr std::uint8_t VALVE_MAY_MOVE = 2;
}  // namespace

// Sorts the valve pair's state into three classes. Closed gives 2 whatever the waste type; open
// gives 2 as well, unless the waste type is 1 or 2, when it gives 1; a pair in neither state gives
// 0. For example open with type 0 is 2, open with type 1 is 1. The rotation compares only against
// 2, so 0 and 1 both count as not free.
std::uint8_t FILTER_rotateValveClass(std::uint8_t pairState, std::uint32_t wasteType)
{
    const bool wasteThroughValve = wasteType == 1 || wasteType == 2;
    if (pairState == VALVE_PAIR_CLOSED || (pairState == VALVE_PAIR_OPEN && !wasteThroughValve))
        return VALVE_MAY_MOVE;
    return pairState == VALVE_PAIR_OPEN ? 1 : 0;
}

std::uint8_t FILTER_frypotRequestIndex(std::uint8_t frypot)
{
    // Two neighbouring numbers share an index because the division drops the remainder: 2 and 3
    // give 0, 4 and 5 give 1. Zero is taken out first, as 0 / 2 - 1 would wrap to 255 in the
    // unsigned byte.
    return frypot != 0 ? static_cast<std::uint8_t>(frypot / 2 - 1) : 0;
}

namespace {
// Reads the valve state and the waste type afresh at each call, so a change made while a fill runs
// or is paused shows at the next tick.
std::uint8_t rotateValveClass()
{
    return FILTER_rotateValveClass(GUI_App_GetValvePairStateB(), NVM_paramGetValue(WASTE_OIL_TYPE));
}
void filterPump(std::uint8_t vat, std::uint8_t on)
{
    CAN_Send_Manual_Filter_Cmd(vat, PUMP_UNCHANGED, PUMP_UNCHANGED, on, PUMP_UNCHANGED);
}
}  // namespace

// The end on the vat of the rotation and of the disposal unit's manual fill:
// off when it runs and no valve is in error, its view back to 0, the vat
// given back.
void FilterService::rotateVatBack()
{
    const std::uint8_t v = vat();
    // The vat is read once into v, so the check, the switch-off and the view all concern the same
    // vat even though endPost comes last.
    if (services_->vat_state(v) != 0 && services_->any_valve_error() == 0)
        services_->switch_vat_off(v);
    services_->view_state_set(v, ngVAT_PoweredOff);
    endPost();
}

// The board's filter complete ends the rotation; the state's exit gives the
// vat back (once: a second 705 could end the main machine's next hand-off).
void FilterService::rotateCompleted()
{
    services_->dispose_done(vat());
    services_->oil_life_reset(vat());
    NVM_paramSetValue(DISPOSE_BYPASS_COUNT, 0);
    // The event is queued, not acted on here, so the caller finishes its handler first. The later
    // transition then runs the exit of RotateOilInsertPan, which calls rotateVatBack.
    postSelf(&kIdleRequest);
}

QState FilterService::rotateShortening(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_EXIT:
        // Runs when the whole rotation is left, not between its steps. A 1 left over from this
        // source would otherwise pass the first tick of rotateDrainSource in the next rotation.
        CAN_FrypotResponseClear();
        services_->rotate_frypot_clear();
        return handled();
    case QSIG_INIT:
        return tran(&FilterService::rotateStart);
    }
    return super(&FilterService::disposeAndRotate);
}

QState FilterService::rotateStart(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(38);
        return handled();
    case UI_BUTTON_CONFIRM:
        return tran(&FilterService::SelectVatToRotateOil);
    case UI_BUTTON_CANCEL:
        // Refusing the rotation still leaves the vat to be filled, so the oil system decides how:
        // type 2 from bulk, type 1 by hand. With another type the event is consumed and question
        // 38 stays open.
        switch (NVM_paramGetValue(OIL_SYSTEM_TYPE)) {
        case OIL_SYSTEM_BULK:
            return tran(&FilterService::rotateBulkFill);
        case OIL_SYSTEM_RESERVOIR:
            return tran(&FilterService::ManuallyFillOilToFrypot);
        default:
            return handled();
        }
    }
    return super(&FilterService::rotateShortening);
}

QState FilterService::SelectVatToRotateOil(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(39);
        return handled();
    case UI_BUTTON_CONFIRM:
        // Kept in a member because later steps must name the same source: the status question, the
        // go-on message and the closing message all use it after the panel's choice has been dealt
        // with here.
        rotateFrypot_ = services_->rotate_frypot();
        CAN_Send_RotateOilValveRequest(ROTATE_MSG, rotateFrypot_, ROTATE_STEP_DRAIN);
        // Zero means no frypot is chosen, so there is nothing to drain and the panel stays on the
        // selection.
        if (rotateFrypot_ == 0)
            return handled();
        return tran(&FilterService::rotateDrainSource);
    case UI_BUTTON_CANCEL:
        return tran(&FilterService::rotateReselect);
    }
    return super(&FilterService::rotateShortening);
}

QState FilterService::rotateReselect(QEvt const* e)
{
    // The check has no condition: it names the selection state whenever it runs. The pan polls
    // further down differ, returning null to keep waiting.
    static constexpr Poll form{&FilterService::rotateShortening, 39, RESELECT_TICKS, 0,
                               [](const FilterService&) -> StateFn { return &FilterService::SelectVatToRotateOil; }};
    return poll(e, form);
}

// The source frypot's panel board drains it; its status is asked every
// second until it answers 1, then the board is told to go on.
QState FilterService::rotateDrainSource(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(41);
        subscribe(TICK_1S_SIG);
        subscribe(FIB_BUTTON_REQUEST_SIG);
        return handled();
    case QSIG_EXIT:
        unsubscribe(TICK_1S_SIG);
        unsubscribe(FIB_BUTTON_REQUEST_SIG);
        return handled();
    case TICK_1S_SIG:
        CAN_Send_FrypotStatusRequest(FILTER_frypotRequestIndex(rotateFrypot_));
        // The response is read straight after the question goes out, so what is seen here normally
        // answers a question from an earlier tick. Any value but 1 just means asking again a
        // second later.
        if (CAN_FrypotResponseGet() != 1)
            return handled();
        CAN_Send_RotateOilValveRequest(ROTATE_MSG, rotateFrypot_, ROTATE_STEP_DRAIN);
        holdAnswer(ANSWER_CONFIRM);
        // Stops the tick once the source has answered, or the go-on message and the answer would
        // be sent again every second. The state itself stays until the board's next button
        // request.
        unsubscribe(TICK_1S_SIG);
        return handled();
    case FIB_BUTTON_REQUEST_SIG:
        return tran(&FilterService::DrainValveClosing);
    }
    return super(&FilterService::rotateShortening);
}

QState FilterService::DrainValveClosing(QEvt const* e)
{
    // The fill from the source gets its whole time.
    if (e->sig == FIB_BUTTON_REQUEST_SIG)
        NVM_paramSetValue(FIB_STEP_TIMEOUT, ROTATE_FILL_SECONDS);
    static constexpr Prompt form{.parent = &FilterService::rotateShortening,
                                 .panel = &FilterServiceServices::dispose_show,
                                 .prompt = 40,
                                 .onStep = &FilterService::ReturnValveOpening};
    return prompt(e, form);
}

QState FilterService::ReturnValveOpening(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(42);
        subscribe(FIB_BUTTON_REQUEST_SIG);
        // One shot, since the interval is 0: the answer is held once, a second after the prompt
        // appears. The board's next button request then starts the fill.
        timeEvt_.armX(ONE_SECOND_TICKS, 0);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_BUTTON_REQUEST_SIG);
        // The states share this one time event and arming it while it still runs is an error in
        // the framework, so each state that arms it disarms it on exit.
        timeEvt_.disarm();
        return handled();
    case FILTER_SERVICE_TIMEOUT_SIG:
        holdAnswer(ANSWER_CONFIRM);
        return handled();
    case FIB_BUTTON_REQUEST_SIG:
        return tran(&FilterService::rotateFilling);
    }
    return super(&FilterService::rotateShortening);
}

// The pump runs only inside this state: it stops for each pause and while
// the pan is out.
QState FilterService::rotateFilling(QEvt const* e)
{
    const std::uint8_t v = vat();
    switch (e->sig) {
    case QSIG_ENTRY:
        show(43);
        stepTimeCountDown();
        rotateOilStep.store(ROTATE_FILLING);
        panExpected.store(PAN_CONSUMED);
        subscribe(TICK_1S_SIG);
        // Entry and exit are paired around the pump, so a new way out of this state needs no stop
        // of its own. Coming back from a pause starts the pump again through this line.
        filterPump(v, 1);
        return handled();
    case QSIG_EXIT:
        unsubscribe(TICK_1S_SIG);
        filterPump(v, 0);
        return handled();
    case TICK_1S_SIG: {
        const std::uint32_t waste = NVM_paramGetValue(WASTE_OIL_TYPE);
        const bool fill = rotateValveClass() == VALVE_MAY_MOVE;
        const std::uint16_t left = FILTER_stepTimeoutTick();
        services_->dispose_set_time(v, left);
        // The order of the checks matters. A missing pan is looked at first, so even on the tick
        // where the time reaches 0 the road goes to rotateInsertPanWait and not to the end of the
        // fill.
        if (NVM_paramGetValue(FILTER_PAN_SWITCH) == FILTER_PAN_OUT)
            return tran(&FilterService::rotateInsertPanWait);
        if (left == 0)
            return tran(&FilterService::RotateOilRemovePan);
        // The valves can pause the fill only with waste type 1 or 2. With type 1 and the pair open
        // the class is 1 and the fill pauses; with type 0 it goes on even if the pair is in
        // neither known state and the class is 0.
        if (fill || waste == 0 || waste > 2)
            return handled();
        return tran(&FilterService::rotatePaused);
    }
    }
    return super(&FilterService::rotateShortening);
}

QState FilterService::rotatePaused(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(15);
        subscribe(TICK_1S_SIG);
        return handled();
    case QSIG_EXIT:
        unsubscribe(TICK_1S_SIG);
        return handled();
    case TICK_1S_SIG:
        // Since the pause is entered with waste type 1 or 2, this normally becomes true when the
        // pair reads closed; an open pair passes only if the waste type was changed meanwhile.
        if (rotateValveClass() == VALVE_MAY_MOVE)
            return tran(&FilterService::rotateFilling);
        return handled();
    }
    return super(&FilterService::rotateShortening);
}

QState FilterService::rotateInsertPanWait(QEvt const* e)
{
    static constexpr Poll form{&FilterService::rotateShortening, 14, ROTATE_PAN_POLL_TICKS, ROTATE_PAN_POLL_TICKS,
                               [](const FilterService&) -> StateFn {
                                   // Both conditions are needed: with another step in
                                   // rotateOilStep the wait goes on even though the pan is in. The
                                   // way back leads through ReturnValveOpening, so the board is
                                   // answered and asks again before the pump restarts.
                                   if (NVM_paramGetValue(FILTER_PAN_SWITCH) == FILTER_PAN_IN && rotateOilStep.load() == ROTATE_FILLING)
                                       return &FilterService::ReturnValveOpening;
                                   return nullptr;
                               }};
    return poll(e, form);
}

QState FilterService::RotateOilRemovePan(QEvt const* e)
{
    static constexpr Poll form{&FilterService::rotateShortening, 12, ROTATE_PAN_POLL_TICKS, ROTATE_PAN_POLL_TICKS,
                               [](const FilterService&) -> StateFn {
                                   // The operator has to pull the pan to look into it, so the
                                   // switch reading out is what brings up the question whether it
                                   // is empty.
                                   if (NVM_paramGetValue(FILTER_PAN_SWITCH) == FILTER_PAN_OUT)
                                       return &FilterService::RotateOilIsPanEmpty;
                                   return nullptr;
                               }};
    return poll(e, form);
}

QState FilterService::RotateOilIsPanEmpty(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(13);
        return handled();
    case UI_BUTTON_CONFIRM:
        // Sent before the pan is put back: it tells the board that the rotation from this source
        // is at its last step. The end request itself follows in RotateOilInsertPan.
        CAN_Send_RotateOilValveRequest(ROTATE_MSG, rotateFrypot_, ROTATE_STEP_END);
        return tran(&FilterService::RotateOilInsertPan);
    case UI_BUTTON_CANCEL:
        // Not empty means another fill with the full 270 seconds, as the old countdown has run to
        // 0 and would end the fill at its first tick. If the pan is still out, that tick leads to
        // rotateInsertPanWait.
        NVM_paramSetValue(FIB_STEP_TIMEOUT, ROTATE_FILL_SECONDS);
        return tran(&FilterService::rotateFilling);
    }
    return super(&FilterService::rotateShortening);
}

QState FilterService::RotateOilInsertPan(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(14);
        timeEvt_.armX(ONE_SECOND_TICKS, ONE_SECOND_TICKS);
        holdAnswer(ANSWER_CANCEL);
        subscribe(FIB_FILTER_COMPLETE_SIG);
        return handled();
    case QSIG_EXIT:
        timeEvt_.disarm();
        unsubscribe(FIB_FILTER_COMPLETE_SIG);
        // Placed in the exit so the vat is given back on every way out of this state, be it the
        // board's completion or a transition made by a parent.
        rotateVatBack();
        return handled();
    case FILTER_SERVICE_TIMEOUT_SIG:
        // The request is repeated every second while the pan is in, until the board reports the
        // filter complete. With the pan out nothing is sent, so the rotation cannot be ended
        // without it.
        if (NVM_paramGetValue(FILTER_PAN_SWITCH) == FILTER_PAN_IN)
            CAN_Send_FILTER_REQ_Cmd(REQ_DISPOSE_END, ACTION_STOP, 0, vat());
        return handled();
    case FIB_FILTER_COMPLETE_SIG:
        rotateCompleted();
        return handled();
    }
    return super(&FilterService::rotateShortening);
}

QState FilterService::ManuallyFillOilToFrypot(QEvt const* e)
{
    return manualFill(e, &FilterService::rotateShortening, ManualFillEnd::Rotation);
}

QState FilterService::rotateBulkFill(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        holdAnswer(ANSWER_CANCEL);
        subscribe(FIB_BUTTON_REQUEST_SIG);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_BUTTON_REQUEST_SIG);
        return handled();
    case FIB_BUTTON_REQUEST_SIG:
        // Only asks for the change of road by an event to itself; this state does not handle that
        // event, so it passes up to the parents. The answer given on entry has to be taken by the
        // board first, hence the wait for its request.
        postSelf(&kBulkFill);
        return handled();
    }
    return super(&FilterService::rotateShortening);
}

// ---- fill from bulk -------------------------------------------------------------------------------
// The fill from bulk and the manual top-off pump while the operator holds
// the button.

QState FilterService::holdFilling(QEvt const* e, StateFn parent)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // The button may be let go before this state is entered. That early release is remembered
        // in holdReleased_ and answered here, then cleared so it is not answered again at the next
        // hold.
        if (holdReleased_ != 0) {
            holdReleased_ = 0;
            holdAnswer(ANSWER_CANCEL);
        }
        return handled();
    case UI_BUTTON_CANCEL:
        holdAnswer(ANSWER_CANCEL);
        return handled();
    }
    return super(parent);
}

// The board leads this road: its signals are handled here, so they change the prompt from any
// child that does not take them itself. Moving to a child does not leave this state, so the vat
// and the subscriptions are kept until the road ends.
QState FilterService::fillVatFromBulk(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        fillRoadEnter(VIEW_FILL_FROM_BULK, kBulkFillSubscriptions);
        Filtration_State.store(1);
        return handled();
    case QSIG_EXIT:
        vatBack(vat(), 0, true);
        endPost();
        for (QSignal s : kBulkFillSubscriptions)
            unsubscribe(s);
        Filtration_State.store(0);
        panExpected.store(PAN_CONSUMED);
        return handled();
    case QSIG_INIT:
        return tran(&FilterService::bulkFillConfirm);
    case FIB_FILTER_COMPLETE_SIG:
        // The panel's view is closed while the vat is still held, since the transition runs the
        // exit that gives the vat back.
        services_->bulk_close(vat());
        return tran(&FilterService::serviceIdle);
    case FIB_DISPOSE_VALVE_OPEN_SIG:
        return tran(&FilterService::bulkDisposeValveCheck);
    case FIB_STOP_FILLING_SIG:
        return tran(&FilterService::bulkStopFilling);
    case FIB_PRESS_AND_HOLD_SIG:
        return tran(&FilterService::bulkPressAndHold);
    case FIB_STATUS_58_SIG:
        return tran(&FilterService::bulkPrompt5);
    case FIB_WAND_HOSE_CLOSE_SIG:
        return tran(&FilterService::WandHoseCloseFillFromBulk);
    }
    return super(&FilterService::serviceFilterTop);
}

QState FilterService::bulkFillConfirm(QEvt const* e)
{
    static constexpr RequestConfirm form{.parent = &FilterService::fillVatFromBulk,
                                         .panel = &FilterServiceServices::bulk_show,
                                         .close = &FilterServiceServices::bulk_close,
                                         .request = WHICH_FILTER__FVF_BULK,
                                         .answers = kRefusalFirstSubscriptions,
                                         .accepted = &FilterService::bulkFillAccepted,
                                         .fillEnds = true};
    return requestConfirm(e, form);
}

// Shows nothing and handles nothing: after the board accepts, every event goes up to
// fillVatFromBulk, whose signals choose the next prompt.
QState FilterService::bulkFillAccepted(QEvt const* e)
{
    (void)e;
    return super(&FilterService::fillVatFromBulk);
}

QState FilterService::bulkPressAndHold(QEvt const* e)
{
    return pressAndHold(e, &FilterService::fillVatFromBulk, &FilterServiceServices::bulk_show,
                        &FilterService::bulkFilling);
}

QState FilterService::bulkFilling(QEvt const* e)
{
    return holdFilling(e, &FilterService::fillVatFromBulk);
}

QState FilterService::bulkStopFilling(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        bulkShow(3);
        panExpected.store(PAN_CONSUMED);
        return handled();
    case FIB_STATUS_58_SIG:
        // Consumed on purpose. Passed up, it would make fillVatFromBulk switch to prompt 5 and
        // take away the question whether to fill on.
        return handled();
    case UI_BUTTON_CONFIRM:
        holdAnswer(ANSWER_CONFIRM);
        return handled();
    case UI_BUTTON_CANCEL:
        holdAnswer(ANSWER_CANCEL);
        // The state stays after the refusal, with prompt 6 in place of the question, until the
        // board's filter complete reaches the parent. A press and hold signal would still start
        // another fill.
        bulkShow(6);
        return handled();
    }
    return super(&FilterService::fillVatFromBulk);
}

QState FilterService::bulkFillConfirmAfterRotate(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        bulkShow(0);
        panExpected.store(PAN_CONSUMED);
        return handled();
    case UI_BUTTON_CONFIRM:
        holdAnswer(ANSWER_CONFIRM);
        return handled();
    case UI_BUTTON_CANCEL:
        holdAnswer(ANSWER_CANCEL);
        return handled();
    case FIB_INSERT_PAN_SIG:
        return tran(&FilterService::bulkFillInsertPan);
    case FIB_FILTER_COMPLETE_SIG:
        // Taken here and not left to the parent, because a fill that follows a rotation also has
        // to stop the disposal and end the fill before the view is closed.
        disposeStop();
        fillEnd();
        services_->bulk_close(vat());
        return tran(&FilterService::serviceIdle);
    }
    return super(&FilterService::fillVatFromBulk);
}

// The board asks for the pan: asked for on the panel until the pan switch
// reads it in, then the question again (the question's entry is not run on
// the way back).
QState FilterService::bulkFillInsertPan(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        bulkShow(8);
        panExpected.store(PAN_CONSUMED);
        timeEvt_.armX(PAN_POLL_TICKS, PAN_POLL_TICKS);
        return handled();
    case QSIG_EXIT:
        timeEvt_.disarm();
        return handled();
    case FILTER_SERVICE_TIMEOUT_SIG:
        if (NVM_paramGetValue(FILTER_PAN_SWITCH) != FILTER_PAN_IN)
            return handled();
        // Puts the question back by hand; without it prompt 8 would stay on the panel after the
        // pan is in.
        bulkShow(0);
        return tran(&FilterService::bulkFillConfirmAfterRotate);
    }
    return super(&FilterService::bulkFillConfirmAfterRotate);
}

QState FilterService::WandHoseCloseFillFromBulk(QEvt const* e)
{
    // No next state is named, so the way on comes from the board signals in fillVatFromBulk. The
    // same holds for the two prompts below.
    static constexpr Prompt form{.parent = &FilterService::fillVatFromBulk,
                                 .panel = &FilterServiceServices::bulk_show,
                                 .prompt = 9};
    return prompt(e, form);
}

QState FilterService::bulkDisposeValveCheck(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::fillVatFromBulk,
                                 .panel = &FilterServiceServices::bulk_show,
                                 .prompt = 1};
    return prompt(e, form);
}

QState FilterService::bulkPrompt5(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::fillVatFromBulk,
                                 .panel = &FilterServiceServices::bulk_show,
                                 .prompt = 5};
    return prompt(e, form);
}

// ---- manual top-off -------------------------------------------------------------------------------

QState FilterService::manualTopOff(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->view_state_set(vat(), VIEW_TOP_OFF);
        Filtration_State.store(1);
        // Both values outlive a top-off, so they start from 0 here. Otherwise seconds pumped
        // earlier, or an old release of the button, would count in this one.
        topOffSeconds_ = 0;
        holdReleased_ = 0;
        return handled();
    case QSIG_EXIT:
        endPost();
        vatBack(vat(), VIEW_TOP_OFF_END, false);
        Filtration_State.store(0);
        panExpected.store(PAN_CONSUMED);
        // Done in the exit, so the pumped time is accounted for on any way out, also when the
        // top-off is broken off.
        topOffAccount();
        return handled();
    case QSIG_INIT:
        return tran(&FilterService::mtoConfirm);
    }
    return super(&FilterService::serviceFilterTop);
}

QState FilterService::mtoConfirm(QEvt const* e)
{
    static constexpr RequestConfirm form{.parent = &FilterService::manualTopOff,
                                         .panel = &FilterServiceServices::top_off_show,
                                         .close = &FilterServiceServices::top_off_close,
                                         .request = WHICH_FILTER__MTO,
                                         .answers = kRefusalFirstSubscriptions,
                                         .wait = &FilterService::mtoConfirmWait,
                                         .accepted = &FilterService::mtoAccepted};
    return requestConfirm(e, form);
}

QState FilterService::mtoConfirmWait(QEvt const* e)
{
    return buttonsWait(e, &FilterService::mtoConfirm);
}

QState FilterService::mtoAccepted(QEvt const* e)
{
    // Gives no prompt, only the step to wait for. Unlike the bulk road, where the parent reacts to
    // the board, each top-off state names its own next state, so the board's signals must come in
    // this order: status 58, then press and hold.
    static constexpr Prompt form{.parent = &FilterService::manualTopOff,
                                 .onStep = &FilterService::mtoReady,
                                 .stepSig = FIB_STATUS_58_SIG};
    return prompt(e, form);
}

QState FilterService::mtoReady(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::manualTopOff,
                                 .panel = &FilterServiceServices::top_off_show,
                                 .prompt = 5,
                                 .onStep = &FilterService::mtoPressAndHold,
                                 .stepSig = FIB_PRESS_AND_HOLD_SIG};
    return prompt(e, form);
}

QState FilterService::mtoPressAndHold(QEvt const* e)
{
    return pressAndHold(e, &FilterService::manualTopOff, &FilterServiceServices::top_off_show,
                        &FilterService::mtoFilling);
}

// The pump's run is timed from here to the board's stop.
QState FilterService::mtoFilling(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        subscribe(FIB_STOP_FILLING_SIG);
        panExpected.store(PAN_CONSUMED);
        pumpStart_ = nowSeconds();
        // Goes on into holdFilling, which must also see the entry to answer a button released too
        // early. The exit can return at once, as holdFilling does nothing there.
        break;
    case QSIG_EXIT:
        unsubscribe(FIB_STOP_FILLING_SIG);
        return handled();
    case FIB_STOP_FILLING_SIG:
        return tran(&FilterService::mtoContinue);
    }
    return holdFilling(e, &FilterService::manualTopOff);
}

// The board stopped: a new press and hold fills on, the board's filter
// complete ends the top-off.
QState FilterService::mtoContinue(QEvt const* e)
{
    static constexpr Prompt form{.parent = &FilterService::manualTopOff,
                                 .panel = &FilterServiceServices::top_off_show,
                                 .prompt = 3,
                                 .pan = true,
                                 .answerConfirm = true,
                                 .answerCancel = true,
                                 .onStep = &FilterService::mtoPressAndHold,
                                 .stepSig = FIB_PRESS_AND_HOLD_SIG,
                                 .cancelPrompt = 6};
    switch (e->sig) {
    case QSIG_ENTRY: {
        // The prompt's own entry work comes first and its result is returned at the end, so the
        // state adds its timing without replacing what prompt() does.
        const QState shown = prompt(e, form);
        subscribe(FIB_FILTER_COMPLETE_SIG);
        pumpStop_ = nowSeconds();
        // A clock set back during the run counts 0, never a huge run.
        topOffSeconds_ = static_cast<std::uint16_t>(topOffSeconds_ + FILTER_secondsBetween(pumpStart_, pumpStop_));
        return shown;
    }
    case QSIG_EXIT:
        unsubscribe(FIB_FILTER_COMPLETE_SIG);
        // Leaves the switch so that prompt() gets the exit too and can undo what its entry set up.
        break;
    case FIB_FILTER_COMPLETE_SIG:
        services_->top_off_close(vat());
        return tran(&FilterService::serviceIdle);
    }
    return prompt(e, form);
}
