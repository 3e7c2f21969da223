#pragma once
// The filtration main machine (FILTER_MAIN): every filtration the operator or
// the filter board starts on a vat. It reserves the filter board, hands the
// work to the sequence of the kind, resets the board when the pan is pulled
// or the vat reports a filter error, and brings the vat and the board back to
// idle. Manual filtration and the component check are its own states; the
// automatic, maintenance, oil-in-pan, pan-to-waste, filter-pad and
// rotate-oil draining sequences are its sub-trees.
//
// Requests carry kind, vat and option in their event, so requests from two
// threads at once arrive whole. What the machine calls in the screens, the
// vats and their boards goes through FilterMainServices; tests put their own
// in place. CAN frames go through the encoders of can_send.h.

#include "control/audio/tune_holds.h"
#include "filtration/filter_main/auto_filter.h"
#include "qf/qf.h"
#include "qf/qf_event.h"
#include "platform/rtc.h"

#include <atomic>
#include <cstdint>

#include <array>
#include <span>

class FilterMain;

inline constexpr std::uint32_t FILTER_MAIN_IDLE = 1;

// ---- kinds of filtration (the request code sent to the board) ------------------------------------
// The panel's answer to a board question (FILTER_RESP).
inline constexpr std::uint16_t ANSWER_YES = 1;
inline constexpr std::uint16_t ANSWER_NO = 2;

inline constexpr std::uint32_t WHICH_FILTER__NONE = 1;
inline constexpr std::uint32_t WHICH_FILTER__AUTO = 3;
inline constexpr std::uint32_t WHICH_FILTER__MAINT = 4;
inline constexpr std::uint32_t WHICH_FILTER__DISPOSE = 5;
inline constexpr std::uint32_t WHICH_FILTER__DTP = 6;
inline constexpr std::uint32_t WHICH_FILTER__FVFDP = 7;
inline constexpr std::uint32_t WHICH_FILTER__FVF_BULK = 8;
inline constexpr std::uint32_t WHICH_FILTER__DEEP_CLEAN = 9;
inline constexpr std::uint32_t WHICH_FILTER__MANUAL = 11;
inline constexpr std::uint32_t WHICH_FILTER__PAN_TO_WASTE = 12;
inline constexpr std::uint32_t WHICH_FILTER__COMPONENT_CHECK = 16;
inline constexpr std::uint32_t WHICH_FILTER__AUTO_BASIC = 19;
inline constexpr std::uint32_t WHICH_FILTER__MTO = 20;
inline constexpr std::uint32_t WHICH_FILTER__OQS = 21;
inline constexpr std::uint32_t WHICH_FILTER__OQS_BASIC = 22;
inline constexpr std::uint32_t WHICH_FILTER__POLISH = 24;
inline constexpr std::uint32_t WHICH_FILTER__POLISH_BASIC = 25;
inline constexpr std::uint32_t WHICH_FILTER__MAINT_OQS = 26;
inline constexpr std::uint32_t WHICH_FILTER__MAINT_OQS_BASIC = 27;
// A request code that is no kind of filtration: with the start action, the
// board's reservation for a vat.
inline constexpr std::uint8_t FILTER_REQ_RESERVE = 2;

// ---- signals -------------------------------------------------------------------------------------
inline constexpr QSignal FILTER_SERVICE_OIL_IN_PAN_SIG = 681;
inline constexpr QSignal FILTER_SERVICE_PAD_CHANGE_SIG = 682;
inline constexpr QSignal FILTER_SERVICE_REQUEST_SIG = 683;
inline constexpr QSignal FILTER_REQUEST_SIG = 684;
inline constexpr QSignal FILTER_REQUEST_BLOCKED_SIG = 685;
inline constexpr QSignal FILTER_REQUEST_TIMEOUT_SIG = 691;
inline constexpr QSignal FILTER_END_SIG = 705;
inline constexpr QSignal FILTER_GOTO_IDLE_SIG = 807;
inline constexpr QSignal FILTER_PAN_TO_WASTE_START_SIG = 808;
inline constexpr QSignal FILTER_MANUAL_START_SIG = 809;
inline constexpr QSignal FILTER_COMPONENT_CHECK_START_SIG = 810;
inline constexpr QSignal FILTER_PAD_CHANGE_START_SIG = 826;
inline constexpr QSignal FILTER_SERVICE_HANDOFF_SIG = 829;
inline constexpr QSignal TRIG_POWER_OFF_REQ = 838;
// The sequences' own steps, posted to themselves (or by a neighbour).
inline constexpr QSignal MF_INSERT_PAN_START_SIG = 815;
inline constexpr QSignal MF_POLISHING_SIG = 824;
inline constexpr QSignal OIL_IN_PAN_AGAIN_SIG = 825;
inline constexpr QSignal PTW_BULK_TANK_CHECK_SIG = 811;
inline constexpr QSignal MF_SCRUBBING_SIG = 847;
inline constexpr QSignal TRIG_MAIN_ROTATE_OIL_DRAINING_SIG = 843;
inline constexpr QSignal FILTER_STEP_TIMEOUT_SIG = 314;
inline constexpr QSignal FILTER_RESET_DELAY_SIG = 318;
inline constexpr QSignal FILTER_LEAVE_TIMEOUT_SIG = 325;
// Component check: the screen's posts (an actuator switched on, its off
// button, the tests) and the actuators' own time-outs.
inline constexpr QSignal CC_FILTER_PUMP_ON_SIG = 358;
inline constexpr QSignal CC_ATO_PUMP_ON_SIG = 359;
inline constexpr QSignal CC_OUTPUT_6_ON_SIG = 360;
inline constexpr QSignal CC_BULK_FILL_ON_SIG = 361;
inline constexpr QSignal CC_OUTPUT_2_ON_SIG = 362;
inline constexpr QSignal CC_OFF_2_SIG = 363;
inline constexpr QSignal CC_OFF_6_SIG = 364;
inline constexpr QSignal CC_OFF_8_SIG = 365;
inline constexpr QSignal CC_OFF_4_SIG = 366;
inline constexpr QSignal CC_OFF_16_SIG = 367;
inline constexpr QSignal CC_FILTER_PUMP_TEST_SIG = 368;
inline constexpr QSignal CC_FILTER_PUMP_TEST_END_SIG = 369;
inline constexpr QSignal CC_ATO_PUMP_TEST_SIG = 370;
inline constexpr QSignal CC_ATO_PUMP_TEST_END_SIG = 371;
inline constexpr QSignal CC_BULK_FILL_TEST_SIG = 372;
inline constexpr QSignal CC_BULK_FILL_TEST_END_SIG = 373;
inline constexpr QSignal CC_POLL_SIG = 374;
inline constexpr QSignal CC_SCREEN_BUSY_SIG = 375;
inline constexpr QSignal CC_SCREEN_BUSY_END_SIG = 376;
inline constexpr QSignal CC_LATCH_ON_SIG = 377;
inline constexpr QSignal CC_LATCH_OFF_SIG = 378;
inline constexpr QSignal CC_BLOWER_ON_SIG = 379;
inline constexpr QSignal CC_BLOWER_OFF_SIG = 380;
inline constexpr QSignal CC_OIL_SENSOR_ON_SIG = 381;
inline constexpr QSignal CC_OIL_SENSOR_OFF_SIG = 382;
inline constexpr QSignal CC_OIL_SENSOR_TEST_SIG = 383;
inline constexpr QSignal CC_OIL_SENSOR_TEST_END_SIG = 384;

// ---- timing (10 ms ticks) ------------------------------------------------------------------------
inline constexpr QTimeEvtCtr FILTER_RESERVE_TICKS = 200;
inline constexpr QTimeEvtCtr FILTER_START_DELAY_TICKS = 100;
inline constexpr QTimeEvtCtr FILTER_RESET_POLL_TICKS = 25;
inline constexpr QTimeEvtCtr FILTER_RESET_DELAY_TICKS = 200;
inline constexpr QTimeEvtCtr FILTER_LEAVE_TICKS = 200;
inline constexpr QTimeEvtCtr CC_ACTUATOR_TICKS = 6000;
inline constexpr QTimeEvtCtr CC_SCREEN_BUSY_TICKS = 400;

// The stop code sent for a kind (0: nothing is sent). Table A: a reservation
// answered with the board in boil-out; table B: the board reset.
std::uint8_t FILTER_stopCodeA(std::uint32_t kind);
std::uint8_t FILTER_stopCodeB(std::uint32_t kind);

// ---- services ------------------------------------------------------------------------------------
// What the machine reads from and tells the screens and glue, the vats, their
// heating boards, the valve board, the error manager, audio and its
// neighbouring machines. Vats are 0 (left) and 1 (right).
struct FilterMainServices {
    std::uint8_t (*vat_state)(std::uint8_t vat);
    std::uint32_t (*filter_busy)();
    void (*filter_busy_set)(std::uint32_t on);
    std::uint8_t (*vib_busy)();
    void (*trigger_mode)(std::uint32_t mode);
    void (*overlay_request)(std::uint32_t step, std::uint32_t vat, std::uint32_t mode);
    void (*restore_request)(std::uint32_t vat, std::uint32_t mode);
    void (*tune_play)(std::uint32_t tune);
    void (*filter_mode_enter)(std::uint8_t vat);
    void (*filter_mode_exit)(std::uint8_t vat);
    std::int32_t (*set_point)(std::uint8_t vat);
    void (*vat_set_point_set)(std::uint8_t vat, std::uint16_t degrees);
    std::uint32_t (*vat_status)(std::uint8_t vat);
    void (*view_state_set)(std::uint8_t vat, std::uint8_t state);
    void (*switch_vat_off)(std::uint8_t vat);   // GUI_App_SwitchVatOff
    void (*vat_turn_off)(std::uint8_t vat);     // VAT_turnOff
    void (*fill_from_pan_close)(std::uint8_t vat);
    void (*default_view_show)(std::uint8_t vat);
    void (*return_valves_close)();
    std::uint8_t (*any_valve_error)();
    void (*valve_recheck_clear)(std::uint8_t vat);
    std::uint16_t (*valve_status)(std::uint8_t valve);
    void (*vib_output_drive)(std::uint8_t output, std::uint8_t on);
    void (*sib_v_relay)(std::uint8_t vat, std::uint8_t on);
    void (*sib_set_point)(std::uint8_t vat, std::uint16_t value);
    void (*sib_blower)(std::uint8_t vat, std::uint8_t on);
    void (*error_clear)(std::uint32_t id, std::uint32_t kind);
    void (*error_enable)(std::uint8_t on);
    void (*e41_update)(std::uint8_t a, std::uint8_t b, std::uint8_t c);
    void (*error_history_add)(std::uint8_t id, std::uint8_t kind);
    void (*aif_stop)();
    void (*demo_mode_set)(std::uint8_t on);
    void (*low_temp_popup_clear)();
    void (*auto_filter_close)(std::uint8_t vat, std::uint32_t mode);
    std::uint8_t (*aif_by_time)();  // the pending AIF was raised by time
    void (*header_refresh)();
    void (*clock_now)(RtcTimeDate* out);
    // The filter service and deep-clean machines.
    void (*service_request)(std::uint32_t kind, std::uint8_t vat);
    void (*deep_clean_request)(std::uint32_t kind, std::uint8_t vat, std::uint8_t fromBoard);
    // Manual filtration and component-check screens (panel glue).
    void (*manual_busy_set)(std::uint8_t on);
    void (*manual_screen_show)();
    void (*manual_refresh)();
    void (*manual_area_invalidate)();
    void (*cc_vat_set)(std::uint8_t vat);
    std::uint8_t (*cc_selected_vat)();
    void (*cc_refresh)();
    void (*cc_cmd)(std::uint8_t cmd);
    void (*cc_active_set)(std::uint8_t on);
    std::uint8_t (*valve_state)(std::uint8_t valve);
    std::uint8_t (*oib_state)(std::uint8_t vat);
    std::uint8_t (*heat_relay)(std::uint8_t vat);
    // Board polling and the vats' cooking.
    void (*vib_polling)(std::uint8_t on);
    void (*sib_polling)(std::uint8_t vat, std::uint8_t on);
    void (*vat_enable)(std::uint8_t vat, std::uint8_t on);
    void (*vat_ui_hold)(std::uint8_t vat);
    void (*vat_ui_start)(std::uint8_t vat);
    // What holds back oil in the pan (278) in idle: a manual-filtration timer,
    // the component check's close timer, a deep clean of the vat or the filter
    // service at work.
    std::uint8_t (*oil_in_pan_held)(std::uint8_t vat);
    void (*manual_filter_timeout)();  // GUI_App_ManualFilter_Timeout_Cb
    // 1 while the vat's heating board does not answer.
    std::uint8_t (*sib_comm_fail)(std::uint8_t vat);
    // The sequences' panels (panel glue) and what their steps read and set.
    void (*maint_show)(std::uint8_t vat, std::uint8_t prompt);
    void (*maint_time)(std::uint8_t vat, std::uint32_t seconds);
    void (*maint_restore)(std::uint8_t vat);
    void (*maint_close)(std::uint8_t vat);
    void (*fill_from_pan_show)(std::uint8_t step, std::uint8_t vat);
    void (*fill_from_pan_time)(std::uint8_t vat, std::uint32_t seconds);
    void (*pan_to_waste_show)(std::uint8_t prompt, std::uint8_t vat);
    void (*pan_to_waste_time)(std::uint8_t vat, std::uint32_t seconds);
    void (*pan_to_waste_close)(std::uint8_t vat);
    void (*drain_to_pan_show)(std::uint8_t prompt, std::uint8_t vat);
    void (*drain_to_pan_cancel)(std::uint8_t vat);
    void (*dispose_show)(std::uint8_t prompt, std::uint8_t vat);
    void (*dispose_time)(std::uint8_t vat, std::uint16_t seconds);
    std::uint8_t (*heat_indicator_shown)(std::uint8_t vat);
    void (*heat_indicator_remove)(std::uint8_t vat);
    void (*service_passcode)(std::uint8_t vat);
    std::uint8_t (*wash_down_hose)();
    void (*filter_countdown_reset)(std::uint8_t vat);
    void (*change_pad_mode)(std::uint8_t on);
    std::uint8_t (*view_state_get)(std::uint8_t vat);
    void (*previous_view_set)(std::uint8_t vat, std::uint8_t state);
    std::uint8_t (*previous_view_get)(std::uint8_t vat);
    std::uint8_t (*air_detected)();
    void (*error_set)(std::uint32_t id, std::uint32_t kind);
    void (*dispose_exit_post)();  // TRIG_DISPOSE_EXIT to the filter service
    void (*service_end)();        // FILTER_SERVICE_IDLE_REQ_SIG to the filter service while it is busy
};
const FilterMainServices& FILTER_MAIN_programServices();

// The request event: the three values travel with it.
struct FilterRequestEvt : QEvt {
    std::uint32_t kind;
    std::uint32_t vat;
    std::uint32_t option;
};
// The filter service's events to the main machine and the main machine's
// request to it (683): event header and kind.
struct FilterKindEvt : QEvt {
    std::uint32_t kind;
};

// Component-check input snapshot: filter-board inputs 650, 651, 648, 649,
// 644, 652, 646; valves 0, 3, 2, 1; the OIB sensor and heat relay of the vat.
using CcSnapshot = std::array<std::uint32_t, 13>;

class FilterMain : public QActive {
public:
    explicit FilterMain(const FilterMainServices* services = nullptr);
    ~FilterMain();
    FilterMain(const FilterMain&) = delete;
    FilterMain& operator=(const FilterMain&) = delete;

    std::uint32_t whichFilter() const { return whichFilter_.load(); }
    std::uint8_t vatId() const { return static_cast<std::uint8_t>(vatId_.load()); }
    std::uint32_t triggerMode() const { return triggerMode_.load(); }
    std::uint8_t stopRequested() const { return stopRequested_.load(); }
    std::uint8_t vatSwitchedOff() const { return vatSwitchedOff_; }
    std::uint8_t errorOccured() const { return errorOccured_; }
    std::uint8_t tpmDone() const { return tpmDone_.load(); }
    std::uint8_t nightAlert() const { return nightAlert_.load(); }
    void tpmDoneSet(std::uint8_t v) { tpmDone_.store(v); }
    std::uint8_t vatPanelFlag(std::uint8_t vat) const { return vatPanelFlag_[vat & 1].load(); }
    // True while the machine is out of idle with a filtration other than a
    // deep clean on the vat (either vat id on a one-vat fryer).
    bool holdsVat(std::uint8_t vat) const;
    std::uint32_t vatStatusAtReserve() const { return vatStatusAtReserve_; }
    std::atomic<std::uint8_t>& fillTimerReload() { return fillTimerReload_; }
    std::uint8_t ccVat() const { return ccVat_; }
    std::uint8_t oilSensorFail() const { return oilSensorFail_; }
    bool tuneHeld(std::uint32_t tune) const { return tunes_.holds(tune); }
    void whichFilterSet(std::uint32_t kind) { whichFilter_.store(kind); }
    const FilterMainServices& services() const { return *services_; }
    // The automatic filtration's and fill-error recovery's own services
    // (tests put theirs in place before the machine starts).
    void autoServicesSet(const AutoFilterServices* s) { auto_ = s != nullptr ? s : &FILTER_autoProgramServices(); }
    const AutoFilterServices& autoServices() const { return *auto_; }
    // The tunes the sequences hold (bit n for tune n).
    std::uint32_t tunesHeld() const { return tunes_.held(); }
    std::uint8_t filterStep() const { return filterStep_; }
    std::uint8_t pumpErrorFill() const { return pumpErrorFill_; }
    // Shows the board's step time-out on the vat's panel.
    void stepTimeShow(std::uint16_t seconds) const;

    // Posts a request (FILTER_REQUEST_SIG or FILTER_REQUEST_BLOCKED_SIG) with
    // its three values.
    void request(QSignal sig, std::uint32_t kind, std::uint32_t vat, std::uint32_t option);

private:
    using StateFn = QState (FilterMain::*)(QEvt const*);
    friend void FILTER_autoFilterCancel(FilterMain* me);
    friend void FILTER_countFilterPrompted(FilterMain* me);
    friend void FILTER_countFilterConfirmed(FilterMain* me);

    QState initial(QEvt const* e);
    QState filterMainTop(QEvt const* e);
    QState filterMainIdle(QEvt const* e);
    QState filterBusyPopup(QEvt const* e);
    QState filterReserve(QEvt const* e);
    QState filterBusy(QEvt const* e);
    QState gotoidle(QEvt const* e);
    QState fibReset(QEvt const* e);
    QState fibErrorVatOff(QEvt const* e);
    QState powerKeyVatOff(QEvt const* e);
    QState serviceHandoff(QEvt const* e);
    // Rotate-oil draining (rotate_oil_draining.cpp).
    QState RotateOilDraining(QEvt const* e);
    QState ROD_Draining(QEvt const* e);
    QState ROD_DrainTimer(QEvt const* e);
    QState ROD_CloseDisposeValve(QEvt const* e);
    QState ROD_InsertFilterPan(QEvt const* e);
    QState IsSelectedFrypotEmpty(QEvt const* e);
    QState ROD_DrainValveClosing(QEvt const* e);
    QState rotateDrainWait(QEvt const* e, std::uint8_t prompt, bool (*cleared)());
    void rotateDrainHeatOff();
    QState blockedRequest(QEvt const* e);
    QState blockedFibReset(QEvt const* e);
    QState blockedReserve(QEvt const* e);
    // The manual filtration's and the component check's start: the request's
    // kind and the state the board's acceptance leads to.
    struct RequestStart {
        std::uint8_t which;
        StateFn accepted;
    };
    QState requestStart(QEvt const* e, const RequestStart& form);
    QState manualFilterStart(QEvt const* e);
    QState componentCheckStart(QEvt const* e);
    QState manualFilter(QEvt const* e);
    QState componentCheck(QEvt const* e);
    // The pump and bulk-fill tests: one record a test, read by its wait and
    // its stop state (filter_main_component_check.cpp).
    struct CcTest {
        QSignal endSig;
        StateFn stop;
        bool (*ready)(const FilterMainServices* s);  // whether the actuator may go on
        std::uint8_t onCmd;
        std::size_t offTimer;            // the actuator time event that stops
        QTimeEvtCtr interval;            // of the two-second time event; 0: once
        std::uint8_t offCmd;             // sent on entry; CC_CMD_NONE: nothing
        std::span<const std::uint8_t> doneCmds;  // sent when the time event comes
    };
    static const std::array<CcTest, 3> kCcTests;
    QState ccTestWait(QEvt const* e, const CcTest& form);
    QState ccTestStop(QEvt const* e, const CcTest& form);
    QState ccFilterPumpWait(QEvt const* e);
    QState ccFilterPumpStop(QEvt const* e);
    QState ccAtoPumpWait(QEvt const* e);
    QState ccAtoPumpStop(QEvt const* e);
    QState ccBulkFillWait(QEvt const* e);
    QState ccBulkFillStop(QEvt const* e);
    QState ccOilSensorTest(QEvt const* e);
    QState vatOffThenIdle(QEvt const* e);
    QState vatOffAnswerThenIdle(QEvt const* e);
    // Maintenance filtration (filter_maint.cpp).
    // The timed steps of the maintenance filtration (draining, washing,
    // rinsing, polishing): the step shown with the board's step time counting
    // down each second; the board's button request leads on where a next
    // step is given.
    struct MaintTimed {
        std::uint8_t step;
        std::uint8_t filterStep;
        bool panTuneStop;     // the pan tune silenced on entry
        bool quickCountDown;  // the count-down closes a pending quick filter
        bool vRelayOff;
        StateFn next;         // nullptr: no button request taken
    };
    QState maintTimed(QEvt const* e, const MaintTimed& form);
    // The steps before the start that the board's button request ends: the
    // operator's confirm is relayed once (the skim and glove steps), the
    // cancel stops the filtration as skipped where it is offered.
    struct MaintButtonStep {
        std::uint8_t step;
        StateFn next;
        bool confirmOnce;
        bool cancels;
        StateFn hoseNext = nullptr;  // the confirm's step instead with the wash-down hose fitted
    };
    QState maintButtonStep(QEvt const* e, const MaintButtonStep& form);
    // The wash and rinse again-questions: the step shown, whether the pan
    // switch is watched again and whether a confirm starts the 30 s anew.
    struct AgainAsk {
        std::uint8_t step;
        bool panCheck;
        bool confirmRestarts;
    };
    QState againQuestion(QEvt const* e, const AgainAsk& form);
    QState maintanceFilter(QEvt const* e);
    QState mfFilterRequest(QEvt const* e);
    QState mfWaitStart(QEvt const* e);
    QState mfSkimDebris(QEvt const* e);
    QState mfSkimDebrisDone(QEvt const* e);
    QState mfAddFilterPowder(QEvt const* e);
    QState wearProtectiveGloves(QEvt const* e);
    QState startMaintanceFilter(QEvt const* e);
    QState mfCheckDisposeValve(QEvt const* e);
    QState mfInsertPanStart(QEvt const* e);
    QState mfInsertPan(QEvt const* e);
    QState mfCloseDisposeValve(QEvt const* e);
    QState mfDraining(QEvt const* e);
    QState mfScrubbing(QEvt const* e);
    QState mfCleanSensor(QEvt const* e);
    QState mfWashDownHose(QEvt const* e);
    QState mfWashDownComplete(QEvt const* e);
    QState mfStoreWashDownHose(QEvt const* e);
    QState mfCleaningComplete(QEvt const* e);
    QState mfAlertDrainClosing(QEvt const* e);
    QState mfWandHoseOpen(QEvt const* e);
    QState mfWandHoseClose(QEvt const* e);
    QState mfWashing(QEvt const* e);
    QState mfWashAgain(QEvt const* e);
    QState mfRinsing(QEvt const* e);
    QState mfRinseAgain(QEvt const* e);
    QState mfPolishing(QEvt const* e);
    QState fillingState(QEvt const* e);
    QState mfFilling(QEvt const* e);
    QState mfIsVatFull(QEvt const* e);
    QState afWearProductiveGear(QEvt const* e);
    QState mfRemoveFilterPan(QEvt const* e);
    // Change filter pad (filter_pad.cpp).
    QState changeFp(QEvt const* e);
    QState changeFilterPad(QEvt const* e);
    QState cfpRemovePan(QEvt const* e);
    QState cfpChangePaper(QEvt const* e);
    QState cfpIsVatFull(QEvt const* e);
    // The pan and paper steps: the overlay, the board's signals taken while
    // it stands, whether the button request asks whether the vat is full,
    // and the signals that lead on.
    struct PadStep {
        std::uint32_t overlay;
        std::array<QSignal, 4> watch;  // 0: none
        bool buttonAsksFull;
        std::array<QSignal, 2> leaveOn;
        StateFn next;
    };
    QState padStep(QEvt const* e, const PadStep& form);
    // One form for the instruction pages: the overlay, the pages either side
    // (back nullptr: none) and whether leaving forward ends the instructions.
    struct PadPage {
        std::uint32_t overlay;
        StateFn next;
        StateFn back;
        bool endsInstructions;
    };
    QState padInstructionPage(QEvt const* e, const PadPage& page);
    QState cfpInstructionPage1(QEvt const* e);
    QState cfpInstructionPage2(QEvt const* e);
    QState cfpInstructionPage3(QEvt const* e);
    // Oil in the pan (filter_oil_in_pan.cpp).
    QState oilInPanVatCheck(QEvt const* e);
    QState oilInPanWaitVatIdle(QEvt const* e);
    QState oilInPanStart(QEvt const* e);
    QState oilInPanInsertPan(QEvt const* e);
    QState oilInPan(QEvt const* e);
    QState fillFromPanQuestion(QEvt const* e);
    QState fillFromDrain(QEvt const* e);
    QState panEmptyCheck(QEvt const* e);
    QState fillFromPanRemovePan(QEvt const* e);
    QState fillFromPanInsertPan(QEvt const* e);
    QState panRemovedPrompt(QEvt const* e);
    QState insertPanOip(QEvt const* e);
    QState wandHoseOpen(QEvt const* e);
    QState wandHoseClose(QEvt const* e);
    QState fillFromPanFilling(QEvt const* e);
    QState panToWaste(QEvt const* e);
    QState panInsertedCheck(QEvt const* e);
    QState isVatFullOip(QEvt const* e);
    QState returnValveClosing(QEvt const* e);
    QState oilSensorFailOip(QEvt const* e);
    QState servicePasscode(QEvt const* e);
    // Oil pan to waste (filter_pan_to_waste.cpp).
    QState oilPanToWaste(QEvt const* e);
    QState ptwWaitPan(QEvt const* e);
    QState ptwRequest(QEvt const* e);
    QState ptwWaitAccept(QEvt const* e);
    QState ptwBulkTankFullCheck(QEvt const* e);
    QState ptwOpenDisposeValve(QEvt const* e);
    QState ptwDisposingBulk(QEvt const* e);
    QState ptwCloseDisposeValve(QEvt const* e);
    QState ptwRemovePan(QEvt const* e);
    QState ptwIsPanEmpty(QEvt const* e);
    QState ptwInsertPan(QEvt const* e);
    QState ptwWandHoseClose(QEvt const* e);
    QState ptwDisposingFront(QEvt const* e);
    QState ptwOilSensorFail(QEvt const* e);
    QState ptwOilSensorFixed(QEvt const* e);

    // Automatic, quick, night, polishing and oil-quality filtration (auto_filter.cpp).
    QState autoFilter(QEvt const* e);
    QState autoFilterRequest(QEvt const* e);
    QState autoFilterStart(QEvt const* e);
    QState skimDebris(QEvt const* e);
    QState skimDone(QEvt const* e);
    QState startFilter(QEvt const* e);
    QState lowOilLevel(QEvt const* e);
    QState quickFilterDraining(QEvt const* e);
    QState autoDraining(QEvt const* e);
    QState washing(QEvt const* e);
    QState isVatEmpty(QEvt const* e);
    QState clearDrain(QEvt const* e);
    QState isDrainClear(QEvt const* e);
    QState allToolsRemoved(QEvt const* e);
    QState alertDrainClosingAF(QEvt const* e);
    QState wandHoseOpenPrompt(QEvt const* e);
    QState wandHoseClosePrompt(QEvt const* e);
    QState disposeValvePrompt(QEvt const* e);
    QState closeDisposeValve(QEvt const* e);
    QState insertPanWait(QEvt const* e);
    QState insertPanPrompt(QEvt const* e);
    QState oilSensorFail(QEvt const* e);
    QState oilSensorDrainAlert(QEvt const* e);
    QState serviceRequired(QEvt const* e);
    QState serviceRequiredVatOff(QEvt const* e);
    QState restoreSetPoint(QEvt const* e);
    QState cloggedDrain(QEvt const* e);
    QState filling(QEvt const* e);
    QState isFrypotFullOnAifNotSatisfied(QEvt const* e);
    QState aifSatisfiedFilling(QEvt const* e);
    QState removeFilterPan(QEvt const* e);
    QState slowFillScrape(QEvt const* e);
    // The two pad-scrape steps: one form, their data apart.
    struct PadScrape {
        std::uint8_t step;
        bool panCheck;                   // the pan switch is watched again
        std::uint8_t flagOnEntry;
        std::uint8_t flagOnLongPanOut;   // the pad-changed flag after 30 s without the pan
        StateFn (*confirmed)(FilterMain& me);
    };
    QState padScrape(QEvt const* e, const PadScrape& form);
    QState scrapePad(QEvt const* e);
    QState confirmPadScraped(QEvt const* e);
    QState cfpInsertPan(QEvt const* e);
    QState oilQuality(QEvt const* e);
    QState tpmSampling(QEvt const* e);
    QState tpmFillingOrDisplay(QEvt const* e);
    QState displayTpmStatus(QEvt const* e);
    QState tpmVatOff(QEvt const* e);
    // The result pages: what each shows on entry, what the confirm does.
    struct OqsResultPage {
        void (*shown)(FilterMain& me);
        void (*confirmed)(FilterMain& me);
    };
    QState oqsResultPage(QEvt const* e, const OqsResultPage& page);
    void oqsErrorShow();
    QState discardSoon(QEvt const* e);
    QState oqsError(QEvt const* e);
    QState displayTpmValue(QEvt const* e);
    // Fill errors and the pump-error recovery (fill_error.cpp).
    QState fibFillError(QEvt const* e);
    QState fillingError(QEvt const* e);
    QState errorFilling(QEvt const* e);
    // The pump-stop questions of the recovery: the step shown, whether it
    // starts the second fill, the seconds a confirm fills for and the state a
    // cancel leads to (nullptr: none).
    struct PumpStopAsk {
        std::uint8_t step;
        bool secondFill;
        std::uint16_t fillSeconds;
        StateFn cancelled;
    };
    QState pumpStopAsk(QEvt const* e, const PumpStopAsk& form);
    QState feCheckPrescreen(QEvt const* e);
    QState feContinueFilling(QEvt const* e);
    QState feCheckPan(QEvt const* e);
    QState feCleanPan(QEvt const* e);
    QState feAssemblePan(QEvt const* e);
    QState feInsertPan(QEvt const* e);
    QState fePushBlueHandle(QEvt const* e);
    QState feCloseDisposeValve(QEvt const* e);
    QState feIsVatFull(QEvt const* e);
    QState feReturnValveClosingWait(QEvt const* e);
    QState feReturnValveClosing(QEvt const* e);

    // Helpers of the sequences.
    void show(std::uint32_t step) const;
    // A prompt that waits for the board or the operator: its panel's step
    // shown on entry (the board's signals it waits for taken from then on,
    // the pan switch watched again where asked), the tune held while it
    // stands, the operator's answers relayed to the board and the one signal
    // that leads on.
    enum class Panel : std::uint8_t { AutoFilter, Maint, FillFromPan, DrainToPan, Dispose };
    enum class Answers : std::uint8_t { None, Yes, YesNo };  // confirm: yes; cancel: no
    static constexpr std::uint32_t NO_TUNE = 0xFFFFFFFFu;
    static constexpr std::uint8_t NO_FILTER_STEP = 0xFFu;
    struct Prompt {
        StateFn parent;
        Panel panel;
        std::uint8_t step;
        std::uint32_t tune = NO_TUNE;
        bool panCheck = false;
        Answers answers = Answers::None;
        QSignal leaveOn = 0;
        StateFn next = nullptr;
        std::array<QSignal, 2> watch{};          // subscribed while it stands; 0: none
        std::uint8_t filterStep = NO_FILTER_STEP;  // the filter step it records on entry
    };
    void panelShow(Panel panel, std::uint8_t step) const;
    QState prompt(QEvt const* e, const Prompt& form);
    void answer(std::uint16_t yesNo) const;
    void smartState(std::uint8_t state) const;
    void autoFilterSkip(bool answerNo, std::uint8_t smart);
    bool automaticKind() const;
    bool oqsKind() const;
    bool maintKind() const;
    void storedSetPointApply() const;
    void boardResetIfVatIdle() const;
    void oilSensorEnd();
    void fillComplete(bool restoreFlag, bool maintOnly);
    void disposeExitIfPending() const;
    void idleOrPowerOff();
    void viewStateSave();
    void viewStateRestore();
    void pumpCommand(std::uint8_t on) const;
    QState returnValveClosing();
    std::uint16_t tpmNow() const;
    TpmReading tpmReading(std::uint16_t tpm) const;
    void tpmStatusEntry();
    void tpmConfirm();
    QState errorFillingTick();

    void demoSettings();
    void requestTake(QEvt const* e);
    QState reserveFailed();
    QState resetAnswer(QSignal sig);
    void vatOff(std::uint8_t vat);
    void vatTurnOff(std::uint8_t vat);
    void filtrationPanelClose(std::uint8_t vat, bool powerOff, void (*maintClose)(std::uint8_t vat));
    std::uint8_t vat() const { return static_cast<std::uint8_t>(vatId_.load() & 1); }
    void stopSend(std::uint8_t code);
    void sibPolling(std::uint8_t on);
    void cookingHold(bool hold);
    CcSnapshot snapshotTake() const;
    bool anyValveOpening() const;
    void postSelf(QEvt const* e) { QACTIVE_POST(this, e); }
    // Shared steps of the sequences.
    std::uint8_t maintStopKind() const;
    void maintCancel(bool answerNo);
    void answerYesOnce();
    void maintCountDown(bool quickFilter);
    void padRestore();
    void padEnd();
    void filterModeLeave();
    void filterModeEach(void (*apply)(std::uint8_t vat)) const;
    void filterModeEnterAll();
    void filtrationEnd(bool reloadCountdown, bool panToWastePanel, bool offUnlessValveError = false);
    void sequencePanelClose(std::uint8_t v, bool panToWastePanel, bool offUnlessValveError = false);
    void oilSensorFailClear(std::uint8_t v);
    bool oilSensorFailed() const;

    const FilterMainServices* services_;
    std::atomic<std::uint32_t> whichFilter_{WHICH_FILTER__NONE};
    std::atomic<std::uint32_t> vatId_{0};
    std::atomic<std::uint32_t> triggerMode_{0};
    std::uint32_t vatStatusAtReserve_ = 0;
    std::uint8_t vatSwitchedOff_ = 0;
    std::array<std::atomic<std::uint8_t>, 2> vatPanelFlag_{};
    std::uint8_t errorOccured_ = 0;
    std::uint8_t pumpErrorFill_ = 0;
    std::uint8_t oilInPanVat_ = 0;  // the vat whose oil is in the pan
    std::uint8_t refused_ = 0;
    std::atomic<std::uint8_t> stopRequested_{0};
    std::atomic<bool> idle_{true};  // before the start too: nothing is held
    std::uint8_t fibDeepCleanRequest_ = 0;
    std::atomic<std::uint8_t> tpmDone_{0};
    std::uint8_t ccVat_ = 1;
    CcSnapshot snapshot_{};
    const AutoFilterServices* auto_;
    TuneHolds tunes_;
    // The rotate-oil draining's seconds left.
    std::uint8_t drainSeconds_ = 0;
    OilReturnMonitor monitor_;
    std::uint8_t savedViewState_ = 0;
    std::uint8_t filterStep_ = 0;
    std::uint8_t washConfirmSent_ = 0;
    std::uint8_t oilSensorFail_ = 0;
    std::uint8_t panAlertPending_ = 0;
    // Set when a fill count-down is to be loaded afresh; the filter service's
    // fills use it from their own thread.
    std::atomic<std::uint8_t> fillTimerReload_{0};
    std::uint8_t drainClearAsked_ = 0;
    std::uint8_t oilSensorFailLimit_ = 0;
    std::uint8_t fibStatusPollVat_ = 2;
    std::uint8_t tpmIdleSeconds_ = 0;
    std::uint8_t fillStatusPolls_ = 0;
    std::uint8_t fillSeconds_ = 0;
    // Read by the panel's drawing thread (the night filter's hurry text).
    std::atomic<std::uint8_t> nightAlert_{0};
    std::uint8_t lowOilShown_ = 0;
    std::uint8_t quickFilterPending_ = 0;
    std::uint8_t cfpFlag_ = 0;
    std::uint8_t cfpPanOutSeconds_ = 0;
    std::uint8_t oqsBadgeLevel_ = 0;
    QTimeEvt requestEvt_{this, FILTER_REQUEST_TIMEOUT_SIG};
    QTimeEvt stepEvt_{this, FILTER_STEP_TIMEOUT_SIG};
    QTimeEvt resetEvt_{this, FILTER_RESET_DELAY_SIG};
    QTimeEvt leaveEvt_{this, FILTER_LEAVE_TIMEOUT_SIG};
    QTimeEvt ccPollEvt_{this, CC_POLL_SIG};
    QTimeEvt ccBusyEvt_{this, CC_SCREEN_BUSY_END_SIG};
    std::array<QTimeEvt, 8> ccOffEvt_{{{this, CC_OFF_2_SIG}, {this, CC_OFF_6_SIG}, {this, CC_OFF_8_SIG},
                                       {this, CC_OFF_4_SIG}, {this, CC_OFF_16_SIG}, {this, CC_LATCH_OFF_SIG},
                                       {this, CC_BLOWER_OFF_SIG}, {this, CC_OIL_SENSOR_OFF_SIG}}};
};

// Constructs the program's machine and the filter service machine (once; a
// second call is reported).
void FILTER_init();

FilterMain* FILTER_MAIN_getAO();
// The machine as an active object, for posts that may be dropped (the CAN
// receive side); nullptr while it does not exist.
QActive* FILTER_MAIN_active();
// The kind of the current filtration (`whichFilter`); 1 while idle.
std::uint32_t FILTER_MAIN_stateGet(const FilterMain* me);
// A filtration request (kind, vat, option): posted as FILTER_REQUEST_SIG, or
// with request2 as FILTER_REQUEST_BLOCKED_SIG. Without a machine the request
// is traced as "filter request <kind> vat <vat> option <option>".
void FILTER_MAIN_request(std::uint32_t which, std::uint32_t vat, std::uint32_t option);
void FILTER_MAIN_request2(std::uint32_t which, std::uint32_t vat, std::uint32_t option);
// 1 while filtration is not available on this board: the machine then takes
// requests only through request2 (the board reset first).
std::uint8_t FILTER_MAIN_blockedGet();
// Posts a static event to the machine (the post must succeed); traced as
// "filter main signal <signal>" without a machine.
void FILTER_MAIN_postStatic(QEvt const* e);
// The vat's power key (399 for vat 0, 400 for vat 1) to the machine: a
// sequence that asks something takes it as its answer; else, while the
// machine holds that vat (FILTER_MAIN_vatHeldGet), it stops the filtration
// and switches the vat off.
void FILTER_MAIN_powerKeyPost(std::uint8_t vat);
// 1 while the machine holds the vat for a filtration other than a deep
// clean (FilterMain::holdsVat); 0 without a machine.
std::uint8_t FILTER_MAIN_vatHeldGet(std::uint8_t vat);
// The deep-clean exit-allowed flag.
std::uint8_t FILTER_deepCleanExitAllowedGet();
// 1 while a boil-out runs in either vat (the deep-clean machines' per-vat
// boil-out flags).
std::uint8_t FILTER_boilOutActiveGet();
// 1 while a deep clean runs on the vat (its boil-out flag).
std::uint8_t FILTER_boilOutVatGet(std::uint8_t vat);
// One of the filtration module's per-vat bytes (2: the pan expectation).
void FILTER_vatByteSet(std::uint8_t which, std::uint8_t value);

// Vat 1 when vat is 1, else vat 0: non-zero when the filling step restored
// the vat's set point after a filtration.
std::uint8_t FILTER_setPointRestoredGet(std::uint8_t vat);
// The vat (0 or 1) the machine works on.
std::uint8_t FILTER_MAIN_vatGet(const FilterMain* me);
// Non-zero while the machine holds the vat for its oil-in-pan sequence (the
// vat's on/off key is then ignored); `fallback` for a vat other than 0 and 1.
std::uint8_t FILTER_MAIN_vatFlagGet(const FilterMain* me, std::uint8_t vat, std::uint8_t fallback);
// 1 lets the vat manager's off state mark the vat off although a filtration
// on it is busy.
std::uint8_t FILTER_MAIN_flagGet();
// Clears the filtration side's set-point-restored flags.
void FILTER_setPointRestoredClear();
// The vat's pending oil-in-basin check (1 pending); clears it.
std::uint8_t FILTER_oibCheckPendingGet(std::uint8_t vat);
void FILTER_oibCheckPendingClear(std::uint8_t vat);

// 1 after the filling step asked for the vat's heater, 0 again once the
// machine is idle.
std::uint8_t FILTER_heaterOnRequestGet();
// Flags of the filtration side the vat managers read and clear: a filtration
// of an off vat is to end with the vat heating; a filtration step asks for
// the vat's switch-off; heat was asked for during a second filling.
extern std::atomic<std::uint8_t> cpfNackVatIdleFlag;
extern std::atomic<std::uint8_t> FILTER_switchOffRequest;
extern std::atomic<std::uint8_t> FILTER_secondFillingFlag;

// What the filter board's messages read and write on the filtration side.
// The vat of the last filter response: 0 left, 1 right.
extern std::atomic<std::uint8_t> FILTER_currentVat;
// 1 while the low-oil-level filling step runs.
extern std::atomic<std::uint8_t> FILTER_lowOilStepActive;
// 1 while the main machine is idle and watches the pan switch (set on entering
// idle, cleared once a pan change made it reset the board).
extern std::atomic<std::uint8_t> FILTER_mainIdle;
// For the automatic-filtration request types: the time of the last
// automatic-filtration prompt := now, and the prompted flag cleared.
void FILTER_aifPromptTimeStore();
// The oil-in-pan request (request type 3, value 1) to the main machine.
void FILTER_oilInPanRequest();
// Marks the machine's oil-quality step done (1) before a disposal that an
// oil-quality reading asked for.
void FILTER_MAIN_tpmDoneSet(FilterMain* me, std::uint8_t value);
std::uint8_t FILTER_MAIN_tpmDoneGet(const FilterMain* me);
void FILTER_MAIN_whichFilterSet(FilterMain* me, std::uint32_t kind);
// Posts FILTER_END_SIG (705).
void FILTER_MAIN_endPost();
std::uint8_t FILTER_requestOptionGet();
// 1 while the quick-filter draining warns that its time runs out (the
// machine's night alert); 0 without a machine.
std::uint8_t FILTER_nightFilterAlertGet();
std::uint8_t FILTER_oilInPanSequenceGet();
std::uint8_t FILTER_panExpectedGet();
std::uint8_t FILTER_panExpectedLeftGet();
std::uint8_t FILTER_panOutGet();
void FILTER_deepCleanExitAllowedSet(std::uint8_t vat, std::uint8_t value);

// Module values the filtration states share.
extern std::atomic<std::uint8_t> Filtration_State;
extern std::atomic<std::uint8_t> panExpected;
// The oil rotation's step, shared by the rotate-oil draining here and the
// filter service's filling (whose pan wait goes on only while it is 4).
extern std::atomic<std::uint32_t> rotateOilStep;
extern std::atomic<std::uint8_t> panExpectedLeft;
extern std::atomic<std::uint8_t> oilInPanSequence;
extern std::atomic<std::uint8_t> tpmDisplayPending;
extern std::atomic<std::uint8_t> powerOffAfterFill;
extern std::atomic<std::uint8_t> fillErrorSecondFill;
extern std::atomic<std::uint8_t> againSeconds;
extern std::atomic<std::uint8_t> gearPromptShown;
extern std::atomic<std::uint8_t> quickFilterPending;
extern std::atomic<std::uint8_t> padAlertTuneOn;
extern std::atomic<std::uint16_t> bulkDisposeSeconds;
// 1 from the maintenance filtration's wear-protective-gloves prompt to its end.
std::uint8_t FILTER_gearPromptGet();

// ---- small rules of the sequences, each one function -----------------------------------------------
// The again-questions' timer, once a second: what it does with the seconds
// counted so far. `seconds` is updated.
struct AgainTick {
    bool beep;    // play the alert and stop it at the next second
    bool answerNo;  // no answer within 30 s: the board is told no
};
AgainTick FILTER_againTick(std::uint8_t& seconds);
// The filter-pad alert, once a second: the pan switch (0 in, 1 out) and
// whether the tune plays -> whether it plays now.
bool FILTER_padAlertOn(std::uint32_t panSwitch, bool playing);
// The pan-to-waste disposing count-down, once a second: the value to show
// and whether the disposal's completion is to be sent now. `reload` (the
// next tick restarts) and `seconds` are updated.
struct DisposeTick {
    std::uint16_t shown;
    bool complete;
};
DisposeTick FILTER_disposeCountDown(std::atomic<std::uint8_t>& reload, std::uint16_t& seconds);
// The fill count-down, once a second: loaded from FIB_STEP_TIMEOUT when
// `reload` is set (cleared by the load), then counted down unless it is
// 32767 (nothing to count); at 0 the board is asked to end the step, each
// second it stays 0.
struct FillTick {
    std::uint16_t shown;
    bool stop;
};
FillTick FILTER_fillCountDown(std::atomic<std::uint8_t>& reload, std::uint16_t& seconds);
// The rotate-oil drain count-down, once a second: `seconds` counted down and
// what follows from the dispose valve (FILTER_rotateValveClass), the pan
// switch and the waste oil type.
enum class RotateDrainNext : std::uint8_t { Stay, Empty, InsertPan, CloseValve };
RotateDrainNext FILTER_rotateDrainTick(std::uint8_t& seconds, std::uint8_t valve, std::uint32_t panSwitch,
                                       std::uint32_t wasteType);
// The main machine's fill-count-down reload flag (a stand-by one while the
// machine does not exist).
std::atomic<std::uint8_t>& FILTER_MAIN_fillTimerReload();

// ---- prompts, cancel and bookkeeping (filter_bookkeeping.cpp) -----------------------------------
// The cancel of an automatic filtration on the machine's record.
void FILTER_autoFilterCancel(FilterMain* me);
// The skipped-filter rule: the next prompt's cooks and the skip counter.
void checkForNextPrompt();
// Vat 1 / 0: today's and the lifetime filtrations done + 1; other vats nothing.
void FILTER_countFilterDone(std::uint8_t vat);
// Vat 1 / 0: the last filtration time := now, its due flag cleared.
void FILTER_filterDoneTimeStamp(std::uint8_t vat);
// The quick-filter reset of the CAN side (mode 0): skip counters and the
// smart state.
void FILTER_quickFilterReset(std::uint8_t mode);
// After a disposal: the oil-quality reading time := now, the badge hidden.
void FILTER_lastFilterTimeStamp();
// The oil life after a disposal of the vat: the last reading 10 (sent to
// the board), no disposal pending, the vat's filtration stamped, the skip
// counters and smart state cleared, the reading time now, the badge hidden.
void FILTER_oilLifeReset(std::uint8_t vat);
void FILTER_countFilterPrompted(FilterMain* me);
void FILTER_countFilterConfirmed(FilterMain* me);
// The same two counts for a vat id (the filter service counts its services).
void FILTER_countFilterPromptedOf(std::uint8_t vatId);
void FILTER_countFilterConfirmedOf(std::uint8_t vatId);
void FILTER_oilStatusMark(std::uint8_t vat);
void FILTER_oqsTimeStamp();
// A skipped filtration of vat 1 / 0: today's and the lifetime skip counts + 1.
void FILTER_countFilterSkipped(std::uint8_t vat);
// Vat 1 / 0: the cooks-to-filter count and its reload from the vat's
// filter-after-cook (sent for vat 1); with `time` also the time to filter.
void FILTER_filterCountsReload(std::uint8_t vat, bool time);
// The CAN side's cooks-to-filter reset: tpmDisplayPending := value.
void FILTER_tpmDisplayFlagSet(std::uint8_t value);
