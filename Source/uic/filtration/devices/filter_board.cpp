/*
 * Watches the filter board and starts automatic filtrations and oil top-offs as one state machine.
 * After a check for a duplicate panel it polls for the board, then a timer drives evaluate():
 * FIB_inputsTake collects a snapshot, FIB_evaluate turns it into a decision, and the object posts
 * itself a request for the chosen vat. fibAif hands the work to the filtration main machine, while
 * fibAto reserves the board, requests the top-off and follows the return valve. The evaluation
 * timer fires once, so whatever ends a job must arm it again. The FIB_ functions at the end are
 * the entrance for other code.
 */
#include "filtration/devices/filter_board.h"

#include "can/can_send.h"
#include "can/can_signals.h"
#include "can/fib_messages.h"
#include "control/audio/audio_ao.h"
#include "control/boards/board_signals.h"
#include "control/clock/clock_ao.h"
#include "control/clock/clock_timers.h"
#include "control/errors/error_codes.h"
#include "control/errors/error_manager.h"
#include "control/errors/main_supervisor.h"
#include "control/boards/sib_board.h"
#include "control/vat/vat_manager.h"
#include "control/boards/vib_board.h"
#include "control/boards/vib_registers.h"
#include "filtration/filter_main/filter_main.h"
#include "filtration/filtration_signals.h"
#include "filtration/filtration_time.h"
#include "params/histories.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/record_access.h"
#include "platform/platform_signals.h"
#include "platform/trace.h"
#include "qf/qf_instance.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/settings/startup/system_error_popup.h"
#include "ui/app_flags.h"
#include "ui/deferred_action.h"
#include "ui/desktop.h"
#include "ui/gui_app.h"
#include "ui/popup_window.h"
#include "ui/ui_common.h"

namespace {

constexpr int LOC_INIT_TWICE = 10;

// ---- parameters without a name of their own, by the names the filter board
// gives them ---------------------------------------------------------------------------------------
constexpr ParamId JIB_RESET_FLAG = POWER_ON_FLAG;  // the reservoir reset shares the power-on record
constexpr ParamId JIB_RESET_TIME = POWER_ON_TIME;
constexpr ParamId AIF_PROMPT_TIME = AUTO_FILTER_PROMPT_TIME;
constexpr ParamId AIF_PROMPTED = AUTO_FILTER_PROMPTED;
// This table and those below are indexed by vat id, left first; the entries must stay in that
// order. Note that the right vat's enable flag is ATO_ENABLE, without a side in its name.
constexpr std::array<ParamId, 2> ATO_READY{ATO_ALLOWED_LEFT, ATO_ALLOWED_RIGHT};
constexpr std::array<ParamId, 2> ATO_ENABLED{ATO_ENABLE_LEFT, ATO_ENABLE};
constexpr std::array<ParamId, 2> COOKS_TO_FILTER{COOKS_TO_FILTER_LEFT, COOKS_TO_FILTER_RIGHT};
constexpr std::array<ParamId, 2> TIME_DUE{FILTER_TIME_DUE_LEFT, FILTER_TIME_DUE_RIGHT};
constexpr std::array<ParamId, 2> SET_POINT{SET_POINT_LEFT, SET_POINT_RIGHT};

// ---- codes --------------------------------------------------------------------------------------
constexpr std::uint8_t LEFT = VAT_ID_LEFT;
constexpr std::uint8_t RIGHT = VAT_ID_RIGHT;
constexpr std::uint8_t SPLIT_VAT = 1;  // VAT_LIB_SIZE

constexpr std::uint8_t SYSTEM_CODE_ONE = 1;
constexpr std::uint8_t SYSTEM_CODE_TEN = 10;
constexpr std::uint8_t SUBCODE_ONE = 1;
constexpr std::uint8_t PROMPT_NO_COOKS = 1;  // FILTER_PROMPT_TYPE
constexpr std::uint8_t PROMPT_NO_TIME = 2;
constexpr std::uint8_t OIL = 2;  // oil-in-basin sensor state
constexpr std::uint8_t AIR = 1;
// Compared after dividing by 10, so 3099 gives 309 and is not ready, while 3100 to 3109 give 310
// and are.
constexpr std::int32_t READY_TENTHS = 3100;  // 310 F
constexpr std::int32_t TOP_OFF_MIN_DEGREES = 300;
constexpr std::int32_t TOP_OFF_PROBE_MARGIN = 59;  // whole degrees below the set point
constexpr std::int32_t TOP_OFF_BAND = 10;
constexpr std::uint8_t NIGHT_FILTER_DUE = 2;
constexpr std::uint8_t TOP_OFF_MODE_NONE = 2;
constexpr std::uint8_t TOP_OFF_MODE_COUNTING = 0;
constexpr std::uint8_t OQS_ERROR_TYPE_JIB = 37;  // the vat error panel's reservoir error
// Rules test for a count of exactly 0, so this value merely has to be something else to switch the
// cook count off.
constexpr std::uint32_t COOKS_OFF = 255;

// Vat states (VAT_stateGet).
constexpr std::uint8_t VAT_BOIL_OUT = VAT_STATE_BOIL_OUT;
constexpr std::uint8_t VAT_ENERGY_SAVING = VAT_STATE_ENERGY_SAVING;
constexpr std::uint8_t VAT_FILTER = VAT_STATE_FILTER;
constexpr std::uint8_t VAT_COOKING_BUSY = VAT_STATE_COOKING_BUSY;
constexpr std::uint8_t VAT_FAULTED = VAT_STATE_FAULTED;
constexpr std::uint8_t VAT_LAST_STATE = 14;

// Filter requests (CAN 0x25) and their values.
constexpr std::uint8_t REQ_AUTO_TOP_OFF = 10;
constexpr std::uint8_t VALUE_START = 1;
constexpr std::uint8_t VALUE_STOP = 2;
constexpr std::uint8_t VALUE_ENDED = 3;
constexpr std::uint8_t VALUE_NONE = 0;
constexpr std::uint8_t REQUEST_STORED = 1;  // ATO_REQUEST_STORED while asking
constexpr std::uint8_t REQUEST_TAKEN = 2;
constexpr std::uint8_t FIB_RESET_1 = 1;

// Filtration main machine requests.
constexpr std::uint32_t FILTER_AUTOMATIC = 3;
constexpr std::uint32_t FILTER_DISPOSE = 5;

// The duplicate unit.
constexpr std::uint8_t POPUP_DUPLICATE_UNIT = 22;
constexpr std::uint8_t HISTORY_DUPLICATE_UNIT = 51;
constexpr std::uint8_t HISTORY_KIND_DUPLICATE = 2;
constexpr std::uint32_t TUNE_DUPLICATE_UNIT = 7;

// The dispose-valve overlay.
constexpr std::uint32_t OVERLAY_CLOSE_DISPOSE_VALVE = 10;
constexpr std::uint8_t VIEW_FILTRATION_ERROR = ngVAT_FiltrationErrorState;

constexpr QTimeEvtCtr ONE_TICK = 1;

// ---- static events ------------------------------------------------------------------------------
constexpr QEvt kStart{FIB_START_SIG, 0, 0};
// These events are constant and carry pool id 0, so the framework does not recycle them and the
// same object can be posted again and again without allocation.
constexpr QEvt kNotFound{FIB_NOT_FOUND_SIG, 0, 0};
constexpr QEvt kSig673{FIB_SIG_673, 0, 0};
constexpr QEvt kAtoStop{FIB_ATO_STOP_SIG, 0, 0};
constexpr QEvt kAtoReq{FIB_ATO_REQ_SIG, 0, 0};
constexpr QEvt kAtoCheckRight{FIB_ATO_CHECK_RIGHT_SIG, 0, 0};
constexpr QEvt kAtoCheckLeft{FIB_ATO_CHECK_LEFT_SIG, 0, 0};
constexpr QEvt kAifStop{FIB_VAT_OK_TO_FILTER_SIG, 0, 0};
constexpr QEvt kAifCheckRight{FIB_AIF_CHECK_RIGHT_SIG, 0, 0};
constexpr QEvt kAifCheckLeft{FIB_AIF_CHECK_LEFT_SIG, 0, 0};
constexpr QEvt kAifReq{FIB_VAT_REQ_SIG, 0, 0};
constexpr QEvt kResetAnswer1{FIB_RESET_REQ_SIG, 0, 0};

// Published signals the top-off takes while it runs.
constexpr std::array<QSignal, 9> TOP_OFF_SIGNALS{
    FIB_RESET_REQ_SIG,        FIB_RESET_ANSWER_2_SIG, FIB_REQUEST_ACCEPTED_SIG,
    FIB_REQUEST_REFUSED_SIG,  FIB_RV3_OPEN_SIG,       FIB_RV1_OPEN_SIG,
    FIB_RV1_CLOSE_SIG,        FIB_RV3_CLOSE_SIG,      TICK_1S_SIG,
};

// Keeps the low byte only; use it for parameters whose values fit in 8 bits.
std::uint8_t u8(ParamId id) { return static_cast<std::uint8_t>(NVM_paramGetValue(id)); }

// Fetches the whole flag record and picks one byte, so n must be below 8 and the buffer must stay
// as large as the stored record.
std::uint8_t sys_error_byte(std::size_t n)
{
    std::array<std::uint8_t, 8> flags{};
    NVM_paramGet(SYS_ERROR_FLAGS, flags.data());
    return flags[n];
}

// Converts a stored stamp to the same scale as rtc_seconds_since_2000, so that stored times and
// the current time can be compared and subtracted.
std::int64_t stamp_seconds(ParamId id)
{
    std::array<std::uint8_t, RTC_TIME_DATE_SIZE> stamp{};
    NVM_paramGet(id, stamp.data());
    return rtc_stamp_seconds(stamp.data());
}

// The return valve of a vat's top-off: RV3 for the left vat, RV1 for the right.
std::uint8_t return_valve(std::uint8_t vat) { return vat == LEFT ? vib::VALVE_RV3 : vib::VALVE_RV1; }

// Default set of outside calls. The entries are matched to the fields of FibServices by position,
// so a new field needs its entry at the same place. The object reaches other modules through this
// table, and its constructor accepts another table in its place.
const FibServices kProgram{
    [](RtcTimeDate* out) { RTC_dateTimeGet(RTC_getAO(), out); },
    GUI_App_IsFilterOffTime,
    getFilterstatus,
    GUI_App_IsOnHomeScreen,
    GUI_App_IsDuplicateUnit,
    GUI_App_SetDuplicateUnit,
    GUI_App_GetVatFilterStatus,
    GUI_App_GetSetPointTemp,
    GUI_App_GetVibVatFlag,
    GUI_App_GetVibBusyFlag,
    [](std::uint8_t vat) { return gCookVATSpecific_Error_GetErrorType(vat); },
    GUI_App_JibError_Clear,
    gCommon_IsLowTempPopupActive,
    clearLowTempPopupMsg,
    [](bool show) { show ? UI_AtoIconShow() : UI_AtoIconHide(); },
    Set_Previous_VATState,
    Get_Previous_VATState,
    UI_RequestVatOverlay,
    UI_RequestRestoreVatState,
    gSystemErrorPopup_Show,
    [] { return MAIN_errorShownGet(MAIN_getAO()); },
    MAIN_isErrorShownForVat,
    [](std::uint32_t id, std::uint32_t kind) { ERROR_set(ERROR_getAO(), id, kind); },
    NVM_errorHistoryAdd,
    Play_Tune,
    RTC_oqsIntervalElapsed,
    RTC_quickFilterPromptDue,
    [](std::uint8_t vat) { return VAT_stateGet(VAT_getAO(vat)); },
    [](std::uint8_t vat, std::uint16_t degrees) { VAT_setPointSet(VAT_getAO(vat), degrees); },
    VAT_rightInstantOnPost,
    [](std::uint8_t vat) { return SIB_actualTempGet(SIB_getAO(vat)); },
    [](std::uint8_t vat) { return SIB_probeTempGet(SIB_getAO(vat)); },
    [](std::uint8_t vat) { return SIB_alarmValueGet(SIB_getAO(vat)); },
    [](std::uint8_t vat) { return VIB_oibSensorStateGet(VIB_getAO(), vat); },
    [](std::uint8_t vat) { return VIB_vatFlagGet(VIB_getAO(), vat); },
    [](std::uint8_t output, std::uint8_t on, QActive* requester) {
        VIB_OutputDrive(VIB_getAO(), output, on, requester);
    },
    [](std::uint8_t valve) { return VIB_valveStatusGet(VIB_getAO(), valve); },
    FILTER_MAIN_request,
    [] { FILTER_MAIN_tpmDoneSet(FILTER_MAIN_getAO(), 1); },
};

// The constructor publishes the object here and the destructor withdraws it, so find() can return
// null before and after its life; the free functions below test for that.
qf::Published<FilterBoard> g_object;

// An unchecked cast: the pointer must be one obtained from FIB_GetAO().
FilterBoard* object_of(QActive* me) { return static_cast<FilterBoard*>(me); }

// ---- the evaluation's rules -----------------------------------------------------------------------

// The filter board can filter by itself.
bool auto_available(const FibInputs& in)
{
    // Code 10 qualifies with whatever subcode; code 1 qualifies unless its subcode is 1.
    return in.filterSystemCode == SYSTEM_CODE_TEN ||
           (in.filterSystemCode == SYSTEM_CODE_ONE && in.filterSystemSubcode != SUBCODE_ONE);
}

// A top-off waits ATO_DELAY_TIME minutes after a reservoir reset (a reset
// stamped in the future does not hold it back).
bool ato_delay_ok(const FibInputs& in)
{
    // This subcode under a code other than 1 rules the top-off out, whatever the delay says.
    if (in.filterSystemSubcode == SUBCODE_ONE && in.filterSystemCode != SYSTEM_CODE_ONE)
        return false;
    if (in.jibResetFlag != 1)
        return true;
    // With a delay of 30 minutes the limit is 1800 seconds: 1799 seconds after the reset still
    // waits, 1800 is enough. The product is formed in 64 bits so a large setting cannot overflow.
    return in.now < in.jibResetSeconds ||
           FILTER_secondsBetween(in.jibResetSeconds, in.now) >= std::int64_t{in.atoDelayMinutes} * 60;
}

// Gives the sensor state the rules work with, not the raw one. For energy type 1 or the basic auto
// filter the sensor is not consulted and oil is assumed. Otherwise AIR counts as oil while the
// vat's flag is 0, and stays AIR once the flag is set.
std::uint8_t oil_level(const FibInputs& in, std::uint8_t vat)
{
    if (in.energyType == 1 || in.basicAutoFilter == 1)
        return OIL;
    return in.oibState[vat] == AIR && in.vibVatFlag[vat] == 0 ? OIL : in.oibState[vat];
}

// A vat is ready for an automatic filtration only when all of these hold at once. The basic auto
// filter overrides a vat fault but not an error shown for the vat.
bool ready(const FibInputs& in, std::uint8_t vat)
{
    return in.actualTenths[vat] / 10 >= READY_TENTHS / 10 && in.homeScreen != 0 && auto_available(in) &&
           oil_level(in, vat) == OIL && (in.vibVatFault[vat] == 0 || in.basicAutoFilter == 1) &&
           in.errorShownForVat[vat] == 0;
}

// The top-off rule's test of one vat.
bool needs_top_off(const FibInputs& in, std::uint8_t vat, bool delay_ok)
{
    // Set point in whole degrees, readings in tenths. With a set point of 350, a probe at 2900
    // gives 290 + 59 = 349 and calls for oil, while 2910 gives 350 and does not. The vat itself
    // must be near its target: here at least 340, and not below 300 in any case.
    const std::int32_t sp = in.setPoint[vat];
    const std::int32_t act = in.actualTenths[vat] / 10;
    return in.filterStatus[vat] != 0 && in.atoEnable[vat] != 0 && sp > in.probeTenths[vat] / 10 + TOP_OFF_PROBE_MARGIN &&
           act >= sp - TOP_OFF_BAND && act >= TOP_OFF_MIN_DEGREES && delay_ok && in.atoReady[vat] == 1 &&
           in.sibAlarm[vat] == 0;
}

// Builds a filtration decision with the ordinary rules as its reason. The disposal by oil quality
// does not come through here, because aifCheck and the end of fibAif treat that reason
// differently.
FibDecision aif(std::uint8_t vat, std::uint8_t by_time, std::uint8_t ato_filter_no, bool prompted, const char* why)
{
    FibDecision d;
    d.action = FibAction::Aif;
    d.vat = vat;
    d.reason = FIB_AIF_REASON_RULES;
    d.byTime = by_time;
    d.atoFilterNo = ato_filter_no;
    d.markPrompted = prompted;
    d.why = why;
    return d;
}

// Sets nothing but the text and relies on the default action of a FibDecision being Wait.
FibDecision wait(const char* why)
{
    FibDecision d;
    d.why = why;
    return d;
}

// What the top-off rule decides for a vat that needs a top-off: the top-off
// itself while the last AIF complete is recent, otherwise (once) a filtration.
// The filtration is gated by the right vat's readiness for either vat.
FibDecision top_off_rule(const FibInputs& in, std::uint8_t vat, bool aif_allowed_right, std::uint8_t due_right)
{
    // Types other than 0 and 2 get no top-off from this rule.
    if (in.atoType != 0 && in.atoType != 2)
        return wait("top-off by time off for this type");
    if (FILTER_secondsBetween(in.aifPromptTime, in.now) <= FIB_PROMPT_TOP_OFF_SECONDS) {
        FibDecision d;
        d.action = FibAction::TopOff;
        d.vat = vat;
        d.why = "top-off";
        return d;
    }
    // markPrompted makes evaluate() store AIF_PROMPTED, so the next evaluation finds it set and
    // waits instead of asking for the same filtration again.
    if (in.aifPrompted == 0 && aif_allowed_right)
        return aif(vat, due_right, 1, true, "filtration before a top-off");
    return wait("top-off waits for a filtration");
}

}  // namespace

// Works on the snapshot alone and changes nothing; evaluate() carries the result out. The first
// rule that matches wins, so the order is the priority: blocking conditions, disposal by oil
// quality, right vat, left vat, then top-offs with the right vat before the left. Moving a rule
// changes which job is chosen when several are due.
FibDecision FIB_evaluate(const FibInputs& in)
{
    if (in.filterBusy != 0)
        return wait("filter busy");
    if (in.vatState[RIGHT] == VAT_BOIL_OUT || in.vatState[LEFT] == VAT_BOIL_OUT)
        return wait("vat in state 8");
    if (in.sysErrorByte0 != 0 || in.sysErrorByte2 != 0)
        return wait("E41 record");
    if (in.duplicateUnit != 0)
        return wait("duplicate unit");
    if (in.mainErrorShown == SYSTEM_ERROR_E64)
        return wait("error screen 6");

    // Copies, because a condition switched off by a setting is neutralised below: 255 cooks left
    // never equals 0, and a time flag of 0 never equals 1. The later rules then need not look at
    // the settings again.
    std::array<std::uint32_t, 2> cooks = in.cooksToFilter;
    std::array<std::uint8_t, 2> due = in.timeDue;
    if (in.filterAfterCook == 0 || in.promptType == PROMPT_NO_COOKS)
        cooks = {COOKS_OFF, COOKS_OFF};
    if (in.filterAfterTime == 0 || in.promptType == PROMPT_NO_TIME)
        due = {0, 0};

    const bool ready_right = ready(in, RIGHT);
    // On an undivided fryer the left vat is never ready, so its readings cannot start anything.
    const bool ready_left = in.split != 0 && ready(in, LEFT);

    // Comes before the ready test, so neither temperature nor off time holds a pending disposal
    // back in this function. It concerns the right vat alone.
    if ((in.filterSystemCode == SYSTEM_CODE_ONE || in.filterSystemCode == SYSTEM_CODE_TEN) && in.homeScreen != 0 &&
        in.oqsIntervalElapsed != 0 && in.oqsDisposePending == 1 && in.vibVatFault[RIGHT] == 0 &&
        in.errorShownForVat[RIGHT] == 0) {
        FibDecision d;
        d.action = FibAction::Aif;
        d.vat = RIGHT;
        d.reason = FIB_AIF_REASON_OQS;
        d.why = "disposal by oil quality";
        return d;
    }

    // Also handed to the top-off rule, where it gates the filtration for both vats.
    const bool aif_allowed_right = ready_right && in.offTime == 0;
    if (aif_allowed_right && in.filterStatus[RIGHT] != 0) {
        // The first evaluation that finds the vat due does not filter; it asks for the smart
        // filter state to be stored as 1. From the next evaluation on this branch is skipped and
        // the quick or night filter rule below can match.
        if ((cooks[RIGHT] == 0 || due[RIGHT] == 1) && in.smartFilterState == 0) {
            FibDecision d;
            d.action = FibAction::SmartFilterArm;
            d.why = "first filtration condition";
            return d;
        }
        if ((in.smartFilterState != 0 || due[RIGHT] == 1) && in.quickFilterDue != 0)
            return aif(RIGHT, due[RIGHT] == 1, 0, false, "quick filter");
        if (in.nightFilterState == NIGHT_FILTER_DUE)
            return aif(RIGHT, due[RIGHT] == 1, 0, false, "night filter");
    }
    // The left vat has no arming step and no quick or night filter: being due by cooks or time is
    // enough once it is ready.
    if (in.split != 0 && ready_left && in.offTime == 0 && in.filterStatus[LEFT] != 0 &&
        (cooks[LEFT] == 0 || due[LEFT] == 1))
        return aif(LEFT, due[LEFT] == 1, 0, false, "left vat due");

    // Placed after the filtration rules, so this mode stops top-offs but leaves automatic
    // filtrations working.
    if (in.topOffMode == TOP_OFF_MODE_NONE)
        return wait("no top-off in this mode");
    const bool delay_ok = ato_delay_ok(in);
    if (needs_top_off(in, RIGHT, delay_ok))
        return top_off_rule(in, RIGHT, aif_allowed_right, due[RIGHT]);
    if (in.split != 0 && needs_top_off(in, LEFT, delay_ok))
        return top_off_rule(in, LEFT, aif_allowed_right, due[RIGHT]);
    return wait("nothing due");
}

// Takes the inputs in one pass, so that the rules see one set of values even if parameters or
// sensors change while they are being weighed.
FibInputs FIB_inputsTake(const FibServices& s)
{
    FibInputs in;
    in.filterSystemCode = u8(FILTER_SYSTEM_CODE);
    in.filterSystemSubcode = u8(FILTER_SYSTEM_SUBCODE);
    in.jibResetFlag = u8(JIB_RESET_FLAG);
    in.jibResetSeconds = stamp_seconds(JIB_RESET_TIME);
    in.atoDelayMinutes = NVM_paramGetValue(ATO_DELAY_TIME);
    in.filterBusy = s.filter_busy();
    in.sysErrorByte0 = sys_error_byte(0);
    in.sysErrorByte2 = sys_error_byte(2);
    in.duplicateUnit = s.duplicate_unit();
    in.mainErrorShown = s.main_error_shown();
    // The two "filter after" settings come from the vat library record that is current at this
    // moment, not from a fixed record.
    const std::uint32_t record = gAR_Base_GetVATTuningId();
    in.filterAfterCook = NVM_vatLibFieldGetValue(FIELD_FILTER_AFTER_COOK, record);
    in.filterAfterTime = NVM_vatLibFieldGetValue(FIELD_FILTER_AFTER_TIME, record);
    in.promptType = u8(FILTER_PROMPT_TYPE);
    in.energyType = u8(ENERGY_TYPE);
    in.basicAutoFilter = u8(BASIC_AUTO_FILTER);
    in.homeScreen = s.home_screen() != 0 ? 1 : 0;
    in.split = NVM_paramGetValue(VAT_LIB_SIZE) == SPLIT_VAT ? 1 : 0;
    in.oqsIntervalElapsed = s.oqs_interval_elapsed();
    in.oqsDisposePending = u8(OQS_DISPOSE_PENDING);
    in.offTime = s.filter_off_time() != 0 ? 1 : 0;
    in.smartFilterState = u8(SYS_KT2600_SMART_FILTER_STATE);
    in.quickFilterDue = s.quick_filter_due();
    in.nightFilterState = u8(NIGHT_FILTER_STATE);
    in.topOffMode = u8(TOP_OFF_MODE);
    in.atoType = u8(ATO_TYPE);
    for (std::uint8_t v : {LEFT, RIGHT}) {
        in.vatState[v] = s.vat_state(v);
        in.cooksToFilter[v] = NVM_paramGetValue(COOKS_TO_FILTER[v]);
        in.timeDue[v] = u8(TIME_DUE[v]);
        in.oibState[v] = s.vib_oib_state(v);
        in.vibVatFlag[v] = s.vib_vat_flag(v);
        in.setPoint[v] = s.set_point(v);
        // The cast keeps the sign of a 16-bit reading: 0xFFF6 becomes -10 tenths and not 65526,
        // which would pass as very hot.
        in.probeTenths[v] = static_cast<std::int16_t>(s.sib_probe(v));
        in.actualTenths[v] = static_cast<std::int16_t>(s.sib_actual(v));
        in.vibVatFault[v] = s.vib_vat_fault(v);
        in.errorShownForVat[v] = s.error_shown_for_vat(v);
        in.filterStatus[v] = s.vat_filter_status(v);
        in.atoEnable[v] = static_cast<std::uint16_t>(NVM_paramGetValue(ATO_ENABLED[v]));
        in.atoReady[v] = u8(ATO_READY[v]);
        in.sibAlarm[v] = s.sib_alarm(v);
    }
    RtcTimeDate now{};
    s.clock_now(&now);
    in.now = rtc_seconds_since_2000(now);
    in.aifPromptTime = stamp_seconds(AIF_PROMPT_TIME);
    in.aifPrompted = u8(AIF_PROMPTED);
    return in;
}

const FibServices& FIB_programServices() { return kProgram; }

// ---- the object -----------------------------------------------------------------------------------

FilterBoard::FilterBoard(const FibServices* services)
    : QActive(&FilterBoard::initial), services_(services != nullptr ? services : &kProgram)
{
    g_object.publish(this);
}

FilterBoard::~FilterBoard() { g_object.withdraw(this); }

// The vat is stored before the event is posted, because fibAto reads it when the event is taken,
// possibly in another thread's time. A second request made before then replaces the vat of the
// first.
void FilterBoard::atoRequest(std::uint8_t vat)
{
    activeVat_.store(vat);
    postSelf(&kAtoReq);
}

// Uses a vat member of its own, so asking for a filtration does not disturb the vat of a top-off.
void FilterBoard::aifRequest(std::uint8_t vat)
{
    aifVat_.store(vat);
    postSelf(&kAifReq);
}

std::int64_t FilterBoard::nowSeconds() const
{
    RtcTimeDate now{};
    services_->clock_now(&now);
    return rtc_seconds_since_2000(now);
}

// The framework does not accept arming a time event that is still armed, so it is disarmed first;
// that is harmless when it is not running.
void FilterBoard::evaluationRestart(QTimeEvtCtr ticks)
{
    evalEvt_.disarm();
    evalEvt_.armX(ticks);
}

QState FilterBoard::initial(QEvt const*) { return tran(&FilterBoard::fibTop); }

// ---- start-up -----------------------------------------------------------------------------------

QState FilterBoard::fibTop(QEvt const* e)
{
    // Outermost state of normal work. Since it takes SYSTEM_CONFIG_SIG for the states inside it, a
    // second panel with the same number is noticed in any of them, not just during the check
    // window.
    switch (e->sig) {
    case QSIG_ENTRY:
        subscribe(SYSTEM_CONFIG_SIG);
        return handled();
    case QSIG_EXIT:
        unsubscribe(SYSTEM_CONFIG_SIG);
        return handled();
    case QSIG_INIT:
        NVM_paramSetValue(FIB_MISSING, 0);
        return tran(&FilterBoard::fibIdle);
    case SYSTEM_CONFIG_SIG:
        UIC_TRACE("SYSTEM_CONFIG_SIG");
        return tran(&FilterBoard::fibDuplicateUnit);
    }
    return super(&FilterBoard::top);
}

// Waits for FIB_start(). Clearing the presence flag on entry also covers the way here from fibMain
// when the board goes missing.
QState FilterBoard::fibIdle(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        present_.store(0);
        return handled();
    case FIB_START_SIG:
        return tran(&FilterBoard::fibDuplicateCheck);
    }
    return super(&FilterBoard::fibTop);
}

// Another panel board with this node number answers the announcement with
// its configuration within the window (SYSTEM_CONFIG_SIG, taken by fibTop).
QState FilterBoard::fibDuplicateCheck(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        stepEvt_.armX(FIB_DUPLICATE_WINDOW_TICKS);
        duplicate_.store(0);
        CAN_Send_Duplicate_Unit_Cmd();
        return handled();
    case QSIG_EXIT:
        stepEvt_.disarm();
        return handled();
    // Silence during the window means that the node number is free, and polling can begin.
    case FIB_STEP_TIMEOUT_SIG:
        return tran(&FilterBoard::fibPoll);
    }
    return super(&FilterBoard::fibTop);
}

QState FilterBoard::fibPoll(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // Ready for the answer before the poll goes out.
        present_.store(0);
        pollCount_ = 0;
        subscribe(FIB_PRESENT_SIG);
        CAN_Send_System_Config_Cmd();
        stepEvt_.armX(FIB_POLL_TICKS);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_PRESENT_SIG);
        stepEvt_.disarm();
        return handled();
    case FIB_STEP_TIMEOUT_SIG:
        // The count starts at 0 and the test includes the limit. If FIB_POLL_REPEATS were 3, four
        // repeats would follow the first poll, and the fifth timeout would report the board as not
        // found. The timer fires once, so each repeat arms it again.
        if (pollCount_ <= FIB_POLL_REPEATS) {
            CAN_Send_System_Config_Cmd();
            stepEvt_.armX(FIB_POLL_TICKS);
        } else {
            postSelf(&kNotFound);
        }
        ++pollCount_;
        return handled();
    case FIB_PRESENT_SIG:
        // Runs before the transition, so the settings reach the board before the entry of fibMain
        // asks for its version.
        found();
        return tran(&FilterBoard::fibMain);
    case FIB_NOT_FOUND_SIG:
        UIC_TRACE("filter board not found");
        NVM_paramSetValue(FIB_MISSING, 1);
        services_->error_set(SYSTEM_ERROR_E64, ERROR_KIND_SYSTEM);
        // Both ways end in fibIdle; fibNotFound just stays in between for a fixed time.
        return services_->vib_busy() != 0 ? tran(&FilterBoard::fibIdle) : tran(&FilterBoard::fibNotFound);
    }
    return super(&FilterBoard::fibTop);
}

// Brings the board up to date and clears up after an interrupted run. Stored flags are the
// evidence: the deep clean flags are 1 only during a boil-out, and FILTRATION_ACTIVE remains 1 if
// a filtration or top-off did not reach its end.
void FilterBoard::found()
{
    UIC_TRACE("filter board present");
    present_.store(1);
    CAN_Send_FilterTimeSettings_Cmd();
    CAN_Send_FilterTimePart2Param_Cmd();
    if (NVM_paramGetValue(DEEP_CLEANING_SDU) == 1 || NVM_paramGetValue(DEEP_CLEANING_SDU_RIGHT) == 1) {
        // A deep clean was running when this board stopped: it has ended.
        CAN_Send_FILTER_REQ_Cmd(WHICH_FILTER__DEEP_CLEAN, VALUE_ENDED, 0, RIGHT);
        CAN_Send_FILTER_REQ_Cmd(WHICH_FILTER__DEEP_CLEAN, VALUE_ENDED, 0, LEFT);
        // Cleared after both vats are reported ended, otherwise the next discovery of the board
        // would report the same clean again.
        NVM_paramSetValue(DEEP_CLEANING_SDU, 0);
        NVM_paramSetValue(DEEP_CLEANING_SDU_RIGHT, 0);
    }
    if (NVM_paramGetValue(FILTRATION_ACTIVE) == 1)
        CAN_Send_FIB_Reset_Req(FIB_RESET_1);
    // This goes to the subscribers inside this program as if the board had asked for a reset;
    // nothing is sent on the bus by this line.
    if (services_->vat_state(RIGHT) == VAT_BOIL_OUT || services_->vat_state(LEFT) == VAT_BOIL_OUT)
        QF_publish_(&kResetAnswer1);
    if (NVM_paramGetValue(UI_NODE_ID) == UI_NODE_MASTER)
        CAN_Send_OQS_Settings_Cmd();
}

// Neither this state nor fibTop takes FIB_START_SIG, so a start posted during the wait has no
// effect; a new one is needed after the return to fibIdle.
QState FilterBoard::fibNotFound(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        evaluationRestart(FIB_NOT_FOUND_TICKS);
        return handled();
    case QSIG_EXIT:
        evalEvt_.disarm();
        return handled();
    case FIB_EVAL_TIMEOUT_SIG:
        return tran(&FilterBoard::fibIdle);
    }
    return super(&FilterBoard::fibTop);
}

// For good: no AIF, no top-off, nothing else taken.
QState FilterBoard::fibDuplicateUnit(QEvt const* e)
{
    // The parent is top and not fibTop. Entering therefore runs the exit of fibTop, which drops
    // the subscription to SYSTEM_CONFIG_SIG, and further configuration messages cannot trigger the
    // popup and history entry again.
    switch (e->sig) {
    case QSIG_ENTRY:
        UIC_TRACE("Duplicate unit found");
        duplicate_.store(1);
        CAN_Send_System_Config_Cmd();
        services_->duplicate_unit_set();
        CAN_Send_OIP_Seq_Cmd(RIGHT);
        services_->system_error_popup(POPUP_DUPLICATE_UNIT);
        services_->error_history_add(HISTORY_DUPLICATE_UNIT, HISTORY_KIND_DUPLICATE);
        services_->tune_play(TUNE_DUPLICATE_UNIT);
        return handled();
    }
    return super(&FilterBoard::top);
}

// ---- main -----------------------------------------------------------------------------------------

QState FilterBoard::fibMain(QEvt const* e)
{
    // Home of the evaluation timer and parent of fibAif and fibAto. A transition from those back
    // to fibMain does not run this entry, so the timer is not armed by it; they call
    // evaluationRestart() themselves first.
    switch (e->sig) {
    case QSIG_ENTRY: {
        const auto demo = u8(DEMO_MODE);
        subscribe(FIB_ERROR_STATUS_SIG);
        CAN_Send_Version_Request();
        evalEvt_.armX(FIB_EVAL_TICKS);
        activeVat_.store(FIB_NO_VAT);
        // A top-off cut off by a restart could have left this at 1, and no top-off runs at this
        // point.
        NVM_paramSetValue(ATO_IN_PROGRESS, 0);
        CAN_Send_DemoMode_Enable_Cmd(demo);
        return handled();
    }
    case QSIG_EXIT:
        unsubscribe(FIB_ERROR_STATUS_SIG);
        evalEvt_.disarm();
        return handled();
    case FIB_EVAL_TIMEOUT_SIG:
        evaluate();
        return handled();
    case FIB_CLOSE_DISPOSE_VALVE_SIG:
        disposeValveClose();
        return handled();
    case FIB_OPEN_DISPOSE_VALVE_SIG:
        disposeValveOpen();
        return handled();
    case FIB_ATO_REQ_SIG:
        return tran(&FilterBoard::fibAto);
    case FIB_VAT_REQ_SIG:
        return tran(&FilterBoard::fibAif);
    case FIB_BOARD_MISSING_SIG:
        UIC_TRACE("filter board missing");
        return tran(&FilterBoard::fibIdle);
    }
    return super(&FilterBoard::fibTop);
}

// Carries out one decision. Waiting and arming the smart filter set the timer for the next
// evaluation; a top-off or filtration leaves it off, so no further evaluation interferes until
// that job ends.
void FilterBoard::evaluate()
{
    const FibDecision d = FIB_evaluate(FIB_inputsTake(*services_));
    switch (d.action) {
    case FibAction::Wait:
        evalEvt_.armX(FIB_EVAL_TICKS);
        return;
    case FibAction::SmartFilterArm:
        UIC_TRACE("AIF: %s", d.why);
        NVM_paramSetValue(SYS_KT2600_SMART_FILTER_STATE, 1);
        evalEvt_.armX(FIB_EVAL_TICKS);
        return;
    case FibAction::TopOff:
        UIC_TRACE("ATO: %s vat %u", d.why, d.vat);
        atoRequest(d.vat);
        return;
    case FibAction::Aif:
        break;
    }
    UIC_TRACE("AIF: %s vat %u", d.why, d.vat);
    // Before a disposal, things that stand in its way are removed: the reservoir error on the vat
    // panel, the low temperature popup and the energy saving state, which aifCheck would refuse.
    if (d.reason == FIB_AIF_REASON_OQS) {
        if (services_->vat_error_type(RIGHT) == OQS_ERROR_TYPE_JIB)
            services_->jib_error_clear(RIGHT);
        if (services_->vat_state(RIGHT) == VAT_ENERGY_SAVING)
            services_->vat_instant_on();
        if (services_->low_temp_popup_active() != 0)
            services_->low_temp_popup_clear();
    }
    // FIB_KEEP marks a value the decision does not set; the stored one then stays.
    if (d.byTime != FIB_KEEP)
        aifByTime_.store(d.byTime);
    // Must be in place before aifRequest() posts the event, since aifCheck reads it to choose
    // between filtration and disposal.
    aifReason_ = d.reason;
    if (d.atoFilterNo != FIB_KEEP)
        NVM_paramSetValue(ATO_FILTER_NO, d.atoFilterNo);
    if (d.markPrompted)
        NVM_paramSetValue(AIF_PROMPTED, 1);
    aifRequest(d.vat);
}

// ---- dispose-valve messages -----------------------------------------------------------------------

// The top-off's vat, otherwise the vat of the board message that asked; none
// for a vat this fryer does not have.
std::uint8_t FilterBoard::disposeVat() const
{
    // Outside a top-off activeVat_ holds FIB_NO_VAT, and the vat last named by the filtration side
    // is used. A number above RIGHT, or LEFT on an undivided fryer, gives no vat, and the callers
    // then do nothing.
    const std::uint8_t active = activeVat_.load();
    const std::uint8_t vat = active < FIB_NO_VAT ? active : FILTER_currentVat.load();
    if (vat > RIGHT || (vat == LEFT && NVM_paramGetValue(VAT_LIB_SIZE) != SPLIT_VAT))
        return FIB_NO_VAT;
    return vat;
}

void FilterBoard::disposeValveClose()
{
    const std::uint8_t vat = disposeVat();
    if (vat == FIB_NO_VAT) {
        UIC_TRACE("close dispose valve: no vat");
        return;
    }
    std::uint8_t view = 0;
    NVM_vatViewStateGet(vat, &view);
    // The current view is saved before the error view is written over it; the other way round,
    // viewRestore() would bring the error view back.
    services_->previous_view_set(vat, view);
    const std::uint8_t shown = VIEW_FILTRATION_ERROR;
    NVM_vatViewStateSet(vat, &shown);
    services_->overlay_request(OVERLAY_CLOSE_DISPOSE_VALVE, vat, UI_DEFER_MODE_COOK_SCREEN);
    // Remembers that a view is waiting to be restored, so that the end of a top-off can restore it
    // if the open message does not come.
    disposeValveClosed_.store(1);
}

void FilterBoard::disposeValveOpen()
{
    const std::uint8_t vat = disposeVat();
    if (vat == FIB_NO_VAT) {
        UIC_TRACE("open dispose valve: no vat");
        return;
    }
    viewRestore(vat);
    disposeValveClosed_.store(0);
}

// An off or faulted vat keeps the view it shows.
void FilterBoard::viewRestore(std::uint8_t vat)
{
    // The view is written back first, then the screen is asked to redraw from it.
    const std::uint8_t state = services_->vat_state(vat);
    if (state == VAT_FAULTED || state == VAT_STATE_OFF)
        return;
    const std::uint8_t previous = services_->previous_view_get(vat);
    NVM_vatViewStateSet(vat, &previous);
    services_->restore_request(vat, UI_DEFER_MODE_COOK_SCREEN);
}

// ---- AIF ------------------------------------------------------------------------------------------

QState FilterBoard::fibAif(QEvt const* e)
{
    // An entry action cannot make a transition, so it posts a check event to the object itself,
    // which then picks the vat's substate. The object stays in this state while the filtration
    // runs, until FIB_aifStop(), a board reset or an error status ends it.
    switch (e->sig) {
    case QSIG_ENTRY:
        postSelf(aifVat_.load() == RIGHT ? &kAifCheckRight : &kAifCheckLeft);
        stepEvt_.disarm();
        subscribe(FIB_RESET_REQ_SIG);
        subscribe(FIB_RESET_ANSWER_2_SIG);
        return handled();
    case QSIG_EXIT:
        unsubscribe(FIB_RESET_REQ_SIG);
        unsubscribe(FIB_RESET_ANSWER_2_SIG);
        return handled();
    case FIB_AIF_CHECK_RIGHT_SIG:
        return tran(&FilterBoard::fibAifRight);
    case FIB_AIF_CHECK_LEFT_SIG:
        return tran(&FilterBoard::fibAifLeft);
    case FIB_VAT_OK_TO_FILTER_SIG: {
        evaluationRestart(FIB_EVAL_TICKS);
        const std::uint8_t vat = aifVat_.load() == RIGHT ? RIGHT : LEFT;
        // The due flag is cleared for a filtration by the rules only; a disposal by oil quality
        // leaves the vat's time condition standing.
        if (aifReason_ == FIB_AIF_REASON_RULES)
            NVM_paramSetValue(TIME_DUE[vat], 0);
        services_->vat_set_point_set(vat, static_cast<std::uint16_t>(NVM_paramGetValue(SET_POINT[vat])));
        return tran(&FilterBoard::fibMain);
    }
    // An early end: the due flag is left alone, and the next evaluation comes after the short
    // delay, so the filtration can be tried again.
    case FIB_RESET_REQ_SIG:
    case FIB_RESET_ANSWER_2_SIG:
    case FIB_ERROR_STATUS_SIG:
        evaluationRestart(FIB_EVAL_SOON_TICKS);
        return tran(&FilterBoard::fibMain);
    }
    return super(&FilterBoard::fibMain);
}

QState FilterBoard::fibAifRight(QEvt const* e)
{
    if (e->sig == QSIG_ENTRY) {
        aifCheck(RIGHT);
        return handled();
    }
    return super(&FilterBoard::fibAif);
}

QState FilterBoard::fibAifLeft(QEvt const* e)
{
    if (e->sig == QSIG_ENTRY) {
        aifCheck(LEFT);
        return handled();
    }
    return super(&FilterBoard::fibAif);
}

// The vat may be filtered now: the filtration main machine is asked;
// otherwise the AIF ends at once (699).
void FilterBoard::aifCheck(std::uint8_t vat)
{
    const bool off_time = services_->filter_off_time() != 0;
    const std::uint8_t state = services_->vat_state(vat);
    // Much of this was already tested in the evaluation, but the request is handled later and may
    // also come through FIB_aifRequest(), so it is checked again. The state must be 1 to 14 and
    // neither energy saving nor cooking.
    const bool may = services_->vat_filter_status(vat) != 0 && state >= 1 && state <= VAT_LAST_STATE &&
                     state != VAT_ENERGY_SAVING && state != VAT_COOKING_BUSY && services_->filter_busy() == 0;
    if (may && aifReason_ == FIB_AIF_REASON_RULES && !off_time) {
        services_->filter_request(FILTER_AUTOMATIC, vat, 0);
        return;
    }
    // The disposal ignores the off time, as in FIB_evaluate. The pending flag is cleared before
    // the request so that later evaluations do not ask for the same disposal again.
    if (may && vat == RIGHT && aifReason_ == FIB_AIF_REASON_OQS) {
        services_->tpm_done_set();
        NVM_paramSetValue(OQS_DISPOSE_PENDING, 0);
        services_->filter_request(FILTER_DISPOSE, vat, 0);
        return;
    }
    postSelf(&kAifStop);
}

// ---- top-off ------------------------------------------------------------------------------------

QState FilterBoard::fibAto(QEvt const* e)
{
    // Frame of a whole top-off. Its substates walk from check to reserve, request and started;
    // after that the board's valve messages, taken here, lead through opening and closing. Since
    // the subscriptions and the bookkeeping hang on entry and exit, every end of a top-off passes
    // through both.
    switch (e->sig) {
    case QSIG_ENTRY:
        postSelf(activeVat_.load() == RIGHT ? &kAtoCheckRight : &kAtoCheckLeft);
        for (QSignal sig : TOP_OFF_SIGNALS)
            subscribe(sig);
        atoRunning_ = 0;
        atoTimerStarted_ = 0;
        // A top-off the board refuses or never starts adds nothing at its end
        // (the last run's seconds would otherwise be counted again).
        atoSecond_ = 0;
        return handled();
    case QSIG_EXIT:
        for (QSignal sig : TOP_OFF_SIGNALS)
            unsubscribe(sig);
        // Must run on the exit, while activeVat_ still names the vat; it resets that member
        // itself.
        topOffBookkeeping();
        return handled();
    case FIB_ATO_CHECK_RIGHT_SIG:
    case FIB_ATO_CHECK_LEFT_SIG:
        return tran(&FilterBoard::fibAtoCheck);
    // Valve RV3 belongs to the left vat and RV1 to the right. An opening message for the other vat
    // is refused by the guard, so its valve is not driven.
    case FIB_RV3_OPEN_SIG:
        if (activeVat_.load() != LEFT)
            return unhandled();
        returnValveDrive(LEFT, 1);
        return tran(&FilterBoard::fibReturnOpenLeft);
    case FIB_RV1_OPEN_SIG:
        if (activeVat_.load() != RIGHT)
            return unhandled();
        returnValveDrive(RIGHT, 1);
        return tran(&FilterBoard::fibReturnOpenRight);
    case FIB_RV3_CLOSE_SIG:
        return tran(&FilterBoard::fibReturnCloseLeft);
    case FIB_RV1_CLOSE_SIG:
        return tran(&FilterBoard::fibReturnCloseRight);
    case TICK_1S_SIG:
        pumpTiming();
        return handled();
    // The board has dropped the top-off by itself. A view covered by the dispose-valve overlay is
    // restored, and fibAtoFinish closes the return valve before evaluation starts again.
    case FIB_RESET_REQ_SIG:
    case FIB_RESET_ANSWER_2_SIG:
        if (disposeValveClosed_.load() != 0)
            viewRestore(activeVat_.load());
        return tran(&FilterBoard::fibAtoFinish);
    case FIB_STEP_TIMEOUT_SIG:
        // Only fibAtoFinish leaves its step timer to this state (the others
        // take their own): its wait is over. Taken here, the transition to
        // the parent leaves fibMain as it is.
        evaluationRestart(FIB_EVAL_SOON_TICKS);
        return tran(&FilterBoard::fibMain);
    case FIB_ATO_STOP_SIG: {
        evaluationRestart(FIB_EVAL_TICKS);
        // The flag is shared with filtrations, so it is left alone while one is reported busy.
        if (services_->filter_busy() != 1)
            NVM_paramSetValue(FILTRATION_ACTIVE, 0);
        const std::uint8_t vat = activeVat_.load();
        if (vat < FIB_NO_VAT)
            returnDone_[vat].store(0);
        return tran(&FilterBoard::fibMain);
    }
    }
    return super(&FilterBoard::fibMain);
}

// Stricter than the first look in fibAtoCheck: it also wants the vat neither filtering nor
// cooking, the filter idle, two system error bytes at 0 and the vat's top-off permission.
std::uint8_t FilterBoard::topOffAllowed(std::uint8_t vat) const
{
    const std::uint8_t state = services_->vat_state(vat);
    return services_->vat_filter_status(vat) == 1 && state != VAT_FILTER && state != VAT_COOKING_BUSY &&
                   services_->filter_busy() == 0 && sys_error_byte(0) == 0 && sys_error_byte(2) == 0 &&
                   NVM_paramGetValue(ATO_READY[vat]) == 1
               ? 1
               : 0;
}

QState FilterBoard::fibAtoCheck(QEvt const* e)
{
    const std::uint8_t vat = activeVat_.load();
    switch (e->sig) {
    case QSIG_ENTRY:
        // A quick refusal for an invalid vat or one that may not be filtered. Otherwise the full
        // test follows one tick later, with values read afresh at that time.
        if (vat < FIB_NO_VAT && services_->vat_filter_status(vat) == 1)
            stepEvt_.armX(ONE_TICK);
        else
            postSelf(&kAtoStop);
        return handled();
    case QSIG_EXIT:
        stepEvt_.disarm();
        return handled();
    case FIB_STEP_TIMEOUT_SIG:
        if (vat < FIB_NO_VAT && topOffAllowed(vat) != 0)
            return tran(&FilterBoard::fibAtoReserve);
        postSelf(&kAtoStop);
        return handled();
    }
    return super(&FilterBoard::fibAto);
}

// Refused or unanswered, the top-off stops; the board is told to drop the
// top-off only when it did not answer.
QState FilterBoard::atoAsk(QEvt const* e, const AtoAsk& form)
{
    // Common body of the two questions to the board, reserve and start, which differ by the form.
    // The stored request reads 1 while an answer is awaited and becomes 2 in fibAtoStarted.
    const std::uint8_t vat = activeVat_.load();
    switch (e->sig) {
    case QSIG_ENTRY:
        CAN_Send_FILTER_REQ_Cmd(form.request, VALUE_START, 0, vat);
        NVM_paramSetValue(ATO_REQUEST_STORED, REQUEST_STORED);
        if (form.reserve)
            NVM_paramSetValue(ATO_IN_PROGRESS, 0);
        stepEvt_.armX(FIB_ANSWER_TICKS);
        return handled();
    case QSIG_EXIT:
        stepEvt_.disarm();
        return handled();
    case FIB_REQUEST_ACCEPTED_SIG:
        // Only acceptance of the actual start marks the top-off as running. pumpTiming() counts
        // nothing before that, so a reservation adds no pump seconds.
        if (!form.reserve) {
            NVM_paramSetValue(FILTRATION_ACTIVE, 1);
            atoRunning_ = 1;
            atoSecond_ = 0;
        }
        return tran(form.accepted);
    case FIB_REQUEST_REFUSED_SIG:
        postSelf(&kAtoStop);
        return handled();
    case FIB_STEP_TIMEOUT_SIG:
        // Posting just queues the stop, so the message on the next line still goes out before the
        // stop is handled and the state left.
        postSelf(&kAtoStop);
        CAN_Send_FILTER_REQ_Cmd(REQ_AUTO_TOP_OFF, VALUE_NONE, 0, vat);
        return handled();
    }
    return super(&FilterBoard::fibAto);
}

QState FilterBoard::fibAtoReserve(QEvt const* e)
{
    static const AtoAsk form{FILTER_REQ_RESERVE, true, &FilterBoard::fibAtoRequest};
    return atoAsk(e, form);
}

QState FilterBoard::fibAtoRequest(QEvt const* e)
{
    static const AtoAsk form{REQ_AUTO_TOP_OFF, false, &FilterBoard::fibAtoStarted};
    return atoAsk(e, form);
}

// Has no step of its own: it waits until the board asks for a return valve, which fibAto takes.
QState FilterBoard::fibAtoStarted(QEvt const* e)
{
    if (e->sig == QSIG_ENTRY) {
        NVM_paramSetValue(ATO_REQUEST_STORED, REQUEST_TAKEN);
        return handled();
    }
    return super(&FilterBoard::fibAto);
}

// A board reset ended the top-off: the return valve is switched off, and
// the object waits a while (its end is taken by fibAto) before it evaluates
// again.
QState FilterBoard::fibAtoFinish(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        stepEvt_.armX(FIB_RESET_FINISH_TICKS);
        // A vat outside the range would select the wrong valve, since return_valve() gives RV1 for
        // whatever is not LEFT.
        if (activeVat_.load() < FIB_NO_VAT)
            returnValveDrive(activeVat_.load(), 0);
        return handled();
    case QSIG_EXIT:
        stepEvt_.disarm();
        return handled();
    }
    return super(&FilterBoard::fibAto);
}

// Passes this object along as the requester of the output change.
void FilterBoard::returnValveDrive(std::uint8_t vat, std::uint8_t on)
{
    services_->vib_output_drive(return_valve(vat), on, this);
}

// The return valve of one vat opening for the top-off: the top-off shows
// as running once the valve board reports the valve open.
QState FilterBoard::returnOpen(QEvt const* e, const ReturnWatch& w)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        subscribe(VIB_INPUT_STATUS_SIG);
        return handled();
    case QSIG_EXIT:
        unsubscribe(VIB_INPUT_STATUS_SIG);
        return handled();
    case VIB_INPUT_STATUS_SIG:
        // The status signal reports the inputs in general, so the valve is looked up each time and
        // the top-off is shown as running only when it reads open.
        if (services_->vib_valve_status(w.valve) == vib::VALVE_OPEN) {
            NVM_paramSetValue(ATO_IN_PROGRESS, 1);
            services_->ato_icon(true);
        }
        returnDone_[w.vat].store(1);
        if (w.countsClear) {
            NVM_paramSetValue(ATO_FILTER_NO, 0);
            NVM_paramSetValue(AIF_PROMPTED, 0);
        }
        return handled();
    }
    return super(&FilterBoard::fibAto);
}

// The return valve closing at the end of the top-off, driven here when the
// vat is the one topped off.
QState FilterBoard::returnClose(QEvt const* e, const ReturnWatch& w)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        subscribe(VIB_INPUT_STATUS_SIG);
        // The subscription comes first, so the report that follows the closing drive cannot be
        // missed. A close message for the other vat enters this state too but does not drive its
        // valve.
        if (activeVat_.load() == w.vat)
            returnValveDrive(w.vat, 0);
        return handled();
    case QSIG_EXIT:
        unsubscribe(VIB_INPUT_STATUS_SIG);
        return handled();
    case VIB_INPUT_STATUS_SIG:
        if (services_->vib_valve_status(w.valve) == vib::VALVE_CLOSED) {
            NVM_paramSetValue(ATO_IN_PROGRESS, 0);
            // The normal end of a top-off: the stop event leaves fibAto, whose exit does the
            // bookkeeping.
            postSelf(&kAtoStop);
        }
        if (w.iconOff)
            services_->ato_icon(false);
        return handled();
    }
    return super(&FilterBoard::fibAto);
}

// With both flags off, a left top-off leaves ATO_FILTER_NO and AIF_PROMPTED as they are when its
// valve opens.
QState FilterBoard::fibReturnOpenLeft(QEvt const* e)
{
    static const ReturnWatch w{LEFT, vib::VALVE_RV3, false, false};
    return returnOpen(e, w);
}

QState FilterBoard::fibReturnOpenRight(QEvt const* e)
{
    static const ReturnWatch w{RIGHT, vib::VALVE_RV1, true, false};
    return returnOpen(e, w);
}

QState FilterBoard::fibReturnCloseLeft(QEvt const* e)
{
    static const ReturnWatch w{LEFT, vib::VALVE_RV3, false, false};
    return returnClose(e, w);
}

QState FilterBoard::fibReturnCloseRight(QEvt const* e)
{
    static const ReturnWatch w{RIGHT, vib::VALVE_RV1, false, true};
    return returnClose(e, w);
}

// Each second of the top-off: a pump period runs from the first second the
// board reports its pump on to the first it reports it off.
void FilterBoard::pumpTiming()
{
    // Called each second, but it acts on changes of the pump only. A pump seen on at second 100
    // and off at 112 adds 12; a second period of 5 brings the total to 17, because the periods are
    // summed until fibAto is entered again.
    if (atoRunning_ != 1)
        return;
    const bool pump_on = NVM_paramGetValue(ATO_PUMP_ON) == 1;
    if (atoTimerStarted_ == 0 && pump_on) {
        atoTimerStarted_ = 1;
        atoStartSeconds_ = nowSeconds();
    } else if (atoTimerStarted_ == 1 && !pump_on) {
        atoTimerStarted_ = 0;
        atoSecond_ = static_cast<std::uint16_t>(atoSecond_ + FILTER_secondsBetween(atoStartSeconds_, nowSeconds()));
    }
}

// The end of every top-off (exit of fibAto): the pump seconds go into the
// hour, day and since-disposal counters, the board is told to stop, and the
// counters of a past hour or day are rolled over. The counters are shared
// with the clock's roll-over and the manual top-off: each add is one locked
// read-change-write, and a roll-over claims its hour or day mark with an
// exchange, so it happens once whoever sees the change first.
void FilterBoard::topOffBookkeeping()
{
    // Read once at the start, since the member is set to FIB_NO_VAT before the function ends and
    // the stop message still needs the vat.
    const std::uint8_t vat = activeVat_.load();
    if (vat < FIB_NO_VAT)
        returnDone_[vat].store(0);
    if (disposeValveClosed_.load() != 0 && vat < FIB_NO_VAT)
        viewRestore(vat);
    RtcTimeDate now{};
    services_->clock_now(&now);
    // Done before the roll-over below, so the seconds of this top-off are included in the hour and
    // day that are being closed.
    FILTER_topOffSecondsAccount(atoSecond_, now);
    CAN_Send_FILTER_REQ_Cmd(REQ_AUTO_TOP_OFF, VALUE_STOP, 0, vat);
    activeVat_.store(FIB_NO_VAT);

    // The exchange returns the old mark and sets the new one in a single step. If the mark was 14
    // and today is 15, the first caller gets 14 and moves the day's seconds; a second caller gets
    // 15 and does nothing.
    const auto last_day = static_cast<std::uint8_t>(NVM_paramExchangeValue(ATO_LAST_DAY, now.day));
    // A mark of 0 is no day of the month, so no day was recorded yet. The hour mark is then set as
    // well, which makes the hour test below see no change.
    if (last_day == 0)
        NVM_paramSetValue(ATO_LAST_HOUR, now.hour);
    else if (last_day != now.day)
        NVM_paramSetValue(ATO_LAST_DAY_SECONDS, NVM_paramExchangeValue(ATO_DAY_SECONDS, 0));
    // Works like the day mark. The inner exchange empties the running counter and hands over its
    // value at once, so seconds added meanwhile are not lost between reading and clearing.
    const auto last_hour = static_cast<std::uint8_t>(NVM_paramExchangeValue(ATO_LAST_HOUR, now.hour));
    if (last_hour != now.hour)
        NVM_paramSetValue(ATO_LAST_HOUR_SECONDS, NVM_paramExchangeValue(ATO_HOUR_SECONDS, 0));
    services_->ato_icon(false);
}

// A top-off's pump seconds into the hour, day and since-disposal counters
// (one locked add each), the time-since-top-off event and the time of the
// last top-off; nothing while the reservoir's top-off mode stops counting.
void FILTER_topOffSecondsAccount(std::uint32_t seconds, const RtcTimeDate& now)
{
    // In another mode the event and the time stamp are left out too, not just the counters.
    if (NVM_paramGetValue(TOP_OFF_MODE) != TOP_OFF_MODE_COUNTING)
        return;
    for (ParamId counter : {ATO_HOUR_SECONDS, ATO_DAY_SECONDS, ATO_DISPOSE_SECONDS})
        NVM_paramAddValue(counter, seconds);
    CAN_Send_Time_SinceATO_Event();
    NVM_paramSetStamp(ATO_LAST_TIME, now);
}

// ---------------------------------------------------------------------------------------------------

void FIB_Init_Manager()
{
    // Creates the one published object; the location number is passed along for the case of a
    // second call.
    g_object.init("FIB_Init_Manager", LOC_INIT_TWICE);
}

QActive* FIB_GetAO() { return g_object.find(); }

// Takes the object out of fibIdle; in a later state the event finds no taker. Without an object
// the call does nothing.
void FIB_start()
{
    if (FilterBoard* me = g_object.find())
        QACTIVE_POST(me, &kStart);
}

// Posts FIB_VAT_OK_TO_FILTER_SIG, which fibAif takes as the end of the filtration, despite what
// the signal's name suggests.
void FIB_aifStop()
{
    if (FilterBoard* me = g_object.find())
        QACTIVE_POST(me, &kAifStop);
}

// Without an object the answer is FIB_NO_VAT, the same as when no top-off is active, so callers
// need no separate test.
std::uint8_t FIB_activeVatGet(QActive* me) { return me != nullptr ? object_of(me)->activeVat() : FIB_NO_VAT; }

std::uint8_t FIB_isPresent(QActive* me) { return me != nullptr ? object_of(me)->present() : 0; }

std::uint8_t FIB_disposeValveClosedGet(QActive* me) { return me != nullptr ? object_of(me)->disposeValveClosed() : 0; }

// Reduces the stored value to 0 or 1.
std::uint8_t FIB_aifByTimeGet(QActive* me) { return me != nullptr && object_of(me)->aifByTime() != 0 ? 1 : 0; }

std::uint8_t FIB_isDuplicateUnit()
{
    const FilterBoard* me = g_object.find();
    return me != nullptr ? me->duplicate() : 0;
}

// The vat goes to the object unchecked, so callers must pass a valid vat id.
std::uint8_t FIB_returnDoneGet(std::uint8_t vat)
{
    const FilterBoard* me = g_object.find();
    return me != nullptr ? me->returnDone(vat) : 0;
}

void FIB_atoRequest(std::uint8_t vat) { FIB_atoRequestOn(FIB_GetAO(), vat); }

// Variant for callers that already hold the object; a null pointer makes the request a no-op.
void FIB_atoRequestOn(QActive* me, std::uint8_t vat)
{
    if (me != nullptr)
        object_of(me)->atoRequest(vat);
}

void FIB_aifRequest(std::uint8_t vat) { FIB_aifRequestOn(FIB_GetAO(), vat); }

void FIB_aifRequestOn(QActive* me, std::uint8_t vat)
{
    if (me != nullptr)
        object_of(me)->aifRequest(vat);
}

// Ends a top-off from outside by the same event the state machine posts to itself, so the valve
// view, counters and stop message are handled by the exit of fibAto as usual.
void FIB_atoStopPost()
{
    if (FilterBoard* me = g_object.find())
        QACTIVE_POST(me, &kAtoStop);
}

void FIB_sig673Post()
{
    if (FilterBoard* me = g_object.find())
        QACTIVE_POST(me, &kSig673);
}
