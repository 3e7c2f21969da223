/*
 * Runs the filtration services the main filter machine hands over: disposing of a vat's oil,
 * draining to the pan, filling from the pan or bulk tank, manual top-off and oil rotation. A
 * request is posted to one active object, whose idle state picks the service's parent state. That
 * parent follows the filter board's status signals, while its child states show prompts and turn
 * the operator's buttons into CAN messages. At the end the vat is given back and the main machine
 * gets an end or hand-off event. FILTER_SERVICE_init must run before requests are posted.
 */
#include "filtration/filter_service.h"

#include "can/can_send.h"
#include "can/fib_messages.h"
#include "can/panel_messages.h"
#include "can/can_signals.h"
#include "control/audio_ao.h"
#include "control/clock_ao.h"
#include "control/error_manager.h"
#include "control/sib_board.h"
#include "control/vat_manager.h"
#include "control/vat_signals.h"
#include "control/vib_board.h"
#include "filtration/auto_filter.h"
#include "filtration/filter_board.h"
#include "filtration/filtration_signals.h"
#include "filtration/filtration_time.h"
#include "params/histories.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/platform_signals.h"
#include "screens/cook/cook_vat_views.h"
#include "platform/trace.h"
#include "ui/app_flags.h"
#include "ui/gui_app.h"
#include "ui/gui_app_filtration.h"
#include "ui/gui_app_valves.h"

#include <optional>

namespace {

// A vat number is 0 or 1 throughout; vatOf maps a request's number to one of the two before it is
// stored.
constexpr std::uint8_t LEFT = 0;
constexpr std::uint8_t RIGHT = 1;
constexpr std::uint8_t ACTION_START = 1;
constexpr std::uint8_t ACTION_STOP = 2;
constexpr std::uint8_t RESP_MASK = 1;
constexpr std::uint16_t ANSWER_CONFIRM = 1;
constexpr std::uint16_t ANSWER_CANCEL = 2;
constexpr std::uint8_t REQ_DISPOSE = 5;
constexpr std::uint8_t REQ_FILL_FROM_BULK = 8;
constexpr std::uint8_t REQ_DISPOSE_END = 15;
// Sent with a stop action when a count has run out or the pan is back in: the bulk disposal, the
// fill from the pan and the rotation's end all use it.
constexpr std::uint8_t REQ_TOP_OFF = 20;
constexpr std::uint8_t VAT_STATE_FAULT = 10;
// Stored in panExpected, mostly on entry to a step, once the step has taken over what happens to
// the pan.
constexpr std::uint8_t PAN_CONSUMED = 2;
constexpr std::uint8_t PAN_OUT = 1;
// A count that holds. FILTER_stepTimeoutTick and FILTER_wandCountDown leave it unchanged, and two
// states show it until their first tick brings a real time.
constexpr std::uint16_t STEP_TIME_STOPPED = 32767;
constexpr std::uint32_t TUNE_DISPOSE_ALERT = 2;
constexpr std::uint8_t VIB_OUT_MONITOR_RIGHT = 9;
constexpr std::uint8_t VIB_OUT_MONITOR_LEFT = 10;
constexpr std::uint8_t OIL_SYSTEM_BULK = 2;
constexpr std::uint8_t OIL_SYSTEM_RESERVOIR = 1;
constexpr std::uint8_t VIEW_TOP_OFF_END = 3;
constexpr QTimeEvtCtr PAN_POLL_TICKS = 25;
// One second between looks at whether the vat has gone off.
constexpr QTimeEvtCtr SWITCH_OFF_POLL_TICKS = 100;
constexpr std::uint16_t BLOWER_COIL = 3;

// These events carry no data and last for the whole program, so they are posted by address and
// need no event pool.
const QEvt kEnd{FILTER_END_SIG, 0, 0};
const QEvt kResumeFilling{FILTER_RESUME_FILLING_SIG, 0, 0};
const QEvt kPowerOff{TRIG_POWER_OFF_REQ, 0, 0};
const QEvt kIdleRequest{FILTER_SERVICE_IDLE_REQ_SIG, 0, 0};
const QEvt kRotate{TRIG_ROTATE_OIL_SIG, 0, 0};
const QEvt kBulkFill{FILTER_SERVICE_BULK_FILL_SIG, 0, 0};

// Subscribed for every service by the top state.
constexpr std::array<QSignal, 18> kTopSubscriptions{
    FIB_RESET_REQ_SIG, FIB_RESET_ANSWER_2_SIG, FIB_RESET_ANSWER_8_SIG, FIB_ERROR_STATUS_SIG, FIB_ERROR_SIG,
    SYSTEM_CONFIG_SIG, FIB_WAND_HOSE_CLOSE_SIG, FIB_WAND_HOSE_OPEN_SIG, FIB_DISPOSE_VALVE_OPEN_SIG, FIB_INSERT_PAN_SIG,
    FIB_RV3_CLOSE_SIG, FIB_RV1_CLOSE_SIG, FIB_RV4_CLOSE_SIG, FIB_DRAIN_CLOSE_SIG, FIB_RV3_OPEN_SIG,
    FIB_RV1_OPEN_SIG, FIB_RV4_OPEN_SIG, FIB_DRAIN_OPEN_SIG,
};
// Subscribed by disposeUnit for its whole family. Its children subscribe the button request, the
// drain-closing and the filter-complete status themselves, just in the steps that wait for them.
constexpr std::array<QSignal, 3> kDisposeUnitSubscriptions{FIB_DISPOSING_SIG, FIB_DISPOSE_FINISHED_SIG,
                                                           FIB_REMOVE_PAN_SIG};
// The button request is in this list, so it arrives in each step of the bulk disposal and the
// children do not subscribe it. A child that gives it no meaning of its own lets disposeBulk take
// it as the refill step.
constexpr std::array<QSignal, 6> kDisposeBulkSubscriptions{FIB_OPEN_DISPOSE_VALVE_SIG, FIB_DRAIN_CLOSING_SIG,
                                                           FIB_DRAINING_SIG,           FIB_STATUS_58_SIG,
                                                           FIB_DISPOSING_SIG,          FIB_BUTTON_REQUEST_SIG};
// The filter-complete status is subscribed here for the whole bulk fill, so its children do not
// subscribe it themselves.
constexpr std::array<QSignal, 4> kBulkFillSubscriptions{FIB_STATUS_58_SIG, FIB_PRESS_AND_HOLD_SIG,
                                                        FIB_STOP_FILLING_SIG, FIB_FILTER_COMPLETE_SIG};

// A number other than 1 counts as the left vat: 0 and 7 both give 0.
std::uint8_t vatOf(std::uint32_t v) { return v == RIGHT ? RIGHT : LEFT; }
// Looked up at each call and not kept, so the board object may be created after this table.
SibBoard* sib(std::uint8_t vat) { return SIB_getAO(vat); }
Vat* vatAo(std::uint8_t vat) { return VAT_getAO(vat); }
QActive* self();

// ---- the program's services: each calls its owner by name ---------------------------------------
const FilterServiceServices kProgram{
    .dispose_show = [](std::uint8_t v, std::uint8_t p) { GUI_App_Dispose_Show(v, p); },
    .dispose_close = [](std::uint8_t v) { GUI_App_Dispose_Close(v); },
    .dispose_done = [](std::uint8_t v) { GUI_App_Dispose_Done(v); },
    .dispose_set_time = [](std::uint8_t v, std::uint16_t s) { GUI_App_Dispose_SetTime(v, s); },
    .drain_to_pan_show = [](std::uint8_t v, std::uint8_t p) { GUI_App_DrainToPan_Show(v, p); },
    .drain_to_pan_close = [](std::uint8_t v) { GUI_App_DrainToPan_Close(v); },
    .drain_to_pan_set_time = [](std::uint8_t v, std::uint16_t t) { GUI_App_DrainToPan_SetTime(v, t); },
    .fill_from_pan_show = [](std::uint8_t v, std::uint8_t p) { GUI_App_FillFromPan_Show(p, v); },
    .fill_from_pan_close = [](std::uint8_t v) { GUI_App_FillFromPan_Close(v); },
    .fill_from_pan_set_time = [](std::uint8_t v, std::uint16_t t) { GUI_App_FillFromPan_SetTime(v, t); },
    .maint_filter_show = [](std::uint8_t v, std::uint8_t p) { GUI_App_MaintFilter_Show(v, p); },
    .bulk_show = [](std::uint8_t v, std::uint8_t p) { GUI_App_FillFromBulk_Show(p, v); },
    .bulk_close = [](std::uint8_t v) { GUI_App_FillFromBulk_Close(v); },
    .top_off_show = [](std::uint8_t v, std::uint8_t p) { GUI_App_TopOff_Show(p, v); },
    .top_off_close = [](std::uint8_t v) { GUI_App_TopOff_Close(v); },
    .trigger_mode = [](std::uint32_t mode) { GUI_App_SetTriggerMode(mode); },
    .filter_countdown_reset = [](std::uint8_t v) { GUI_App_ResetFilterCountdown(v); },
    .vat_state = [](std::uint8_t v) -> std::uint8_t { return vatAo(v) != nullptr ? VAT_stateGet(vatAo(v)) : 0; },
    .vat_status = [](std::uint8_t v) -> std::uint32_t { return Get_Current_Vat_Status(v); },
    .filtering_from_off = [](std::uint8_t v) -> std::uint8_t {
        // A vat without an object reads as not filtering from off.
        return vatAo(v) != nullptr ? VAT_filterFromOffStateGet(vatAo(v)) : 0;
    },
    .set_point = [](std::uint8_t v) { return GUI_App_GetSetPointTemp(v); },
    .vat_set_point_set =
        [](std::uint8_t v, std::uint16_t degrees) {
            // The set point is dropped when the vat has no object.
            if (vatAo(v) != nullptr) VAT_setPointSet(vatAo(v), degrees);
        },
    .view_state_get =
        [](std::uint8_t v) {
            // Preset to 0, so that the view is 0 if the read below leaves the variable untouched.
            std::uint8_t s = 0;
            NVM_vatViewStateGet(v, &s);
            return s;
        },
    .view_state_set = [](std::uint8_t v, std::uint8_t state) { NVM_vatViewStateSet(v, &state); },
    .previous_view_get = [](std::uint8_t v) { return Get_Previous_VATState(v); },
    .previous_view_set = [](std::uint8_t v, std::uint8_t state) { Set_Previous_VATState(v, state); },
    // Told directly, not by the vat's key: the ends switch the vat off before
    // they give it back, and the main machine's filter-mode exit must find it
    // off (a vat still filtering would go back to heating its emptied frypot).
    .switch_vat_off = [](std::uint8_t v) { GUI_App_TurnVatOff(v); },
    .filter_mode_enter = [](std::uint8_t v) { VAT_filterModeEnter(v); },
    .any_valve_error = [] { return GUI_App_IsAnyValveErrorSet(); },
    .sib_v_relay =
        [](std::uint8_t v, std::uint8_t on) {
            // Switching on and off are two separate writes; a value other than 0 means on. The
            // service machine is passed as the sender.
            if (on != 0)
                SIB_vRelayOnWrite(sib(v), self());
            else
                SIB_vRelayOffWrite(sib(v), self());
        },
    .sib_set_point = [](std::uint8_t v, std::uint16_t value) { SIB_setPointWrite(sib(v), self(), value); },
    .sib_blower = [](std::uint8_t v, std::uint8_t on) { SIB_blowerSet(sib(v), self(), BLOWER_COIL, on); },
    .vib_output_drive = [](std::uint8_t output, std::uint8_t on) { VIB_OutputDrive(VIB_getAO(), output, on, self()); },
    .main_post = [](QEvt const* e) { FILTER_MAIN_postStatic(e); },
    .tpm_done = [] { return FILTER_MAIN_tpmDoneGet(FILTER_MAIN_getAO()); },
    .main_vat = [] { return FILTER_MAIN_vatGet(FILTER_MAIN_getAO()); },
    .main_vat_status_at_reserve =
        []() -> std::uint32_t {
            // With no main machine the status reads 0, which the drain's cancel takes as a vat
            // that was off at the reservation.
            const FilterMain* fm = FILTER_MAIN_getAO();
            return fm != nullptr ? fm->vatStatusAtReserve() : 0;
        },
    .suspended_kind = [] { return FILTER_suspendedFilterKindGet(); },
    .main_which_filter_set = [](std::uint32_t kind) { FILTER_MAIN_whichFilterSet(FILTER_MAIN_getAO(), kind); },
    .aif_stop = [] { FIB_aifStop(); },
    .e41_update = [](std::uint8_t s, std::uint8_t k, std::uint8_t v) { GUI_APP_NVM_Update_E41_Error_Flag(s, k, v); },
    .error_set = [](std::uint32_t id, std::uint32_t kind) { ERROR_set(ERROR_getAO(), id, kind); },
    .rotate_frypot = [] { return gRotateOil_GetSelectedFrypot(); },
    .rotate_frypot_clear = [] { gRotateOil_ClearSelectedFrypot(); },
    .tune = nullptr,  // the machine's own holds
    .clock_now = [](RtcTimeDate* out) { RTC_dateTimeGet(RTC_getAO(), out); },
    .dispose_record = [](std::uint8_t v) { NVM_oilDisposeRecord(v); },
    .oil_life_reset = [](std::uint8_t v) { FILTER_oilLifeReset(v); },
};

// The live machine, stored by the constructor and cleared by the destructor. The free functions at
// the end and the helpers here read it, so it may be null before the start and after the end.
std::atomic<FilterService*> g_object{nullptr};
// Holds the program's one machine. It stays empty until FILTER_SERVICE_init, so construction does
// not depend on the order in which global objects are built.
std::optional<FilterService> g_storage;

QActive* self() { return g_object.load(); }

// Lets the free functions work with the same table as the machine, so a table given to the
// constructor is used there too; without a machine they use the program's own.
const FilterServiceServices& liveServices()
{
    const FilterService* me = g_object.load();
    return me != nullptr ? me->services() : kProgram;
}

// ---- the shared steps, on a set of services (the machine's or the program's) ---------------------

// The set point is kept while a service holds the vat; the heating board
// goes to 0 while the vat runs.
void setPointSaveWith(const FilterServiceServices& s, std::uint8_t v)
{
    // The set point is read and stored first, for a vat that is off as well; only a vat in a state
    // other than 0 has its heating board written to 0.
    NVM_paramSetValue(v == RIGHT ? SET_POINT_RIGHT : SET_POINT_LEFT, static_cast<std::uint32_t>(s.set_point(v)));
    if (s.vat_state(v) != 0)
        s.sib_set_point(v, 0);
}

// The counterpart of setPointSaveWith: gives a running vat the stored set point of its side and
// leaves a vat in state 0 alone. It takes what the parameter holds, so the save has to come first
// or an older value is written.
void setPointRestoreWith(const FilterServiceServices& s, std::uint8_t v)
{
    if (s.vat_state(v) != 0)
        s.vat_set_point_set(v, static_cast<std::uint16_t>(NVM_paramGetValue(v == RIGHT ? SET_POINT_RIGHT : SET_POINT_LEFT)));
}

// Keeps the current view as the previous one, then sets the new one. Only one level is kept: with
// view 3 shown, a first save of view 5 remembers 3, and a second save before the restore would
// remember 5 and lose the 3.
void viewSaveWith(const FilterServiceServices& s, std::uint8_t v, std::uint8_t view)
{
    s.previous_view_set(v, s.view_state_get(v));
    s.view_state_set(v, view);
}

void viewRestoreWith(const FilterServiceServices& s, std::uint8_t v) { s.view_state_set(v, s.previous_view_get(v)); }

// Run at the start of a disposal, from disposeAndRotate or from outside through
// FILTER_SERVICE_disposeStart: the filtration state goes to 0 and a valve request with all fields
// 0 is sent.
void disposeStartSteps()
{
    Filtration_State.store(0);
    CAN_Send_RotateOilValveRequest(0, 0, 0);
}

}  // namespace

const FilterServiceServices& FILTER_SERVICE_programServices() { return kProgram; }

// ---- the object -----------------------------------------------------------------------------------

FilterService::FilterService(const FilterServiceServices* services)
    : QActive(&FilterService::initial), services_(services != nullptr ? services : &kProgram)
{
    // From here the free functions find this machine. The latest one constructed is the one they
    // use.
    g_object.store(this);
}

// The pointer is cleared only if it still names this object, so destroying an older machine does
// not unregister a newer one.
FilterService::~FilterService()
{
    FilterService* me = this;
    g_object.compare_exchange_strong(me, nullptr);
}

// Tells the main machine that the service has ended. The vat should be switched off before this
// where it has to go off, since the main machine acts on the vat's state when it leaves filter
// mode.
void FilterService::endPost() { services_->main_post(&kEnd); }

// Through the machine's holds, so that a tune it asked for is asked once and
// only a tune it holds is released (tests record the calls instead).
void FilterService::tune(std::uint32_t t, bool on)
{
    // A table with its own tune entry gets the call as 1 or 0; the program's table has none, so
    // the machine's tunes_ plays and stops the tune.
    if (services_->tune != nullptr)
        services_->tune(t, on ? 1 : 0);
    else if (on)
        tunes_.play(t);
    else
        tunes_.stop(t);
}

// Answers the question the board is waiting on, for the operator or for a count that ran out. It
// starts nothing by itself: starts and stops go out as a filter request.
void FilterService::holdAnswer(std::uint16_t answer) { CAN_Send_FILTER_RESP_Cmd(RESP_MASK, answer, 0); }

// Whole seconds since the year 2000, read through the service table. mtoFilling and mtoContinue
// take the pump's start and stop time from it.
std::int64_t FilterService::nowSeconds() const
{
    RtcTimeDate now{};
    services_->clock_now(&now);
    return rtc_seconds_since_2000(now);
}

// ---- shared steps ---------------------------------------------------------------------------------

void FilterService::setPointSave(std::uint8_t v) { setPointSaveWith(*services_, v); }
void FilterService::setPointRestore(std::uint8_t v) { setPointRestoreWith(*services_, v); }
void FilterService::viewSave(std::uint8_t v, std::uint8_t view) { viewSaveWith(*services_, v, view); }
void FilterService::viewRestore(std::uint8_t v) { viewRestoreWith(*services_, v); }

// Gives the vat its view and, if asked, switches it off. A vat in state 0, a faulted vat or a
// standing valve error makes the whole step do nothing, the view included. That is why a second
// call after the vat has gone off changes nothing.
void FilterService::vatBack(std::uint8_t v, std::uint8_t view, bool switchOff)
{
    const std::uint8_t state = services_->vat_state(v);
    if (state != 0 && state != VAT_STATE_FAULT && services_->any_valve_error() == 0) {
        services_->view_state_set(v, view);
        if (switchOff)
            services_->switch_vat_off(v);
    }
}

// Stops the disposal on the board for the current vat; used when the operator turns the disposal
// down.
void FilterService::disposeStop() { CAN_Send_FILTER_REQ_Cmd(REQ_DISPOSE, ACTION_STOP, 0, vat()); }

// Readies the vat for losing its oil: relay on, heating set point 0, blower on, and the monitor
// output of its side off, output 9 for the right vat and 10 for the left. The relay is released
// later by the step in which the vat is found empty.
void FilterService::heatingDown()
{
    const std::uint8_t v = vat();
    services_->sib_v_relay(v, 1);
    services_->sib_set_point(v, 0);
    services_->sib_blower(v, 1);
    services_->vib_output_drive(v == RIGHT ? VIB_OUT_MONITOR_RIGHT : VIB_OUT_MONITOR_LEFT, 0);
}

// Shows the step time without using up a second; stepTimeCountDown is the one that counts.
void FilterService::stepTimeShow()
{
    services_->dispose_set_time(vat(), static_cast<std::uint16_t>(NVM_paramGetValue(FIB_STEP_TIMEOUT)));
}

// One second off the board's step time, which lives in a parameter so that it survives a change of
// state. 0 and the holding value are not counted: 5 stores and returns 4, 0 returns 0, 32767
// returns 32767. The decrement comes before the store, so the stored and the returned value agree.
std::uint16_t FILTER_stepTimeoutTick()
{
    std::uint32_t t = NVM_paramGetValue(FIB_STEP_TIMEOUT);
    if (t != 0 && t != STEP_TIME_STOPPED)
        NVM_paramSetValue(FIB_STEP_TIMEOUT, --t);
    return static_cast<std::uint16_t>(t);
}

// Counts and shows in one step. A state that calls it on entry uses one second there: a stored 270
// is first shown as 269.
void FilterService::stepTimeCountDown() { services_->dispose_set_time(vat(), FILTER_stepTimeoutTick()); }

// The normal end of a disposal with a manual refill. The vat is switched off before the end is
// posted, unless a valve error stands, then the view goes to 0, the oil life starts again and the
// count of bypassed disposals is cleared. The caller still has to go to idle.
void FilterService::disposeCompleted()
{
    const std::uint8_t v = vat();
    services_->dispose_done(v);
    if (services_->vat_state(v) != 0 && services_->any_valve_error() == 0)
        services_->switch_vat_off(v);
    endPost();
    services_->view_state_set(v, 0);
    services_->oil_life_reset(v);
    NVM_paramSetValue(DISPOSE_BYPASS_COUNT, 0);
}

// Keeps track of a declined disposal. If the question came after an oil-quality reading,
// disposeStep_ is 1, so the disposal stays pending and the time is stamped. The bypass count grows
// by one when the main machine's reading is done, and disposeCompleted sets it back to 0.
void FilterService::disposeCancelRecord()
{
    if (disposeStep_ == 1) {
        NVM_paramSetValue(OQS_DISPOSE_PENDING, 1);
        FILTER_oqsTimeStamp();
    }
    if (services_->tpm_done() == 1)
        NVM_paramAddValue(DISPOSE_BYPASS_COUNT, 1);
}

// Cancel for the variants that can go back to a suspended filter. The result is a transition, so
// the caller has to return it and do nothing after it.
QState FilterService::disposeCancelResume()
{
    const std::uint8_t v = vat();
    disposeCancelRecord();
    if (tpmDisplayPending.load() == 1) {
        // A filter was suspended for the oil reading: its kind is given back to the main machine,
        // which is then told to resume filling. No end is posted on this path, because the main
        // machine still has that filter to finish.
        requestType_ = services_->suspended_kind();
        disposeStop();
        services_->dispose_close(v);
        viewRestore(v);
        services_->main_which_filter_set(requestType_);
        services_->main_post(&kResumeFilling);
        return tran(&FilterService::waitForDisposeExit);
    }
    services_->aif_stop();
    disposeStop();
    services_->dispose_close(v);
    viewRestore(v);
    endPost();
    return tran(&FilterService::serviceIdle);
}

// Cancel for the disposal unit and the external wand. It makes no transition: it posts the idle
// request to this machine, so the caller returns handled and the top state goes to idle
// afterwards. answerCancel is true where the board is waiting on a question, and false before the
// disposal has been started.
void FilterService::disposeCancelPowerOff(bool answerCancel)
{
    const std::uint8_t v = vat();
    disposeCancelRecord();
    disposeStop();
    // The second fill after a fill error has priority over a pending oil-quality display. Here the
    // vat is switched off and its view set to 0 instead of being restored.
    if (fillErrorSecondFill.load() == 1) {
        services_->dispose_close(v);
        if (services_->vat_state(v) != 0 && services_->any_valve_error() == 0)
            services_->switch_vat_off(v);
        endPost();
        services_->view_state_set(v, 0);
        tpmDisplayPending.store(0);
    } else if (tpmDisplayPending.load() == 1) {
        const std::uint32_t kind = services_->suspended_kind();
        // With a power-off required, or a suspended maintenance filter of these two kinds, the
        // main machine gets the power-off event and no end. The panel and the view are not touched
        // on this path.
        if (powerOffRequired.load() == 1 || kind == WHICH_FILTER__MAINT_OQS || kind == WHICH_FILTER__MAINT_OQS_BASIC) {
            services_->main_post(&kPowerOff);
        } else {
            services_->aif_stop();
            viewRestore(v);
            services_->dispose_close(v);
            endPost();
        }
        tpmDisplayPending.store(0);
    } else {
        services_->aif_stop();
        viewRestore(v);
        services_->dispose_close(v);
        endPost();
    }
    if (answerCancel)
        holdAnswer(ANSWER_CANCEL);
    // Last, so that the steps above and the answer to the board are done before the state's exit
    // runs.
    postSelf(&kIdleRequest);
}

// Picks how the emptied vat gets new oil. Rotation, when switched on, goes before the oil system:
// the rotate event is posted to this machine and disposeAndRotate acts on it, so the caller only
// returns handled. A bulk system restarts the oil life here, while the manual fill leaves that to
// disposeCompleted. Another system type gives None. The filter count-down is reset and the oil
// status marked in each case.
FilterService::Refill FilterService::disposeButtonRequest()
{
    const std::uint8_t rotate = static_cast<std::uint8_t>(NVM_paramGetValue(ROTATE_SHORTENING));
    const std::uint8_t system = static_cast<std::uint8_t>(NVM_paramGetValue(OIL_SYSTEM_TYPE));
    services_->filter_countdown_reset(vat());
    FILTER_oilStatusMark(vat());
    if (rotate == 1) {
        postSelf(&kRotate);
        return Refill::Rotate;
    }
    if (system == OIL_SYSTEM_BULK) {
        services_->oil_life_reset(vat());
        return Refill::Bulk;
    }
    return system == OIL_SYSTEM_RESERVOIR ? Refill::Manual : Refill::None;
}

// Books the pump seconds collected over the presses of one top-off. They are set to 0 afterwards,
// so a second call would book nothing twice.
void FilterService::topOffAccount()
{
    RtcTimeDate now{};
    services_->clock_now(&now);
    FILTER_topOffSecondsAccount(topOffSeconds_, now);
    topOffSeconds_ = 0;
}

// ---- frame ----------------------------------------------------------------------------------------

QState FilterService::initial(QEvt const*) { return tran(&FilterService::serviceFilterTop); }

// Parent of the whole machine. A board reset, a board error or a new system configuration sends it
// to idle from whatever step is active. The exits of the states left on the way undo their
// subscriptions, timers and views, so a state must clean up in its exit and not only at its normal
// end.
QState FilterService::serviceFilterTop(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        for (QSignal s : kTopSubscriptions)
            subscribe(s);
        return handled();
    case QSIG_EXIT:
        for (QSignal s : kTopSubscriptions)
            unsubscribe(s);
        return handled();
    case QSIG_INIT:
        return tran(&FilterService::serviceIdle);
    case FIB_RESET_REQ_SIG:
    case FIB_RESET_ANSWER_2_SIG:
    case FIB_RESET_ANSWER_8_SIG:
    case FIB_ERROR_STATUS_SIG:
    case FIB_ERROR_SIG:  // the board lost or a valve stuck: the main machine ends too
    case SYSTEM_CONFIG_SIG:
    case FILTER_SERVICE_IDLE_REQ_SIG:
        return tran(&FilterService::serviceIdle);
    // Taken at the top because the fill belongs to another family than the rotation that posts it:
    // the rotation is left completely before the bulk fill is entered.
    case FILTER_SERVICE_BULK_FILL_SIG:
        return tran(&FilterService::bulkFillConfirmAfterRotate);
    }
    return super(&FilterService::top);
}

// The only state that takes a request; one that arrives while a service runs is not handled by a
// parent and is lost. Callers can check FILTER_SERVICE_idleGet first, which reads the flag set and
// cleared here.
QState FilterService::serviceIdle(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        Filtration_State.store(0);
        // Cleared here and not earlier, because the disposal's first question and its cancel steps
        // still read it.
        if (FilterMain* fm = FILTER_MAIN_getAO())
            fm->tpmDoneSet(0);
        idle_.store(true);
        return handled();
    case QSIG_EXIT:
        idle_.store(false);
        return handled();
    case FILTER_SERVICE_REQUEST_SIG: {
        const auto* r = static_cast<const FilterRequestEvt*>(e);
        // The vat and the kind are stored before the transition: the service's states read them
        // from the object, not from the event.
        vat_.store(vatOf(r->vat));
        requestType_ = r->kind;
        const std::uint8_t v = vat();
        switch (r->kind) {
        case WHICH_FILTER__DISPOSE:
            FILTER_countFilterPromptedOf(services_->main_vat());
            // The waste type selects the variant: 0 the disposal unit, 1 the bulk tank, 2 the
            // front wand, 3 the external wand. Another value leaves both switches and is treated
            // as not served.
            switch (NVM_paramGetValue(WASTE_OIL_TYPE)) {
            case 0:
                return tran(&FilterService::disposeUnit);
            case 1:
                return tran(&FilterService::disposeBulk);
            case 2:
                return tran(&FilterService::disposeFrontWand);
            case 3:
                return tran(&FilterService::disposeExternalWand);
            default:
                break;
            }
            break;
        case WHICH_FILTER__DTP:
            FILTER_countFilterPromptedOf(services_->main_vat());
            // The drain starts only with the vat off, so a running vat goes through the waiting
            // state first.
            if (!vatOffForDrain(v))
                return tran(&FilterService::switchOffVatForDrain);
            return tran(&FilterService::drainToPan);
        case WHICH_FILTER__FVFDP:
            return tran(&FilterService::fillVatFromDrainPan);
        case WHICH_FILTER__FVF_BULK:
            // Bulk fill and top-off set trigger mode 1 before they start; handOff sets it to 0
            // when the main machine takes over.
            services_->trigger_mode(1);
            return tran(&FilterService::fillVatFromBulk);
        case WHICH_FILTER__MTO:
            services_->trigger_mode(1);
            return tran(&FilterService::manualTopOff);
        default:
            break;
        }
        // Not served here: the main machine would wait in its hand-off with
        // the board reserved until a reset. Stop the kind on the board and
        // give the vat back.
        UIC_TRACE("filter service kind %u (waste oil type %u) not served", r->kind,
                  NVM_paramGetValue(WASTE_OIL_TYPE));
        // A kind without a stop code gives 0, and nothing is sent for it; the end is posted in
        // both cases so that the main machine is released.
        const std::uint8_t code = FILTER_stopCodeA(r->kind);
        if (code != 0)
            CAN_Send_FILTER_REQ_Cmd(code, ACTION_STOP, 0, v);
        endPost();
        return handled();
    }
    }
    return super(&FilterService::serviceFilterTop);
}

// The reservation has already put an off vat in filter mode (from off) by
// the time the request arrives: that vat is as off as the drain needs, and
// its off key does nothing, so waiting for state 0 would wait for ever.
bool FilterService::vatOffForDrain(std::uint8_t v) const
{
    return services_->vat_status(v) == 0 || services_->filtering_from_off(v) != 0;
}

// Asks once for the vat to go off, then looks once a second and starts the drain when it is. There
// is no limit on the wait; a reset or an error taken by the top state ends it.
QState FilterService::switchOffVatForDrain(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->switch_vat_off(vat());
        timeEvt_.armX(SWITCH_OFF_POLL_TICKS, SWITCH_OFF_POLL_TICKS);
        return handled();
    case QSIG_EXIT:
        timeEvt_.disarm();
        services_->previous_view_set(vat(), services_->view_state_get(vat()));
        return handled();
    case FILTER_SERVICE_TIMEOUT_SIG:
        if (!vatOffForDrain(vat()))
            return handled();
        return tran(&FilterService::drainToPan);
    }
    return super(&FilterService::serviceFilterTop);
}

// Parent of the four disposals and of the rotation. A change from a disposal to the rotation stays
// inside this state, so its entry does not run again: disposeStep_ keeps its value and the valve
// request is not repeated.
QState FilterService::disposeAndRotate(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        disposeStep_ = 0;
        disposeStartSteps();
        return handled();
    case QSIG_EXIT:
        Filtration_State.store(0);
        return handled();
    case TRIG_DISPOSE_EXIT:
        return tran(&FilterService::serviceIdle);
    case TRIG_ROTATE_OIL_SIG:
        return tran(&FilterService::rotateShortening);
    }
    return super(&FilterService::serviceFilterTop);
}

// Waits without a prompt after a cancel that resumed a suspended filter. The dispose-exit trigger,
// taken by the parent, leads to idle.
QState FilterService::waitForDisposeExit(QEvt const* e)
{
    (void)e;
    return super(&FilterService::disposeAndRotate);
}

// ---- drain to pan ---------------------------------------------------------------------------------
// The vat is off; the board drains it into the pan and the main machine's
// oil-in-pan sequence takes it over (no 705 at the normal end).

namespace {
constexpr std::uint8_t REQ_DRAIN_TO_PAN = 6;
// Counted by panCountdown: the tenth tick reaches 0 and sends the answer.
constexpr std::int16_t PAN_COUNTDOWN_SECONDS = 10;
constexpr std::array<QSignal, 2> kDrainSubscriptions{FIB_DRAINING_SIG, FIB_START_FILTER_SIG};
// The board's accepted and refused answers, subscribed just while a start question is open. The
// drain and the fill from the pan share this list.
constexpr std::array<QSignal, 2> kBoardAnswerSubscriptions{FIB_REQUEST_ACCEPTED_SIG, FIB_REQUEST_REFUSED_SIG};
}  // namespace

// The main machine takes its vat from the current vat on 681 and 682.
void FilterService::handOff(QSignal sig)
{
    // The vat has to be stored before the event is posted, because the receiver reads it from
    // there.
    FILTER_currentVat.store(vat());
    services_->trigger_mode(0);
    // One event object, a member, is filled again for each hand-off. The signal tells the main
    // machine what to continue with, the kind which request it came from.
    handoff_.sig = sig;
    handoff_.kind = requestType_;
    services_->main_post(&handoff_);
}

// Undoes the two saves made by drainToPan's entry, the view and the set point. Call it once, on
// the way to idle.
void FilterService::drainGiveBack()
{
    viewRestore(vat());
    setPointRestore(vat());
}

// Parent of the drain steps. The entry puts the vat in filter mode, saves the view and then the
// set point. The give-back is not in the exit: each end calls drainGiveBack itself, because the
// steps around it differ. The board's statuses are taken here, so it can interrupt a step with the
// prompt for the valve, the pan or the hose.
QState FilterService::drainToPan(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->filter_mode_enter(vat());
        viewSave(vat(), VIEW_DRAIN_TO_PAN);
        setPointSave(vat());
        for (QSignal s : kDrainSubscriptions)
            subscribe(s);
        return handled();
    case QSIG_EXIT:
        for (QSignal s : kDrainSubscriptions)
            unsubscribe(s);
        timeEvt_.disarm();
        return handled();
    case QSIG_INIT:
        return tran(&FilterService::drainConfirm);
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

// The first question. A confirm counts the filter as confirmed, sends the start and leaves for
// drainRequested, where the buttons do nothing. A cancel sends the stop and closes the panel, but
// the end is posted only when the board answers with its refused status.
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
        FILTER_countFilterConfirmedOf(services_->main_vat());
        CAN_Send_FILTER_REQ_Cmd(REQ_DRAIN_TO_PAN, ACTION_START, 0, v);
        return tran(&FilterService::drainRequested);
    case UI_BUTTON_CANCEL:
        CAN_Send_FILTER_REQ_Cmd(REQ_DRAIN_TO_PAN, ACTION_STOP, 0, v);
        services_->drain_to_pan_close(v);
        if (services_->main_vat_status_at_reserve() == 0)
            services_->view_state_set(v, 0);
        setPointRestore(v);
        return tran(&FilterService::drainCancelWait);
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
    switch (e->sig) {
    case UI_BUTTON_CONFIRM:
    case UI_BUTTON_CANCEL:
        return handled();
    }
    return super(&FilterService::drainConfirm);
}

// Waits without a prompt for the board's next status, which drainToPan turns into a step. Being
// outside drainConfirm, a second press cannot send the request again.
QState FilterService::drainRequested(QEvt const* e)
{
    (void)e;
    return super(&FilterService::drainToPan);
}

// The board is ready and asks before it opens the drain. A cancel here goes to idle at once and
// does not wait for the board's answer, unlike the cancel of drainConfirm.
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
        CAN_Send_FILTER_REQ_Cmd(REQ_DRAIN_TO_PAN, ACTION_STOP, 0, v);
        services_->drain_to_pan_close(v);
        if (services_->main_vat_status_at_reserve() == 0)
            services_->view_state_set(v, 0);
        setPointRestore(v);
        endPost();
        drainGiveBack();
        holdAnswer(ANSWER_CANCEL);
        return tran(&FilterService::serviceIdle);
    }
    return super(&FilterService::drainToPan);
}

// The drain is confirmed: relay on, set point 0 and blower on before the board reports draining.
// The panel keeps the prompt it had.
QState FilterService::drainRunning(QEvt const* e)
{
    if (e->sig == QSIG_ENTRY) {
        const std::uint8_t v = vat();
        panExpected.store(PAN_CONSUMED);
        services_->sib_v_relay(v, 1);
        services_->sib_set_point(v, 0);
        services_->sib_blower(v, 1);
        return handled();
    }
    return super(&FilterService::drainToPan);
}

// Shows the board's step time and counts it down each second. Reaching 0 ends nothing; the board's
// button request moves on to the question whether the vat is empty.
QState FilterService::draining(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        drainShow(5);
        services_->drain_to_pan_set_time(vat(), static_cast<std::uint16_t>(NVM_paramGetValue(FIB_STEP_TIMEOUT)));
        subscribe(FIB_BUTTON_REQUEST_SIG);
        subscribe(TICK_1S_SIG);
        panExpected.store(PAN_CONSUMED);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_BUTTON_REQUEST_SIG);
        unsubscribe(TICK_1S_SIG);
        return handled();
    case TICK_1S_SIG:
        services_->drain_to_pan_set_time(vat(), FILTER_stepTimeoutTick());
        return handled();
    case FIB_BUTTON_REQUEST_SIG:
        return tran(&FilterService::vatEmptyConfirm);
    }
    return super(&FilterService::drainToPan);
}

// Offers a confirm only. The relay switched on in drainRunning is released in the exit, so it is
// off also when a board status or a reset leaves this state.
QState FilterService::vatEmptyConfirm(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        drainShow(6);
        panExpected.store(PAN_CONSUMED);
        return handled();
    case QSIG_EXIT:
        services_->sib_v_relay(vat(), 0);
        return handled();
    case UI_BUTTON_CONFIRM:
        return tran(&FilterService::panCountdown);
    }
    return super(&FilterService::drainToPan);
}

// Ten seconds with the alert tune; then the confirmation goes to the board
// by itself.
QState FilterService::panCountdown(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        countdown_ = PAN_COUNTDOWN_SECONDS;
        subscribe(TICK_1S_SIG);
        drainShow(12);
        tune(TUNE_DISPOSE_ALERT, true);
        return handled();
    case QSIG_EXIT:
        unsubscribe(TICK_1S_SIG);
        tune(TUNE_DISPOSE_ALERT, false);
        return handled();
    case TICK_1S_SIG:
        // Starts at 10: the first tick leaves 9, the tenth 0. Earlier ticks fall through to the
        // parent, which does nothing with them.
        if (--countdown_ == 0) {
            holdAnswer(ANSWER_CONFIRM);
            return tran(&FilterService::waitValveClose);
        }
        break;
    }
    return super(&FilterService::drainToPan);
}

// The last step of the drain. The oil-in-pan hand-off goes out before the view and the set point
// are given back, and no end is posted, since the main machine carries on with the pan's oil.
QState FilterService::waitValveClose(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        drainShow(7);
        subscribe(FIB_OIL_IN_PAN_VALVES_CLOSED_SIG);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_OIL_IN_PAN_VALVES_CLOSED_SIG);
        return handled();
    case FIB_OIL_IN_PAN_VALVES_CLOSED_SIG:
        handOff(FILTER_SERVICE_OIL_IN_PAN_SIG);
        drainGiveBack();
        return tran(&FilterService::serviceIdle);
    }
    return super(&FilterService::drainToPan);
}

// This prompt and the two below have no buttons: they stay until the board reports a status that
// drainToPan turns into another step.
QState FilterService::WandHoseCloseDTP(QEvt const* e)
{
    if (e->sig == QSIG_ENTRY) {
        drainShow(13);
        return handled();
    }
    return super(&FilterService::drainToPan);
}

QState FilterService::drain_dispose_valve_checkDTP(QEvt const* e)
{
    if (e->sig == QSIG_ENTRY) {
        drainShow(4);
        return handled();
    }
    return super(&FilterService::drainToPan);
}

QState FilterService::panRemovedDTP(QEvt const* e)
{
    if (e->sig == QSIG_ENTRY) {
        drainShow(2);
        return handled();
    }
    return super(&FilterService::drainToPan);
}

// ---- disposal with the front wand -----------------------------------------------------------------
// The board drains the vat into the pan and pumps the pan out through the
// front wand into a disposal unit.

namespace {
// Subscribed for the whole front-wand disposal. The button request is not in it: a step that waits
// for it subscribes it on entry and drops it on exit, so a request cannot reach a step that has no
// use for it.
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

// Parent of the front-wand steps, which follow the board's statuses: draining, drain closing,
// disposing, remove the pan, remove the unit. The view is saved here but not restored in the exit,
// because a finished disposal sets it to 0 and a cancelled one restores it.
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
    // A finished reading changes the question and sets disposeStep_ to 1, so that a later cancel
    // also stamps the time.
    if (services_->tpm_done() == 1) {
        disposeStep_ = 1;
        NVM_paramSetValue(OQS_DISPOSE_PENDING, 1);
        show(18);
    } else {
        show(plainPrompt);
    }
    panExpected.store(PAN_CONSUMED);
}

// With a suspended filter waiting, the confirm goes straight to the start question and skips the
// steps that have the pan removed, checked for oil and put back.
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

// Moves on when the pan switch reads out; there is no button for it.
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

// A yes leads to putting the pan back. A no ends the disposal: stopped on the board, panel closed,
// view restored. It counts as a bypass after a reading, but it does not stamp the time as
// disposeCancelRecord does.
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

// The prompt is shown only if the pan is still out on entry. If it is already back, the first
// poll, a quarter of a second later, goes on without the operator seeing a prompt.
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

// The confirm sends the start and stays here; the board's draining status leaves the state through
// the parent. The filter count-down is reset in the exit, so a cancel resets it as well.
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
        // Heating goes down together with the request, before the board starts to drain the oil.
        heatingDown();
        services_->oil_life_reset(vat());
        return handled();
    case UI_BUTTON_CANCEL:
        return disposeCancelResume();
    }
    return super(&FilterService::disposeFrontWand);
}

// The time is shown as stored on entry and loses its first second at the first tick. The count
// does not end the step: the board's button request does.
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

// The buttons answer the board. A yes stays here until the board's button request, which releases
// the relay and goes on to cleaning; a no goes back to draining.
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

// The confirm is passed to the board, whose drain-closing status then starts the alert through the
// parent.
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

// The tune is started in the entry and stopped in the exit, so it ends whichever way the state is
// left.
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

// The confirm tells the board that the unit is in position; the board's own request, not the
// press, brings the next question.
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

// Shows its prompt on the drain-to-pan panel and not on the disposal panel. When the board asks
// again, the disposal goes on at the question whether the unit is in place.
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

// Parent of the question below, so the two statuses subscribed here keep arriving while that
// question is open.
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

// A child of frontDisposing: the board can ask during the pumping without the step being left. The
// answer goes to the board and the question stays until its next status.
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

// Three ways on. The board's button request is answered with a confirm at once and leads to
// opening the valve; the operator's yes leads to cleaning the pan; a no is sent to the board and
// the state waits.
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

// Cleaning and drying are two questions: each confirm is sent to the board, and the first one
// moves on to the second without waiting for a status.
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

// The insert-pan status is taken here before the parent sees it: after cleaning it leads to
// frontInsertPan, while at other steps it means that the pan was taken out too early.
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

// The board's button request is answered without the operator and leads to opening the valve
// again.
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

// Waits for the board's filter-complete status, subscribed for this step only. The vat is switched
// off before the end is posted, as the main machine must find it off.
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

// The operator confirms that the unit is gone, then the refill is chosen. For a rotation nothing
// more is done here, as the posted event moves the machine. With no known oil system the press
// goes to the parent and the prompt stays.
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

// The confirm tells the board that the operator has filled the vat; the disposal ends only when
// the board reports filter complete.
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
// The external wand needs just these two statuses from the board; the cleaning steps in between
// are moved on by the operator.
constexpr std::array<QSignal, 2> kExtWandSubscriptions{FIB_DISPOSING_SIG, FIB_REMOVE_UNIT_SIG};
constexpr std::uint16_t WAND_SECONDS = 119;
}  // namespace

// One second of the wand's count. The tick that finds the reload flag shows 119, and the 120th
// shows 0 and reports done. A count of 0 stays done, so the flag has to be set before a new run.
// The holding value is neither counted nor done.
WandTick FILTER_wandCountDown(std::atomic<std::uint8_t>& reload, std::uint16_t& seconds)
{
    if (reload.exchange(0) != 0)
        seconds = WAND_SECONDS;
    else if (seconds != 0 && seconds != STEP_TIME_STOPPED)
        --seconds;
    return {seconds, seconds == 0};
}

// Parent of the external-wand steps. The board's remove-unit status chooses the refill directly,
// without a question to the operator as the front wand has.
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
    // Taken at this level for each step: the prompt to insert the pan replaces the one that is
    // open.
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

// Both ends of this state store the pan as consumed, the entry through disposeConfirmEntry. A
// cancel gives no answer to the board, as no disposal has been requested yet.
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
        // Only handled is returned: the idle request posted by the cancel leaves the state
        // afterwards.
        return handled();
    }
    return super(&FilterService::disposeExternalWand);
}

// Asks for the wand to be in place before the start question; nothing is sent to the board until
// extStartDispose.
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

// The start goes to the board here, with heating down in the same step, and the operator is then
// told to use the wand.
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

// The confirm answers the board and stays; its disposing status brings the count-down.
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

// The time reads as stopped until the first tick. That tick uses the reload flag set by extUseWand
// or by a no in extFrypotEmpty. At 0 the board is answered for the operator and the question
// whether the frypot is empty comes up.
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

// A no sets the reload flag and goes back, so the extraction runs a full count from 119 again;
// nothing is sent to the board for it. A yes is sent to the board, whose remove-pan status then
// releases the relay and goes on.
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

// The board reports when the pan is out by its button request; the operator has nothing to press.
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

// The cancel is looked at before the macro, since the macro ends the function. A no asks for the
// wand to be used on the pan with one prompt more than a yes.
QState FilterService::extPanEmpty(QEvt const* e)
{
    if (e->sig == UI_BUTTON_CANCEL)
        return tran(&FilterService::extUseWandPan);
    EXT_STEP(19, extUseWandPan2);
}

// From here each confirm moves one step: prompt 35, then 37, 29 and 7, then the dry check. Nothing
// goes to the board during these steps; its statuses are still taken by the parent.
QState FilterService::extUseWandPan(QEvt const* e) { EXT_STEP(35, extUseWandPan2); }
QState FilterService::extUseWandPan2(QEvt const* e) { EXT_STEP(37, extClean); }
QState FilterService::extClean(QEvt const* e) { EXT_STEP(29, extScrub); }
QState FilterService::extScrub(QEvt const* e) { EXT_STEP(7, extPanDryCheck); }

#undef EXT_STEP

// The end of the cleaning steps and the first to answer the board again. It then waits for the
// board's insert-pan or remove-unit status.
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

// As with the other variants, the confirm only informs the board; the filter-complete status
// closes the disposal.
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

// ---- oil rotation from another frypot -------------------------------------------------------------
// The emptied vat is refilled with the oil of a frypot the operator chooses:
// the board drains the source (its panel board runs the draining), switches
// the valves and pumps the oil through the pan into this vat.

namespace {
constexpr std::uint8_t ROTATE_MSG = 1;
constexpr std::uint8_t ROTATE_STEP_DRAIN = 1;
constexpr std::uint8_t ROTATE_STEP_END = 4;
// The filling time in seconds, loaded when the source's drain valve has closed and again when the
// operator finds oil left in the pan.
constexpr std::uint32_t ROTATE_FILL_SECONDS = 270;
constexpr std::uint32_t ROTATE_FILLING = 4;
constexpr QTimeEvtCtr RESELECT_TICKS = 25;
// Two looks at the pan switch a second during the rotation.
constexpr QTimeEvtCtr ROTATE_PAN_POLL_TICKS = 50;
constexpr QTimeEvtCtr ONE_SECOND_TICKS = 100;
// Fills the fields of the manual command that are to stay as they are, so that only the pump is
// switched.
constexpr std::uint8_t PUMP_UNCHANGED = 4;
// The class in which the oil may be pumped; the pause ends at it too.
constexpr std::uint8_t VALVE_MAY_MOVE = 2;
}  // namespace

// Sorts the valve pair's state by the waste type. State 2 gives class 2 for each type. State 1
// gives class 2 when the waste does not leave through the dispose valve, as with types 0 and 3,
// and class 1 with types 1 and 2. Any other state gives 0. So state 1 with type 3 lets the oil
// move, and with type 1 it does not.
std::uint8_t FILTER_rotateValveClass(std::uint8_t pairState, std::uint32_t wasteType)
{
    const bool wasteThroughValve = wasteType == 1 || wasteType == 2;
    if (pairState == 2 || (pairState == 1 && !wasteThroughValve))
        return VALVE_MAY_MOVE;
    return pairState == 1 ? 1 : 0;
}

// Two frypot numbers share one index: 2 and 3 give 0, 4 and 5 give 1. 0, for none chosen, also
// gives 0. The argument has to be 0 or at least 2.
std::uint8_t FILTER_frypotRequestIndex(std::uint8_t frypot)
{
    return frypot != 0 ? static_cast<std::uint8_t>(frypot / 2 - 1) : 0;
}

namespace {
// Read anew each second by the filling and the pause, so a valve moved meanwhile is noticed at the
// next tick.
std::uint8_t rotateValveClass()
{
    return FILTER_rotateValveClass(GUI_App_GetValvePairStateB(), NVM_paramGetValue(WASTE_OIL_TYPE));
}
void filterPump(std::uint8_t vat, std::uint8_t on)
{
    CAN_Send_Manual_Filter_Cmd(vat, PUMP_UNCHANGED, PUMP_UNCHANGED, on, PUMP_UNCHANGED);
}
}  // namespace

// The rotation's end on the vat: off when it runs and no valve is in error,
// its view back to 0, the vat given back.
void FilterService::rotateVatBack()
{
    const std::uint8_t v = vat();
    // With a valve error the vat is not switched off, but its view is still set to 0 and the end
    // is posted.
    if (services_->vat_state(v) != 0 && services_->any_valve_error() == 0)
        services_->switch_vat_off(v);
    services_->view_state_set(v, 0);
    endPost();
}

// The board's filter complete ends the rotation; the state's exit gives the
// vat back (once: a second 705 could end the main machine's next hand-off).
void FilterService::rotateCompleted()
{
    services_->dispose_done(vat());
    services_->oil_life_reset(vat());
    NVM_paramSetValue(DISPOSE_BYPASS_COUNT, 0);
    // The idle request leaves the state after this returns, and the exit then calls rotateVatBack.
    // Posting the end here as well would tell the main machine twice.
    postSelf(&kIdleRequest);
}

// Parent of the rotation steps. Its exit clears the source board's answer and the chosen frypot.
// An answer of 1 left from this rotation would otherwise let the next one go on before its source
// has been drained.
QState FilterService::rotateShortening(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_EXIT:
        CAN_FrypotResponseClear();
        services_->rotate_frypot_clear();
        return handled();
    case QSIG_INIT:
        return tran(&FilterService::rotateStart);
    }
    return super(&FilterService::disposeAndRotate);
}

// Asks whether to rotate. A no falls back to the refill of the oil system: bulk tank or by hand.
// With another system type the question stays open.
QState FilterService::rotateStart(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(38);
        return handled();
    case UI_BUTTON_CONFIRM:
        return tran(&FilterService::SelectVatToRotateOil);
    case UI_BUTTON_CANCEL:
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

// Takes the frypot chosen on the panel. 0 means that none is chosen, and the question then stays;
// otherwise the source's draining begins. The number is kept in rotateFrypot_, which the later
// requests use.
QState FilterService::SelectVatToRotateOil(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(39);
        return handled();
    case UI_BUTTON_CONFIRM:
        rotateFrypot_ = services_->rotate_frypot();
        CAN_Send_RotateOilValveRequest(ROTATE_MSG, rotateFrypot_, ROTATE_STEP_DRAIN);
        if (rotateFrypot_ == 0)
            return handled();
        return tran(&FilterService::rotateDrainSource);
    case UI_BUTTON_CANCEL:
        return tran(&FilterService::rotateReselect);
    }
    return super(&FilterService::rotateShortening);
}

// A cancel brings the same prompt up again: after a quarter of a second the machine is back at the
// choice. Presses in between do nothing.
QState FilterService::rotateReselect(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(39);
        timeEvt_.armX(RESELECT_TICKS, 0);
        return handled();
    case QSIG_EXIT:
        timeEvt_.disarm();
        return handled();
    case FILTER_SERVICE_TIMEOUT_SIG:
        return tran(&FilterService::SelectVatToRotateOil);
    }
    return super(&FilterService::rotateShortening);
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
        // Until the source answers 1 the question is simply repeated at the next tick.
        if (CAN_FrypotResponseGet() != 1)
            return handled();
        CAN_Send_RotateOilValveRequest(ROTATE_MSG, rotateFrypot_, ROTATE_STEP_DRAIN);
        holdAnswer(ANSWER_CONFIRM);
        // Dropped here so that the valve request and the confirm go out once; the state then waits
        // for the board's button request. The exit drops it again, which does no harm.
        unsubscribe(TICK_1S_SIG);
        return handled();
    case FIB_BUTTON_REQUEST_SIG:
        return tran(&FilterService::DrainValveClosing);
    }
    return super(&FilterService::rotateShortening);
}

// The filling time is loaded just as this step ends, so rotateFilling can be left and entered
// again later without starting the time over.
QState FilterService::DrainValveClosing(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(40);
        subscribe(FIB_BUTTON_REQUEST_SIG);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_BUTTON_REQUEST_SIG);
        return handled();
    case FIB_BUTTON_REQUEST_SIG:
        NVM_paramSetValue(FIB_STEP_TIMEOUT, ROTATE_FILL_SECONDS);
        return tran(&FilterService::ReturnValveOpening);
    }
    return super(&FilterService::rotateShortening);
}

// Gives the board its confirm one second after entry, once, and waits for its button request
// before the pump starts. The rotation also comes through here after the pan had been taken out,
// with the time that was left.
QState FilterService::ReturnValveOpening(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(42);
        subscribe(FIB_BUTTON_REQUEST_SIG);
        timeEvt_.armX(ONE_SECOND_TICKS, 0);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_BUTTON_REQUEST_SIG);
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
        // Uses the first second already on entry: a time of 270 is shown as 269. Each return to
        // this state costs one second in the same way.
        stepTimeCountDown();
        // Marks the filling step; rotateInsertPanWait checks it before it lets the rotation go on.
        rotateOilStep.store(ROTATE_FILLING);
        panExpected.store(PAN_CONSUMED);
        subscribe(TICK_1S_SIG);
        filterPump(v, 1);
        return handled();
    case QSIG_EXIT:
        unsubscribe(TICK_1S_SIG);
        filterPump(v, 0);
        return handled();
    case TICK_1S_SIG: {
        const std::uint32_t waste = NVM_paramGetValue(WASTE_OIL_TYPE);
        const bool fill = rotateValveClass() == VALVE_MAY_MOVE;
        // The second is counted before the tests below, so it is used up also when the state is
        // left at this tick.
        const std::uint16_t left = FILTER_stepTimeoutTick();
        services_->dispose_set_time(v, left);
        // A missing pan goes before the end of the time. With both at the same tick the pan is
        // asked for first, and the expired time is noticed after the return.
        if (NVM_paramGetValue(FILTER_PAN_SWITCH) == PAN_OUT)
            return tran(&FilterService::rotateInsertPanWait);
        if (left == 0)
            return tran(&FilterService::RotateOilRemovePan);
        // Goes on when the valves allow it, or when the waste type is not 1 or 2 and so does not
        // use the dispose valve. Type 1 with class 1 pauses; type 3 goes on with any class.
        if (fill || waste == 0 || waste > 2)
            return handled();
        return tran(&FilterService::rotatePaused);
    }
    }
    return super(&FilterService::rotateShortening);
}

// The pump is already off, stopped by the exit of rotateFilling, and the time does not run here.
// The valve class is tested once a second and the filling resumes at 2.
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
        if (rotateValveClass() == VALVE_MAY_MOVE)
            return tran(&FilterService::rotateFilling);
        return handled();
    }
    return super(&FilterService::rotateShortening);
}

// Goes back through ReturnValveOpening and not straight to the filling, so the board gets its
// confirm again and starts the pump step itself. The pan switch reads 0 when the pan is in.
QState FilterService::rotateInsertPanWait(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(14);
        timeEvt_.armX(ROTATE_PAN_POLL_TICKS, ROTATE_PAN_POLL_TICKS);
        return handled();
    case QSIG_EXIT:
        timeEvt_.disarm();
        return handled();
    case FILTER_SERVICE_TIMEOUT_SIG:
        if (NVM_paramGetValue(FILTER_PAN_SWITCH) == 0 && rotateOilStep.load() == ROTATE_FILLING)
            return tran(&FilterService::ReturnValveOpening);
        return handled();
    }
    return super(&FilterService::rotateShortening);
}

// The time is up. The operator takes the pan out, and the pan switch, not a button, shows that it
// has happened.
QState FilterService::RotateOilRemovePan(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(12);
        timeEvt_.armX(ROTATE_PAN_POLL_TICKS, ROTATE_PAN_POLL_TICKS);
        return handled();
    case QSIG_EXIT:
        timeEvt_.disarm();
        return handled();
    case FILTER_SERVICE_TIMEOUT_SIG:
        if (NVM_paramGetValue(FILTER_PAN_SWITCH) == PAN_OUT)
            return tran(&FilterService::RotateOilIsPanEmpty);
        return handled();
    }
    return super(&FilterService::rotateShortening);
}

// A yes sends the end step for the chosen frypot. A no loads 270 seconds and pumps again, so the
// remaining oil gets a full run.
QState FilterService::RotateOilIsPanEmpty(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(13);
        return handled();
    case UI_BUTTON_CONFIRM:
        CAN_Send_RotateOilValveRequest(ROTATE_MSG, rotateFrypot_, ROTATE_STEP_END);
        return tran(&FilterService::RotateOilInsertPan);
    case UI_BUTTON_CANCEL:
        NVM_paramSetValue(FIB_STEP_TIMEOUT, ROTATE_FILL_SECONDS);
        return tran(&FilterService::rotateFilling);
    }
    return super(&FilterService::rotateShortening);
}

// The last step. The entry answers the board with a cancel, then each second with the pan in place
// tells it that the disposal has ended, until it reports filter complete. The vat is given back in
// the exit, so a reset at this point gives it back as well.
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
        rotateVatBack();
        return handled();
    case FILTER_SERVICE_TIMEOUT_SIG:
        if (NVM_paramGetValue(FILTER_PAN_SWITCH) == 0)
            CAN_Send_FILTER_REQ_Cmd(REQ_DISPOSE_END, ACTION_STOP, 0, vat());
        return handled();
    case FIB_FILTER_COMPLETE_SIG:
        rotateCompleted();
        return handled();
    }
    return super(&FilterService::rotateShortening);
}

// The rotation was declined and the operator fills the frypot. The confirm tells the board the
// disposal's end; its filter-complete status finishes, and the exit gives the vat back.
QState FilterService::ManuallyFillOilToFrypot(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(8);
        subscribe(FIB_FILTER_COMPLETE_SIG);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_FILTER_COMPLETE_SIG);
        rotateVatBack();
        return handled();
    case UI_BUTTON_CONFIRM:
        CAN_Send_FILTER_REQ_Cmd(REQ_DISPOSE_END, ACTION_STOP, 0, vat());
        return handled();
    case FIB_FILTER_COMPLETE_SIG:
        rotateCompleted();
        return handled();
    }
    return super(&FilterService::rotateShortening);
}

// Declines the rotation on the board, then waits for its button request before the bulk fill. The
// change goes through a posted event, because the top state makes the transition into the other
// family.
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
        postSelf(&kBulkFill);
        return handled();
    }
    return super(&FilterService::rotateShortening);
}

// ---- fill from the drain pan ----------------------------------------------------------------------
// The board pumps the pan's oil back into the vat; it ends the service with
// its filter-complete status.

namespace {
constexpr std::uint8_t REQ_FILL_FROM_PAN = 7;
// The button request is included, although only the step that closes the return valve gives it a
// meaning; in the other steps it passes through unhandled.
constexpr std::array<QSignal, 7> kFillFromPanSubscriptions{
    FIB_FILLING_SIG, FIB_DISPOSE_VALVE_CLOSED_SIG, FIB_FILTER_COMPLETE_SIG, FIB_FILTER_CHANGE_FILTER_PAD_INIT_SIG,
    FIB_PUMP_NOT_FILLING_SIG, FIB_RETURN_VALVE_CLOSING_SIG, FIB_BUTTON_REQUEST_SIG};
}  // namespace

// A fill ended by the board (fill from the drain pan, fill from bulk): the
// vat switched off before it is given back (the state's exit does it again,
// harmlessly): the main machine's filter-mode exit must find it off.
void FilterService::fillEnd()
{
    // The vat goes off first, then the end is posted: in the other order the main machine could
    // find a vat that is still filtering.
    vatBack(vat(), 0, true);
    endPost();
}

// Parent of the steps that pump the pan's oil back. The view is set without saving the old one, as
// the vat ends off with view 0. The reload flag set on entry makes the first filling second take
// its time from the board's step time.
QState FilterService::fillVatFromDrainPan(QEvt const* e)
{
    const std::uint8_t v = vat();
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->view_state_set(v, VIEW_FILL_FROM_PAN);
        for (QSignal s : kFillFromPanSubscriptions)
            subscribe(s);
        if (services_->vat_state(v) != 0)
            services_->sib_set_point(v, 0);
        FILTER_MAIN_fillTimerReload().store(1);
        return handled();
    case QSIG_EXIT:
        // Covers the ways out that did not go through fillEnd, such as a board reset or the
        // hand-off for a pad change. After fillEnd the vat is already off and this changes
        // nothing.
        vatBack(v, 0, true);
        for (QSignal s : kFillFromPanSubscriptions)
            unsubscribe(s);
        panExpected.store(PAN_CONSUMED);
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
    case FIB_FILTER_CHANGE_FILTER_PAD_INIT_SIG:
        // A hand-off and not an end: the main machine continues with the change of the filter pad.
        handOff(FILTER_SERVICE_PAD_CHANGE_SIG);
        return tran(&FilterService::serviceIdle);
    // The pump ran without filling the vat: the E41 record and the error are set for this vat
    // before the panel is closed and the service ended.
    case FIB_PUMP_NOT_FILLING_SIG:
        services_->e41_update(0, 2, v);
        services_->error_set(SYSTEM_ERROR_E41, 0);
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
    // The switch reads 0 with the pan in, which goes on to the question, and 1 with it out, which
    // shows the prompt once. Another reading changes nothing, and the next poll looks again.
    switch (e->sig) {
    case QSIG_ENTRY:
        promptPending_ = 1;
        timeEvt_.armX(PAN_POLL_TICKS, PAN_POLL_TICKS);
        return handled();
    case QSIG_EXIT:
        timeEvt_.disarm();
        return handled();
    case FILTER_SERVICE_TIMEOUT_SIG:
        switch (NVM_paramGetValue(FILTER_PAN_SWITCH)) {
        case 0:
            promptPending_ = 1;
            return tran(&FilterService::fillConfirm);
        case PAN_OUT:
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

// Both buttons lead to fillConfirmWait, a child of this state. The board's two answers therefore
// stay subscribed, and its refused status ends the service after a cancel as well.
QState FilterService::fillConfirm(QEvt const* e)
{
    const std::uint8_t v = vat();
    switch (e->sig) {
    case QSIG_ENTRY:
        fillShow(0);
        for (QSignal s : kBoardAnswerSubscriptions)
            subscribe(s);
        panExpected.store(PAN_CONSUMED);
        return handled();
    case QSIG_EXIT:
        for (QSignal s : kBoardAnswerSubscriptions)
            unsubscribe(s);
        return handled();
    case UI_BUTTON_CONFIRM:
        CAN_Send_FILTER_REQ_Cmd(REQ_FILL_FROM_PAN, ACTION_START, 0, v);
        return tran(&FilterService::fillConfirmWait);
    case UI_BUTTON_CANCEL:
        CAN_Send_FILTER_REQ_Cmd(REQ_FILL_FROM_PAN, ACTION_STOP, 0, v);
        services_->fill_from_pan_close(v);
        return tran(&FilterService::fillConfirmWait);
    case FIB_REQUEST_ACCEPTED_SIG:
        return tran(&FilterService::fillAccepted);
    case FIB_REQUEST_REFUSED_SIG:
        fillEnd();
        return tran(&FilterService::serviceIdle);
    }
    return super(&FilterService::fillVatFromDrainPan);
}

// Swallows further presses, so that a start or a stop is sent once; the board's answer is taken by
// fillConfirm.
QState FilterService::fillConfirmWait(QEvt const* e)
{
    switch (e->sig) {
    case UI_BUTTON_CONFIRM:
    case UI_BUTTON_CANCEL:
        return handled();
    }
    return super(&FilterService::fillConfirm);
}

// Nothing to show or press: the board's filling status, taken by the parent, starts the count.
QState FilterService::fillAccepted(QEvt const* e)
{
    (void)e;
    return super(&FilterService::fillVatFromDrainPan);
}

// Shows a stopped time until the first tick loads the real one. The exit sets the reload flag, so
// an interrupted fill starts its time anew when the board reports filling again.
QState FilterService::fillFromPanFilling(QEvt const* e)
{
    const std::uint8_t v = vat();
    switch (e->sig) {
    case QSIG_ENTRY:
        fillShow(2);
        subscribe(TICK_1S_SIG);
        services_->fill_from_pan_set_time(v, STEP_TIME_STOPPED);
        return handled();
    case QSIG_EXIT:
        unsubscribe(TICK_1S_SIG);
        FILTER_MAIN_fillTimerReload().store(1);
        return handled();
    case TICK_1S_SIG: {
        const FillTick t = FILTER_fillCountDown(FILTER_MAIN_fillTimerReload(), fillSeconds_);
        // From the tick after 0 the board is told to end, and again each second while this state
        // lasts, so one lost message does not keep the pump running.
        if (t.stop)
            CAN_Send_FILTER_REQ_Cmd(REQ_DISPOSE_END, ACTION_STOP, 0, v);
        services_->fill_from_pan_set_time(v, t.shown);
        return handled();
    }
    }
    return super(&FilterService::fillVatFromDrainPan);
}

// The two answers go to the board and the question stays: the board either fills on or reports
// filter complete.
QState FilterService::vatFullConfirm(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        fillShow(3);
        panExpected.store(PAN_CONSUMED);
        return handled();
    case UI_BUTTON_CONFIRM:
        holdAnswer(ANSWER_CONFIRM);
        return handled();
    case UI_BUTTON_CANCEL:
        holdAnswer(ANSWER_CANCEL);
        return handled();
    }
    return super(&FilterService::fillVatFromDrainPan);
}

// The button request is taken in this step alone and brings up the question whether the vat is
// full.
QState FilterService::fillReturnValveClosing(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        fillShow(13);
        return handled();
    case FIB_BUTTON_REQUEST_SIG:
        return tran(&FilterService::vatFullConfirm);
    }
    return super(&FilterService::fillVatFromDrainPan);
}

QState FilterService::fillDrainValveCheck(QEvt const* e)
{
    if (e->sig == QSIG_ENTRY) {
        fillShow(9);
        panExpected.store(PAN_CONSUMED);
        return handled();
    }
    return super(&FilterService::fillVatFromDrainPan);
}

QState FilterService::fillFilterPanCheck(QEvt const* e)
{
    if (e->sig == QSIG_ENTRY) {
        fillShow(8);
        panExpected.store(PAN_CONSUMED);
        return handled();
    }
    return super(&FilterService::fillVatFromDrainPan);
}

// This prompt and the next appear on the maintenance panel, not on the fill panel, and have no
// buttons of their own.
QState FilterService::fillDisposeValveCheck1(QEvt const* e)
{
    if (e->sig == QSIG_ENTRY) {
        services_->maint_filter_show(vat(), 45);
        return handled();
    }
    return super(&FilterService::fillVatFromDrainPan);
}

QState FilterService::fillDisposeValveCheck2(QEvt const* e)
{
    if (e->sig == QSIG_ENTRY) {
        services_->maint_filter_show(vat(), 46);
        return handled();
    }
    return super(&FilterService::fillVatFromDrainPan);
}

// ---- disposal with the disposal unit ------------------------------------------------------------

QState FilterService::disposeUnit(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        viewSave(vat(), VIEW_DISPOSE);
        for (QSignal s : kDisposeUnitSubscriptions)
            subscribe(s);
        // disposeAndRotate has just set the state to 0 in its own entry, which runs first; the
        // unit's disposal sets it to 1 for as long as it lasts.
        Filtration_State.store(1);
        return handled();
    case QSIG_EXIT:
        for (QSignal s : kDisposeUnitSubscriptions)
            unsubscribe(s);
        panExpected.store(PAN_CONSUMED);
        Filtration_State.store(0);
        return handled();
    case QSIG_INIT:
        // The unit's disposal opens with the question; no request has gone to the board before it
        // is confirmed.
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

// With a suspended filter waiting, the start goes to the board at once; otherwise the pan is taken
// out and checked first, and sduPanEmptyConfirm sends it.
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

// The prompt stays until the switch shows the pan out, looked at four times a second.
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

// The yes is what starts the disposal on the board. The no stops it, closes the panel and restores
// the view before the end is posted.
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

// No prompt here: the start has been sent, and the board's button request asks for the unit.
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

// The set point is saved before the heating is taken down, as its saved value is what a later
// restore gives back. The confirm answers the board, and the board's request brings the next
// question.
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

// The yes goes on to the start question without telling the board. A no cancels with an answer,
// since the board has already started its sequence and is waiting.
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

// Here the confirm is an answer and not a start request as in the other variants: the unit's start
// was sent before the unit was inserted.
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

// Oil life and disposal record are updated when the oil begins to leave, not when the operator
// agreed to it. The time shown is information only; the board's button request ends the step.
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

// The relay is released in the exit, so it goes off with the board's request and also with a
// reset.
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

// The drain-closing status is subscribed for this step alone, so it cannot start the alert at
// another point of the unit's disposal.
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

// Plays until the board reports its next status, which the parent takes; the exit stops the tune.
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

// The board is answered before the refill is chosen. A system that is neither rotating nor bulk
// goes to the manual fill, an unknown type included.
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

// Waits for the board between the unit's disposal and the bulk fill: its button request opens the
// fill question.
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

// Like the two prompts below, shown when the board reports its condition and left with its next
// status.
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

// ---- disposal to the bulk tank ------------------------------------------------------------------

QState FilterService::disposeBulk(QEvt const* e)
{
    // The bulk disposal drains the vat to the pan and pumps the pan to the tank. Steps are entered
    // from the board's statuses in the cases below, so their order is the board's; the children
    // add the answers and counts.
    switch (e->sig) {
    case QSIG_ENTRY:
        viewSave(vat(), VIEW_DISPOSE);
        for (QSignal s : kDisposeBulkSubscriptions)
            subscribe(s);
        return handled();
    case QSIG_EXIT:
        for (QSignal s : kDisposeBulkSubscriptions)
            unsubscribe(s);
        panExpected.store(PAN_CONSUMED);
        return handled();
    case QSIG_INIT:
        return tran(&FilterService::bulkDisposeConfirm);
    case FIB_DRAINING_SIG:
        return tran(&FilterService::bulkDraining);
    case FIB_DISPOSE_VALVE_OPEN_SIG:
        return tran(&FilterService::bulkCloseDisposeValve);
    // The meaning of the button request when the active step has none of its own: the disposal is
    // over and the refill is chosen.
    case FIB_BUTTON_REQUEST_SIG:
        switch (disposeButtonRequest()) {
        case Refill::Rotate:
            return handled();
        case Refill::Bulk:
            return tran(&FilterService::bulkFillConfirmAfterRotate);
        case Refill::Manual:
            return tran(&FilterService::bulkManualFill);
        case Refill::None:
            break;
        }
        break;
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
    switch (e->sig) {
    case QSIG_ENTRY:
        disposeConfirmEntry(0);
        return handled();
    // Ignored while the question is open. Without this case the parent would take the request as
    // the end of the disposal and choose a refill.
    case FIB_BUTTON_REQUEST_SIG:
        return handled();
    case UI_BUTTON_CONFIRM:
        // Counted as confirmed for the main machine's vat, as in the other variants, before the
        // way on is chosen.
        FILTER_countFilterConfirmedOf(services_->main_vat());
        if (tpmDisplayPending.load() == 1)
            return tran(&FilterService::bulkStartDispose);
        return tran(&FilterService::bulkRemovePanCheck);
    case UI_BUTTON_CANCEL:
        return disposeCancelResume();
    }
    return super(&FilterService::disposeBulk);
}

// Asks for the pan to be taken out and goes on when the switch shows it.
QState FilterService::bulkRemovePanCheck(QEvt const* e)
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
            return tran(&FilterService::bulkPanEmptyConfirm);
        return handled();
    }
    return super(&FilterService::disposeBulk);
}

// A no ends the service before a start has been sent; the stop is sent all the same. The yes leads
// to the start question.
QState FilterService::bulkPanEmptyConfirm(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(19);
        return handled();
    case UI_BUTTON_CONFIRM:
        return tran(&FilterService::bulkStartDispose);
    case UI_BUTTON_CANCEL:
        disposeStop();
        services_->dispose_close(vat());
        viewRestore(vat());
        if (services_->tpm_done() == 1)
            NVM_paramAddValue(DISPOSE_BYPASS_COUNT, 1);
        endPost();
        return tran(&FilterService::serviceIdle);
    }
    return super(&FilterService::disposeBulk);
}

// The button request has its own meaning here: the board found the tank full instead of starting
// to drain.
QState FilterService::bulkStartDispose(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(20);
        return handled();
    case QSIG_EXIT:
        services_->filter_countdown_reset(vat());
        return handled();
    case UI_BUTTON_CONFIRM:
        // Request, heating down, new oil life: the state then stays until the board reports
        // draining or the tank full.
        CAN_Send_FILTER_REQ_Cmd(REQ_DISPOSE, ACTION_START, 0, vat());
        heatingDown();
        services_->oil_life_reset(vat());
        return handled();
    case UI_BUTTON_CANCEL:
        return disposeCancelResume();
    case FIB_BUTTON_REQUEST_SIG:
        return tran(&FilterService::bulkTankFullCheck);
    }
    return super(&FilterService::disposeBulk);
}

// The entry counts a second as well as showing the time. The button request, taken before the
// parent sees it, leads to the question whether the vat is empty.
QState FilterService::bulkDraining(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(10);
        subscribe(TICK_1S_SIG);
        setPointSave(vat());
        stepTimeCountDown();
        panExpected.store(PAN_CONSUMED);
        services_->dispose_record(vat());
        return handled();
    case QSIG_EXIT:
        unsubscribe(TICK_1S_SIG);
        return handled();
    case TICK_1S_SIG:
        stepTimeCountDown();
        return handled();
    case FIB_BUTTON_REQUEST_SIG:
        return tran(&FilterService::bulkVatEmpty);
    }
    return super(&FilterService::disposeBulk);
}

// The operator's yes goes to the board, and the board's request moves on. Leaving in any way
// releases the relay.
QState FilterService::bulkVatEmpty(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(6);
        panExpected.store(PAN_CONSUMED);
        return handled();
    case QSIG_EXIT:
        services_->sib_v_relay(vat(), 0);
        return handled();
    case UI_BUTTON_CONFIRM:
        holdAnswer(ANSWER_CONFIRM);
        return handled();
    case FIB_BUTTON_REQUEST_SIG:
        return tran(&FilterService::bulkCleanComplete);
    }
    return super(&FilterService::disposeBulk);
}

// Has no case for the button request, so one arriving here is taken by disposeBulk as the refill
// step; normally the drain-closing status comes first and starts the alert.
QState FilterService::bulkCleanComplete(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(7);
        panExpected.store(PAN_CONSUMED);
        return handled();
    case UI_BUTTON_CONFIRM:
        holdAnswer(ANSWER_CONFIRM);
        return handled();
    }
    return super(&FilterService::disposeBulk);
}

// The tune lasts as long as the state. Unlike the unit's alert, the board's button request leads
// from here to opening the dispose valve.
QState FilterService::bulkAlert(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(22);
        tune(TUNE_DISPOSE_ALERT, true);
        return handled();
    case QSIG_EXIT:
        tune(TUNE_DISPOSE_ALERT, false);
        return handled();
    case FIB_BUTTON_REQUEST_SIG:
        return tran(&FilterService::bulkOpenDisposeValve);
    }
    return super(&FilterService::disposeBulk);
}

QState FilterService::bulkOpenDisposeValve(QEvt const* e)
{
    if (e->sig == QSIG_ENTRY) {
        show(11);
        return handled();
    }
    return super(&FilterService::disposeBulk);
}

// The time is shown as stored on entry and counted from the first tick. A button request during
// the pumping means the tank is full.
QState FilterService::bulkDisposing(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(5);
        stepTimeShow();
        subscribe(FIB_REMOVE_PAN_SIG);
        subscribe(TICK_1S_SIG);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_REMOVE_PAN_SIG);
        unsubscribe(TICK_1S_SIG);
        return handled();
    case TICK_1S_SIG:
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

// The remove-pan status brought the operator here; the board's button request then asks whether
// the pan is empty.
QState FilterService::bulkRemovePan(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(12);
        return handled();
    case FIB_BUTTON_REQUEST_SIG:
        return tran(&FilterService::bulkPanEmptyCheck);
    }
    return super(&FilterService::disposeBulk);
}

// Both answers go to the board. A button request after them is left to the parent, which chooses
// the refill.
QState FilterService::bulkPanEmptyCheck(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(13);
        return handled();
    case UI_BUTTON_CONFIRM:
        holdAnswer(ANSWER_CONFIRM);
        return handled();
    case UI_BUTTON_CANCEL:
        holdAnswer(ANSWER_CANCEL);
        return handled();
    }
    return super(&FilterService::disposeBulk);
}

// Ends the disposal without a refill: the operator's confirm is sent and the relay released, then
// the filter-complete status closes the panel as done, switches the vat off, posts the end and
// restarts the oil life and the bypass count.
QState FilterService::bulkTankFullCheck(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(9);
        subscribe(FIB_FILTER_COMPLETE_SIG);
        setPointSave(vat());
        panExpected.store(PAN_CONSUMED);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_FILTER_COMPLETE_SIG);
        return handled();
    case UI_BUTTON_CONFIRM:
        holdAnswer(ANSWER_CONFIRM);
        services_->sib_v_relay(vat(), 0);
        return handled();
    case FIB_FILTER_COMPLETE_SIG: {
        const std::uint8_t v = vat();
        services_->dispose_done(v);
        if (services_->vat_state(v) != 0)
            services_->switch_vat_off(v);
        endPost();
        services_->view_state_set(v, 0);
        services_->oil_life_reset(v);
        NVM_paramSetValue(DISPOSE_BYPASS_COUNT, 0);
        return tran(&FilterService::serviceIdle);
    }
    }
    return super(&FilterService::disposeBulk);
}

// The end of a disposal whose refill is over: on filter complete the vat goes off first, then the
// end is posted and the view set to 0.
QState FilterService::bulkReturnValveClosing(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        show(23);
        subscribe(FIB_FILTER_COMPLETE_SIG);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_FILTER_COMPLETE_SIG);
        return handled();
    case FIB_FILTER_COMPLETE_SIG: {
        const std::uint8_t v = vat();
        services_->dispose_done(v);
        if (services_->vat_state(v) != 0)
            services_->switch_vat_off(v);
        endPost();
        services_->view_state_set(v, 0);
        return tran(&FilterService::serviceIdle);
    }
    }
    return super(&FilterService::disposeBulk);
}

// The confirm reports the manual fill to the board; disposeCompleted runs when the board reports
// filter complete.
QState FilterService::bulkManualFill(QEvt const* e)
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
    return super(&FilterService::disposeBulk);
}

QState FilterService::bulkCloseDisposeValve(QEvt const* e)
{
    if (e->sig == QSIG_ENTRY) {
        // The valve, hose and missing-pan prompts of the bulk disposal use the drain-to-pan panel,
        // so their numbers are the ones of drainShow and not of show.
        services_->drain_to_pan_show(vat(), 4);
        return handled();
    }
    return super(&FilterService::disposeBulk);
}

QState FilterService::bulkWandHoseClose(QEvt const* e)
{
    if (e->sig == QSIG_ENTRY) {
        services_->drain_to_pan_show(vat(), 13);
        return handled();
    }
    return super(&FilterService::disposeBulk);
}

QState FilterService::bulkPanRemoved(QEvt const* e)
{
    if (e->sig == QSIG_ENTRY) {
        services_->drain_to_pan_show(vat(), 2);
        return handled();
    }
    return super(&FilterService::disposeBulk);
}

// ---- fill from bulk -------------------------------------------------------------------------------

QState FilterService::fillVatFromBulk(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->view_state_set(vat(), VIEW_FILL_FROM_BULK);
        for (QSignal s : kBulkFillSubscriptions)
            subscribe(s);
        // The heating board goes to 0 only for a vat that is not in state 0; the set point itself
        // is not saved, as the vat is switched off at the end.
        if (services_->vat_state(vat()) != 0)
            services_->sib_set_point(vat(), 0);
        Filtration_State.store(1);
        return handled();
    case QSIG_EXIT:
        // The give-back is in the exit, so each way out of the fill, a reset included, switches
        // the vat off and posts the end in that order. The filter-complete case therefore only
        // closes the panel.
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

// Stays on both buttons and waits for the board's answer: accepted goes on, refused ends the
// service, which is also how a cancel finishes.
QState FilterService::bulkFillConfirm(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        bulkShow(0);
        subscribe(FIB_REQUEST_REFUSED_SIG);
        subscribe(FIB_REQUEST_ACCEPTED_SIG);
        panExpected.store(PAN_CONSUMED);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_REQUEST_REFUSED_SIG);
        unsubscribe(FIB_REQUEST_ACCEPTED_SIG);
        return handled();
    case UI_BUTTON_CONFIRM:
        CAN_Send_FILTER_REQ_Cmd(REQ_FILL_FROM_BULK, ACTION_START, 0, vat());
        return handled();
    case UI_BUTTON_CANCEL:
        CAN_Send_FILTER_REQ_Cmd(REQ_FILL_FROM_BULK, ACTION_STOP, 0, vat());
        services_->bulk_close(vat());
        return handled();
    case FIB_REQUEST_ACCEPTED_SIG:
        return tran(&FilterService::bulkFillAccepted);
    case FIB_REQUEST_REFUSED_SIG:
        fillEnd();
        return tran(&FilterService::serviceIdle);
    }
    return super(&FilterService::fillVatFromBulk);
}

// Waits without a prompt for the board's press-and-hold status.
QState FilterService::bulkFillAccepted(QEvt const* e)
{
    (void)e;
    return super(&FilterService::fillVatFromBulk);
}

// The button is held to fill: pressing arrives as confirm, letting go as cancel. Pressing again
// clears the note of an earlier release, so only the last action before the filling counts.
QState FilterService::bulkPressAndHold(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        holdReleased_ = 0;
        subscribe(FIB_FILLING_SIG);
        bulkShow(2);
        panExpected.store(PAN_CONSUMED);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_FILLING_SIG);
        return handled();
    case UI_BUTTON_CONFIRM:
        holdReleased_ = 0;
        holdAnswer(ANSWER_CONFIRM);
        return handled();
    case UI_BUTTON_CANCEL:
        // Released before the board fills: kept, so filling stops at once.
        holdReleased_ = 1;
        return handled();
    case FIB_FILLING_SIG:
        return tran(&FilterService::bulkFilling);
    }
    return super(&FilterService::fillVatFromBulk);
}

// A release noted before the board began is answered with a cancel right on entry, and the note is
// cleared so that it cannot stop the next run. A release during the filling is sent at once.
QState FilterService::bulkFilling(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        if (holdReleased_ != 0) {
            holdReleased_ = 0;
            holdAnswer(ANSWER_CANCEL);
        }
        return handled();
    case UI_BUTTON_CANCEL:
        holdAnswer(ANSWER_CANCEL);
        return handled();
    }
    return super(&FilterService::fillVatFromBulk);
}

// Asks whether to go on. Status 58 is taken here so that the parent does not replace this question
// with prompt 5. A no is sent to the board and changes the prompt while its next status is
// awaited.
QState FilterService::bulkStopFilling(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        bulkShow(3);
        panExpected.store(PAN_CONSUMED);
        return handled();
    case FIB_STATUS_58_SIG:
        return handled();
    case UI_BUTTON_CONFIRM:
        holdAnswer(ANSWER_CONFIRM);
        return handled();
    case UI_BUTTON_CANCEL:
        holdAnswer(ANSWER_CANCEL);
        bulkShow(6);
        return handled();
    }
    return super(&FilterService::fillVatFromBulk);
}

// The bulk fill after a disposal or a declined rotation. The board is already waiting with its own
// question, so the buttons answer it instead of sending a new start request. Entering it from a
// disposal also runs the entry of fillVatFromBulk, which subscribes the fill's statuses.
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
        // Any reading other than 0 keeps waiting; the timer repeats, so the next look comes a
        // quarter of a second later.
        if (NVM_paramGetValue(FILTER_PAN_SWITCH) != 0)
            return handled();
        bulkShow(0);
        return tran(&FilterService::bulkFillConfirmAfterRotate);
    }
    return super(&FilterService::bulkFillConfirmAfterRotate);
}

// Shown on the fill panel without buttons, as are the two prompts below; the next status taken by
// fillVatFromBulk replaces them.
QState FilterService::WandHoseCloseFillFromBulk(QEvt const* e)
{
    if (e->sig == QSIG_ENTRY) {
        bulkShow(9);
        return handled();
    }
    return super(&FilterService::fillVatFromBulk);
}

QState FilterService::bulkDisposeValveCheck(QEvt const* e)
{
    if (e->sig == QSIG_ENTRY) {
        bulkShow(1);
        return handled();
    }
    return super(&FilterService::fillVatFromBulk);
}

QState FilterService::bulkPrompt5(QEvt const* e)
{
    if (e->sig == QSIG_ENTRY) {
        bulkShow(5);
        return handled();
    }
    return super(&FilterService::fillVatFromBulk);
}

// ---- manual top-off -------------------------------------------------------------------------------

QState FilterService::manualTopOff(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->view_state_set(vat(), VIEW_TOP_OFF);
        Filtration_State.store(1);
        // Collects the pump seconds of the whole top-off. It is cleared once here and not per
        // press, so the time of several presses adds up.
        topOffSeconds_ = 0;
        holdReleased_ = 0;
        return handled();
    case QSIG_EXIT:
        endPost();
        // The vat gets its end view and is not switched off, unlike after a fill: a topped-off vat
        // goes on working.
        vatBack(vat(), VIEW_TOP_OFF_END, false);
        Filtration_State.store(0);
        panExpected.store(PAN_CONSUMED);
        // Booked in the exit, so runs already added are kept also when a reset ends the top-off.
        topOffAccount();
        return handled();
    case QSIG_INIT:
        return tran(&FilterService::mtoConfirm);
    }
    return super(&FilterService::serviceFilterTop);
}

// Asks for the start and leaves the rest to the board's answer; the answers are subscribed for
// this state and its waiting child.
QState FilterService::mtoConfirm(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        topOffShow(0);
        subscribe(FIB_REQUEST_REFUSED_SIG);
        subscribe(FIB_REQUEST_ACCEPTED_SIG);
        panExpected.store(PAN_CONSUMED);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_REQUEST_REFUSED_SIG);
        unsubscribe(FIB_REQUEST_ACCEPTED_SIG);
        return handled();
    case UI_BUTTON_CONFIRM:
        CAN_Send_FILTER_REQ_Cmd(REQ_TOP_OFF, ACTION_START, 0, vat());
        return tran(&FilterService::mtoConfirmWait);
    case UI_BUTTON_CANCEL:
        CAN_Send_FILTER_REQ_Cmd(REQ_TOP_OFF, ACTION_STOP, 0, vat());
        services_->top_off_close(vat());
        return tran(&FilterService::mtoConfirmWait);
    case FIB_REQUEST_ACCEPTED_SIG:
        return tran(&FilterService::mtoAccepted);
    case FIB_REQUEST_REFUSED_SIG:
        endPost();
        return tran(&FilterService::serviceIdle);
    }
    return super(&FilterService::manualTopOff);
}

// Keeps a second press from sending another start or stop while the board's answer is awaited.
QState FilterService::mtoConfirmWait(QEvt const* e)
{
    switch (e->sig) {
    case UI_BUTTON_CONFIRM:
    case UI_BUTTON_CANCEL:
        return handled();
    }
    return super(&FilterService::mtoConfirm);
}

// Waits for status 58, subscribed for this step alone, before the operator is shown that the
// top-off is ready.
QState FilterService::mtoAccepted(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        subscribe(FIB_STATUS_58_SIG);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_STATUS_58_SIG);
        return handled();
    case FIB_STATUS_58_SIG:
        return tran(&FilterService::mtoReady);
    }
    return super(&FilterService::manualTopOff);
}

// The board's press-and-hold status opens the button step; it can come again later from
// mtoContinue for another press.
QState FilterService::mtoReady(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        subscribe(FIB_PRESS_AND_HOLD_SIG);
        topOffShow(5);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_PRESS_AND_HOLD_SIG);
        return handled();
    case FIB_PRESS_AND_HOLD_SIG:
        return tran(&FilterService::mtoPressAndHold);
    }
    return super(&FilterService::manualTopOff);
}

// Works like the bulk fill's press and hold: a release before the board fills is noted in
// holdReleased_ and acted on in mtoFilling.
QState FilterService::mtoPressAndHold(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        holdReleased_ = 0;
        subscribe(FIB_FILLING_SIG);
        topOffShow(2);
        panExpected.store(PAN_CONSUMED);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_FILLING_SIG);
        return handled();
    case UI_BUTTON_CONFIRM:
        holdReleased_ = 0;
        holdAnswer(ANSWER_CONFIRM);
        return handled();
    case UI_BUTTON_CANCEL:
        holdReleased_ = 1;
        return handled();
    case FIB_FILLING_SIG:
        return tran(&FilterService::mtoFilling);
    }
    return super(&FilterService::manualTopOff);
}

QState FilterService::mtoFilling(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        subscribe(FIB_STOP_FILLING_SIG);
        panExpected.store(PAN_CONSUMED);
        // The run's start is taken when the board reports filling, not when the button is pressed,
        // so waiting for the pump is not counted.
        pumpStart_ = nowSeconds();
        if (holdReleased_ != 0) {
            holdReleased_ = 0;
            holdAnswer(ANSWER_CANCEL);
        }
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_STOP_FILLING_SIG);
        return handled();
    case UI_BUTTON_CANCEL:
        holdAnswer(ANSWER_CANCEL);
        return handled();
    case FIB_STOP_FILLING_SIG:
        return tran(&FilterService::mtoContinue);
    }
    return super(&FilterService::manualTopOff);
}

// Entered when the board has stopped the pump. The operator chooses to go on or to finish, and the
// board answers with press and hold or with filter complete.
QState FilterService::mtoContinue(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        topOffShow(3);
        subscribe(FIB_FILTER_COMPLETE_SIG);
        subscribe(FIB_PRESS_AND_HOLD_SIG);
        panExpected.store(PAN_CONSUMED);
        // Adds this run to the total: a start at 100 and a stop at 107 add 7, and a second run of
        // 5 s makes 12. Only runs that reach this state are added; one cut off by a reset during
        // the filling is not.
        pumpStop_ = nowSeconds();
        // A clock set back during the run counts 0, never a huge run.
        topOffSeconds_ = static_cast<std::uint16_t>(topOffSeconds_ + FILTER_secondsBetween(pumpStart_, pumpStop_));
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_FILTER_COMPLETE_SIG);
        unsubscribe(FIB_PRESS_AND_HOLD_SIG);
        return handled();
    case FIB_FILTER_COMPLETE_SIG:
        services_->top_off_close(vat());
        return tran(&FilterService::serviceIdle);
    case FIB_PRESS_AND_HOLD_SIG:
        return tran(&FilterService::mtoPressAndHold);
    case UI_BUTTON_CONFIRM:
        holdAnswer(ANSWER_CONFIRM);
        return handled();
    case UI_BUTTON_CANCEL:
        holdAnswer(ANSWER_CANCEL);
        // The no is sent first, then the prompt changes to show that the end is awaited; filter
        // complete closes the panel.
        topOffShow(6);
        return handled();
    }
    return super(&FilterService::manualTopOff);
}

// ---------------------------------------------------------------------------------------------------

QActive* FILTER_SERVICE_getAO() { return g_object.load(); }

// The same object as FILTER_SERVICE_getAO gives, with its own type; null before the init.
FilterService* FILTER_SERVICE_object() { return g_object.load(); }

// Builds the machine on the first call; later calls do nothing, so the one in use is not replaced
// while it runs.
void FILTER_SERVICE_init()
{
    if (g_storage.has_value())
        return;
    g_storage.emplace();
}

// Answers 1, idle, when there is no machine, when the pointer is null or when it is not the live
// machine. A caller waiting for the service to become idle is then not held up.
std::uint8_t FILTER_SERVICE_idleGet(QActive* fs)
{
    const FilterService* me = g_object.load();
    if (fs == nullptr || me == nullptr || fs != me)
        return 1;
    return me->idle() ? 1 : 0;
}

// Posts the request and returns; the work starts when the machine handles the event in its idle
// state. The vat is passed on as given and reduced to left or right there. Without a machine the
// request is traced and dropped, and no end event follows.
void FILTER_SERVICE_request(std::uint32_t kind, std::uint8_t vat)
{
    FilterService* fs = g_object.load();
    if (fs == nullptr) {
        UIC_TRACE("filter service request %u vat %u: no filter service", kind, vat);
        return;
    }
    QACTIVE_POST(fs, qf::new_event<FilterRequestEvt>(FILTER_SERVICE_REQUEST_SIG, kind, vat, 0u));
}

// These wrappers let code outside the machine, such as the pan-to-waste states, use the same save
// and restore steps. They share the parameters and the one remembered view with the machine, so a
// save from outside replaces what the machine has saved for that vat.
void FILTER_SERVICE_setPointSave(std::uint8_t vat) { setPointSaveWith(liveServices(), vat); }
void FILTER_SERVICE_setPointRestore(std::uint8_t vat) { setPointRestoreWith(liveServices(), vat); }
void FILTER_SERVICE_viewSave(std::uint8_t vat, std::uint8_t view) { viewSaveWith(liveServices(), vat, view); }
void FILTER_SERVICE_viewRestore(std::uint8_t vat) { viewRestoreWith(liveServices(), vat); }
void FILTER_SERVICE_disposeStart() { disposeStartSteps(); }
