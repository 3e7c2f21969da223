// The vat manager's fault side: the heating-control board's reports and the
// valve-interface board's failure become the vat's errors, the alarm codes
// the other boards are sent, and the faulted states. Also the high-limit-1
// wait, low oil found by two rate-of-rise reports within a minute, and the
// recovery measurement: how long a cold vat takes from 250 F to 300 F.

#include "control/vat/vat_manager.h"

#include "can/can_send.h"
#include "can/can_signals.h"
#include "control/audio/audio_ao.h"
#include "control/errors/error_codes.h"
#include "control/errors/error_manager.h"
#include "control/vat/vat_manager_internal.h"
#include "control/boards/vib_board.h"
#include "filtration/deep_clean/deep_clean.h"
#include "filtration/filter_main/filter_main.h"
#include "filtration/filtration_signals.h"
#include "params/histories.h"
#include "params/param_ids.h"
#include "platform/rtc.h"
#include "platform/trace.h"
#include "screens/settings/clock_language/date_time.h"
#include "ui/app_flags.h"
#include "ui/deferred_action.h"
#include "ui/gui_app.h"

#include <algorithm>
#include <array>
#include <limits>

using namespace vat_internal;

namespace {

// The wait, in ticks, between entering VAT_highLimit1 and raising E16. A trip the board reports as
// cleared before it runs out leaves no E16 raised, though the alarm code has already been sent.
constexpr QTimeEvtCtr HIGH_LIMIT_1_TICKS = 50;
// The delay between entering VAT_rorLowOil and the moment its prompt, tune and zero set point take
// effect.
constexpr QTimeEvtCtr LOW_OIL_DISPLAY_TICKS = 100;

// Recovery: timed from above 249.9 F to above 299.9 F.
constexpr std::uint16_t RECOVERY_START_ABOVE = 2499;
// Both limits are in tenths of a degree and are tested with "greater than", so 2500 (250.0 F)
// starts the timing and 3000 (300.0 F) ends it.
constexpr std::uint16_t RECOVERY_END_ABOVE = 2999;
// Shorter timings are not kept.
constexpr std::uint16_t RECOVERY_SHORTEST_KEPT = 29;
// Slow recoveries in a row that still count as E44; then E45.
constexpr std::uint8_t RECOVERY_E44_COUNT = 2;
// Numbers of the tuning fields that hold the longest acceptable recovery; recoveryTick takes this
// one when ATO_DELAY_TIME is not zero and the next one otherwise.
constexpr std::uint8_t TUNING_RECOVERY_LIMIT_ATO = 9;
constexpr std::uint8_t TUNING_RECOVERY_LIMIT = 10;

// Two rate-of-rise reports less than this many seconds apart mean low oil.
constexpr std::uint64_t ROR_GAP_SECONDS = 61;
// The number a rate-of-rise event is filed under in the error history, next to the vat's id.
constexpr std::uint8_t ROR_HISTORY_NUMBER = 63;
// Filtration steps during which the heater may be asked for.
constexpr std::array<std::uint32_t, 4> kRorFilterSteps{3, 19, 21, 22};

constexpr std::uint32_t LOW_OIL_TUNE = 2;
constexpr std::uint32_t COMMON_LOW_OIL = 11;
constexpr std::uint32_t COMMON_E65_DRAIN_TO_PAN = 12;
constexpr std::uint32_t COMMON_E65_FILTER_PAN_EMPTY = 13;
constexpr std::uint8_t FIB_RESET_AFTER_LOW_OIL = 1;

// Alarm codes sent to the other boards (Lon alarm), and the E-numbers kept as
// the last alarm.
constexpr std::uint8_t NO_ALARM = 0xFF;
// These are codes of their own, not E-numbers: high limit 2 is sent as 5 but kept in alarmCode_ as
// 17. The two must not be exchanged.
constexpr std::uint8_t LON_TOP_OFF_PROBE = 1;
constexpr std::uint8_t LON_PROBE = 3;
constexpr std::uint8_t LON_IGNITION = 4;
constexpr std::uint8_t LON_HIGH_LIMIT_2 = 5;
constexpr std::uint8_t LON_HIGH_LIMIT_1 = 6;
constexpr std::uint8_t LON_RECOVERY = 7;
constexpr std::uint8_t ALARM_NONE = 0;
constexpr std::uint8_t ALARM_E16 = 16;
constexpr std::uint8_t ALARM_E17 = 17;
constexpr std::uint8_t ALARM_E28 = 28;
constexpr std::uint8_t ALARM_E29 = 29;

constexpr std::uint32_t VALUE_BYTE = 0xFF;

// A fault report that raises one error and faults the vat.
struct BoardFault {
    // The key boardFault searches for. It compares the signal alone, so a report whose meaning
    // depends on its value has to be sorted out before the search.
    QSignal sig;
    std::uint32_t error;
    std::uint8_t alarm;  // E-number kept as the last alarm, 0: none
    std::uint8_t lon;    // NO_ALARM: none
    const char* trace;   // nullptr: none
};
// A plain fault needs just a row here. The drain row is reached only after boardFault's switch has
// let through a report with a value other than 0.
constexpr std::array<BoardFault, 5> kBoardFaults{{
    {SIB_STATUS_PROBE_FAIL, VAT_ERROR_E13, 13, LON_PROBE, nullptr},
    {SIB_STATUS_NOT_HEATING, VAT_ERROR_E62, ALARM_NONE, NO_ALARM, nullptr},
    {SIB_STATUS_BLOWER_SWITCH_FAIL, VAT_ERROR_E27, ALARM_NONE, NO_ALARM, nullptr},
    {SIB_STATUS_DRAIN, VAT_ERROR_E66, ALARM_NONE, NO_ALARM, "SIB_STATUS_DRAIN E19"},
    {SIB_STATE_UNCONFIGURED, VAT_ERROR_E67, ALARM_NONE, NO_ALARM, "SIB_STATE_UNCONFIGURED E19"},
}};

// Errors a high-limit trip replaces.
constexpr std::array<std::uint32_t, 5> kHighLimit2Clears{VAT_ERROR_E16, VAT_ERROR_E19, VAT_ERROR_E65, VAT_ERROR_E66,
                                                         VAT_ERROR_E67};
// The third level replaces the second level's E17 as well. E18 stands in neither list, so a later
// second-level report does not remove it.
constexpr std::array<std::uint32_t, 6> kHighLimit3Clears{VAT_ERROR_E16, VAT_ERROR_E17, VAT_ERROR_E19,
                                                         VAT_ERROR_E65, VAT_ERROR_E66, VAT_ERROR_E67};

// Constant events with pool id 0: the QP framework treats them as static and does not recycle
// them, so the same object can be posted again and again.
constexpr QEvt kDeepCleanStopLeft{VAT_DEEP_CLEAN_STOP_LEFT_SIG, 0, 0};
constexpr QEvt kDeepCleanStopRight{VAT_DEEP_CLEAN_STOP_RIGHT_SIG, 0, 0};
constexpr QEvt kFiltrationStopLeft{VAT_FILTRATION_STOP_LEFT_SIG, 0, 0};
constexpr QEvt kFiltrationStopRight{VAT_FILTRATION_STOP_RIGHT_SIG, 0, 0};

// The array length is deduced, so the lists of five and six errors share this one function.
template <std::size_t N>
void errors_clear(const std::array<std::uint32_t, N>& ids, std::uint32_t kind)
{
    for (std::uint32_t id : ids)
        ERROR_clear(ERROR_getAO(), id, kind);
}

// Keeps the low byte of the report's value. The cast is unchecked: call it only for signals that
// arrive as a SibValueEvent.
std::uint32_t event_value(QEvt const* e) { return static_cast<const SibValueEvent*>(e)->value & VALUE_BYTE; }

// A clock reading before 2000 would be negative and is returned as 0, so that it does not turn
// into a huge unsigned number.
std::uint64_t seconds_since_2000_now()
{
    RtcTimeDate t{};
    gDate_GetCurrentDateTime(&t);
    const std::int32_t s = rtc_seconds_since_2000(t);
    return s > 0 ? static_cast<std::uint64_t>(s) : 0;
}

}  // namespace

// ---- helpers -------------------------------------------------------------------------------

void Vat::lonAlarm(std::uint8_t code, std::uint8_t on) { CAN_Send_Lon_Alarm_Status(code, id_, on); }

// Refreshes the cached flag from the stored parameter and returns it. VAT_sibFault later reads the
// cached copy, so the value seen when the report came in still decides there whether E46 is
// raised.
std::uint8_t Vat::faultSuppressionRead()
{
    faultSuppression_ = static_cast<std::uint8_t>(NVM_paramGetValue(FILTRATION_IN_PROGRESS));
    return faultSuppression_;
}

// Posts the stop event that belongs to this vat's side. If the vat has no deep-clean object
// nothing is posted, yet the trace line is still written.
void Vat::deepCleanStop()
{
    const bool left = id_ == VAT_ID_LEFT;
    if (QActive* dc = DeepClean_getAO(id_))
        QACTIVE_POST(dc, left ? &kDeepCleanStopLeft : &kDeepCleanStopRight);
    UIC_TRACE("%s", left ? "DEEPCLEAN STOP REQUEST SENT FROM VATMANAGER FOR LEFT"
                         : "DEEPCLEAN STOP REQUEST SENT FROM VATMANAGER FOR RIGHT");
}

// Stops whichever oil job the vat is in. With the side's boil-out flag set, the deep clean gets
// the request and the filter machine gets none; otherwise the filter machine is asked.
void Vat::filtrationStop()
{
    const bool left = id_ == VAT_ID_LEFT;
    if ((left ? inBoilOut_l : inBoilOut_r).load() != 0) {
        deepCleanStop();
        return;
    }
    FILTER_MAIN_postStatic(left ? &kFiltrationStopLeft : &kFiltrationStopRight);
    UIC_TRACE("%s", left ? "FILTRATION STOP REQUEST SENT FROM VATMANAGER..........LEFT"
                         : "FILTRATION STOP REQUEST SENT FROM VATMANAGER..........RIGHT");
}

// The common part of entering a fault: the UI machine is told, cooks end, the error view is shown
// and the oil job is stopped. It neither raises an error nor touches the V relay; the calling
// states do that themselves.
void Vat::faultStop()
{
    statusPost(VAT_STATUS_FAULTED);
    cooksStop();
    view_state_set(id_, VIEW_ERROR);
    filtrationStop();
}

// ---- the board's reports -----------------------------------------------------------------

QState Vat::enabledFault(QEvt const* e)
{
    switch (e->sig) {
    // The suppression flag is read before the vat is compared, so the cached copy is refreshed
    // even by a report for the other vat. While the filtration parameter is not zero the trip is
    // passed over here.
    case SIB_STATUS_HOT_HI_3:
        if (faultSuppressionRead() != 0 || !ownVat(e))
            return unhandled();
        // The errors this trip outranks are cleared first and E18 raised afterwards, so the vat is
        // left with the more serious error and not with both.
        errors_clear(kHighLimit3Clears, errorKind_);
        errorRaise(VAT_ERROR_E18);
        alert_.store(1);
        return tran(&Vat::VAT_faulted);
    case SIB_STATUS_COMM_FAIL:
        faultSuppressionRead();
        UIC_TRACE("%s", id_ == VAT_ID_LEFT ? "SIB FAULT LEFT " : "SIB FAULT right ");
        if (!ownVat(e))
            return unhandled();
        // For a vat that is off, or while faults are suppressed, a lost board is simply started
        // again and the state is kept. Otherwise VAT_sibFault takes over and stops the board until
        // the fault is left.
        if (offState_.load() != 0 || faultSuppression_ != 0) {
            SIB_start(board_, nullptr);
            return handled();
        }
        return tran(&Vat::VAT_sibFault);
    case VIB_STATUS_COMM_FAIL:
    case VAT_VIB_FAIL_SIG:
        UIC_TRACE("%s", id_ == VAT_ID_LEFT ? "e36 LEFT " : "e36 right ");
        UIC_TRACE("me->vat_is_in_off_state  is %d ", offState_.load());
        UIC_TRACE("me->e36_active  is %d ", e36Active_);
        // An off vat does not enter the fault state: the valve board is restarted and the other
        // boards are told about E36. There is no ownVat test on this path, since VIB_getAO takes
        // no vat id.
        if (offState_.load() != 0) {
            VIB_start(VIB_getAO(), nullptr);
            CAN_Send_VIB_E36_ERROR();
            return handled();
        }
        // e36Active_ is 1 from the entry to the exit of VAT_vibFault. Without this test each
        // repeated failure report would start the transition again and stop and restart the valve
        // board.
        if (e36Active_ == 1)
            return unhandled();
        return tran(&Vat::VAT_vibFault);
    }
    return unhandled();
}

// Works in two stages. The switch takes the reports that need a condition, a value or a special
// state; what is left is looked up in kBoardFaults and handled the same way for every row. Reports
// for the other vat are turned away before either.
QState Vat::boardFault(QEvt const* e)
{
    if (!ownVat(e))
        return unhandled();
    switch (e->sig) {
    case SIB_STATUS_HOT_HI_2:
        // A heating failure outranks the second high limit. E19 is in kHighLimit2Clears, so
        // without the latch this report would wipe E19 and show E17 in its place.
        if (heatingFailureLatch_ != 0)
            return unhandled();
        errors_clear(kHighLimit2Clears, errorKind_);
        errorRaise(VAT_ERROR_E17);
        alarmCode_ = ALARM_E17;
        lonAlarm(LON_HIGH_LIMIT_2, 1);
        return tran(&Vat::VAT_faulted);
    // The alarm goes out at once but E16 is not raised here; VAT_highLimit1 does that when its
    // wait ends.
    case SIB_STATUS_HOT_HI_1:
        alarmCode_ = ALARM_E16;
        lonAlarm(LON_HIGH_LIMIT_1, 1);
        return tran(&Vat::VAT_highLimit1);
    case SIB_STATUS_HEATING_FAIL:
        ERROR_clear(ERROR_getAO(), VAT_ERROR_E17, errorKind_);
        errorRaise(VAT_ERROR_E19);
        // Set before the transition and kept until VAT_faulted is left, so that high-limit-2
        // reports arriving in between do not replace E19.
        heatingFailureLatch_ = 1;
        return tran(&Vat::VAT_faulted);
    case SIB_STATUS_IGNITION_LOCKOUT:
        // Without oil in the basin the burner cannot light: a level fault.
        if (VIB_oibMajorityGet(id_) == vib::OIB_AIR) {
            VAT_errorRaise(this, VAT_ERROR_E65);
            // This flag is what lets the confirm and cancel buttons open the E65 prompts in
            // VAT_faulted; without it both buttons go unhandled there.
            g_oil_level_fault[id_].store(1);
        } else {
            errorRaise(VAT_ERROR_E28);
            alarmCode_ = ALARM_E28;
            lonAlarm(LON_IGNITION, 1);
        }
        return tran(&Vat::VAT_faulted);
    case SIB_STATUS_BLOWER_FAIL:
        // A KT20 fryer heated by gas reports its blower failure as E92; every other combination
        // gets E25.
        errorRaise(fryer_type() == FRYER_TYPE_KT20 && energy_type() == ENERGY_GAS ? VAT_ERROR_E92 : VAT_ERROR_E25);
        return tran(&Vat::VAT_faulted);
    case SIB_STATUS_ATO_PROBE:
        if (VAT_stateGet(this) == VAT_STATE_BOIL_OUT)
            return unhandled();
        // The probe report works both ways and the vat keeps its state in either case. A value
        // other than 0 raises E29 and its alarm; 0 takes the error back.
        if (static_cast<const SibValueEvent*>(e)->value != 0) {
            errorRaise(VAT_ERROR_E29);
            alarmCode_ = ALARM_E29;
            lonAlarm(LON_TOP_OFF_PROBE, 1);
        } else {
            ERROR_clear(ERROR_getAO(), VAT_ERROR_E29, errorKind_);
            GUI_App_MainPostSig802();
            alarmCode_ = ALARM_NONE;
            // The withdrawal is sent only when the valve board has no E37 flag for this vat; with
            // the flag set, the top-off alarm stays on at the other boards.
            if (VIB_e37FlagGet(id_, VIB_getAO()) == 0)
                lonAlarm(LON_TOP_OFF_PROBE, 0);
        }
        return handled();
    case SIB_STATUS_HEAT_RELAY:
        // Only reports of the relay closing are counted, so one on-and-off pair adds one cycle.
        if (event_value(e) == 1)
            ++heatRelayCycles_;
        return handled();
    case SIB_STATUS_DRAIN:
        // The board reports the drain switch both ways; only an opening is a fault.
        if (event_value(e) == 0)
            return handled();
        // An open drain leaves the switch and is raised as E66 by its row in kBoardFaults.
        break;
    case SIB_STATUS_RATE_OF_RISE:
        if (VAT_stateGet(this) == VAT_STATE_BOIL_OUT)
            return unhandled();
        return rateOfRise();
    }
    // A linear search over five rows. A signal found in neither the switch nor the table is
    // returned as unhandled.
    const auto* row = std::find_if(kBoardFaults.begin(), kBoardFaults.end(),
                                   [e](const BoardFault& f) { return f.sig == e->sig; });
    if (row == kBoardFaults.end())
        return unhandled();
    errorRaise(row->error);
    // Rows without an E-number of their own leave the last alarm as it was instead of resetting it
    // to 0.
    if (row->alarm != ALARM_NONE)
        alarmCode_ = row->alarm;
    if (row->lon != NO_ALARM)
        lonAlarm(row->lon, 1);
    if (row->trace != nullptr)
        UIC_TRACE("%s", row->trace);
    return tran(&Vat::VAT_faulted);
}

// ---- rate of rise --------------------------------------------------------------------------

QState Vat::rateOfRise()
{
    // With the last report at 1000 s, one at 1060 s gives 60 and counts as the second of a pair,
    // while one at 1061 s gives 61 and starts afresh. A clock set back to 990 s wraps to a huge
    // difference and also starts afresh.
    const std::uint64_t now = seconds_since_2000_now();
    UIC_TRACE("ROR Signal Triggered");
    // Unsigned: a clock set back counts as a long gap.
    const std::uint64_t diff = now - lastRorTime_;
    bool declared = false;
    if (diff >= ROR_GAP_SECONDS) {
        // The time is moved on only by a report after a long gap. Reports at 1000, 1040 and 1070 s
        // therefore give a pair at 1040, but the one at 1070 is measured from 1000 and becomes a
        // new first report.
        lastRorTime_ = now;
        UIC_TRACE("ROR OCCURED WITH TIME GAP");
    } else {
        const std::uint8_t m = mode_.load();
        UIC_TRACE("ROR TIME GAP ERROR %d", m);
        // The range test relies on the numbering of the modes: whatever lies between VAT_MODE_MELT
        // and VAT_MODE_READY counts as heating. A mode added between them would be included.
        const bool heating = m == VAT_MODE_COOKING || (m >= VAT_MODE_MELT && m <= VAT_MODE_READY);
        const std::uint32_t step = FILTER_MAIN_stateGet(FILTER_MAIN_getAO());
        // In filter mode a pair counts only if the heater has been requested and the filter
        // machine is in one of the listed steps. Outside these the pair is traced but not
        // declared.
        const bool filter_heating =
            m == VAT_MODE_FILTER && FILTER_heaterOnRequestGet() != 0 &&
            std::find(kRorFilterSteps.begin(), kRorFilterSteps.end(), step) != kRorFilterSteps.end();
        declared = heating || filter_heating;
        if (declared)
            UIC_TRACE("ROR Declared");
    }
    // Any report, even the first of a pair, ends a running recovery measurement. No verdict is
    // given: neither E44 nor E45 is raised and the count of slow recoveries stays as it is.
    if (recoveryRunning_ != 0) {
        recoveryRunning_ = 0;
        recoveryTick_.disarm();
        recoveryArmed_ = 0;
        // The high-limit test heats on purpose.
        if (Get_Current_Vat_Status(id_) != VAT_STATE_HILIMIT_TEST)
            NVM_errorHistoryAdd(ROR_HISTORY_NUMBER, id_);
        // A timing of 29 s is dropped and one of 30 s is stored and sent on, the same limit
        // recoveryTick applies to a finished recovery.
        if (recoverySeconds_ > RECOVERY_SHORTEST_KEPT) {
            lastRecoverySeconds_ = recoverySeconds_;
            NVM_paramSetValue(per_vat(LAST_RECOVERY_TIME_LEFT, id_), lastRecoverySeconds_);
            CAN_Send_Recovery_Fault_Count(id_);
        }
    }
    return declared ? tran(&Vat::VAT_rorLowOil) : unhandled();
}

// ---- recovery --------------------------------------------------------------------------------

void Vat::recoveryFault(bool alarm)
{
    const ParamId count_id = per_vat(RECOVERY_FAULT_COUNT_LEFT, id_);
    // The sum is formed in 32 bits and capped at 255, so a long run of slow recoveries stays at
    // 255 and does not wrap to 0, which would bring E44 back.
    const std::uint32_t count =
        std::min<std::uint32_t>(NVM_paramGetValue(count_id) + 1, std::numeric_limits<std::uint8_t>::max());
    NVM_paramSetValue(count_id, count);
    UIC_TRACE("recoveryFaultCount = %d\n", static_cast<int>(count));
    // The new count decides: the first and second slow recovery in a row give 1 and 2 and raise
    // E44, the third gives 3 and raises E45.
    if (count <= RECOVERY_E44_COUNT) {
        errorRaise(VAT_ERROR_E44);
        return;
    }
    errorRaise(VAT_ERROR_E45);
    // The alarm accompanies E45 only when the vat ran out of time; a recovery that was slow but
    // did reach 300 F passes false.
    if (alarm)
        lonAlarm(LON_RECOVERY, 1);
}

// Saves and announces lastRecoverySeconds_, so the caller must set that field first. When
// VAT_LIB_SIZE is 0 the result is filed under the right vat, whichever vat measured it.
void Vat::recoveryStore()
{
    const std::uint8_t vat = NVM_paramGetValue(VAT_LIB_SIZE) == 0 ? VAT_ID_RIGHT : id_;
    NVM_paramSetValue(per_vat(LAST_RECOVERY_TIME_LEFT, vat), lastRecoverySeconds_);
    CAN_Send_Recovery_Fault_Count(vat);
}

// Called once a second while the measurement is armed. It first waits for 250 F, then counts
// seconds until 300 F is reached or the time allowed is used up, and disarms itself in either
// case.
void Vat::recoveryTick()
{
    const std::int32_t t = board_temp_tenths(SIB_actualTempGet(board_));
    // Field 8 is both the instant-on time and the longest recovery allowed.
    const std::uint16_t bound = tuningField(TUNING_INSTANT_ON_TIME);
    if (recoveryRunning_ == 0) {
        if (t <= RECOVERY_START_ABOVE)
            return;
        // The tick that first sees more than 249.9 F sets the count to 0 and returns, so the
        // following tick is second 1.
        recoveryRunning_ = 1;
        recoverySeconds_ = 0;
        UIC_TRACE("instantOnTimeSet = %d\n", bound);
        // The instant-on time is written at once if the heat relay is closed. Otherwise the flag
        // keeps the write pending, and a later tick performs it when it finds the relay closed.
        if (SIB_heatRelayGet(board_) != 0) {
            SIB_instantOnTimeWrite(board_, nullptr, bound);
            instantOnTimeFlag_ = 0;
        } else {
            instantOnTimeFlag_ = 1;
        }
        return;
    }
    ++recoverySeconds_;
    UIC_TRACE("instantOnTimeGet = %d\n", SIB_instantOnTimeGet(board_));
    UIC_TRACE("me->instantOnTime_flag = %d\n", instantOnTimeFlag_);
    if (SIB_heatRelayGet(board_) != 0 && instantOnTimeFlag_ == 1) {
        SIB_instantOnTimeWrite(board_, nullptr, bound);
        instantOnTimeFlag_ = 0;
    }
    // The attempt is given up on the first tick beyond the bound: with a bound of 300 that is the
    // tick that counts 301, even if the temperature is reached on that same tick.
    if (recoverySeconds_ > bound) {
        // Never reached 300 F in time.
        recoveryTick_.disarm();
        // Has to precede recoveryStore, which reads this field. The shortest-kept limit is not
        // applied on this path.
        lastRecoverySeconds_ = recoverySeconds_;
        recoveryRunning_ = 0;
        recoveryArmed_ = 0;
        recoveryFault(true);
        recoveryStore();
        return;
    }
    if (t <= RECOVERY_END_ABOVE)
        return;
    // A second, separate limit: the bound above ends the measurement, while this one judges a
    // recovery that did reach 300 F.
    const std::uint16_t limit =
        tuningField(NVM_paramGetValue(ATO_DELAY_TIME) != 0 ? TUNING_RECOVERY_LIMIT_ATO : TUNING_RECOVERY_LIMIT);
    // One recovery within the limit sets the stored count back to 0, which is why the count stands
    // for slow recoveries in a row. This is judged before the short timings are dropped, so a very
    // quick one resets it too.
    if (recoverySeconds_ > limit)
        recoveryFault(false);
    else
        NVM_paramSetValue(per_vat(RECOVERY_FAULT_COUNT_LEFT, id_), 0);
    recoveryTick_.disarm();
    recoveryRunning_ = 0;
    recoveryArmed_ = 0;
    if (recoverySeconds_ <= RECOVERY_SHORTEST_KEPT)
        return;
    lastRecoverySeconds_ = recoverySeconds_;
    recoveryStore();
}

// ---- states ----------------------------------------------------------------------------------

QState Vat::VAT_faulted(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // The V relay is switched off before anything else in the entry, ahead of the screen work
        // and the stopping of cooks.
        SIB_vRelayOffWrite(board_, nullptr);
        UIC_TRACE("Vat Manager: Faulted enter");
        lowTempPopupClear();
        GUI_App_JibError_Clear(id_);
        faultStop();
        return handled();
    case QSIG_EXIT:
        UIC_TRACE("Vat Manager: Faulted exit");
        // Leaving the state drops the vat's errors. The E65 prompts and both board faults are
        // children of this state, so moving down into them keeps the errors.
        ERROR_clearAll(ERROR_getAO(), errorKind_);
        ERROR_clear(ERROR_getAO(), VAT_ERROR_E33, errorKind_);
        heatingFailureLatch_ = 0;
        return handled();
    case SIB_STATUS_HOT_HI_3:
        if (faultSuppressionRead() == 0) {
            // The error is exchanged without a transition, because running exit and entry again
            // would clear the errors and repeat the stops.
            errors_clear(kHighLimit3Clears, errorKind_);
            errorRaise(VAT_ERROR_E18);
            alert_.store(1);
        }
        return handled();
    case SIB_STATUS_HOT_HI_2:
        // The same latch rule as in boardFault. Here the error alone is exchanged; the last alarm
        // and the Lon alarm are not touched.
        if (!ownVat(e) || heatingFailureLatch_ != 0)
            return unhandled();
        errors_clear(kHighLimit2Clears, errorKind_);
        errorRaise(VAT_ERROR_E17);
        return handled();
    case COOK_CANCEL_SIG:
        slotDispatch(e);
        return handled();
    // A vat already faulted does not fault again: entering anew would clear
    // its active errors and stop its cooks and filtration once more, a dozen
    // events for every copy of a repeated command.
    case SYSTEM_CONFIG_SIG:
        return handled();
    case VAT_DRAIN_VALVE_OPEN_ERROR_SIG:
        UIC_TRACE("Vat manager: VIB_DRAIN_VALVE_OPEN_ERROR");
        // Added to the errors already active while the vat stays faulted. The exit of this state
        // clears E33 by name.
        errorRaise(VAT_ERROR_E33);
        return handled();
    case VAT_RECIPES_MISSING_SIG:
        errorRaise(VAT_ERROR_E69);
        return handled();
    case VAT_OFF_REQ_SIG:
        // The slots must hear of the switch-off before the state changes.
        slotsDispatch(e);
        return tran(&Vat::VAT_off);
    // Confirm and cancel are the two answers to the E65 oil-level question and lead to different
    // prompts. With no oil-level fault set they are left unhandled.
    case UI_BUTTON_CONFIRM:
        if (g_oil_level_fault[id_].load() != 1)
            return unhandled();
        return tran(&Vat::VAT_e65DrainToPan);
    case UI_BUTTON_CANCEL:
        if (g_oil_level_fault[id_].load() != 1)
            return unhandled();
        return tran(&Vat::VAT_e65FilterPanEmpty);
    }
    return super(&Vat::VAT_enabled);
}

// The common body of both E65 prompts, which differ in the screen and the trace text. Confirm is
// taken here and switches the vat off. Cancel is not, so it climbs to VAT_faulted, which with the
// oil fault still set opens the filter-pan-empty prompt.
QState Vat::e65Prompt(QEvt const* e, std::uint32_t common, const char* entry_trace)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        UI_RequestVatCommonState(common, id_);
        UIC_TRACE("%s%d", entry_trace, id_);
        view_state_set(id_, VIEW_PROMPT);
        return handled();
    case UI_BUTTON_CONFIRM:
        UIC_TRACE("conform pressed");
        GUI_App_SwitchVatOff(id_);
        return handled();
    }
    return super(&Vat::VAT_faulted);
}

QState Vat::VAT_e65DrainToPan(QEvt const* e)
{
    return e65Prompt(e, COMMON_E65_DRAIN_TO_PAN, "ngCommon_E65_DrainToPan_Clean_OIBSensor me->ID = ");
}

QState Vat::VAT_e65FilterPanEmpty(QEvt const* e)
{
    return e65Prompt(e, COMMON_E65_FILTER_PAN_EMPTY, "ngCommon_E65_FilterPanEmpty me->ID ");
}

// Holds the vat while its heating board does not answer. It is a child of VAT_faulted, whose entry
// runs first when the vat comes from outside and whose exit clears the errors afterwards.
QState Vat::VAT_sibFault(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        // Written before SIB_stop below, so that the command is given while the board object is
        // still running.
        SIB_vRelayOffWrite(board_, nullptr);
        faultStop();
        SIB_stop(board_, nullptr);
        // Uses the flag as last read by faultSuppressionRead and does not read the parameter
        // again.
        if (faultSuppression_ == 0)
            errorRaise(VAT_ERROR_E46);
        return handled();
    case QSIG_EXIT:
        // A boil-out flag still set when the fault ends gets a further deep-clean stop request
        // before the board is started again.
        if ((id_ == VAT_ID_LEFT ? inBoilOut_l : inBoilOut_r).load() != 0)
            deepCleanStop();
        SIB_start(board_, nullptr);
        return handled();
    }
    return super(&Vat::VAT_faulted);
}

QState Vat::VAT_vibFault(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        SIB_vRelayOffWrite(board_, nullptr);
        faultStop();
        errorRaise(VAT_ERROR_E36);
        VIB_stop(VIB_getAO(), nullptr);
        CAN_Send_VIB_E36_ERROR();
        // From here until the exit, enabledFault leaves further valve-board failure reports
        // unhandled.
        e36Active_ = 1;
        return handled();
    case QSIG_EXIT:
        VIB_start(VIB_getAO(), nullptr);
        // The heating board is started again only if it was stopped during this fault; the valve
        // board is restarted in any case.
        if (sibRestart_ == 1)
            SIB_start(board_, nullptr);
        e36Active_ = 0;
        return handled();
    // A heating board lost on top of the valve board is dealt with inside this state. Moving to
    // VAT_sibFault would run the exit and restart the valve board while E36 still stands.
    case SIB_STATUS_COMM_FAIL:
        if (!ownVat(e))
            return unhandled();
        SIB_stop(board_, nullptr);
        sibRestart_ = 1;
        errorRaise(VAT_ERROR_E46);
        return handled();
    }
    return super(&Vat::VAT_faulted);
}

// A milder fault than VAT_faulted: its parent is VAT_on, so its exit clears E16 alone and, once
// the board reports the limit cleared, the vat goes back to heating by itself.
QState Vat::VAT_highLimit1(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        lowTempPopupClear();
        GUI_App_JibError_Clear(id_);
        e16Active_ = 1;
        faultStop();
        // A single shot with no repeat. The error view is already up by now, and E16 follows when
        // VAT_STEP_TIMEOUT_SIG arrives.
        step_.armX(HIGH_LIMIT_1_TICKS);
        return handled();
    case QSIG_EXIT:
        step_.disarm();
        e16Active_ = 0;
        ERROR_clear(ERROR_getAO(), VAT_ERROR_E16, errorKind_);
        return handled();
    case VAT_STEP_TIMEOUT_SIG:
        slotsDispatch(e);
        errorRaise(VAT_ERROR_E16);
        return handled();
    case SIB_STATUS_HOT_HI_1_CLEARED:
        if (!ownVat(e))
            return unhandled();
        // A trip cleared during filtering asks the GUI to switch the vat off. Otherwise the board
        // is set up again in full, the V relay last, and the high-limit alarm is withdrawn.
        if (inFilterMode_ != 0) {
            GUI_App_SwitchVatOff(id_);
            UIC_TRACE("e16 cleared filter mode");
        } else {
            SIB_configWrite(board_, this);
            SIB_setPointWrite(board_, nullptr, setPoint_.load());
            SIB_dutyCycleWrite(board_, nullptr, meltDuty());
            SIB_vRelayOnWrite(board_, nullptr);
            alarmCode_ = ALARM_NONE;
            lonAlarm(LON_HIGH_LIMIT_1, 0);
            UIC_TRACE("e16 cleared in ready ");
        }
        inFilterMode_ = 0;
        return tran(&Vat::VAT_heat);
    }
    return super(&Vat::VAT_on);
}

// Reached when two rate-of-rise reports are declared as low oil. Entry just starts a wait; the
// poll signal then cuts the set point, shows the prompt and starts the tune, and confirm switches
// the vat off.
QState Vat::VAT_rorLowOil(QEvt const* e)
{
    switch (e->sig) {
    case QSIG_ENTRY:
        laneSelectionsRestore();
        poll_.armX(LOW_OIL_DISPLAY_TICKS);
        return handled();
    case QSIG_EXIT:
        UIC_TRACE("ROR Low oil detected Exit");
        // Cancels a prompt still waiting to be shown. The clean-up below runs whether or not the
        // prompt appeared.
        poll_.disarm();
        UI_RequestVatViewReset(id_);
        Stop_Tune(LOW_OIL_TUNE);
        rorLowOil_.store(0);
        return handled();
    case VAT_POLL_SIG:
        UIC_TRACE("ROR Low oil detected Entry");
        // The vat short of oil stops heating; the blower belongs to vat 1's board.
        SIB_setPointWrite(board_, nullptr, 0);
        SIB_blowerSet(SIB_getAO(VAT_ID_RIGHT), nullptr, sib::COIL_BLOWER, 0);
        if (GUI_App_HeatIndicator_IsShown(id_) != 0) {
            UIC_TRACE("Remove the Heat indicator");
            GUI_App_HeatIndicator_Remove(id_);
        }
        view_state_set(id_, VIEW_PROMPT);
        UI_RequestVatCommonState(COMMON_LOW_OIL, id_);
        rorLowOil_.store(1);
        Play_Tune(LOW_OIL_TUNE);
        return handled();
    case UI_BUTTON_CONFIRM:
        FILTER_secondFillingFlag.store(0);
        // If the oil ran low during filtering, the filter board is sent a reset request as well,
        // before the vat is switched off.
        if (mode_.load() == VAT_MODE_FILTER)
            CAN_Send_FIB_Reset_Req(FIB_RESET_AFTER_LOW_OIL);
        GUI_App_SwitchVatOff(id_);
        return handled();
    }
    return super(&Vat::VAT_on);
}
