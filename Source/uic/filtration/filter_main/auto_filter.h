#pragma once
// The automatic filtration (automatic, quick, night, polishing and oil-quality
// kinds) and the fill-error recovery of the filtration main machine: the
// board's statuses they take, the step count-down every filtration sequence
// shows, the oil-quality decisions and the oil-return monitor of a second
// pumping. The states themselves are FilterMain's (auto_filter.cpp,
// fill_error.cpp); what they call in the panels and sensors goes through
// AutoFilterServices so tests put their own in place.

#include "qf/qf_event.h"

#include <atomic>
#include <cstdint>

class FilterMain;

// ---- the board's statuses (published by the filter response) -------------------------------------
inline constexpr QSignal FIB_DRAINING_SIG = 249;             // status 3
inline constexpr QSignal FIB_WASHING_SIG = 251;              // status 4
inline constexpr QSignal FIB_FILLING_SIG = 252;              // status 8
inline constexpr QSignal FIB_VAT_EMPTY_QUESTION_SIG = 254;   // status 24
inline constexpr QSignal FIB_SKIM_SIG = 258;                 // status 2
inline constexpr QSignal FIB_DISPOSE_VALVE_OPEN_SIG = 268;   // status 21
inline constexpr QSignal FIB_DISPOSE_VALVE_CLOSED_SIG = 272; // status 20
inline constexpr QSignal FIB_LOW_OIL_SIG = 275;              // status 18
inline constexpr QSignal FIB_DRAIN_NOT_CLEAR_SIG = 277;      // status 25
inline constexpr QSignal FIB_OIL_SENSOR_FAIL_SIG = 279;      // status 23
inline constexpr QSignal FIB_FILL_ERROR_SIG = 295;           // status 42
inline constexpr QSignal FIB_PUMP_NOT_FILLING_SIG = 346;     // status 56 (E41)
inline constexpr QSignal FIB_TPM_SAMPLING_SIG = 388;         // status 65
inline constexpr QSignal FIB_START_FILTER_SIG = 390;         // status 63
inline constexpr QSignal FIB_TPM_DISPLAY_SIG = 391;          // status 66
inline constexpr QSignal FIB_DRAIN_CLOSING_SIG = 393;        // status 68
inline constexpr QSignal FIB_TPM_SAMPLES_DONE_SIG = 394;     // status 69
inline constexpr QSignal FIB_REFILL_SIG = 396;               // status 71
inline constexpr QSignal FIB_AIF_SATISFIED_FILL_SIG = 404;   // status 76
inline constexpr QSignal FIB_WASH_HOSE_SIG = 405;            // status 77
inline constexpr QSignal FIB_WAND_HOSE_OPEN_SIG = 407;       // status 78
inline constexpr QSignal FIB_WAND_HOSE_CLOSE_SIG = 408;      // status 79
inline constexpr QSignal FIB_CLOGGED_DRAIN_SIG = 412;        // status 84
// The left / right vat's power key pressed while a filtration panel shows.
inline constexpr QSignal FILTER_POWER_KEY_LEFT_SIG = 399;
inline constexpr QSignal FILTER_POWER_KEY_RIGHT_SIG = 400;

// ---- the machine's own posts ---------------------------------------------------------------------
inline constexpr QSignal AF_DRAIN_CLEAR_QUESTION_SIG = 817;
inline constexpr QSignal AF_DRAINING_SIG = 818;
inline constexpr QSignal AF_QUICK_DRAINING_SIG = 820;
inline constexpr QSignal AF_CLOSE_DISPOSE_VALVE_SIG = 821;
inline constexpr QSignal AF_WASHING_SIG = 822;
inline constexpr QSignal AF_DISCARD_SOON_SIG = 827;
inline constexpr QSignal AF_TPM_VALUE_SIG = 828;
inline constexpr QSignal AF_OQS_ERROR_SIG = 830;
inline constexpr QSignal FILTER_RESUME_FILLING_SIG = 831;
inline constexpr QSignal TRIG_DISPOSE_EXIT = 833;  // to the filter service
inline constexpr QSignal AF_WASH_HOSE_SIG = 845;

inline constexpr std::uint16_t FIB_TIMEOUT_NONE = 0x7FFF;

// ---- the step count-down ---------------------------------------------------------------------------
// One second of the board's step time-out (FIB_STEP_TIMEOUT): decremented
// unless it is 0 or FIB_TIMEOUT_NONE. The decrement is one compare-and-set:
// a value the board sent meanwhile is kept, never overwritten by the old one
// less one. Returns the value to show.
// `between` (tests) runs between the read and the store.
std::uint16_t FILTER_stepTimeoutDecrement(void (*between)() = nullptr);
// The same, then shown on the vat's auto-filtration panel (every filtration
// sequence's count-down).
std::uint16_t FILTER_stepCountDown(FilterMain* me);

// ---- oil quality -----------------------------------------------------------------------------------
inline constexpr std::uint8_t OIL_GOOD = 0;
inline constexpr std::uint8_t OIL_DISCARD_SOON = 1;
inline constexpr std::uint8_t OIL_DISCARD_NOW = 2;
struct TpmReading {
    std::uint16_t tpm;   // tenths
    std::uint16_t now;   // discard-now threshold, tenths
    std::uint16_t soon;  // discard-soon threshold, tenths
    std::uint8_t level;  // the oil-quality badge's level when the states started
    std::uint8_t valid;  // tpmValid
};
// The result shown after a reading: OIL_GOOD, OIL_DISCARD_SOON or OIL_DISCARD_NOW.
std::uint8_t FILTER_oqsClassify(const TpmReading& r);
// What the operator's confirm of the shown value leads to.
enum class TpmConfirm : std::uint8_t { Continue, DiscardSoon, Dispose };
TpmConfirm FILTER_tpmConfirmDecision(const TpmReading& r);
// Whether the board is to show the result (answer no) instead of refilling:
// complete is the ten samples collected.
bool FILTER_tpmResultShown(const TpmReading& r, bool complete, std::uint32_t wasteOilType);

// ---- the oil-return monitor of a second pumping ------------------------------------------------------
// Fed once a second with the oil-in-basin probe (tenths) and the top-off
// probe (whole degrees F); oil is taken as coming back when either has stayed
// more than 9 degrees above its lowest reading for 5 seconds in a row.
class OilReturnMonitor {
public:
    void seed(std::uint16_t aifTenths, std::int32_t ato);
    // True once either count reached 5.
    bool feed(std::uint16_t aifTenths, std::int32_t ato);
    std::uint8_t aifSeconds() const { return aifSec_; }
    std::uint8_t atoSeconds() const { return atoSec_; }

private:
    std::int32_t aifMin_ = 0, aifCurr_ = 0, atoMin_ = 0, atoCurr_ = 0;
    std::uint8_t aifSec_ = 0, atoSec_ = 0;
};

// ---- what the states call outside ------------------------------------------------------------------
struct AutoFilterServices {
    void (*panel_show)(std::uint32_t step, std::uint8_t vat);       // GUI_App_AutoFilter_Show
    void (*panel_time)(std::uint8_t vat, std::uint16_t seconds);    // GUI_App_AutoFilter_SetTime
    void (*panel_tpm)(std::uint8_t vat, std::uint16_t tpm);         // GUI_App_AutoFilter_SetTpm
    void (*maint_panel_close)(std::uint8_t vat);                    // GUI_App_MaintFilter_Close
    void (*filter_request_window_hide)();                           // GUI_App_HideFilterReqWindow
    void (*filter_countdown_reset)(std::uint8_t vat);               // GUI_App_ResetFilterCountdown
    void (*cc_exec)(std::uint8_t cmd);                              // GUI_App_ComponentCheck_ExecCmd
    void (*previous_view_set)(std::uint8_t vat, std::uint8_t s);    // Set_Previous_VATState
    void (*redraw)();                                               // GUI_App_RefreshCurrentScreen
    std::uint8_t (*low_oil)();                                      // VAT_rorLowOilGet
    std::uint8_t (*demo)();                                         // getDemoMode
    std::uint16_t (*aif_temp)(std::uint8_t vat);                    // VIB_aifTempGet, tenths
    std::int32_t (*ato_temp)(std::uint8_t vat);                     // GUI_App_GetAtoRtdTemp
    void (*oib_monitor_stop)(std::uint8_t vat);                     // VIB_oibMonitorStop
    void (*sib_duty)(std::uint8_t vat, std::uint16_t percent);      // SIB_dutyCycleWrite
    void (*e41_raise)();                                            // ERROR_set(8, 0)
    void (*idle_timer_reset)();                                     // RTC_idleTimerReset
    void (*dispose_exit)();                                         // 833 to the filter service
    // The oil-quality sensor's samples.
    void (*tpm_count)(std::uint8_t start, std::uint8_t vat);        // start_stop_tpm_sample_count
    void (*tpm_clear)();                                            // CAN_TPMSamplesClear
    void (*oqs_state)(std::uint8_t state);                          // CAN_OQSStateSet
    std::uint16_t (*tpm_average)();                                 // CAN_TPMAverageGet
    std::uint8_t (*ten_samples)();                                  // CAN_OQSErrorFlagGet
    std::uint8_t (*count_reached)();                                // CAN_TPMSampleCountReached
    std::uint8_t (*oqs_error_code)();                               // CAN_OQSErrorCodeGet
    std::uint8_t (*badge_level)();                                  // gOqsBadge_GetLevel
};
const AutoFilterServices& FILTER_autoProgramServices();

// 0 at start-up, 1 once an oil-quality reading began with a badge level of 3
// or 4; never cleared.
std::uint8_t FILTER_tpmValidGet();
// The kind an oil-quality disposal interrupted (the disposal's cancel
// resumes it).
std::uint32_t FILTER_suspendedFilterKindGet();
// 1 when a low-oil prompt was shown on a fryer not heated electrically; the
// vat manager clears it.
extern std::atomic<std::uint8_t> powerOffRequired;
// Set once the oil-return monitor saw oil coming back during a second
// pumping; cleared by the pan check and the vat manager.
extern std::atomic<std::uint8_t> oilReturnDetected;

// The module's per-vat and heat flags the sequences set (their getters are
// in filter_main.h).
void FILTER_setPointRestoredSet(std::uint8_t vat, std::uint8_t value);
void FILTER_heaterOnRequestSet(std::uint8_t value);
void FILTER_oibCheckPendingSet(std::uint8_t vat);
