/*
 * Runs filtrations as a hierarchical state machine. A request is posted as an event, taken in
 * idle, reserved with the filter board over CAN, and then led into the sequence of its kind or
 * handed to the filter service; gotoidle and FILTER_END_SIG bring it back to idle. States pass
 * what they do not take to filterMainTop, which answers resets, errors, power keys and valve
 * requests. The states share the kind, vat and option of the request, and idle's entry resets the
 * flags of a run. Hardware and screens are reached through a replaceable service table.
 */
#include "filtration/filter_main/filter_main.h"

#include "can/can_send.h"
#include "can/can_signals.h"
#include "can/fib_messages.h"
#include "control/audio/audio_ao.h"
#include "control/boards/board_signals.h"
#include "control/clock/clock_ao.h"
#include "control/clock/clock_timers.h"
#include "control/errors/error_manager.h"
#include "control/boards/sib_board.h"
#include "control/vat/vat_manager.h"
#include "control/vat/vat_signals.h"
#include "control/vat_ui/vat_ui.h"
#include "control/boards/vib_board.h"
#include "filtration/deep_clean/deep_clean.h"
#include "filtration/devices/filter_board.h"
#include "filtration/filter_main/auto_filter.h"
#include "filtration/filter_main/filter_main_internal.h"
#include "filtration/filter_service/filter_service.h"
#include "filtration/filtration_signals.h"
#include "params/histories.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/byte_order.h"
#include "platform/platform_signals.h"
#include "platform/trace.h"
#include "qf/qf_instance.h"
#include "screens/settings/diagnostics/component_check.h"
#include "screens/settings/filtration/filtration_menu.h"
#include "screens/settings/filtration/manual_filtration.h"
#include "ui/app_flags.h"
#include "ui/deferred_action.h"
#include "ui/gui_app.h"
#include "ui/gui_app_filtration.h"
#include "ui/gui_app_valves.h"
#include "ui/header_bar.h"

using namespace filter_main_internal;

namespace {

constexpr int LOC_INIT_TWICE = 10;

// ---- codes --------------------------------------------------------------------------------------
constexpr std::uint8_t RESET_BLOCKED = 8;      // board reset before a blocked request
constexpr std::uint8_t OVERLAY_FILTER_BUSY = 2;
constexpr std::uint32_t TUNE_ALERT = 1;
constexpr std::uint8_t VALVE_RV1 = 0;          // status words of the valve board
constexpr std::uint8_t VALVE_DV2 = 1;
// While RV1 or DV2 reports one of these three words, fibReset holds its board reset back.
constexpr std::uint16_t VALVE_REJECTED = 7;
constexpr std::uint16_t VALVE_MOVING_A = 3;
constexpr std::uint16_t VALVE_MOVING_B = 4;
// Output numbers for driving the valves, which differ from the status words above: DV2 is output 0
// but status word 1, RV1 output 1 but status word 0. Mixing the two sets addresses the other
// valve.
constexpr std::uint8_t VIB_OUT_DV2 = 0;
constexpr std::uint8_t VIB_OUT_RV1 = 1;
constexpr std::uint8_t VIB_OUT_RV4 = 2;
constexpr std::uint8_t VIB_OUT_RV3 = 3;
constexpr std::uint8_t VIB_OUT_4 = 4;

// Stop codes by kind: A for a reservation answered in boil-out, B for the
// board reset. Kinds not listed send nothing.
struct StopRow {
    std::uint32_t kind;
    std::uint8_t a;
    std::uint8_t b;
};
// A code of 0 means no message for that case: kind 20 has no code for the board reset and kind 22
// none for boil-out. Kind 12 is stopped under code 3, not under its own number.
constexpr std::array<StopRow, 16> kStopTable{{
    {3, 3, 3},   {4, 4, 4},   {5, 5, 5},   {6, 6, 6},   {7, 7, 7},     {8, 8, 8},
    {11, 11, 11}, {12, 3, 3}, {19, 19, 19}, {20, 20, 0}, {21, 21, 21}, {22, 0, 22},
    {24, 24, 24}, {25, 25, 25}, {26, 26, 26}, {27, 27, 27},
}};

// What an accepted reservation leads to, by kind.
enum class Next : std::uint8_t { None, Service, Auto, Maint, Manual, PanToWaste, ComponentCheck };
struct TargetRow {
    std::uint32_t kind;
    Next next;
};
// A kind that is absent here gives the same answer as the listed None. filterReserve then does not
// act on the board's acceptance, and the reservation ends through its time-out.
constexpr std::array<TargetRow, 15> kReserveTargets{{
    {5, Next::Service},  {6, Next::Service},  {7, Next::Service},  {8, Next::Service},
    {9, Next::Service},  {10, Next::Service}, {20, Next::Service}, {3, Next::Auto},
    {21, Next::Auto},    {24, Next::Auto},    {4, Next::Maint},    {11, Next::Manual},
    {12, Next::PanToWaste}, {16, Next::ComponentCheck}, {1, Next::None},
}};

Next reserveTarget(std::uint32_t kind)
{
    for (const TargetRow& r : kReserveTargets)
        if (r.kind == kind)
            return r.next;
    return Next::None;
}

// Constant events that carry nothing but their signal. They are queued by address, so they need
// static lifetime, and the receiver finds the kind and vat in the object's own record.
const QEvt kEnd{FILTER_END_SIG, 0, 0};
const QEvt kManualStart{FILTER_MANUAL_START_SIG, 0, 0};
const QEvt kPanToWaste{FILTER_PAN_TO_WASTE_START_SIG, 0, 0};
const QEvt kComponentCheckStart{FILTER_COMPONENT_CHECK_START_SIG, 0, 0};
const QEvt kDeepCleanRequest{FIB_DEEP_CLEAN_REQUEST_SIG, 0, 0};

// The board-reset answers, the board's valve requests and its statuses the
// top state takes for every sequence.
constexpr std::array<QSignal, 22> kTopSubscriptions{
    FIB_RESET_REQ_SIG, FIB_RESET_ANSWER_2_SIG, FIB_RESET_ANSWER_8_SIG, FIB_ERROR_STATUS_SIG, 295, 385, 252, 388,
    403, 391, 404, 407, 408, 396, FIB_DRAIN_OPEN_SIG, FIB_DRAIN_CLOSE_SIG, FIB_RV3_OPEN_SIG, FIB_RV4_OPEN_SIG,
    FIB_RV1_OPEN_SIG, FIB_RV3_CLOSE_SIG, FIB_RV1_CLOSE_SIG, FIB_RV4_CLOSE_SIG,
};

SibBoard* sib(std::uint8_t vat) { return SIB_getAO(vat); }
Vat* vatAo(std::uint8_t vat) { return VAT_getAO(vat); }

// ---- the program's services: each calls its owner by name ---------------------------------------
const FilterMainServices kProgram{
    .vat_state = [](std::uint8_t v) -> std::uint8_t { return vatAo(v) != nullptr ? VAT_stateGet(vatAo(v)) : 0; },
    .filter_busy = [] { return getFilterstatus(); },
    .filter_busy_set = [](std::uint32_t on) { setFilterstatus(on); },
    .vib_busy = [] { return GUI_App_GetVibBusyFlag(); },
    .trigger_mode = [](std::uint32_t mode) { GUI_App_SetTriggerMode(mode); },
    .overlay_request = [](std::uint32_t step, std::uint32_t v, std::uint32_t mode) { UI_RequestVatOverlay(step, v, mode); },
    .restore_request = [](std::uint32_t v, std::uint32_t mode) { UI_RequestRestoreVatState(v, mode); },
    .tune_play = [](std::uint32_t tune) { Play_Tune(tune); },
    .filter_mode_enter = [](std::uint8_t v) { VAT_filterModeEnter(v); },
    .filter_mode_exit = [](std::uint8_t v) { VAT_filterModeExit(v); },
    .set_point = [](std::uint8_t v) { return GUI_App_GetSetPointTemp(v); },
    .vat_set_point_set =
        [](std::uint8_t v, std::uint16_t degrees) {
            // A vat without a machine object is skipped here, and vat_state answers 0 for it.
            if (vatAo(v) != nullptr) VAT_setPointSet(vatAo(v), degrees);
        },
    .vat_status = [](std::uint8_t v) -> std::uint32_t { return Get_Current_Vat_Status(v); },
    .view_state_set = [](std::uint8_t v, std::uint8_t state) { NVM_vatViewStateSet(v, &state); },
    .switch_vat_off = [](std::uint8_t v) { GUI_App_SwitchVatOff(v); },
    .vat_turn_off =
        [](std::uint8_t v) {
            if (vatAo(v) != nullptr) VAT_turnOff(vatAo(v));
        },
    .fill_from_pan_close = [](std::uint8_t v) { GUI_App_FillFromPan_Close(v); },
    .default_view_show = [](std::uint8_t v) { GUI_App_ShowVatDefaultView(v); },
    .return_valves_close = [] { GUI_App_CloseReturnValves(RIGHT); },
    .any_valve_error = [] { return GUI_App_IsAnyValveErrorSet(); },
    .valve_recheck_clear = [](std::uint8_t v) { GUI_App_ClearValveRecheck(v); },
    .valve_status = [](std::uint8_t valve) -> std::uint16_t { return VIB_valveStatusGet(VIB_getAO(), valve); },
    .vib_output_drive =
        [](std::uint8_t output, std::uint8_t on) { VIB_OutputDrive(VIB_getAO(), output, on, FILTER_MAIN_active()); },
    .sib_v_relay =
        [](std::uint8_t v, std::uint8_t on) {
            if (on != 0)
                SIB_vRelayOnWrite(sib(v), FILTER_MAIN_active());
            else
                SIB_vRelayOffWrite(sib(v), FILTER_MAIN_active());
        },
    .sib_set_point = [](std::uint8_t v, std::uint16_t value) { SIB_setPointWrite(sib(v), FILTER_MAIN_active(), value); },
    .sib_blower = [](std::uint8_t v, std::uint8_t on) { SIB_blowerSet(sib(v), FILTER_MAIN_active(), sib::COIL_BLOWER, on); },
    .error_clear = [](std::uint32_t id, std::uint32_t kind) { ERROR_clear(ERROR_getAO(), id, kind); },
    .error_enable = [](std::uint8_t on) { ERROR_enable(ERROR_getAO(), on); },
    .e41_update = [](std::uint8_t a, std::uint8_t b, std::uint8_t c) { GUI_APP_NVM_Update_E41_Error_Flag(a, b, c); },
    .error_history_add = [](std::uint8_t id, std::uint8_t kind) { NVM_errorHistoryAdd(id, kind); },
    .aif_stop = [] { FIB_aifStop(); },
    .demo_mode_set = [](std::uint8_t on) { setDemoMode(on); },
    .low_temp_popup_clear = [] {},
    .auto_filter_close = [](std::uint8_t v, std::uint32_t mode) { GUI_App_AutoFilter_Close(v, mode); },
    .aif_by_time = [] { return FIB_aifByTimeGet(FIB_GetAO()); },
    .header_refresh = [] { UI_HeaderBarRefresh(); },
    .clock_now = [](RtcTimeDate* out) { RTC_dateTimeGet(RTC_getAO(), out); },
    .service_request = [](std::uint32_t kind, std::uint8_t v) { FILTER_SERVICE_request(kind, v); },
    .deep_clean_request =
        [](std::uint32_t kind, std::uint8_t v, std::uint8_t fromBoard) {
            // A request that came from the board is passed on as the constant board signal; one
            // from the operator carries its kind in a new event. Without a deep-clean machine for
            // the vat the request is dropped with a trace.
            QActive* dc = DeepClean_getAO(v);
            if (dc == nullptr) {
                UIC_TRACE("deep clean request %u vat %u: no deep-clean machine", kind, v);
                return;
            }
            // The vat is set before the event is posted, because the deep-clean machine may run as
            // soon as the event is queued.
            DeepClean_vatSet(v);
            if (fromBoard != 0)
                QACTIVE_POST(dc, &kDeepCleanRequest);
            else
                QACTIVE_POST(dc, qf::new_event<FilterKindEvt>(FILTER_SERVICE_REQUEST_SIG, kind));
        },
    .manual_busy_set = [](std::uint8_t on) { gManualFiltration_SetBusy(on); },
    .manual_screen_show = [] { gManualFiltration_ShowReturnValveScreen(); },
    .manual_refresh = [] { GUI_App_ManualFilter_Refresh(); },
    .manual_area_invalidate = [] { GUI_App_InvalidateManualFilterArea(); },
    .cc_vat_set = [](std::uint8_t v) { gComponentCheck_SetVat(v); },
    .cc_selected_vat = [] { return static_cast<std::uint8_t>(gVatSelect_GetVat()); },
    .cc_refresh = [] { GUI_App_ComponentCheck_Refresh(); },
    .cc_cmd = [](std::uint8_t cmd) { GUI_App_ComponentCheck_Cmd(cmd); },
    .cc_active_set = [](std::uint8_t on) { GUI_App_ComponentCheck_SetActive(on); },
    .valve_state = [](std::uint8_t valve) { return static_cast<std::uint8_t>(GUI_App_GetValveState(valve)); },
    .oib_state = [](std::uint8_t v) { return VIB_oibSensorStateGet(VIB_getAO(), v); },
    .heat_relay = [](std::uint8_t v) -> std::uint8_t { return sib(v) != nullptr ? SIB_heatRelayGet(sib(v)) : 0; },
    .vib_polling =
        [](std::uint8_t on) {
            if (on != 0)
                VIB_start(VIB_getAO(), FILTER_MAIN_active());
            else
                VIB_stop(VIB_getAO(), FILTER_MAIN_active());
        },
    .sib_polling =
        [](std::uint8_t v, std::uint8_t on) {
            if (on != 0)
                SIB_start(sib(v), FILTER_MAIN_active());
            else
                SIB_stop(sib(v), FILTER_MAIN_active());
        },
    .vat_enable =
        [](std::uint8_t v, std::uint8_t on) {
            if (vatAo(v) != nullptr) VAT_enable(vatAo(v), on);
        },
    .vat_ui_hold =
        [](std::uint8_t v) {
            if (VatUi* ui = VAT_UI_getAO(v)) VAT_UI_lifoPost(ui);
        },
    .vat_ui_start =
        [](std::uint8_t v) {
            if (VatUi* ui = VAT_UI_getAO(v)) VAT_UI_startPost(ui);
        },
    .oil_in_pan_held =
        [](std::uint8_t v) -> std::uint8_t {
            // The left deep-clean machine is asked only for the left vat with a library size of 1;
            // otherwise the right one is. The answer is 1 while a manual-filter or component-check
            // timer is set, or that machine or the filter service is not idle, and idle then
            // ignores the board's oil-in-pan message.
            const std::uint8_t dcVat = v == LEFT && NVM_paramGetValue(VAT_LIB_SIZE) == 1 ? LEFT : RIGHT;
            return GUI_App_ManualFilter_GetTimerSlot() != 0 || gComponentCheck_GetCloseTimer() != 0 ||
                           DEEP_CLEAN_idleGet(DeepClean_getAO(dcVat)) == 0 ||
                           FILTER_SERVICE_idleGet(FILTER_SERVICE_getAO()) == 0
                       ? 1
                       : 0;
        },
    .manual_filter_timeout = [] { GUI_App_ManualFilter_Timeout_Cb(); },
    .sib_comm_fail = [](std::uint8_t v) -> std::uint8_t {
        // A vat id other than RIGHT is answered from the left vat's board.
        return v == RIGHT ? SIB_commFailRightGet(sib(RIGHT)) : SIB_commFailLeftGet(sib(LEFT));
    },
    .maint_show = [](std::uint8_t v, std::uint8_t p) { GUI_App_MaintFilter_Show(v, p); },
    .maint_time = [](std::uint8_t v, std::uint32_t t) { GUI_App_MaintFilter_SetTime(v, t); },
    .maint_restore = [](std::uint8_t v) { GUI_App_MaintFilter_Restore(v); },
    .maint_close = [](std::uint8_t v) { GUI_App_MaintFilter_Close(v); },
    .fill_from_pan_show = [](std::uint8_t st, std::uint8_t v) { GUI_App_FillFromPan_Show(st, v); },
    .fill_from_pan_time = [](std::uint8_t v, std::uint32_t t) { GUI_App_FillFromPan_SetTime(v, t); },
    .pan_to_waste_show = [](std::uint8_t p, std::uint8_t v) { GUI_App_PanToWaste_Show(p, v); },
    .pan_to_waste_time = [](std::uint8_t v, std::uint32_t t) { GUI_App_PanToWaste_SetTime(v, t); },
    .pan_to_waste_close = [](std::uint8_t v) { GUI_App_PanToWaste_Close(v); },
    .drain_to_pan_show = [](std::uint8_t p, std::uint8_t v) { GUI_App_DrainToPan_Show(v, p); },
    .drain_to_pan_cancel = [](std::uint8_t v) { GUI_App_DrainToPan_Cancel(v); },
    .dispose_show = [](std::uint8_t p, std::uint8_t v) { GUI_App_Dispose_Show(v, p); },
    .dispose_time = [](std::uint8_t v, std::uint16_t t) { GUI_App_Dispose_SetTime(v, t); },
    .heat_indicator_shown = [](std::uint8_t v) { return GUI_App_HeatIndicator_IsShown(v); },
    .heat_indicator_remove = [](std::uint8_t v) { GUI_App_HeatIndicator_Remove(v); },
    .service_passcode = [](std::uint8_t v) { GUI_App_RequestServicePasscode(v); },
    .wash_down_hose = [] { return GUI_App_IsWashDownHoseEnabled(); },
    .filter_countdown_reset = [](std::uint8_t v) { GUI_App_ResetFilterCountdown(v); },
    .change_pad_mode = [](std::uint8_t on) { GUI_App_SetChangeFilterPadMode(on); },
    .view_state_get =
        [](std::uint8_t v) {
            // Stays 0 when the read stores nothing.
            std::uint8_t st = 0;
            NVM_vatViewStateGet(v, &st);
            return st;
        },
    .previous_view_set = [](std::uint8_t v, std::uint8_t st) { Set_Previous_VATState(v, st); },
    .previous_view_get = [](std::uint8_t v) { return Get_Previous_VATState(v); },
    .air_detected = [] { return VIB_airDetectedGet(); },
    .error_set = [](std::uint32_t id, std::uint32_t kind) { ERROR_set(ERROR_getAO(), id, kind); },
    .dispose_exit_post =
        [] {
            // Static, because the queue keeps the address of the event after this function has
            // returned.
            static const QEvt exit{TRIG_DISPOSE_EXIT, 0, 0};
            if (QActive* fs = FILTER_SERVICE_getAO())
                QACTIVE_POST(fs, &exit);
        },
    .service_end =
        [] {
            static const QEvt end{FILTER_SERVICE_IDLE_REQ_SIG, 0, 0};
            QActive* fs = FILTER_SERVICE_getAO();
            // An idle filter service gets no event, so ending a filtration that never used the
            // service does not disturb it.
            if (fs != nullptr && FILTER_SERVICE_idleGet(fs) == 0)
                QACTIVE_POST(fs, &end);
        },
};

// The constructor publishes the object here and the destructor withdraws it. The free functions
// below look it up on each call and need an answer for the case that there is none.
qf::Published<FilterMain> g_object;

std::atomic<std::uint8_t> g_deepCleanExitAllowed{1};
std::atomic<std::uint8_t> g_heaterOnRequest{0};
// Index 0 is the left vat and 1 the right one, in both arrays.
std::array<std::atomic<std::uint8_t>, 2> g_setPointRestored{};
std::array<std::atomic<std::uint8_t>, 2> g_oibCheckPending{};

bool powerKey(QSignal sig) { return sig == FILTER_POWER_KEY_LEFT_SIG || sig == FILTER_POWER_KEY_RIGHT_SIG; }

}  // namespace

std::atomic<std::uint8_t> Filtration_State{0};
// Decides what filterMainTop does with a changed pan switch: PAN_CONSUMED swallows the signal, and
// PAN_CHECK turns a pan that is not in place into a board reset, except in a deep clean.
std::atomic<std::uint8_t> panExpected{PAN_CONSUMED};
std::atomic<std::uint32_t> rotateOilStep{0};
std::atomic<std::uint8_t> panExpectedLeft{PAN_CONSUMED};
std::atomic<std::uint8_t> oilInPanSequence{0};
std::atomic<std::uint8_t> tpmDisplayPending{0};
std::atomic<std::uint8_t> powerOffAfterFill{0};
std::atomic<std::uint8_t> fillErrorSecondFill{0};

std::atomic<std::uint8_t> cpfNackVatIdleFlag{0};
std::atomic<std::uint8_t> FILTER_switchOffRequest{0};
std::atomic<std::uint8_t> FILTER_secondFillingFlag{0};
std::atomic<std::uint8_t> FILTER_currentVat{0};
std::atomic<std::uint8_t> FILTER_lowOilStepActive{0};
std::atomic<std::uint8_t> FILTER_mainIdle{0};

// The answer 0 covers both a kind that is not in the table and one with no code for this case;
// stopSend turns it into no message.
std::uint8_t FILTER_stopCodeA(std::uint32_t kind)
{
    for (const StopRow& r : kStopTable)
        if (r.kind == kind)
            return r.a;
    return 0;
}

// The code for the board reset. powerKeyVatOff falls back on FILTER_stopCodeA when this gives 0,
// so that kind 20 is stopped too.
std::uint8_t FILTER_stopCodeB(std::uint32_t kind)
{
    for (const StopRow& r : kStopTable)
        if (r.kind == kind)
            return r.b;
    return 0;
}

const FilterMainServices& FILTER_MAIN_programServices() { return kProgram; }

// ---- the object -----------------------------------------------------------------------------------

FilterMain::FilterMain(const FilterMainServices* services)
    : QActive(&FilterMain::initial), services_(services != nullptr ? services : &kProgram)
{
    auto_ = &FILTER_autoProgramServices();
    // Published last, so that a caller who finds the object finds both service tables already set.
    g_object.publish(this);
}

FilterMain::~FilterMain() { g_object.withdraw(this); }

// The three values travel inside the event, so this can be called from another thread without
// touching the record of a running filtration.
void FilterMain::request(QSignal sig, std::uint32_t kind, std::uint32_t vat, std::uint32_t option)
{
    QACTIVE_POST(this, qf::new_event<FilterRequestEvt>(sig, kind, vat, option));
}

// The request's three values become the record's only when the machine
// takes it, so a second request cannot change the first one's.
void FilterMain::requestTake(QEvt const* e)
{
    // The cast is not checked: a signal whose handler calls this must have been posted through
    // request(), which builds the event with the three values.
    const auto* r = static_cast<const FilterRequestEvt*>(e);
    whichFilter_.store(r->kind);
    vatId_.store(r->vat);
    triggerMode_.store(r->option);
}

bool FilterMain::holdsVat(std::uint8_t v) const
{
    // Idle holds no vat, and neither does a deep clean. On a full vat either id is held by a
    // running filtration. On a split vat only the served one is: with the right vat served, the
    // left one's answer is false.
    if (idle_.load() || whichFilter_.load() == WHICH_FILTER__DEEP_CLEAN)
        return false;
    return !splitFryer() || vatId_.load() == v;
}

void FilterMain::stopSend(std::uint8_t code)
{
    // Code 0 is how the stop-code lookups say that nothing is to be sent.
    if (code != 0)
        CAN_Send_FILTER_REQ_Cmd(code, ACTION_STOP, 0, vat());
}

void FilterMain::vatOff(std::uint8_t v)
{
    services_->view_state_set(v, ngVAT_PoweredOff);
    services_->switch_vat_off(v);
    services_->fill_from_pan_close(v);
}

// As vatOff, with the vat turned off by the vat machine.
void FilterMain::vatTurnOff(std::uint8_t v)
{
    services_->view_state_set(v, ngVAT_PoweredOff);
    services_->vat_turn_off(v);
    services_->fill_from_pan_close(v);
}

// The end of a filtration's panel: with powerOff the maintenance panel closes
// (by maintClose) and the vat goes off, otherwise the automatic-filtration
// panel closes.
void FilterMain::filtrationPanelClose(std::uint8_t v, bool powerOff, void (*maintClose)(std::uint8_t vat))
{
    if (powerOff) {
        maintClose(v);
        // From here on the option reads 1, so later steps that branch on triggerMode_ take the
        // path of a filtration not started by the board.
        triggerMode_.store(1);
        services_->view_state_set(v, ngVAT_PoweredOff);
        services_->vat_turn_off(v);
    } else {
        services_->auto_filter_close(v, triggerMode_.load());
    }
}

QState FilterMain::initial(QEvt const*)
{
    // Runs before the first transition, so the demo values are in place when idle is entered and
    // the first request is taken.
    demoSettings();
    return tran(&FilterMain::filterMainTop);
}

// Demo mode keeps the filtration settings it overrides and gives them back
// when it is switched off.
void FilterMain::demoSettings()
{
    if (NVM_paramGetValue(DEMO_MODE) == 1) {
        services_->demo_mode_set(1);
        // Saved once only. At a restart in demo mode the settings already hold the forced 1s, and
        // saving again would lose the operator's values: an OQS_ENABLE of 0 would come back as 1
        // after the demo.
        if (NVM_paramGetValue(DEMO_SETTINGS_SAVED) == 0) {
            NVM_paramSetValue(DEMO_SAVED_BASIC_AUTO_FILTER, NVM_paramGetValue(BASIC_AUTO_FILTER));
            NVM_paramSetValue(DEMO_SAVED_OQS_ENABLE, NVM_paramGetValue(OQS_ENABLE));
            NVM_paramSetValue(DEMO_SAVED_OQS_DISPLAY_TYPE, NVM_paramGetValue(OQS_DISPLAY_TYPE));
            // Marked after the three copies are written and before the settings are overridden, so
            // an interrupted save is repeated from values that are still the original ones.
            NVM_paramSetValue(DEMO_SETTINGS_SAVED, 1);
        }
        for (ParamId id : {BASIC_AUTO_FILTER, OQS_ENABLE, OQS_DISPLAY_TYPE})
            NVM_paramSetValue(id, 1);
        services_->sib_set_point(RIGHT, 0);
        services_->sib_blower(RIGHT, 0);
    } else if (NVM_paramGetValue(DEMO_SETTINGS_SAVED) == 1) {
        NVM_paramSetValue(BASIC_AUTO_FILTER, NVM_paramGetValue(DEMO_SAVED_BASIC_AUTO_FILTER));
        NVM_paramSetValue(OQS_ENABLE, NVM_paramGetValue(DEMO_SAVED_OQS_ENABLE));
        NVM_paramSetValue(OQS_DISPLAY_TYPE, NVM_paramGetValue(DEMO_SAVED_OQS_DISPLAY_TYPE));
        // Cleared after the settings are back. An interruption before this point makes the next
        // start restore them again, with the same result.
        NVM_paramSetValue(DEMO_SETTINGS_SAVED, 0);
        services_->demo_mode_set(0);
    }
}

// ---- top ------------------------------------------------------------------------------------------

QState FilterMain::filterMainTop(QEvt const* e)
{
    // An event arrives here when the active state and the states around it have passed it on.
    // handled() ends the search; a break or an unlisted signal goes to the framework's top state,
    // which ignores it. A case added here therefore takes effect in each state that does not take
    // the signal itself.
    switch (e->sig) {
    case QSIG_ENTRY:
        for (QSignal s : kTopSubscriptions)
            subscribe(s);
        Filtration_State.store(0);
        panExpected.store(PAN_CONSUMED);
        return handled();
    case QSIG_EXIT:
        services_->trigger_mode(0);
        for (QSignal s : kTopSubscriptions)
            unsubscribe(s);
        return handled();
    case QSIG_INIT:
        return tran(&FilterMain::filterMainIdle);
    // The filter board asks for its valves by signal and the valve board drives them. Each open
    // and close pair shares one output: FIB_RV3_OPEN_SIG drives output 3 with 1, FIB_RV3_CLOSE_SIG
    // the same output with 0. Standing in the top state, these work during a sequence without
    // changing its state.
    case FIB_RV3_OPEN_SIG:
    case FIB_RV3_CLOSE_SIG:
        services_->vib_output_drive(VIB_OUT_RV3, e->sig == FIB_RV3_OPEN_SIG ? 1 : 0);
        return handled();
    case FIB_RV1_OPEN_SIG:
    case FIB_RV1_CLOSE_SIG:
        services_->vib_output_drive(VIB_OUT_RV1, e->sig == FIB_RV1_OPEN_SIG ? 1 : 0);
        return handled();
    case FIB_RV4_OPEN_SIG:
    case FIB_RV4_CLOSE_SIG:
        services_->vib_output_drive(VIB_OUT_RV4, e->sig == FIB_RV4_OPEN_SIG ? 1 : 0);
        return handled();
    case FIB_DRAIN_OPEN_SIG:
    case FIB_DRAIN_CLOSE_SIG:
        services_->vib_output_drive(VIB_OUT_DV2, e->sig == FIB_DRAIN_OPEN_SIG ? 1 : 0);
        return handled();
    case FIB_RESET_REQ_SIG:
    case FIB_RESET_ANSWER_2_SIG:
        return resetAnswer(e->sig);
    case FIB_ERROR_STATUS_SIG: {
        // With the valve board busy, the status is swallowed and the running state stays.
        if (services_->vib_busy() != 0)
            return handled();
        const std::uint8_t v = vat();
        if (vatSwitchedOff_ != 0)
            services_->sib_blower(v, 0);
        const std::uint32_t kind = whichFilter_.load();
        // Component check and manual filtration return to the default view with the vat shown as
        // off. For other kinds the vat goes off only if this filtration had taken it, no valve
        // error is set and the vat is not faulted.
        if (kind == WHICH_FILTER__COMPONENT_CHECK || kind == WHICH_FILTER__MANUAL) {
            services_->view_state_set(v, ngVAT_PoweredOff);
            services_->default_view_show(v);
        } else if (services_->any_valve_error() == 0 && vatSwitchedOff_ != 0 &&
                   services_->vat_state(v) != VAT_STATE_FAULTED) {
            vatOff(v);
        }
        return tran(&FilterMain::filterMainIdle);
    }
    case FIB_IS_VAT_FULL_SIG: {
        pumpErrorFill_ = 1;
        // The E41 record holds 2 once cleared: only a real vat is taken.
        std::array<std::uint8_t, 8> r{};
        NVM_paramGet(SYS_ERROR_FLAGS, r.data());
        const std::uint32_t stored = get_le32(&r[E41_VAT]);
        // A stored 0 or 1 is used as the vat. With the cleared value 2, the vat of the last board
        // message is taken instead, cut to its lowest bit so that the result is 0 or 1.
        vatId_.store(stored <= RIGHT ? stored : FILTER_currentVat.load() & 1);
        r[E41_NODE] = static_cast<std::uint8_t>(NVM_paramGetValue(UI_NODE_ID));
        NVM_paramSet(SYS_ERROR_FLAGS, r.data());
        // This way in bypasses the reservation, which otherwise enters filter mode and sets the
        // busy flag, so both are done here.
        services_->filter_mode_enter(vat());
        services_->filter_busy_set(1);
        return tran(&FilterMain::feIsVatFull);
    }
    case FIB_FILL_ERROR_SIG:
        return tran(&FilterMain::fibFillError);
    case FIB_FILLING_AFTER_E41_SIG:
        return tran(&FilterMain::errorFilling);
    case FIB_IS_VAT_FULL_AFTER_E41_SIG:
        return tran(&FilterMain::feIsVatFull);
    case FIB_TPM_SAMPLING_SIG:
        auto_->tpm_clear();
        return tran(&FilterMain::tpmSampling);
    case FIB_TPM_DISPLAY_SIG:
        return tran(&FilterMain::displayTpmStatus);
    case FIB_REFILL_SIG:
    case FILTER_RESUME_FILLING_SIG:
        return tran(&FilterMain::filling);
    case FIB_AIF_SATISFIED_FILL_SIG:
        return tran(&FilterMain::aifSatisfiedFilling);
    case SYSTEM_CONFIG_SIG:
        if (vatSwitchedOff_ != 0)
            services_->vib_output_drive(VIB_OUT_4, 1);
        return tran(&FilterMain::filterMainIdle);
    case FIB_ERROR_SIG:
    case TRIG_POWER_OFF_REQ:
        return tran(&FilterMain::fibErrorVatOff);
    case FILTER_POWER_KEY_LEFT_SIG:
    case FILTER_POWER_KEY_RIGHT_SIG:
        // No sequence took the key as an answer: it is the way out.
        if (holdsVat(e->sig == FILTER_POWER_KEY_LEFT_SIG ? LEFT : RIGHT))
            return tran(&FilterMain::powerKeyVatOff);
        return handled();
    // Unlike FILTER_REQUEST_SIG, which idle handles, this request is taken from any state that
    // lets it through. It replaces the kind, vat and option of whatever was running.
    case FILTER_REQUEST_BLOCKED_SIG:
        requestTake(e);
        return tran(&FilterMain::blockedFibReset);
    case FILTER_END_SIG:
        NVM_paramSetValue(FILTRATION_ACTIVE, 0);
        return tran(&FilterMain::filterMainIdle);
    case FILTER_PAN_CHANGED_SIG:
        // A consumed pan expectation ends the signal here. With PAN_CHECK, a pan that is not in
        // place stops the filtration through the board reset, except in a deep clean. In the
        // remaining cases the signal goes on to the framework's top state and has no effect.
        if (panExpected.load() == PAN_CONSUMED)
            return handled();
        if (panExpected.load() == PAN_CHECK && NVM_paramGetValue(FILTER_PAN_SWITCH) != FILTER_PAN_IN &&
            whichFilter_.load() != WHICH_FILTER__DEEP_CLEAN) {
            FILTER_mainIdle.store(0);
            return tran(&FilterMain::fibReset);
        }
        break;
    case VAT_FILTRATION_STOP_LEFT_SIG:
    case VAT_FILTRATION_STOP_RIGHT_SIG:
        // Counts only for a running filtration on the vat that was stopped. The error mark makes
        // resetAnswer leave the vat as it is when the board answers with FIB_RESET_REQ_SIG, where
        // it would otherwise switch the vat off.
        if (whichFilter_.load() != WHICH_FILTER__NONE &&
            vatId_.load() == (e->sig == VAT_FILTRATION_STOP_LEFT_SIG ? LEFT : RIGHT)) {
            errorOccured_ = 1;
            return tran(&FilterMain::fibReset);
        }
        return handled();
    case FILTER_GOTO_IDLE_SIG:
        return tran(&FilterMain::gotoidle);
    case FILTER_MANUAL_START_SIG:
        return tran(&FilterMain::manualFilterStart);
    case FILTER_COMPONENT_CHECK_START_SIG:
        return tran(&FilterMain::componentCheckStart);
    case FILTER_SERVICE_HANDOFF_SIG:
        return tran(&FilterMain::serviceHandoff);
    // This event brings its own kind, vat and option, so the draining starts without a
    // reservation.
    case TRIG_MAIN_ROTATE_OIL_DRAINING_SIG:
        requestTake(e);
        return tran(&FilterMain::RotateOilDraining);
    case FILTER_PAN_TO_WASTE_START_SIG:
        return tran(&FilterMain::oilPanToWaste);
    case FILTER_PAD_CHANGE_START_SIG:
        return tran(&FilterMain::changeFp);
    case FIB_OPEN_DISPOSE_VALVE_SIG:
        return tran(&FilterMain::ptwOpenDisposeValve);
    case PTW_BULK_TANK_CHECK_SIG:
        return tran(&FilterMain::ptwBulkTankFullCheck);
    case MF_POLISHING_SIG:
        return tran(&FilterMain::mfPolishing);
    case AF_WASH_HOSE_SIG:
        return tran(&FilterMain::mfWashDownHose);
    case MF_SCRUBBING_SIG:
        return tran(&FilterMain::mfScrubbing);
    }
    return super(&FilterMain::top);
}

// The board's reset answers 1 (304) and 2 (305).
QState FilterMain::resetAnswer(QSignal sig)
{
    const std::array<std::uint8_t, 8> zero{};
    // The valve errors, the V relay and the valve rechecks are dealt with before the busy test, so
    // they are cleared even when the busy valve board keeps the state from changing.
    NVM_paramSet(VALVE_ERROR_FLAGS, zero.data());
    const std::uint8_t v = vat();
    if (vatSwitchedOff_ != 0)
        services_->sib_v_relay(v, 0);
    services_->valve_recheck_clear(LEFT);
    services_->valve_recheck_clear(RIGHT);
    if (services_->vib_busy() != 0)
        return handled();
    const std::uint32_t kind = whichFilter_.load();
    const bool faulted = services_->vat_state(v) == VAT_STATE_FAULTED;
    const bool manualOrCheck = kind == WHICH_FILTER__COMPONENT_CHECK || kind == WHICH_FILTER__MANUAL;
    // A faulted vat keeps its view state and only has its default view shown again.
    if (manualOrCheck) {
        if (!faulted)
            services_->view_state_set(v, ngVAT_PoweredOff);
        services_->default_view_show(v);
    }
    if (sig == FIB_RESET_REQ_SIG) {
        if (!manualOrCheck) {
            // The mark was set by a stop of the vat's own filtration. It is used up here in place
            // of switching the vat off, so it spares the vat once.
            if (errorOccured_ != 0) {
                errorOccured_ = 0;
            } else if (!faulted && vatSwitchedOff_ != 0) {
                vatOff(v);
                if (kind == WHICH_FILTER__MANUAL)
                    services_->return_valves_close();
            }
        }
    } else {
        // The second answer does not look at the error mark: a vat taken by this filtration goes
        // off unless it is faulted. It also ends the oil-in-pan sequence, updates the E41 record
        // with 2 where other calls pass a vat, and clears error 8.
        if (vatSwitchedOff_ != 0 && !faulted) {
            vatOff(v);
            if (manualOrCheck)
                services_->return_valves_close();
        }
        oilInPanSequence.store(0);
        services_->e41_update(0, 3, 2);
        services_->error_clear(8, 0);
    }
    return tran(&FilterMain::filterMainIdle);
}

// ---- idle -----------------------------------------------------------------------------------------

QState FilterMain::filterMainIdle(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY: {
        // Whatever way a filtration ends, this entry is where its traces go: busy flag, kind, pan
        // expectations, panel flags and the marks the reset answers look at. A new flag that
        // belongs to one run needs its reset here.
        idle_.store(true);
        NVM_paramSetValue(OIL_IN_PAN_ACTIVE, 0);
        cpfNackVatIdleFlag.store(0);
        whichFilter_.store(WHICH_FILTER__NONE);
        services_->filter_busy_set(0);
        subscribe(FIB_OIL_IN_PAN_VALVES_CLOSED_SIG);
        subscribe(FIB_FILTER_CHANGE_FILTER_PAD_INIT_SIG);
        subscribe(FIB_FILTER_CHANGE_FILTER_PAD_LOG_SIG);
        // Filter mode is left on the vat just served, so this has to come before vatId_ is given
        // its idle value. A vat in boil-out keeps filter mode.
        const std::uint32_t v = vatId_.load();
        if (v == LEFT && inBoilOut_l.load() == 0)
            services_->filter_mode_exit(LEFT);
        if (v == RIGHT && inBoilOut_r.load() == 0)
            services_->filter_mode_exit(RIGHT);
        // While idle the vat id is the right one if the right vat is in boil-out, and the left one
        // otherwise.
        vatId_.store(inBoilOut_r.load() != 0 ? RIGHT : LEFT);
        stopRequested_.store(0);
        fibDeepCleanRequest_ = 0;
        vatSwitchedOff_ = 0;
        Filtration_State.store(0);
        vatPanelFlag_[0].store(0);
        vatPanelFlag_[1].store(0);
        errorOccured_ = 0;
        tpmDisplayPending.store(0);
        FILTER_lowOilStepActive.store(0);
        fillErrorSecondFill.store(0);
        powerOffAfterFill.store(0);
        g_heaterOnRequest.store(0);
        panExpected.store(PAN_CONSUMED);
        panExpectedLeft.store(PAN_CONSUMED);
        FILTER_mainIdle.store(1);
        return handled();
    }
    case QSIG_EXIT:
        // From here holdsVat answers for the served vat, so its power key leads out of the
        // filtration.
        idle_.store(false);
        unsubscribe(FIB_OIL_IN_PAN_VALVES_CLOSED_SIG);
        unsubscribe(FIB_FILTER_CHANGE_FILTER_PAD_INIT_SIG);
        unsubscribe(FIB_FILTER_CHANGE_FILTER_PAD_LOG_SIG);
        services_->low_temp_popup_clear();
        return handled();
    case FIB_OIL_IN_PAN_VALVES_CLOSED_SIG: {
        // Oil in the pan with the valves closed: the vat of the board message.
        services_->manual_filter_timeout();
        NVM_paramSetValue(FILTRATION_ACTIVE, 1);
        const bool panOut = NVM_paramGetValue(FILTER_PAN_SWITCH) != FILTER_PAN_IN;
        const std::uint8_t v = FILTER_currentVat.load() & 1;
        if (services_->vib_busy() != 0 || services_->oil_in_pan_held(v) != 0)
            return handled();
        vatId_.store(v);
        if (services_->vat_state(v) == VAT_STATE_FAULTED)
            return handled();
        NVM_paramSetValue(OIL_IN_PAN_ACTIVE, 1);
        if (panOut)
            return tran(&FilterMain::oilInPanVatCheck);
        // With the pan in place the vat is taken at once, without a reservation. The mark
        // vatSwitchedOff_ tells the reset answers that this filtration holds the vat, so that they
        // release its relay and switch it off.
        oilInPanVat_ = v;
        services_->switch_vat_off(v);
        services_->trigger_mode(0);
        services_->filter_busy_set(1);
        vatSwitchedOff_ = 1;
        return tran(&FilterMain::oilInPanStart);
    }
    // The same start as the INIT signal, with an entry in the error history before it.
    case FIB_FILTER_CHANGE_FILTER_PAD_LOG_SIG:
        services_->error_history_add(39, 2);
        [[fallthrough]];
    case FIB_FILTER_CHANGE_FILTER_PAD_INIT_SIG:
        services_->trigger_mode(1);
        services_->filter_busy_set(1);
        // Option 1 makes filterModeEach act on both vats for this pad change, not only on the
        // served one.
        triggerMode_.store(1);
        return tran(&FilterMain::changeFp);
    // A deep clean asked for by the board goes straight to the hand-off, without a reservation.
    // fibDeepCleanRequest_ makes the hand-off pass it on as the board's request. A faulted vat, or
    // one whose board does not communicate, is refused without a message.
    case FIB_DEEP_CLEAN_REQUEST_SIG: {
        const std::uint8_t v = FILTER_currentVat.load() & 1;
        if (services_->vat_state(v) == VAT_STATE_FAULTED || services_->sib_comm_fail(v) != 0)
            return handled();
        NVM_paramSetValue(FILTRATION_ACTIVE, 1);
        vatId_.store(v);
        fibDeepCleanRequest_ = 1;
        whichFilter_.store(WHICH_FILTER__DEEP_CLEAN);
        return tran(&FilterMain::serviceHandoff);
    }
    case FILTER_REQUEST_SIG:
        // Taken first, because the boil-out test below asks for the vat that this stores. A vat in
        // boil-out gets the popup; when the filter side is busy, the request is dropped without
        // one.
        requestTake(e);
        NVM_paramSetValue(ATO_REQUEST_STORED, 2);
        // A vat in its boil-out cannot be given up now.
        if (services_->vat_state(vat()) == VAT_STATE_BOIL_OUT)
            return tran(&FilterMain::filterBusyPopup);
        if (services_->filter_busy() != 0)
            return handled();
        return tran(&FilterMain::filterReserve);
    }
    return super(&FilterMain::filterMainTop);
}

// A child of idle: idle is neither left nor entered again, so its resets do not run and idle_
// stays true while the overlay is up. What is not taken here goes to idle, which can accept
// another request.
QState FilterMain::filterBusyPopup(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->trigger_mode(0);
        services_->overlay_request(OVERLAY_FILTER_BUSY, 0, 1);
        services_->tune_play(TUNE_ALERT);
        return handled();
    case QSIG_EXIT:
        services_->restore_request(vatId_.load(), 1);
        // Idle is not entered again: its kind must not stay the refused one.
        whichFilter_.store(WHICH_FILTER__NONE);
        return handled();
    case UI_BUTTON_CONFIRM:
        return tran(&FilterMain::filterMainIdle);
    }
    return super(&FilterMain::filterMainIdle);
}

// Stands beside idle, not inside it like filterBusyPopup. Confirming therefore enters idle anew,
// and idle's entry clears the kind and the flags.
QState FilterMain::filterBusy(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->trigger_mode(0);
        services_->manual_busy_set(0);
        services_->cc_vat_set(0);
        services_->overlay_request(OVERLAY_FILTER_BUSY, 0, 1);
        // The exit of filterReserve has just set this to 1 for an operator's request, although the
        // board did not give the vat. Left at 1, a later reset answer would switch off a vat that
        // was never taken.
        vatSwitchedOff_ = 0;
        services_->tune_play(TUNE_ALERT);
        return handled();
    case QSIG_EXIT:
        services_->restore_request(vatId_.load(), 1);
        return handled();
    case UI_BUTTON_CONFIRM:
        return tran(&FilterMain::filterMainIdle);
    }
    return super(&FilterMain::filterMainTop);
}

// ---- reserve ----------------------------------------------------------------------------------------

// A refused or unanswered reservation: the operator sees the busy overlay;
// the board's own automatic filtration goes back quietly.
QState FilterMain::reserveFailed()
{
    if (triggerMode_.load() != 0)
        return tran(&FilterMain::filterBusy);
    services_->aif_stop();
    return tran(&FilterMain::filterMainIdle);
}

QState FilterMain::filterReserve(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        refused_ = 0;
        // Subscribed before the request goes: the board's answer may be
        // published before this entry action ends.
        subscribe(FIB_BOIL_OUT_ACCEPTED_SIG);
        subscribe(FIB_REQUEST_ACCEPTED_SIG);
        subscribe(FIB_REQUEST_REFUSED_SIG);
        // With the valve board busy nothing is sent, but the timer below still runs, so the
        // request ends like one the board did not answer.
        if (services_->vib_busy() == 0)
            CAN_Send_FILTER_REQ_Cmd(FILTER_REQ_RESERVE, ACTION_START, 0, vat());
        requestEvt_.armX(FILTER_RESERVE_TICKS);
        return handled();
    case QSIG_EXIT: {
        unsubscribe(FIB_BOIL_OUT_ACCEPTED_SIG);
        unsubscribe(FIB_REQUEST_ACCEPTED_SIG);
        unsubscribe(FIB_REQUEST_REFUSED_SIG);
        requestEvt_.disarm();
        const std::uint8_t v = vat();
        // The set point from before the filtration is stored here and given back by gotoidle for
        // the automatic kinds. This is in the exit action so that it is done whichever answer ends
        // the wait.
        NVM_paramSetValue(v == RIGHT ? SET_POINT_RIGHT : SET_POINT_LEFT,
                          static_cast<std::uint32_t>(services_->set_point(v)));
        vatStatusAtReserve_ = services_->vat_status(v);
        // The vat counts as taken unless the board refused its own automatic filtration: option 0
        // with refused_ set gives 0, and an accepted one gives 1. refused_ has to be set before
        // the transition starts for this to see it.
        vatSwitchedOff_ = triggerMode_.load() == 0 && refused_ != 0 ? 0 : 1;
        refused_ = 0;
        return handled();
    }
    case FIB_REQUEST_ACCEPTED_SIG: {
        const std::uint32_t kind = whichFilter_.load();
        const Next next = reserveTarget(kind);
        // The signal goes unused and the timer keeps running; its time-out then sends the stop and
        // ends the request.
        if (next == Next::None)
            break;
        // Set only once the board has accepted, so a refused request never puts the vat into
        // filter mode. Idle's entry undoes both.
        services_->filter_busy_set(1);
        services_->filter_mode_enter(vat());
        NVM_paramSetValue(FILTRATION_ACTIVE, 1);
        switch (next) {
        case Next::Service:
            return tran(&FilterMain::serviceHandoff);
        case Next::Auto:
            services_->trigger_mode(0);
            // Counted at the acceptance, for the automatic and maintenance kinds, so a prompt the
            // board refused does not appear in the statistics.
            FILTER_countFilterPrompted(this);
            return tran(&FilterMain::autoFilter);
        case Next::Maint:
            FILTER_countFilterPrompted(this);
            return tran(&FilterMain::maintanceFilter);
        case Next::Manual:
            services_->trigger_mode(0);
            // The state does not change here. The posted event passes through to filterMainTop,
            // which makes the transition, and the exit above then stops the timer and drops the
            // subscriptions. The pan-to-waste and component-check starts work the same way.
            postSelf(&kManualStart);
            return handled();
        case Next::PanToWaste:
            services_->trigger_mode(0);
            postSelf(&kPanToWaste);
            return handled();
        case Next::ComponentCheck:
            postSelf(&kComponentCheckStart);
            return handled();
        case Next::None:
            break;
        }
        break;
    }
    case FIB_REQUEST_REFUSED_SIG:
        // Marked before reserveFailed starts the transition, since the exit action reads it. A
        // time-out does not set it.
        refused_ = 1;
        return reserveFailed();
    case FILTER_REQUEST_TIMEOUT_SIG:
        // The kind is stopped at the board before the request is given up, so that a late
        // acceptance does not leave the board working on it.
        CAN_Send_FILTER_REQ_Cmd(static_cast<std::uint8_t>(whichFilter_.load()), ACTION_STOP, 0, vat());
        return reserveFailed();
    // The board accepted for a vat in boil-out. A deep clean goes on from there; another kind is
    // stopped with its boil-out code. An operator then sees the busy overlay, while the board's
    // own filtration returns to idle quietly.
    case FIB_BOIL_OUT_ACCEPTED_SIG: {
        const std::uint32_t kind = whichFilter_.load();
        if (kind == WHICH_FILTER__DEEP_CLEAN) {
            services_->filter_busy_set(1);
            services_->filter_mode_enter(vat());
            NVM_paramSetValue(FILTRATION_ACTIVE, 1);
            return tran(&FilterMain::serviceHandoff);
        }
        stopSend(FILTER_stopCodeA(kind));
        if (triggerMode_.load() != 0)
            return tran(&FilterMain::filterBusy);
        if (kind == WHICH_FILTER__AUTO)
            CAN_Send_FILTER_REQ_Cmd(WHICH_FILTER__AUTO, ACTION_STOP, 0, vat());
        services_->aif_stop();
        return tran(&FilterMain::filterMainIdle);
    }
    }
    return super(&FilterMain::filterMainTop);
}

// ---- transit states ---------------------------------------------------------------------------------

QState FilterMain::gotoidle(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY: {
        NVM_paramSetValue(FILTRATION_ACTIVE, 0);
        const std::uint32_t kind = whichFilter_.load();
        UIC_TRACE("filtration %u vat %u ends", kind, vatId_.load());
        if (kind == WHICH_FILTER__AUTO || kind == WHICH_FILTER__AUTO_BASIC) {
            const std::uint8_t v = vat();
            // Gives the automatic kinds the set point that filterReserve stored when the
            // reservation ended; the other kinds get no set point here.
            services_->vat_set_point_set(
                v, static_cast<std::uint16_t>(NVM_paramGetValue(v == RIGHT ? SET_POINT_RIGHT : SET_POINT_LEFT)));
        }
        // An entry action cannot start a transition itself, so the way to idle goes through an
        // event to the object, which filterMainTop takes as FILTER_END_SIG.
        postSelf(&kEnd);
        return handled();
    }
    }
    return super(&FilterMain::filterMainTop);
}

QState FilterMain::fibErrorVatOff(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // The vat goes off at once, but the return to idle waits for this delay. The exit stops
        // the timer in case another event leads out first.
        requestEvt_.armX(FILTER_START_DELAY_TICKS);
        vatTurnOff(vat());
        return handled();
    case QSIG_EXIT:
        requestEvt_.disarm();
        return handled();
    case FILTER_REQUEST_TIMEOUT_SIG:
        postSelf(&kGotoIdle);
        return handled();
    }
    if (powerKey(e->sig))
        return handled();  // the vat goes off already
    return super(&FilterMain::filterMainTop);
}

// The vat's power key as the way out of a filtration: the vat off as after a
// board error, and besides the board told to stop the kind (a board still
// alive stops pumping), a busy filter service ended, the board object's
// automatic filtration resumed and the vat's view back home.
QState FilterMain::powerKeyVatOff(QEvt const* e)
{
    // Entering this state first runs the entry of fibErrorVatOff, which turns the vat off and
    // starts the delay. Only the extra steps stand here, and the time-out that leads to idle is
    // the parent's.
    if (e->sig == QSIG_ENTRY) {
        const std::uint32_t kind = whichFilter_.load();
        UIC_TRACE("filtration %u vat %u stopped by the power key", kind, vatId_.load());
        // The reset code comes first and the boil-out code stands in when it is 0: kind 20 sends
        // 20 from the second lookup, kind 22 sends 22 from the first. A kind with neither sends
        // nothing.
        const std::uint8_t code = FILTER_stopCodeB(kind);
        stopSend(code != 0 ? code : FILTER_stopCodeA(kind));
        services_->service_end();
        services_->aif_stop();
        services_->default_view_show(vat());
        return handled();
    }
    return super(&FilterMain::fibErrorVatOff);
}

// A cancelled pad change: the vat off at once, its view back after 1 s.
QState FilterMain::vatOffThenIdle(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // Only with option 0 is the served vat switched off and the E41 record updated. With
        // another option just the timed return below runs.
        if (triggerMode_.load() == 0) {
            services_->e41_update(1, 2, vat());
            services_->previous_view_set(vat(), 0);
            services_->switch_vat_off(vat());
        }
        stepEvt_.armX(FILTER_START_DELAY_TICKS);
        return handled();
    case QSIG_EXIT:
        stepEvt_.disarm();
        return handled();
    case FILTER_STEP_TIMEOUT_SIG:
        services_->restore_request(vatId_.load(), triggerMode_.load());
        // Left here and not only in idle, because idle's entry leaves filter mode on the served
        // vat alone. After a change that entered it on both vats, the other one would stay in
        // filter mode.
        filterModeLeave();
        postSelf(&kGotoIdle);
        return handled();
    }
    return super(&FilterMain::filterMainTop);
}

// The fry pot is not full after a pad change: the vat off, then the board
// told no.
QState FilterMain::vatOffAnswerThenIdle(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        services_->previous_view_set(vat(), 0);
        services_->switch_vat_off(vat());
        stepEvt_.armX(FILTER_START_DELAY_TICKS);
        return handled();
    case QSIG_EXIT:
        // In the exit action, so the E41 record is updated also when something other than the
        // time-out ends this state.
        services_->e41_update(0, 3, 2);
        stepEvt_.disarm();
        return handled();
    case FILTER_STEP_TIMEOUT_SIG:
        services_->restore_request(vatId_.load(), triggerMode_.load());
        filterModeLeave();
        // The no goes to the board after the delay, when the vat is already off and filter mode
        // has been left.
        answer(ANSWER_NO);
        postSelf(&kGotoIdle);
        return handled();
    }
    return super(&FilterMain::filterMainTop);
}

// Filter mode is entered and left on both vats for a pad change started by
// the filter side, else on the served vat.
void FilterMain::filterModeEach(void (*apply)(std::uint8_t vat)) const
{
    // Entering and leaving must see the same option, or a vat would be left behind in filter mode:
    // entered with 1 on both vats and left with 0, only the served vat would come out.
    if (triggerMode_.load() != 0) {
        apply(RIGHT);
        apply(LEFT);
    } else {
        apply(vat());
    }
}

void FilterMain::filterModeLeave() { filterModeEach(services_->filter_mode_exit); }

// ---- board reset ------------------------------------------------------------------------------------

bool FilterMain::anyValveOpening() const
{
    // Asks RV1 and DV2 only. A rejected command counts like a movement, so status 7 holds the
    // reset back just as 3 and 4 do.
    for (std::uint8_t valve : {VALVE_RV1, VALVE_DV2}) {
        const std::uint16_t s = services_->valve_status(valve);
        if (s == VALVE_REJECTED || s == VALVE_MOVING_A || s == VALVE_MOVING_B)
            return true;
    }
    return false;
}

QState FilterMain::fibReset(QEvt const* e)
{
    // The stop for the kind goes out first, then the valve status is polled. Once neither valve is
    // moving, the poll ends and a single delay runs before the board reset is sent. The state is
    // left through the board's answer, which resetAnswer handles in filterMainTop.
    switch (e->sig) {
    case QSIG_ENTRY:
        stopSend(FILTER_stopCodeB(whichFilter_.load()));
        stopRequested_.store(1);
        services_->manual_busy_set(0);
        stepEvt_.armX(FILTER_RESET_POLL_TICKS, FILTER_RESET_POLL_TICKS);
        return handled();
    case QSIG_EXIT:
        stepEvt_.disarm();
        resetEvt_.disarm();
        stopRequested_.store(0);
        return handled();
    case FILTER_STEP_TIMEOUT_SIG:
        if (!anyValveOpening()) {
            // Without this the next poll would arm the delay timer a second time while it is still
            // running, which the framework does not allow.
            stepEvt_.disarm();
            resetEvt_.armX(FILTER_RESET_DELAY_TICKS);
        }
        return handled();
    case FILTER_RESET_DELAY_SIG:
        // Set before the reset is sent, so that the answer finds the vat marked as taken, releases
        // its relay and, without an error mark, switches it off.
        vatSwitchedOff_ = 1;
        // The reset is held back while either vat is in boil-out or the valve board is busy.
        if (inBoilOut_l.load() == 0 && inBoilOut_r.load() == 0 && services_->vib_busy() == 0)
            CAN_Send_FIB_Reset_Req(RESET_STOP);
        return handled();
    }
    if (powerKey(e->sig))
        return handled();  // the board is stopped and reset already
    return super(&FilterMain::filterMainTop);
}

// ---- service hand-off -----------------------------------------------------------------------------

QState FilterMain::serviceHandoff(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY: {
        const std::uint8_t v = vat();
        const std::uint32_t kind = whichFilter_.load();
        services_->trigger_mode(1);
        if (kind == WHICH_FILTER__DEEP_CLEAN) {
            // A full vat uses the right vat's deep-clean machine whatever vat was requested; only
            // the left half of a split vat has its own.
            const std::uint8_t dcVat = (v == RIGHT || !splitFryer()) ? RIGHT : LEFT;
            services_->deep_clean_request(kind, dcVat, fibDeepCleanRequest_);
        } else {
            switch (kind) {
            // Only these kinds reach the filter service. The state then stays here, with the vat
            // held, until the service or another event leads out.
            case 5: case 6: case 7: case 8: case 10: case 11: case 20:
                services_->service_request(kind, v);
                break;
            default:
                break;
            }
        }
        return handled();
    }
    case FILTER_SERVICE_OIL_IN_PAN_SIG:
        // The vat comes from the last board message and not from the request, since the oil in the
        // pan may belong to the other vat.
        vatId_.store(FILTER_currentVat.load() & 1);
        services_->trigger_mode(0);
        vatSwitchedOff_ = 1;
        return tran(&FilterMain::oilInPan);
    case FILTER_SERVICE_PAD_CHANGE_SIG:
        services_->e41_update(1, 2, vat());
        services_->filter_busy_set(1);
        services_->trigger_mode(0);
        // With option 0 the pad change belongs to the served vat: filterModeEach then leaves the
        // other vat alone.
        triggerMode_.store(0);
        postSelf(&kPadChange);
        return handled();
    }
    return super(&FilterMain::filterMainTop);
}

// ---- blocked requests -----------------------------------------------------------------------------

QState FilterMain::blockedRequest(QEvt const* e)
{
    (void)e;
    // Takes nothing itself. It is the common parent of the states that start a blocked request,
    // and their unhandled events go through it to filterMainTop.
    return super(&FilterMain::filterMainTop);
}

QState FilterMain::blockedFibReset(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // First step of a blocked request: reset 8 goes out, answer 8 leads to the reservation,
        // and its acceptance to the delayed start of manual filtration or component check.
        CAN_Send_FIB_Reset_Req(RESET_BLOCKED);
        return handled();
    case FIB_RESET_ANSWER_8_SIG:
        return tran(&FilterMain::blockedReserve);
    }
    return super(&FilterMain::blockedRequest);
}

QState FilterMain::blockedReserve(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        subscribe(FIB_REQUEST_ACCEPTED_SIG);
        subscribe(FIB_REQUEST_REFUSED_SIG);
        // Sent after the subscriptions, so that a quick answer finds this state listening. Of the
        // accepted kinds only component check and manual filtration go on from here.
        CAN_Send_FILTER_REQ_Cmd(FILTER_REQ_RESERVE, ACTION_START, 0, vat());
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_REQUEST_ACCEPTED_SIG);
        unsubscribe(FIB_REQUEST_REFUSED_SIG);
        return handled();
    case FIB_REQUEST_ACCEPTED_SIG:
        if (whichFilter_.load() == WHICH_FILTER__COMPONENT_CHECK)
            return tran(&FilterMain::componentCheckStart);
        if (whichFilter_.load() == WHICH_FILTER__MANUAL)
            return tran(&FilterMain::manualFilterStart);
        break;
    }
    return super(&FilterMain::blockedRequest);
}

// The filter request sent after a short delay; the board's acceptance leads
// into the sequence. The acceptance is not wanted after the start.
QState FilterMain::requestStart(QEvt const* e, const RequestStart& form)
{
    // This is the second acceptance of a start. The reservation was accepted before; now the kind
    // itself is requested, and form.accepted names the state that follows. For manual filtration
    // WHICH_FILTER__MANUAL is sent and the acceptance leads to manualFilter.
    switch (e->sig) {
    case QSIG_ENTRY:
        requestEvt_.armX(FILTER_START_DELAY_TICKS);
        // The exit of the reservation has just dropped this subscription, so it is needed again.
        // It may follow the arming of the timer, because the request goes out only when the timer
        // fires.
        subscribe(FIB_REQUEST_ACCEPTED_SIG);
        return handled();
    case QSIG_EXIT:
        requestEvt_.disarm();
        unsubscribe(FIB_REQUEST_ACCEPTED_SIG);
        return handled();
    case FILTER_REQUEST_TIMEOUT_SIG:
        CAN_Send_FILTER_REQ_Cmd(form.which, ACTION_START, 0, vat());
        return handled();
    case FIB_REQUEST_ACCEPTED_SIG:
        return tran(form.accepted);
    }
    return super(&FilterMain::blockedRequest);
}

QState FilterMain::manualFilterStart(QEvt const* e)
{
    static const RequestStart form{WHICH_FILTER__MANUAL, &FilterMain::manualFilter};
    return requestStart(e, form);
}

QState FilterMain::componentCheckStart(QEvt const* e)
{
    static const RequestStart form{WHICH_FILTER__COMPONENT_CHECK, &FilterMain::componentCheck};
    return requestStart(e, form);
}

// ---- manual filtration ----------------------------------------------------------------------------

QState FilterMain::manualFilter(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY: {
        const std::uint8_t v = vat();
        // Old rechecks and valve errors are cleared before the status signals are subscribed to,
        // so the screen starts without the marks of an earlier run.
        services_->valve_recheck_clear(v);
        services_->manual_screen_show();
        const std::array<std::uint8_t, 8> zero{};
        NVM_paramSet(VALVE_ERROR_FLAGS, zero.data());
        // The right vat's valve errors, whatever vat is served.
        for (std::uint32_t id : {12U, 11U, 9U, 27U, 28U, 30U, 29U, 31U, 32U})
            services_->error_clear(id, 1);
        subscribe(VIB_VALVE_STATUS_SIG);
        subscribe(VIB_INPUT_STATUS_SIG);
        subscribe(FIB_INPUT_STATUS_SIG);
        Filtration_State.store(1);
        // With this value a changed pan switch is swallowed by filterMainTop, so pulling the pan
        // does not reset the board during manual filtration.
        panExpected.store(PAN_CONSUMED);
        oilInPanSequence.store(1);
        // The relay is released in the exit action, so each way out of the state drops it, a board
        // error or the power key included.
        services_->sib_v_relay(v, 1);
        services_->sib_set_point(v, 0);
        services_->sib_blower(v, 1);
        subscribe(TICK_1S_SIG);
        return handled();
    }
    case QSIG_EXIT:
        unsubscribe(VIB_VALVE_STATUS_SIG);
        unsubscribe(VIB_INPUT_STATUS_SIG);
        unsubscribe(FIB_INPUT_STATUS_SIG);
        unsubscribe(TICK_1S_SIG);
        leaveEvt_.disarm();
        Filtration_State.store(0);
        // Neither PAN_CONSUMED nor PAN_CHECK, so filterMainTop lets a pan change pass without
        // effect until idle's entry puts back PAN_CONSUMED.
        panExpected.store(PAN_IGNORED);
        oilInPanSequence.store(0);
        services_->sib_v_relay(vat(), 0);
        return handled();
    case TICK_1S_SIG:
        services_->manual_area_invalidate();
        return handled();
    case VIB_VALVE_STATUS_SIG:
    case VIB_INPUT_STATUS_SIG:
    case FIB_INPUT_STATUS_SIG:
        services_->manual_refresh();
        return handled();
    case MANUAL_FILTER_START_SIG:
        // Stopped before it is armed, since a running timer may not be armed again. Each start
        // from the screen thus gives the full leave time anew.
        leaveEvt_.disarm();
        leaveEvt_.armX(FILTER_LEAVE_TICKS);
        return handled();
    case FILTER_LEAVE_TIMEOUT_SIG:
        // The operator has left the screen idle for the leave time: the board is told to stop, and
        // the filtration ends through gotoidle like the others.
        CAN_Send_FILTER_REQ_Cmd(WHICH_FILTER__MANUAL, ACTION_STOP, 0, vat());
        leaveEvt_.disarm();
        postSelf(&kGotoIdle);
        return handled();
    }
    return super(&FilterMain::filterMainTop);
}

// ---------------------------------------------------------------------------------------------------

void FILTER_init()
{
    g_object.init("FILTER_init", LOC_INIT_TWICE);
    FILTER_SERVICE_init();
}

// Null before FILTER_init and after the object is gone, so callers have to test it or use one of
// the functions here that do.
FilterMain* FILTER_MAIN_getAO() { return g_object.find(); }

QActive* FILTER_MAIN_active() { return g_object.find(); }

// The kind of the running filtration, not the state of the machine. Without an object the answer
// is FILTER_MAIN_IDLE; with an idle object it is WHICH_FILTER__NONE.
std::uint32_t FILTER_MAIN_stateGet(const FilterMain* me)
{
    return me != nullptr ? me->whichFilter() : FILTER_MAIN_IDLE;
}

// Only queues the request; whether it starts shows later. filterMainTop has no case for this
// signal, so a request that meets a state which does not take it falls away without an answer.
void FILTER_MAIN_request(std::uint32_t which, std::uint32_t vat, std::uint32_t option)
{
    if (FilterMain* me = g_object.find())
        me->request(FILTER_REQUEST_SIG, which, vat, option);
    else
        UIC_TRACE("filter request %u vat %u option %u", which, vat, option);
}

// The way for a component check or manual filtration when filtration is blocked: the request is
// taken outside idle too and resets the board first.
void FILTER_MAIN_request2(std::uint32_t which, std::uint32_t vat, std::uint32_t option)
{
    if (FilterMain* me = g_object.find())
        me->request(FILTER_REQUEST_BLOCKED_SIG, which, vat, option);
    else
        UIC_TRACE("filter request2 %u vat %u option %u", which, vat, option);
}

std::uint8_t FILTER_MAIN_blockedGet() { return GUI_App_IsFiltrationBlocked() != 0 ? 1 : 0; }

// For events with static lifetime. With no object the event is only traced and never given back to
// a pool, so a dynamically created one would be lost.
void FILTER_MAIN_postStatic(QEvt const* e)
{
    if (e == nullptr)
        return;
    if (FilterMain* me = g_object.find())
        QACTIVE_POST(me, e);
    else
        UIC_TRACE("filter main signal %u", e->sig);
}

void FILTER_MAIN_powerKeyPost(std::uint8_t vat)
{
    static const QEvt kLeft{FILTER_POWER_KEY_LEFT_SIG, 0, 0};
    static const QEvt kRight{FILTER_POWER_KEY_RIGHT_SIG, 0, 0};
    // An id other than LEFT counts as the right key. The key has an effect only if holdsVat is
    // true for its vat, unless a state takes it as an answer first.
    FILTER_MAIN_postStatic(vat == LEFT ? &kLeft : &kRight);
}

std::uint8_t FILTER_MAIN_vatHeldGet(std::uint8_t vat)
{
    const FilterMain* me = g_object.find();
    return me != nullptr && me->holdsVat(vat) ? 1 : 0;
}

std::uint8_t FILTER_deepCleanExitAllowedGet() { return g_deepCleanExitAllowed.load(); }

void FILTER_deepCleanExitAllowedSet(std::uint8_t vat, std::uint8_t value)
{
    // On a split fryer only the right vat may change the flag, and a call for the left one is
    // ignored; on a full vat the id does not matter.
    if (!splitFryer() || vat == RIGHT)
        g_deepCleanExitAllowed.store(value);
}

std::uint8_t FILTER_boilOutActiveGet() { return inBoilOut_l.load() != 0 || inBoilOut_r.load() != 0 ? 1 : 0; }

std::uint8_t FILTER_boilOutVatGet(std::uint8_t vat)
{
    return (vat == LEFT ? inBoilOut_l : inBoilOut_r).load() != 0 ? 1 : 0;
}

void FILTER_vatByteSet(std::uint8_t which, std::uint8_t value)
{
    // Only panExpected, the non-zero choice, is looked at when filterMainTop receives a changed
    // pan switch.
    if (which != 0)
        panExpected.store(value);
    else
        panExpectedLeft.store(value);
}

std::uint8_t FILTER_setPointRestoredGet(std::uint8_t vat) { return g_setPointRestored[vat == RIGHT ? 1 : 0].load(); }

std::uint8_t FILTER_MAIN_vatGet(const FilterMain* me) { return me != nullptr ? me->vatId() : 0; }

std::uint8_t FILTER_MAIN_vatFlagGet(const FilterMain* me, std::uint8_t vat, std::uint8_t fallback)
{
    // Keeps the index inside the two panel flags. The fallback is for such an id only: vat 2 gets
    // it, while a valid vat without an object gets 0.
    if (vat > RIGHT)
        return fallback;
    return me != nullptr ? me->vatPanelFlag(vat) : 0;
}

// Reads 1 while fibReset is stopping the board: that state sets the flag on entry and clears it on
// exit.
std::uint8_t FILTER_MAIN_flagGet()
{
    const FilterMain* me = g_object.find();
    return me != nullptr ? me->stopRequested() : 0;
}

void FILTER_setPointRestoredClear()
{
    g_setPointRestored[0].store(0);
    g_setPointRestored[1].store(0);
}

std::uint8_t FILTER_oibCheckPendingGet(std::uint8_t vat) { return g_oibCheckPending[vat == RIGHT ? 1 : 0].load(); }

// Has to be called by whoever has dealt with the check, since idle's entry does not reset this
// flag. The same holds for the set-point flags, whereas the heater request is cleared there.
void FILTER_oibCheckPendingClear(std::uint8_t vat) { g_oibCheckPending[vat == RIGHT ? 1 : 0].store(0); }

std::uint8_t FILTER_heaterOnRequestGet() { return g_heaterOnRequest.load(); }
void FILTER_heaterOnRequestSet(std::uint8_t value) { g_heaterOnRequest.store(value); }
void FILTER_setPointRestoredSet(std::uint8_t vat, std::uint8_t value) { g_setPointRestored[vat == RIGHT ? 1 : 0].store(value); }
void FILTER_oibCheckPendingSet(std::uint8_t vat) { g_oibCheckPending[vat == RIGHT ? 1 : 0].store(1); }

void FILTER_oilInPanRequest()
{
    FilterMain* me = g_object.find();
    if (me == nullptr) {
        UIC_TRACE("oil in pan request");
        return;
    }
    // Always for the right vat, as an automatic filtration with option 1. filterMainTop takes it
    // without a reservation, from whatever state lets the signal through.
    me->request(TRIG_MAIN_ROTATE_OIL_DRAINING_SIG, WHICH_FILTER__AUTO, RIGHT, 1);
}

void FILTER_MAIN_tpmDoneSet(FilterMain* me, std::uint8_t value)
{
    if (me != nullptr)
        me->tpmDoneSet(value);
}

std::uint8_t FILTER_MAIN_tpmDoneGet(const FilterMain* me) { return me != nullptr ? me->tpmDone() : 0; }

// Changes the kind of the filtration in progress. The stop codes, holdsVat and the reset answers
// follow the new kind from then on.
void FILTER_MAIN_whichFilterSet(FilterMain* me, std::uint32_t kind)
{
    if (me != nullptr)
        me->whichFilterSet(kind);
}

// Goes to idle directly and not by way of gotoidle, so the stored set point of an automatic
// filtration is not given back on this path.
void FILTER_MAIN_endPost() { FILTER_MAIN_postStatic(&kEnd); }

std::uint8_t FILTER_requestOptionGet()
{
    const FilterMain* me = g_object.find();
    // Cut to the low byte of the stored option.
    return me != nullptr ? static_cast<std::uint8_t>(me->triggerMode()) : 0;
}

std::uint8_t FILTER_nightFilterAlertGet()
{
    const FilterMain* me = g_object.find();
    return me != nullptr ? me->nightAlert() : 0;
}

std::uint8_t FILTER_oilInPanSequenceGet() { return oilInPanSequence.load(); }
std::uint8_t FILTER_panExpectedGet() { return panExpected.load(); }
std::uint8_t FILTER_panExpectedLeftGet() { return panExpectedLeft.load(); }
// A switch reading other than FILTER_PAN_IN counts as the pan being out.
std::uint8_t FILTER_panOutGet() { return NVM_paramGetValue(FILTER_PAN_SWITCH) != FILTER_PAN_IN ? 1 : 0; }

// Holds until idle's entry clears it, so it has to be set again in each filtration that needs it.
void FILTER_tpmDisplayFlagSet(std::uint8_t value) { tpmDisplayPending.store(value); }
