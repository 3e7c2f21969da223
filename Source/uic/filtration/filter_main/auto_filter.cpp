// The automatic filtration of the filtration main machine: the prompt, the
// start, skimming, draining, washing, the refill with its pan checks, the
// oil-quality reading and its result, and the problems the board reports on
// the way. The filter board runs the hydraulics; these states show its steps
// on the vat's auto-filtration panel, count its step time down, relay the
// operator's answers and keep the bookkeeping.

#include "filtration/filter_main/auto_filter.h"

#include "can/can_send.h"
#include "can/fib_messages.h"
#include "can/oqs_messages.h"
#include "control/clock/clock_timers.h"
#include "control/errors/error_codes.h"
#include "control/errors/error_manager.h"
#include "control/vat/vat_signals.h"
#include "control/boards/sib_board.h"
#include "control/vat/vat_manager.h"
#include "control/boards/vib_board.h"
#include "filtration/filter_main/filter_main.h"
#include "filtration/filter_main/filter_main_internal.h"
#include "filtration/filter_service/filter_service.h"
#include "params/daily_stats.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/platform_signals.h"
#include "platform/rtc.h"
#include "platform/trace.h"
#include "screens/settings/information/oqs_badge.h"
#include "ui/app_flags.h"
#include "ui/gui_app.h"
#include "ui/gui_app_filtration.h"

#include <algorithm>
#include <array>

using namespace filter_main_internal;

namespace {

constexpr std::uint32_t TUNE_SERVICE = 9;
constexpr std::uint8_t CC_V_RELAY_ON = 21;
constexpr std::uint8_t CC_V_RELAY_OFF = 22;
constexpr std::uint16_t NIGHT_ALERT_SECONDS = 70;
constexpr std::uint8_t OIL_SENSOR_FAIL_LIMIT = 6;
constexpr std::uint8_t FILL_STATUS_POLLS = 4;
constexpr std::uint8_t CFP_PAN_OUT_SECONDS = 30;
constexpr std::uint8_t ERROR_CLOGGED_DRAIN = 42;
constexpr std::uint8_t ERROR_SERVICE_REQUIRED = 43;
constexpr std::uint8_t ERROR_OIL_SENSOR = 56;

// One tick is 10 ms, so 24 ticks make 240 ms, the 1500 below 15 s and the 200 below 2 s.
constexpr QTimeEvtCtr POLL_TICKS = 24;            // 240 ms
constexpr QTimeEvtCtr SERVICE_VAT_OFF_TICKS = 1500;
constexpr QTimeEvtCtr RESTORE_SET_POINT_TICKS = 200;

// A constant with static lifetime: the queue of the service machine holds only a pointer to it,
// which stays valid after the poster has returned.
const QEvt kDisposeExit{TRIG_DISPOSE_EXIT, 0, 0};

// What the auto-filtration sub-tree takes from the board while it runs.
constexpr std::array<QSignal, 9> kAutoSubscriptions{
    FIB_WASHING_SIG,        FIB_DISPOSE_VALVE_OPEN_SIG, FIB_INSERT_PAN_SIG,     FIB_DRAINING_SIG,       FIB_DRAIN_NOT_CLEAR_SIG,
    FIB_DRAIN_CLOSING_SIG, FIB_VAT_EMPTY_QUESTION_SIG, FIB_CLOGGED_DRAIN_SIG, FIB_OIL_SENSOR_FAIL_SIG,
};

// Reads the switch parameter anew at each call, so the once-a-second checks see the pan as it is
// at that moment.
bool panOut() { return NVM_paramGetValue(FILTER_PAN_SWITCH) == FILTER_PAN_OUT; }

// ---- the program's services -------------------------------------------------------------------------
const AutoFilterServices kProgram{
    .panel_show = [](std::uint32_t step, std::uint8_t vat) { GUI_App_AutoFilter_Show(step, vat); },
    .panel_time = [](std::uint8_t vat, std::uint16_t seconds) { GUI_App_AutoFilter_SetTime(vat, seconds); },
    .panel_tpm = [](std::uint8_t vat, std::uint16_t tpm) { GUI_App_AutoFilter_SetTpm(vat, tpm); },
    .maint_panel_close = [](std::uint8_t vat) { GUI_App_MaintFilter_Close(vat); },
    .filter_request_window_hide = [] { GUI_App_HideFilterReqWindow(); },
    .filter_countdown_reset = [](std::uint8_t vat) { GUI_App_ResetFilterCountdown(vat); },
    .cc_exec = [](std::uint8_t cmd) { GUI_App_ComponentCheck_ExecCmd(cmd); },
    .previous_view_set = [](std::uint8_t vat, std::uint8_t s) { Set_Previous_VATState(vat, s); },
    .redraw = [] { GUI_App_RefreshCurrentScreen(); },
    .low_oil = [] { return VAT_rorLowOilGet(); },
    .demo = [] { return getDemoMode(); },
    .aif_temp = [](std::uint8_t vat) { return VIB_aifTempGet(VIB_getAO(), vat); },
    .ato_temp = [](std::uint8_t vat) { return GUI_App_GetAtoRtdTemp(vat); },
    .oib_monitor_stop = [](std::uint8_t vat) { VIB_oibMonitorStop(vat); },
    .sib_duty =
        [](std::uint8_t vat, std::uint16_t percent) { SIB_dutyCycleWrite(SIB_getAO(vat), FILTER_MAIN_active(), percent); },
    .e41_raise = [] { ERROR_set(ERROR_getAO(), SYSTEM_ERROR_E41, ERROR_KIND_SYSTEM); },
    .idle_timer_reset = [] { RTC_idleTimerReset(); },
    .dispose_exit =
        [] {
            // The service machine may not exist yet; the event is then only traced and not kept
            // for later.
            if (QActive* fs = FILTER_SERVICE_getAO())
                QACTIVE_POST(fs, &kDisposeExit);
            else
                UIC_TRACE("dispose exit: no filter service");
        },
    .tpm_count = [](std::uint8_t start, std::uint8_t vat) { start_stop_tpm_sample_count(start, vat); },
    .tpm_clear = [] { CAN_TPMSamplesClear(); },
    .oqs_state = [](std::uint8_t state) { CAN_OQSStateSet(state); },
    .tpm_average = [] { return CAN_TPMAverageGet(); },
    .ten_samples = [] { return CAN_OQSErrorFlagGet(); },
    .count_reached = [] { return CAN_TPMSampleCountReached(); },
    .oqs_error_code = [] { return CAN_OQSErrorCodeGet(); },
    .badge_level = [] { return gOqsBadge_GetLevel(); },
};

}  // namespace

std::atomic<std::uint8_t> powerOffRequired{0};
std::atomic<std::uint8_t> oilReturnDetected{0};

// The table is constant and its lambdas capture nothing, so the reference stays usable for the
// whole run of the program.
const AutoFilterServices& FILTER_autoProgramServices() { return kProgram; }

// ---- count-down ---------------------------------------------------------------------------------------

std::uint16_t FILTER_stepTimeoutDecrement(void (*between)())
{
    // Takes one second off the board's step time without overwriting a newer one: the value read
    // here is written back, less one, only if the parameter still holds it. With 30 stored, 29 is
    // written and returned; if the board wrote 45 in between, the compare fails and 45 is returned
    // untouched.
    const std::uint32_t t = NVM_paramGetValue(FIB_STEP_TIMEOUT);
    // 0 means no time is left and FIB_TIMEOUT_NONE that the step has none. Neither is counted
    // down; taking one from 0 would wrap to a huge time.
    if (t == 0 || t == FIB_TIMEOUT_NONE)
        return static_cast<std::uint16_t>(t);
    // Runs in the gap between the read and the compare, so a caller can change the parameter
    // exactly where the compare has to notice it.
    if (between != nullptr)
        between();
    if (NVM_paramCompareSetValue(FIB_STEP_TIMEOUT, t, t - 1))
        return static_cast<std::uint16_t>(t - 1);
    // The board's new step time arrived meanwhile: it stands this second.
    return static_cast<std::uint16_t>(NVM_paramGetValue(FIB_STEP_TIMEOUT));
}

std::uint16_t FILTER_stepCountDown(FilterMain* me)
{
    // Each call costs the step one second, so a state calls this once per one-second tick. Without
    // a machine the time still runs, only the panel is not updated.
    const std::uint16_t t = FILTER_stepTimeoutDecrement();
    if (me != nullptr)
        me->stepTimeShow(t);
    return t;
}

// ---- oil-return monitor -------------------------------------------------------------------------------

void OilReturnMonitor::seed(std::uint16_t aifTenths, std::int32_t ato)
{
    // The first reading arrives in tenths and is cut to whole units (1789 becomes 178); the second
    // is taken as it comes. Lowest and current value start equal, so only a rise after the seed
    // can count.
    aifMin_ = aifCurr_ = aifTenths / 10;
    atoMin_ = atoCurr_ = ato;
    aifSec_ = 0;
    atoSec_ = 0;
}

bool OilReturnMonitor::feed(std::uint16_t aifTenths, std::int32_t ato)
{
    // Reports a return once either sensor has stood at least 10 above its lowest reading for five
    // feeds in a row. With a lowest value of 150, five readings of 160 give true on the fifth,
    // while a single 159 in between sets the count back to 0.
    const std::int32_t aif = aifTenths / 10;
    // The minimum is updated before the comparison, so a new lowest reading gives a difference of
    // 0 and ends a running count.
    aifMin_ = std::min(aifMin_, aif);
    aifCurr_ = aif;
    // Held at 255 because the counter is one byte: a wrap to 0 would take back a detection while
    // the temperature is still up.
    aifSec_ = aif > aifMin_ + 9 ? static_cast<std::uint8_t>(std::min(aifSec_ + 1, 255)) : 0;
    atoMin_ = std::min(atoMin_, ato);
    atoCurr_ = ato;
    atoSec_ = ato > atoMin_ + 9 ? static_cast<std::uint8_t>(std::min(atoSec_ + 1, 255)) : 0;
    return aifSec_ >= 5 || atoSec_ >= 5;
}

// ---- helpers of the sequences -------------------------------------------------------------------------

void FilterMain::stepTimeShow(std::uint16_t seconds) const { auto_->panel_time(vat(), seconds); }
void FilterMain::show(std::uint32_t step) const { auto_->panel_show(step, vat()); }
// Sends a step number to the panel that a prompt form names. Mind the argument order: the
// maintenance panel takes the vat first, the others the step first.
void FilterMain::panelShow(Panel panel, std::uint8_t step) const
{
    switch (panel) {
    case Panel::AutoFilter:
        show(step);
        return;
    case Panel::Maint:
        services_->maint_show(vat(), step);
        return;
    case Panel::FillFromPan:
        services_->fill_from_pan_show(step, vat());
        return;
    case Panel::DrainToPan:
        services_->drain_to_pan_show(step, vat());
        return;
    case Panel::Dispose:
        services_->dispose_show(step, vat());
        return;
    }
}

// Shared handler of the simple question states. Each state passes a constant form, and entry and
// exit read the same form, so what entry subscribes or starts is undone on exit. The answer goes
// to the board and the state stays; it ends on the form's own leave signal or when a parent state
// reacts to the board's next step.
QState FilterMain::prompt(QEvt const* e, const Prompt& form)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        panelShow(form.panel, form.step);
        // The watch array has a fixed size; a 0 marks an unused slot and must not reach subscribe.
        for (QSignal s : form.watch)
            if (s != 0)
                subscribe(s);
        if (form.panCheck)
            panExpected.store(PAN_CONSUMED);
        if (form.tune != NO_TUNE)
            tunes_.play(form.tune);
        if (form.filterStep != NO_FILTER_STEP)
            filterStep_ = form.filterStep;
        return handled();
    case QSIG_EXIT:
        for (QSignal s : form.watch)
            if (s != 0)
                unsubscribe(s);
        if (form.tune != NO_TUNE)
            tunes_.stop(form.tune);
        return handled();
    case UI_BUTTON_CONFIRM:
        // A form without answers does not consume the key. It goes on to the leave test below the
        // switch and from there to the parent state.
        if (form.answers == Answers::None)
            break;
        answer(ANSWER_YES);
        return handled();
    case UI_BUTTON_CANCEL:
        if (form.answers != Answers::YesNo)
            break;
        answer(ANSWER_NO);
        return handled();
    }
    // Tested after the switch so that a key can be the leave signal too: serviceRequired leaves on
    // UI_BUTTON_CONFIRM, which gets here because its form sends no answer.
    if (form.next != nullptr && e->sig == form.leaveOn)
        return tran(form.next);
    return super(form.parent);
}

void FilterMain::answer(std::uint16_t yesNo) const { CAN_Send_FILTER_RESP_Cmd(1, yesNo, 0); }
void FilterMain::smartState(std::uint8_t state) const { CAN_Send_Smart_Filter_State(state); }

// The operator passed the filtration by: the board stopped and the skip
// counted; a prompt the fryer raised by itself also moves the smart-filter
// state on.
void FilterMain::autoFilterSkip(bool answerNo, std::uint8_t smart)
{
    FILTER_autoFilterCancel(this);
    // The request and the low-oil step pass false and send no ANSWER_NO; skimDone and startFilter
    // pass true, being steps whose confirm key answers the board.
    if (answerNo)
        answer(ANSWER_NO);
    if (triggerMode_.load() == 0)
        smartState(smart);
}

bool FilterMain::automaticKind() const
{
    switch (whichFilter_.load()) {
    case 3: case 19: case 21: case 22: case 24: case 25:
        return true;
    default:
        return false;
    }
}

// This list overlaps with automaticKind only in 21 and 22. Kinds 26 and 27 are therefore polled
// for the board's status, yet autoFilterStart sends no start command for them.
bool FilterMain::oqsKind() const
{
    switch (whichFilter_.load()) {
    case 21: case 22: case 26: case 27:
        return true;
    default:
        return false;
    }
}

bool FilterMain::maintKind() const
{
    // Loaded once, so the three comparisons judge the same kind even if another thread stores a
    // new one meanwhile.
    const std::uint32_t k = whichFilter_.load();
    return k == WHICH_FILTER__MAINT || k == WHICH_FILTER__MAINT_OQS || k == WHICH_FILTER__MAINT_OQS_BASIC;
}

void FilterMain::storedSetPointApply() const
{
    // A vat other than RIGHT takes the left set point. The value comes from the parameters, so it
    // is still there after the filtration has set the heating board's set point to 0.
    const std::uint8_t v = vat();
    services_->vat_set_point_set(
        v, static_cast<std::uint16_t>(NVM_paramGetValue(v == RIGHT ? SET_POINT_RIGHT : SET_POINT_LEFT)));
}

void FilterMain::boardResetIfVatIdle() const
{
    // Sends the stop reset only for vat states 7, 9 and 0. The start prompt calls this every
    // second in trigger mode 0, so the reset is repeated for as long as the vat stays in such a
    // state.
    const std::uint8_t s = services_->vat_state(vat());
    if (s == 7 || s == 9 || s == 0)
        CAN_Send_FIB_Reset_Req(RESET_STOP);
}

// The end of a filtration: after the fill error's second fill the fryer is
// powered off; otherwise the board stops and the set point returns.
void FilterMain::idleOrPowerOff()
{
    if (fillErrorSecondFill.load() != 0) {
        // Posted to the machine itself rather than taken as a transition: this helper has no
        // transition to return, and the calling state first finishes its current event.
        postSelf(&kPowerOff);
    } else {
        services_->aif_stop();
        storedSetPointApply();
        postSelf(&kGotoIdle);
    }
}

void FilterMain::disposeExitIfPending() const
{
    // The exchange reads and clears the flag in one step, so a second end of the same filtration
    // finds 0 and posts no second exit.
    if (tpmDisplayPending.exchange(0) == 1)
        auto_->dispose_exit();
}

void FilterMain::viewStateSave()
{
    // The old view is read before VIEW_AUTO_FILTER is written; the other way round the machine
    // would save its own value and restoring would change nothing.
    const std::uint8_t v = vat();
    NVM_vatViewStateGet(v, &savedViewState_);
    services_->view_state_set(v, VIEW_AUTO_FILTER);
}

void FilterMain::viewStateRestore()
{
    const std::uint8_t v = vat();
    services_->view_state_set(v, savedViewState_);
}

// The end of a refill (board status 11): the board object evaluates again,
// the vat heats to its stored set point, or stays off when it was to be
// switched off after the fill (or the kind is a maintenance one).
void FilterMain::fillComplete(bool restoreFlag, bool maintOnly)
{
    // Two states end here. filling passes (true, false), so the set-point-restored flag is set and
    // a pending power-off counts; aifSatisfiedFilling passes (false, true), so neither happens.
    const std::uint8_t v = vat();
    const std::uint32_t kind = whichFilter_.load();
    services_->aif_stop();
    FILTER_filterDoneTimeStamp(v);
    storedSetPointApply();
    if (restoreFlag)
        FILTER_setPointRestoredSet(v, 1);
    // Example for the flag given to the panel close: an automatic kind with powerOffAfterFill at 1
    // gives true from filling but false from aifSatisfiedFilling. The two maintenance kinds tested
    // here give true from both.
    const bool maintOqs = kind == WHICH_FILTER__MAINT_OQS || kind == WHICH_FILTER__MAINT_OQS_BASIC;
    filtrationPanelClose(v, maintOqs || (!maintOnly && powerOffAfterFill.load() != 0), auto_->maint_panel_close);
    postSelf(&kGotoIdle);
    disposeExitIfPending();
}

// The oil-sensor failure ends with the board's sequence: the vat off, its
// set point back, the board object evaluating again.
void FilterMain::oilSensorEnd()
{
    // Neither closes the panel nor switches the vat off: the callers do both beforehand,
    // oilSensorFail right before the call and serviceRequiredVatOff one state earlier.
    const std::uint8_t v = vat();
    services_->aif_stop();
    FILTER_filterDoneTimeStamp(v);
    storedSetPointApply();
    postSelf(&kGotoIdle);
}

// ---- autoFilter ---------------------------------------------------------------------------------------

QState FilterMain::autoFilter(QEvt const* e)
{
    // Parent of the whole sequence. The board's step signals listed here work from every step that
    // does not handle them itself, and a step's own case wins: FIB_INSERT_PAN_SIG leads to
    // insertPanPrompt, but from startFilter to insertPanWait. Moving between steps does not leave
    // this state, so its entry and exit run once per filtration.
    switch (e->sig) {
    case QSIG_ENTRY: {
        viewStateSave();
        for (QSignal s : kAutoSubscriptions)
            subscribe(s);
        // Starts the split fryer's count of drain answers afresh; isDrainClear sets it and nothing
        // resets it before the next filtration.
        drainClearAsked_ = 0;
        Filtration_State.store(1);
        panExpected.store(PAN_CONSUMED);
        // The kind is switched to its basic twin once, here, and stays so. That is why later steps
        // compare against both values of a pair; a kind outside the three cases is kept.
        if (NVM_paramGetValue(BASIC_AUTO_FILTER) != 0) {
            switch (whichFilter_.load()) {
            case WHICH_FILTER__AUTO: whichFilter_.store(WHICH_FILTER__AUTO_BASIC); break;
            case WHICH_FILTER__POLISH: whichFilter_.store(WHICH_FILTER__POLISH_BASIC); break;
            case WHICH_FILTER__OQS: whichFilter_.store(WHICH_FILTER__OQS_BASIC); break;
            default: break;
            }
        }
        // Periodic: the first timeout comes after 240 ms, then one every 240 ms until the exit
        // disarms it.
        requestEvt_.armX(POLL_TICKS, POLL_TICKS);
        nightAlert_.store(0);
        return handled();
    }
    case QSIG_EXIT: {
        const std::uint8_t v = vat();
        // The saved view returns only if the vat is not faulted and still shows the view set on
        // entry. If another module has changed the view meanwhile, its choice stays.
        if (services_->vat_state(v) != VAT_STATE_FAULTED) {
            std::uint8_t view = 0;
            NVM_vatViewStateGet(v, &view);
            if (view == VIEW_AUTO_FILTER)
                viewStateRestore();
        }
        for (QSignal s : kAutoSubscriptions)
            unsubscribe(s);
        Filtration_State.store(0);
        requestEvt_.disarm();
        return handled();
    }
    case QSIG_INIT:
        return tran(&FilterMain::autoFilterRequest);
    case FIB_DRAINING_SIG:
        // filterStep_ is 2 only once autoDraining has been entered. After washing (1) or quick
        // draining (0) the same board signal means quickFilterDraining. A repeat during
        // autoDraining leaves and re-enters that state, which reads the board's new step time.
        return filterStep_ == 2 ? tran(&FilterMain::autoDraining) : tran(&FilterMain::quickFilterDraining);
    case AF_DRAINING_SIG:
        return tran(&FilterMain::autoDraining);
    case AF_QUICK_DRAINING_SIG:
        return tran(&FilterMain::quickFilterDraining);
    case FIB_WASHING_SIG:
    case AF_WASHING_SIG:
        return tran(&FilterMain::washing);
    case FIB_FILLING_SIG:
        // While the low-oil query is non-zero the fill signal is consumed here and the present
        // step stays on the panel.
        if (auto_->low_oil() != 0)
            return handled();
        return tran(&FilterMain::filling);
    case FIB_VAT_EMPTY_QUESTION_SIG:
        return tran(&FilterMain::isVatEmpty);
    case FIB_DISPOSE_VALVE_OPEN_SIG:
    case AF_CLOSE_DISPOSE_VALVE_SIG:
        return tran(&FilterMain::disposeValvePrompt);
    case FIB_DRAIN_NOT_CLEAR_SIG:
        return tran(&FilterMain::clearDrain);
    case FIB_OIL_SENSOR_FAIL_SIG:
        return tran(&FilterMain::oilSensorFail);
    case FIB_INSERT_PAN_SIG:
        return tran(&FilterMain::insertPanPrompt);
    case FIB_DRAIN_CLOSING_SIG:
        return tran(&FilterMain::alertDrainClosingAF);
    case FIB_WAND_HOSE_OPEN_SIG:
        return tran(&FilterMain::wandHoseOpenPrompt);
    case FIB_WAND_HOSE_CLOSE_SIG:
        return tran(&FilterMain::wandHoseClosePrompt);
    case FIB_CLOGGED_DRAIN_SIG:
        return tran(&FilterMain::cloggedDrain);
    case AF_DRAIN_CLEAR_QUESTION_SIG:
        return tran(&FilterMain::isDrainClear);
    case FILTER_REQUEST_TIMEOUT_SIG:
        // Polls only for the oil-quality kinds and only while the stored vat is no higher than
        // RIGHT; confirming the start prompt sets it to 0, a higher value keeps the poll silent.
        if (oqsKind() && fibStatusPollVat_ <= RIGHT)
            CAN_Send_FIB_Status_Request(fibStatusPollVat_);
        return handled();
    }
    return super(&FilterMain::filterMainTop);
}

// ---- start --------------------------------------------------------------------------------------------

QState FilterMain::autoFilterRequest(QEvt const* e)
{
    const std::uint32_t mode = triggerMode_.load();
    switch (e->sig) {
    case QSIG_ENTRY: {
        const std::uint32_t kind = whichFilter_.load();
        if (mode == 0) {
            subscribe(TICK_1S_SIG);
            // The tick is subscribed in any case, but panel, smart-filter state and tune wait for
            // a non-zero vat status. With a status of 0 the request stays open without showing
            // itself.
            if (services_->vat_status(vat()) != 0) {
                show(0);
                smartState(0);
                tunes_.play(TUNE_PROMPT);
            }
        } else if (mode == 1) {
            // Trigger mode 1 picks the opening step by kind: 26 for the oil-quality kinds, 23 for
            // polish, 1 for the rest. A mode above 1 shows nothing here.
            show(kind == WHICH_FILTER__OQS || kind == WHICH_FILTER__OQS_BASIC       ? 26
                 : kind == WHICH_FILTER__POLISH || kind == WHICH_FILTER__POLISH_BASIC ? 23
                                                                                      : 1);
        }
        panExpected.store(PAN_CONSUMED);
        if (NVM_paramGetValue(ENERGY_TYPE) == 1)
            subscribe(FIB_LOW_OIL_SIG);
        return handled();
    }
    case QSIG_EXIT:
        if (NVM_paramGetValue(ENERGY_TYPE) == 1)
            unsubscribe(FIB_LOW_OIL_SIG);
        if (mode == 0)
            unsubscribe(TICK_1S_SIG);
        // Only the prompt's own request: the tune may sound for another
        // machine's alert whatever the vat's state is now.
        tunes_.stop(TUNE_PROMPT);
        return handled();
    case TICK_1S_SIG:
        boardResetIfVatIdle();
        auto_->filter_request_window_hide();
        return handled();
    case UI_BUTTON_CONFIRM: {
        boardResetIfVatIdle();
        const std::uint32_t kind = whichFilter_.load();
        // Turns on the 240 ms status poll in the parent state, which needs a vat number no higher
        // than RIGHT.
        if (kind == WHICH_FILTER__OQS || kind == WHICH_FILTER__OQS_BASIC)
            fibStatusPollVat_ = 0;
        if (mode == 0)
            smartState(1);
        FILTER_countFilterConfirmed(this);
        // A trigger mode above 1 does not start here: the confirmation has been counted, then the
        // key is passed on to the parent state.
        if (mode <= 1)
            return tran(&FilterMain::autoFilterStart);
        break;
    }
    case UI_BUTTON_CANCEL:
        autoFilterSkip(false, 3);
        return handled();
    }
    return super(&FilterMain::autoFilter);
}

QState FilterMain::autoFilterStart(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // Subscribed before the start goes: the board's first step may come
        // before this entry action ends.
        subscribe(FIB_SKIM_SIG);
        subscribe(FIB_LOW_OIL_SIG);
        // The board's prompt comes right behind its skim: taken now, it
        // waits in the queue for the skim step.
        subscribe(FIB_BUTTON_REQUEST_SIG);
        panExpected.store(PAN_CONSUMED);
        // Only the automatic kinds are started from here. For any other kind this state sends
        // nothing and just waits for the board's skim or low-oil signal.
        if (automaticKind())
            CAN_Send_FILTER_REQ_Cmd(static_cast<std::uint8_t>(whichFilter_.load()), ACTION_START, 0, vat());
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_SKIM_SIG);
        unsubscribe(FIB_LOW_OIL_SIG);
        unsubscribe(FIB_BUTTON_REQUEST_SIG);
        return handled();
    case FIB_SKIM_SIG:
        return tran(&FilterMain::skimDebris);
    case FIB_LOW_OIL_SIG:
        return tran(&FilterMain::lowOilLevel);
    }
    return super(&FilterMain::autoFilter);
}

QState FilterMain::skimDebris(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // The start step drops this subscription on its way out, so it is taken again. A button
        // request that was already queued is still delivered and moves on to skimDone.
        subscribe(FIB_BUTTON_REQUEST_SIG);
        show(2);
        // The blower command sent here with 1 is sent with 0 on entering filling.
        services_->sib_blower(vat(), 1);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_BUTTON_REQUEST_SIG);
        return handled();
    case FIB_BUTTON_REQUEST_SIG:
        return tran(&FilterMain::skimDone);
    }
    return super(&FilterMain::autoFilter);
}

QState FilterMain::skimDone(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        subscribe(FIB_START_FILTER_SIG);
        show(3);
        panExpected.store(PAN_CONSUMED);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_START_FILTER_SIG);
        // Runs on every way out of this step, whether the board starts, the operator cancels or a
        // problem comes up: the heating board's set point goes to 0 unless the vat state is 0. The
        // ends of the sequence apply the stored set point again.
        if (services_->vat_state(vat()) != 0)
            services_->sib_set_point(vat(), 0);
        return handled();
    case FIB_START_FILTER_SIG:
        return tran(&FilterMain::startFilter);
    case UI_BUTTON_CONFIRM:
        // The key only answers the board. The step changes when the board sends
        // FIB_START_FILTER_SIG, so panel and hydraulics stay together.
        answer(ANSWER_YES);
        return handled();
    case UI_BUTTON_CANCEL:
        autoFilterSkip(true, 2);
        return handled();
    }
    return super(&FilterMain::autoFilter);
}

QState FilterMain::startFilter(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY: {
        const std::uint32_t kind = whichFilter_.load();
        show(kind == WHICH_FILTER__POLISH || kind == WHICH_FILTER__POLISH_BASIC ? 25 : 22);
        return handled();
    }
    // Taken here ahead of the parent's plain prompts: closeDisposeValve and insertPanWait lead to
    // each other, so valve and pan can be put right in either order before the draining starts.
    case FIB_DISPOSE_VALVE_OPEN_SIG:
        return tran(&FilterMain::closeDisposeValve);
    case FIB_INSERT_PAN_SIG:
        return tran(&FilterMain::insertPanWait);
    case UI_BUTTON_CONFIRM:
        answer(ANSWER_YES);
        // Zeroes the quick-filter counters as soon as the operator agrees. The filtration itself
        // is not counted yet: quickFilterPending_ leaves that to the first draining second, so a
        // start that fails before draining is not counted.
        FILTER_quickFilterReset(0);
        quickFilterPending_ = 1;
        return handled();
    case UI_BUTTON_CANCEL:
        autoFilterSkip(true, 2);
        return handled();
    }
    return super(&FilterMain::autoFilter);
}

QState FilterMain::lowOilLevel(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(9);
        subscribe(FIB_FILTER_COMPLETE_SIG);
        lowOilShown_ = 1;
        panExpected.store(PAN_CONSUMED);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_FILTER_COMPLETE_SIG);
        return handled();
    case FIB_FILTER_COMPLETE_SIG:
        // The board ended the sequence while the low-oil message stood, so this goes down as a
        // skip; no answer is sent because the board has already finished.
        autoFilterSkip(false, 3);
        return handled();
    case UI_BUTTON_CONFIRM:
        answer(ANSWER_YES);
        return handled();
    }
    return super(&FilterMain::autoFilter);
}

// ---- draining and washing -------------------------------------------------------------------------------

QState FilterMain::quickFilterDraining(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY: {
        // State 3 becomes 1 before the first tick looks at it. The chain is then 3 to 1 here,
        // powerOffAfterFill set on the first counted second, and 0 afterwards; a state of 2 gets
        // the time stamp but no power-off.
        if (NVM_paramGetValue(NIGHT_FILTER_STATE) == 3)
            NVM_paramSetValue(NIGHT_FILTER_STATE, 1);
        show(4);
        const std::uint32_t t = NVM_paramGetValue(FIB_STEP_TIMEOUT);
        stepTimeShow(static_cast<std::uint16_t>(t));
        // A step that begins below 70 s marks the alert as already given, so it raises no tune.
        // One that begins at 120 s alerts when the count reaches 70, one that begins at 70 s on
        // its first tick, at 69.
        if (t < NIGHT_ALERT_SECONDS)
            nightAlert_.store(1);
        const std::uint32_t kind = whichFilter_.load();
        const bool automatic = kind == WHICH_FILTER__AUTO || kind == WHICH_FILTER__AUTO_BASIC ||
                               kind == WHICH_FILTER__OQS || kind == WHICH_FILTER__OQS_BASIC;
        // On this fryer type the off command goes out here, at the start of draining; leaving
        // washing sends the on command.
        if (NVM_paramGetValue(FRYER_TYPE) == FRYER_TYPE_KT20 && automatic)
            auto_->cc_exec(CC_V_RELAY_OFF);
        // 0 makes a further FIB_DRAINING_SIG return to this state instead of autoDraining.
        filterStep_ = 0;
        subscribe(TICK_1S_SIG);
        return handled();
    }
    case TICK_1S_SIG: {
        const std::uint32_t t = NVM_paramGetValue(FIB_STEP_TIMEOUT);
        // Without a running step time nothing happens, not even the counting: the filtration
        // counts only once the board has given the draining a time.
        if (t == 0 || t == FIB_TIMEOUT_NONE)
            return handled();
        // The operator confirmed the start: this filtration counts once,
        // on its first draining second.
        if (quickFilterPending_ != 0) {
            const std::uint8_t night = u8(NIGHT_FILTER_STATE);
            if (night != 0) {
                RtcTimeDate now{};
                services_->clock_now(&now);
                NVM_paramSetStamp(NIGHT_FILTER_DONE_TIME, now);
                if (night == 1)
                    powerOffAfterFill.store(1);
            }
            // Cleared after the night branch has read it; clearing it first would lose both the
            // stamp and the power-off.
            NVM_paramSetValue(NIGHT_FILTER_STATE, 0);
            FILTER_countFilterDone(vat());
            auto_->filter_countdown_reset(vat());
            // Cleared in the same tick, so later ticks, or another quick draining in this
            // filtration, do not count again.
            quickFilterPending_ = 0;
        }
        const std::uint16_t left = FILTER_stepCountDown(this);
        // The flag keeps the alert to one per stay in this state; without it the tune would be
        // requested again every second from 70 down to the end.
        if (left <= NIGHT_ALERT_SECONDS && nightAlert_.load() == 0) {
            nightAlert_.store(1);
            tunes_.play(TUNE_PROMPT);
            show(4);
        }
        return handled();
    }
    case QSIG_EXIT:
        if (nightAlert_.load() != 0) {
            nightAlert_.store(0);
            tunes_.stop(TUNE_PROMPT);
        }
        unsubscribe(TICK_1S_SIG);
        return handled();
    }
    return super(&FilterMain::autoFilter);
}

QState FilterMain::autoDraining(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        subscribe(TICK_1S_SIG);
        subscribe(FIB_BUTTON_REQUEST_SIG);
        show(4);
        stepTimeShow(static_cast<std::uint16_t>(NVM_paramGetValue(FIB_STEP_TIMEOUT)));
        // With 2 stored, a repeated FIB_DRAINING_SIG comes back to this state and not to
        // quickFilterDraining.
        filterStep_ = 2;
        panExpected.store(PAN_CONSUMED);
        return handled();
    case TICK_1S_SIG:
        FILTER_stepCountDown(this);
        return handled();
    case QSIG_EXIT:
        unsubscribe(TICK_1S_SIG);
        unsubscribe(FIB_BUTTON_REQUEST_SIG);
        return handled();
    }
    return super(&FilterMain::autoFilter);
}

QState FilterMain::washing(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY: {
        const std::uint32_t kind = whichFilter_.load();
        show(kind == WHICH_FILTER__POLISH || kind == WHICH_FILTER__POLISH_BASIC ? 24 : 5);
        stepTimeShow(static_cast<std::uint16_t>(NVM_paramGetValue(FIB_STEP_TIMEOUT)));
        // 1 sends a draining signal that follows the wash to quickFilterDraining, because the
        // parent takes autoDraining only for 2.
        filterStep_ = 1;
        panExpected.store(PAN_CONSUMED);
        subscribe(TICK_1S_SIG);
        return handled();
    }
    case TICK_1S_SIG:
        FILTER_stepCountDown(this);
        return handled();
    case QSIG_EXIT:
        // Sent on every way out of washing, so a wash broken off by a problem also gets the on
        // command.
        if (NVM_paramGetValue(FRYER_TYPE) == FRYER_TYPE_KT20 && automaticKind())
            auto_->cc_exec(CC_V_RELAY_ON);
        unsubscribe(TICK_1S_SIG);
        return handled();
    }
    return super(&FilterMain::autoFilter);
}

QState FilterMain::isVatEmpty(QEvt const* e)
{
    // The form has no leave signal: yes and no both go to the board, and whatever step the board
    // reports next moves the machine on through the parent. Being static, it is built once and
    // serves every event.
    static const Prompt form{.parent = &FilterMain::autoFilter, .panel = Panel::AutoFilter, .step = 10,
                             .tune = TUNE_PROMPT, .panCheck = true, .answers = Answers::YesNo,
                             .watch = {FIB_OIL_IN_PAN_VALVES_CLOSED_SIG, FIB_BUTTON_REQUEST_SIG}};
    return prompt(e, form);
}

QState FilterMain::clearDrain(QEvt const* e)
{
    // Confirming does not move this prompt on; the board's button request does, and it leads to
    // the question whether the drain is clear.
    static const Prompt form{.parent = &FilterMain::autoFilter, .panel = Panel::AutoFilter, .step = 7,
                             .tune = TUNE_PROMPT, .panCheck = true, .leaveOn = FIB_BUTTON_REQUEST_SIG,
                             .next = &FilterMain::isDrainClear, .watch = {FIB_BUTTON_REQUEST_SIG}, .filterStep = 9};
    return prompt(e, form);
}

QState FilterMain::isDrainClear(QEvt const* e)
{
    // The draining signal is handled here because filterStep_ is 10 in this state: the parent
    // would see that it is not 2 and choose quickFilterDraining.
    static const Prompt form{.parent = &FilterMain::autoFilter, .panel = Panel::AutoFilter, .step = 8,
                             .answers = Answers::YesNo, .leaveOn = FIB_DRAINING_SIG,
                             .next = &FilterMain::autoDraining, .filterStep = 10};
    // Caught before the shared handler. On a split fryer the first yes sets the mark and answers
    // the board; when the question returns, the second yes sends nothing and opens the tools
    // question, which gives the answer. Other fryers answer the board each time.
    if (e->sig == UI_BUTTON_CONFIRM) {
        // A split fryer asks twice before the tools question.
        const bool split = NVM_paramGetValue(FRYER_TYPE) == FRYER_TYPE_KT20;
        if (split && drainClearAsked_ != 0)
            return tran(&FilterMain::allToolsRemoved);
        if (split)
            drainClearAsked_ = 1;
        answer(ANSWER_YES);
        return handled();
    }
    return prompt(e, form);
}

QState FilterMain::allToolsRemoved(QEvt const* e)
{
    // Reached from the second yes, which the board has not been told about; the answer it waits
    // for is sent here. Draining then goes to autoDraining directly, for the same reason as in
    // isDrainClear.
    static const Prompt form{.parent = &FilterMain::autoFilter, .panel = Panel::AutoFilter, .step = 60,
                             .answers = Answers::YesNo, .leaveOn = FIB_DRAINING_SIG,
                             .next = &FilterMain::autoDraining, .filterStep = 10};
    return prompt(e, form);
}

QState FilterMain::alertDrainClosingAF(QEvt const* e)
{
    static const Prompt form{&FilterMain::autoFilter, Panel::AutoFilter, 35, TUNE_PROMPT};
    return prompt(e, form);
}

QState FilterMain::wandHoseOpenPrompt(QEvt const* e)
{
    static const Prompt form{&FilterMain::autoFilter, Panel::AutoFilter, 59};
    return prompt(e, form);
}

QState FilterMain::wandHoseClosePrompt(QEvt const* e)
{
    static const Prompt form{&FilterMain::autoFilter, Panel::AutoFilter, 58};
    return prompt(e, form);
}

QState FilterMain::disposeValvePrompt(QEvt const* e)
{
    // Shows the same step as closeDisposeValve but has no successor of its own: it serves a valve
    // opened in the middle of the filtration, where the board's next step signal leads on.
    static const Prompt form{&FilterMain::autoFilter, Panel::AutoFilter, 16};
    return prompt(e, form);
}

QState FilterMain::closeDisposeValve(QEvt const* e)
{
    // Before the draining starts, a closed valve leads back to waiting for the pan, and
    // insertPanWait returns here if the valve is opened again.
    static const Prompt form{.parent = &FilterMain::autoFilter, .panel = Panel::AutoFilter, .step = 16,
                             .leaveOn = FIB_DISPOSE_VALVE_CLOSED_SIG, .next = &FilterMain::insertPanWait};
    return prompt(e, form);
}

QState FilterMain::insertPanWait(QEvt const* e)
{
    static const Prompt form{.parent = &FilterMain::autoFilter, .panel = Panel::AutoFilter, .step = 15,
                             .leaveOn = FIB_DISPOSE_VALVE_OPEN_SIG, .next = &FilterMain::closeDisposeValve};
    return prompt(e, form);
}

QState FilterMain::insertPanPrompt(QEvt const* e)
{
    // The pan request once filtration is under way. Unlike insertPanWait it leaves an open dispose
    // valve to the parent, which shows disposeValvePrompt.
    static const Prompt form{&FilterMain::autoFilter, Panel::AutoFilter, 15};
    return prompt(e, form);
}

// ---- problems the board reports -------------------------------------------------------------------------

QState FilterMain::oilSensorFail(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY: {
        const std::uint8_t v = vat();
        // Cleared on each entry, as it decides how FIB_FILTER_COMPLETE_SIG ends this failure and
        // may still hold 1 from an earlier one.
        oilSensorFailLimit_ = 0;
        // With a step time, panel 11 stands for that many seconds and the one-shot timer then
        // changes it to 12; with 0, panel 12 comes at once.
        const std::uint32_t t = NVM_paramGetValue(FIB_STEP_TIMEOUT);
        if (t != 0) {
            show(11);
            stepEvt_.armX(t * SECOND_TICKS);
        } else {
            show(12);
        }
        subscribe(FIB_FILTER_COMPLETE_SIG);
        subscribe(FIB_BUTTON_REQUEST_SIG);
        if (NVM_paramGetValue(FRYER_TYPE) == FRYER_TYPE_KT20)
            services_->error_history_add(ERROR_OIL_SENSOR, v);
        panExpected.store(PAN_CONSUMED);
        tunes_.play(TUNE_PROMPT);
        // The count survives from one filtration to the next.
        const std::uint32_t n =
            NVM_paramAddValue(v == RIGHT ? OIL_SENSOR_FAIL_COUNT_RIGHT : OIL_SENSOR_FAIL_COUNT_LEFT, 1);
        // The first five failures end with the vat off; the sixth also marks the sensor as failed
        // and leads to serviceRequired. The count is not reset here, so a seventh takes the same
        // way unless the parameter has been lowered elsewhere.
        if (n >= OIL_SENSOR_FAIL_LIMIT) {
            NVM_paramSetValue(v == RIGHT ? OIL_LEVEL_SENSOR_FAILED_RIGHT : OIL_LEVEL_SENSOR_FAILED_LEFT, 1);
            oilSensorFailLimit_ = 1;
            services_->error_history_add(ERROR_SERVICE_REQUIRED, v);
        }
        return handled();
    }
    case QSIG_EXIT:
        unsubscribe(FIB_FILTER_COMPLETE_SIG);
        unsubscribe(FIB_BUTTON_REQUEST_SIG);
        tunes_.stop(TUNE_PROMPT);
        stepEvt_.disarm();
        return handled();
    case FILTER_STEP_TIMEOUT_SIG:
        show(12);
        return handled();
    case FIB_FILTER_COMPLETE_SIG:
        // Below the limit the filtration ends right here. At the limit serviceRequired comes
        // first, and the vat is switched off two states later.
        if (oilSensorFailLimit_ == 1)
            return tran(&FilterMain::serviceRequired);
        services_->auto_filter_close(vat(), triggerMode_.load());
        services_->switch_vat_off(vat());
        oilSensorEnd();
        return handled();
    // Handled here although the parent has an alert for this signal: that one would leave this
    // state and drop the FIB_FILTER_COMPLETE_SIG subscription on which the failure ends. The
    // nested alert keeps subscriptions, timer and tune running.
    case FIB_DRAIN_CLOSING_SIG:
        return tran(&FilterMain::oilSensorDrainAlert);
    case UI_BUTTON_CONFIRM:
        answer(ANSWER_YES);
        return handled();
    }
    return super(&FilterMain::autoFilter);
}

QState FilterMain::oilSensorDrainAlert(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(35);
        tunes_.play(TUNE_PROMPT);
        return handled();
    case QSIG_EXIT:
        // The parent's alert goes on: the tune is the parent's request.
        return handled();
    }
    return super(&FilterMain::oilSensorFail);
}

QState FilterMain::serviceRequired(QEvt const* e)
{
    // The confirm key is the way out of this prompt, not an answer to the board.
    static const Prompt form{.parent = &FilterMain::autoFilter, .panel = Panel::AutoFilter, .step = 19, .tune = TUNE_SERVICE,
                             .leaveOn = UI_BUTTON_CONFIRM, .next = &FilterMain::serviceRequiredVatOff};
    return prompt(e, form);
}

QState FilterMain::serviceRequiredVatOff(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(20);
        services_->error_history_add(ERROR_SERVICE_REQUIRED, vat());
        // The operator has 15 s to read the panel before the vat is switched off and the panel
        // closed.
        stepEvt_.armX(SERVICE_VAT_OFF_TICKS);
        return handled();
    case QSIG_EXIT:
        // The same timer serves several steps, so each one that arms it disarms it on exit;
        // otherwise it would run on into the next step.
        stepEvt_.disarm();
        return handled();
    case FILTER_STEP_TIMEOUT_SIG:
        services_->auto_filter_close(vat(), triggerMode_.load());
        services_->switch_vat_off(vat());
        return tran(&FilterMain::restoreSetPoint);
    }
    return super(&FilterMain::autoFilter);
}

QState FilterMain::restoreSetPoint(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // Leaves 2 s between switching the vat off and oilSensorEnd, which applies the stored set
        // point and goes idle.
        stepEvt_.armX(RESTORE_SET_POINT_TICKS);
        return handled();
    case QSIG_EXIT:
        stepEvt_.disarm();
        return handled();
    case FILTER_STEP_TIMEOUT_SIG:
        oilSensorEnd();
        return handled();
    }
    return super(&FilterMain::autoFilter);
}

QState FilterMain::cloggedDrain(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        subscribe(FIB_FILTER_COMPLETE_SIG);
        services_->error_history_add(ERROR_CLOGGED_DRAIN, vat());
        show(18);
        tunes_.play(TUNE_PROMPT);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_FILTER_COMPLETE_SIG);
        tunes_.stop(TUNE_PROMPT);
        return handled();
    case FIB_FILTER_COMPLETE_SIG: {
        const std::uint8_t v = vat();
        services_->auto_filter_close(v, triggerMode_.load());
        services_->switch_vat_off(v);
        services_->aif_stop();
        FILTER_filterDoneTimeStamp(v);
        // Unlike the oil-sensor end, no stored set point is applied: the parameter of this vat is
        // itself overwritten with 0, so a later storedSetPointApply would apply 0.
        NVM_paramSetValue(v == RIGHT ? SET_POINT_RIGHT : SET_POINT_LEFT, 0);
        postSelf(&kGotoIdle);
        return handled();
    }
    case UI_BUTTON_CONFIRM:
        answer(ANSWER_YES);
        return handled();
    }
    return super(&FilterMain::autoFilter);
}

// ---- refill ---------------------------------------------------------------------------------------------

QState FilterMain::filling(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(6);
        stepTimeShow(static_cast<std::uint16_t>(NVM_paramGetValue(FIB_STEP_TIMEOUT)));
        subscribe(FIB_FILTER_COMPLETE_SIG);
        subscribe(TICK_1S_SIG);
        subscribe(FIB_HEAT_ON_REQ_SIG);
        subscribe(FIB_BUTTON_REQUEST_SIG);
        services_->sib_blower(vat(), 0);
        // A periodic timer, used only for the status requests below; the step time is counted by
        // the one-second tick.
        stepEvt_.armX(POLL_TICKS, POLL_TICKS);
        fillStatusPolls_ = 0;
        panExpected.store(PAN_CONSUMED);
        filterStep_ = 4;
        fillSeconds_ = 0;
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_FILTER_COMPLETE_SIG);
        unsubscribe(TICK_1S_SIG);
        unsubscribe(FIB_HEAT_ON_REQ_SIG);
        unsubscribe(FIB_BUTTON_REQUEST_SIG);
        // Also covers a fill left for another step, such as aifSatisfiedFilling, where
        // fillComplete has not run yet. The frypot question is a child of this state and does not
        // trigger this exit.
        if (automaticKind())
            FILTER_filterDoneTimeStamp(vat());
        stepEvt_.disarm();
        return handled();
    case TICK_1S_SIG:
        FILTER_stepCountDown(this);
        // Stops at 255, as a wrap would make a long fill look like one that has just begun.
        if (fillSeconds_ < 255)
            ++fillSeconds_;
        return handled();
    case FIB_FILTER_COMPLETE_SIG:
        fillComplete(true, false);
        return handled();
    case FIB_BUTTON_REQUEST_SIG:
        // The countdown stops while the board waits for an answer. The question is a child state,
        // so going there does not run this entry again and the tick stays off.
        unsubscribe(TICK_1S_SIG);
        if (auto_->low_oil() != 0)
            return handled();
        return tran(&FilterMain::isFrypotFullOnAifNotSatisfied);
    case FIB_HEAT_ON_REQ_SIG:
        // Full duty goes to the heating board first, then the stored set point; the flag then
        // tells the vat side that the filling has asked for heat.
        auto_->sib_duty(vat(), 100);
        storedSetPointApply();
        FILTER_heaterOnRequestSet(1);
        return handled();
    case FILTER_STEP_TIMEOUT_SIG:
        // The count runs from 0 to 4, so an oil-quality fill sends five requests 240 ms apart;
        // later timeouts do nothing.
        if (oqsKind() && fillStatusPolls_ <= FILL_STATUS_POLLS) {
            ++fillStatusPolls_;
            CAN_Send_FIB_Status_Request(0);
        }
        return handled();
    // Consumed so that it does not travel up to the parent states during a fill.
    case FIB_FILTER_CHANGE_FILTER_PAD_INIT_SIG:
        return handled();
    case FIB_TPM_DISPLAY_SIG:
        if (auto_->low_oil() != 0)
            return handled();
        return tran(&FilterMain::displayTpmStatus);
    case FIB_AIF_SATISFIED_FILL_SIG:
        if (auto_->low_oil() != 0)
            return handled();
        // The target is a sibling, not a child: filling's exit ends the countdown, the poll and
        // the subscriptions, and the new state subscribes to the completion signal for itself.
        return tran(&FilterMain::aifSatisfiedFilling);
    }
    return super(&FilterMain::autoFilter);
}

QState FilterMain::isFrypotFullOnAifNotSatisfied(QEvt const* e)
{
    static const Prompt form{.parent = &FilterMain::filling, .panel = Panel::AutoFilter, .step = 17,
                             .answers = Answers::YesNo};
    // A yes is caught here to set powerOffAfterFill as well, which makes fillComplete close the
    // filtration with the vat off. A no goes through the shared handler and leaves the flag alone.
    // The completion signal is handled by filling, the parent.
    if (e->sig == UI_BUTTON_CONFIRM) {
        answer(ANSWER_YES);
        powerOffAfterFill.store(1);
        return handled();
    }
    return prompt(e, form);
}

QState FilterMain::aifSatisfiedFilling(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        subscribe(FIB_FILTER_COMPLETE_SIG);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_FILTER_COMPLETE_SIG);
        return handled();
    case QSIG_INIT:
        // Entering this state starts the pan and pad steps at once. They are all its children, so
        // a completion signal ends the refill from any of them.
        return tran(&FilterMain::removeFilterPan);
    case FIB_FILTER_COMPLETE_SIG:
        fillComplete(false, true);
        return handled();
    }
    return super(&FilterMain::autoFilter);
}

QState FilterMain::removeFilterPan(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(32);
        panExpected.store(PAN_CONSUMED);
        tunes_.play(TUNE_PROMPT);
        stepEvt_.armX(SECOND_TICKS, SECOND_TICKS);
        return handled();
    case QSIG_EXIT:
        tunes_.stop(TUNE_PROMPT);
        stepEvt_.disarm();
        return handled();
    case FILTER_STEP_TIMEOUT_SIG:
        panExpected.store(PAN_CONSUMED);
        // With the pan still in place the tick goes to the parent and this step waits for the next
        // second.
        if (!panOut())
            break;
        // The flag is copied into the working member when the pan is found out: non-zero means the
        // pad is handled now, in scrapePad, while 0 leads to the plain scrape.
        cfpFlag_ = u8(AF_CHANGE_FILTER_PAD_FLAG);
        return cfpFlag_ != 0 ? tran(&FilterMain::scrapePad) : tran(&FilterMain::slowFillScrape);
    }
    return super(&FilterMain::aifSatisfiedFilling);
}

QState FilterMain::slowFillScrape(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(51);
        // cfpInsertPan writes this 1 into AF_CHANGE_FILTER_PAD_FLAG. Unless something else changes
        // the parameter, the next refill reads it in removeFilterPan and goes to scrapePad.
        cfpFlag_ = 1;
        return handled();
    case UI_BUTTON_CONFIRM:
        return tran(&FilterMain::cfpInsertPan);
    }
    return super(&FilterMain::aifSatisfiedFilling);
}

// While the operator scrapes the pad, the pan out for more than 30 s counts
// as the pad changed: the board's count is reset and the flag says so.
QState FilterMain::padScrape(QEvt const* e, const PadScrape& form)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        if (form.panCheck)
            panExpected.store(PAN_CONSUMED);
        cfpFlag_ = form.flagOnEntry;
        cfpPanOutSeconds_ = 0;
        show(form.step);
        stepEvt_.armX(SECOND_TICKS, SECOND_TICKS);
        return handled();
    case QSIG_EXIT:
        stepEvt_.disarm();
        return handled();
    case FILTER_STEP_TIMEOUT_SIG:
        if (panOut()) {
            if (cfpPanOutSeconds_ < 255)
                ++cfpPanOutSeconds_;
            // Counts only seconds in a row: from the 31st on, each tick with the pan still out
            // sets the flag and sends the reset again.
            if (cfpPanOutSeconds_ > CFP_PAN_OUT_SECONDS) {
                cfpFlag_ = form.flagOnLongPanOut;
                CAN_Send_CFP_Reset_Cmd();
            }
        } else {
            // A pan put back restarts the count and clears the flag, so 20 s out, one tick in and
            // 20 s out do not add up to a pad change.
            cfpPanOutSeconds_ = 0;
            cfpFlag_ = 0;
        }
        return handled();
    case UI_BUTTON_CONFIRM:
        // The form's function chooses the next step and may alter cfpFlag_ on the way, which
        // cfpInsertPan then stores.
        return tran(form.confirmed(*this));
    }
    return super(&FilterMain::aifSatisfiedFilling);
}

QState FilterMain::scrapePad(QEvt const* e)
{
    // Enters with the flag at 0, and a long pan-out raises it to 1. Confirming with 1 clears it
    // and goes straight to the pan; with 0 the operator is asked once more in confirmPadScraped.
    static const PadScrape form{54, true, 0, 1, [](FilterMain& me) -> StateFn {
                                    if (me.cfpFlag_ != 0) {
                                        me.cfpFlag_ = 0;
                                        return &FilterMain::cfpInsertPan;
                                    }
                                    return &FilterMain::confirmPadScraped;
                                }};
    return padScrape(e, form);
}

QState FilterMain::confirmPadScraped(QEvt const* e)
{
    // The flag works the other way round here: 1 on entry, 0 after a long pan-out or any tick with
    // the pan in. Confirming after 10 s with the pan out all the time keeps 1, so the pad change
    // stays due.
    static const PadScrape form{55, false, 1, 0, [](FilterMain&) -> StateFn { return &FilterMain::cfpInsertPan; }};
    return padScrape(e, form);
}

QState FilterMain::cfpInsertPan(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(15);
        panExpected.store(PAN_CONSUMED);
        // Parameter and board get the same value, so both agree on whether a pad change is still
        // due. It must be settled before this state is entered, as nothing here changes it.
        NVM_paramSetValue(AF_CHANGE_FILTER_PAD_FLAG, cfpFlag_);
        CAN_Send_AF_CFP_Reset_Req(cfpFlag_);
        stepEvt_.armX(SECOND_TICKS, SECOND_TICKS);
        return handled();
    case QSIG_EXIT:
        stepEvt_.disarm();
        return handled();
    case FILTER_STEP_TIMEOUT_SIG:
        // Repeats the yes every second while the pan is in. The state does not move on by itself:
        // the board's completion signal, handled in aifSatisfiedFilling, ends the refill.
        if (!panOut()) {
            panExpected.store(PAN_CONSUMED);
            answer(ANSWER_YES);
        }
        return handled();
    }
    return super(&FilterMain::aifSatisfiedFilling);
}
