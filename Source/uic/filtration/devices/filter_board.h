#pragma once
// The filter-board object (FIB): this panel board's side of the filter board.
// It finds the board at start-up and sends it this node's configuration,
// notices another panel board with the same node number, follows the board's
// dispose-valve messages, and runs the fryer's two automatic functions: the
// automatic intermittent filtration (AIF: every 2 s it decides whether a vat
// is due for a filtration and asks the filtration main machine for one) and
// the automatic top-off (ATO: it refills a vat from the fresh-oil reservoir
// through the vat's return valve when its top-off probe runs cold).
//
// Who drives it: the start-up sequence and the CAN manager (FIB_start), the
// filtration main machine (FIB_aifStop), the CAN side (262/288 for board
// statuses 53/54 and 784 when the board goes missing, posted; the board's
// answers and valve requests, published), the valve board (230, published)
// and the one-second tick. Everything runs in the object's thread; the
// accessors and request functions are called from other threads and read or
// write one atomic field each.
//
// The 2-second decision is one function of a snapshot of its inputs
// (FibInputs -> FibDecision, FIB_evaluate), so it can be tested case by case.
// What the object calls in other subsystems goes through FibServices; the
// CAN messages it sends go through the encoders of can_send.h.

#include "control/vat/vat_signals.h"
#include "platform/rtc.h"
#include "qf/qf.h"

#include <array>
#include <atomic>
#include <cstdint>

// ---- signals ----------------------------------------------------------------------------------

inline constexpr QSignal FIB_STEP_TIMEOUT_SIG = 669;  // start-up, top-off and AIF steps
inline constexpr QSignal FIB_EVAL_TIMEOUT_SIG = 670;  // the 2-second evaluation
inline constexpr QSignal FIB_START_SIG = 671;
inline constexpr QSignal FIB_NOT_FOUND_SIG = 672;
inline constexpr QSignal FIB_SIG_673 = 673;  // posted by FIB_sig673Post; nothing takes it
inline constexpr QSignal FIB_ATO_STOP_SIG = 674;
inline constexpr QSignal FIB_ATO_REQ_SIG = 675;
inline constexpr QSignal FIB_ATO_CHECK_RIGHT_SIG = 676;
inline constexpr QSignal FIB_ATO_CHECK_LEFT_SIG = 677;
// FIB_VAT_OK_TO_FILTER_SIG (699, the AIF stop) and FIB_VAT_REQ_SIG (702, the
// AIF request) are shared with the vat managers (control/vat/vat_signals.h).
inline constexpr QSignal FIB_AIF_CHECK_RIGHT_SIG = 700;
inline constexpr QSignal FIB_AIF_CHECK_LEFT_SIG = 701;

// The active vat when the filter board serves none (vats are 0 and 1).
inline constexpr std::uint8_t FIB_NO_VAT = 2;

// ---- timing (10 ms ticks) ---------------------------------------------------------------------

inline constexpr QTimeEvtCtr FIB_DUPLICATE_WINDOW_TICKS = 500;  // answers to the node announcement
inline constexpr QTimeEvtCtr FIB_POLL_TICKS = 200;              // between configuration sends
inline constexpr std::uint8_t FIB_POLL_REPEATS = 30;            // sends after the first: 31 in all
inline constexpr QTimeEvtCtr FIB_NOT_FOUND_TICKS = 400;
inline constexpr QTimeEvtCtr FIB_EVAL_TICKS = 200;
inline constexpr QTimeEvtCtr FIB_EVAL_SOON_TICKS = 50;     // after a board reset or error
inline constexpr QTimeEvtCtr FIB_ANSWER_TICKS = 500;       // the board's answer to a top-off request
inline constexpr QTimeEvtCtr FIB_RESET_FINISH_TICKS = 1500;  // a top-off ended by a board reset
inline constexpr std::uint32_t FIB_PROMPT_TOP_OFF_SECONDS = 1800;  // since the last AIF complete

// ---- the evaluation -----------------------------------------------------------------------------

// Everything the 2-second evaluation reads, taken at one moment. Index 0 is
// the left vat, 1 the right (or only) vat. Temperatures: set points in whole
// degrees F (0 while the vat is off), the heating board's readings in
// tenths of a degree F, signed.
struct FibInputs {
    // Filter system and the fresh-oil reservoir.
    std::uint8_t filterSystemCode = 0;     // FILTER_SYSTEM_CODE
    std::uint8_t filterSystemSubcode = 0;  // FILTER_SYSTEM_SUBCODE
    std::uint8_t jibResetFlag = 0;         // a reservoir reset was seen
    std::int64_t jibResetSeconds = 0;      // when, seconds since 2000
    std::uint32_t atoDelayMinutes = 0;     // ATO_DELAY_TIME
    // Blocks.
    std::uint32_t filterBusy = 0;  // getFilterstatus
    std::array<std::uint8_t, 2> vatState{};
    std::uint8_t sysErrorByte0 = 0;  // SYS_ERROR_FLAGS bytes 0 and 2 (E41)
    std::uint8_t sysErrorByte2 = 0;
    std::uint8_t duplicateUnit = 0;  // GUI_App_IsDuplicateUnit
    std::uint32_t mainErrorShown = 0;
    // Triggers.
    std::array<std::uint32_t, 2> cooksToFilter{};  // COOKS_TO_FILTER_LEFT / _RIGHT
    std::array<std::uint8_t, 2> timeDue{};         // FILTER_TIME_DUE_LEFT / _RIGHT
    std::uint32_t filterAfterCook = 0;             // of the vat library record in use
    std::uint32_t filterAfterTime = 0;
    std::uint8_t promptType = 0;  // FILTER_PROMPT_TYPE
    // Oil level.
    std::uint8_t energyType = 0;
    std::uint8_t basicAutoFilter = 0;
    std::array<std::uint8_t, 2> oibState{};    // VIB_oibSensorStateGet: 1 air, 2 oil
    std::array<std::uint8_t, 2> vibVatFlag{};  // VIB_vatFlagGet
    // Temperatures.
    std::array<std::int32_t, 2> setPoint{};
    std::array<std::int32_t, 2> probeTenths{};
    std::array<std::int32_t, 2> actualTenths{};
    // Readiness.
    std::uint8_t homeScreen = 0;
    std::array<std::uint8_t, 2> vibVatFault{};       // GUI_App_GetVibVatFlag
    std::array<std::uint8_t, 2> errorShownForVat{};  // MAIN_isErrorShownForVat
    std::uint8_t split = 0;                          // VAT_LIB_SIZE 1
    // Oil-quality disposal.
    std::uint8_t oqsIntervalElapsed = 0;
    std::uint8_t oqsDisposePending = 0;
    // Filtration rules.
    std::uint8_t offTime = 0;                   // GUI_App_IsFilterOffTime
    std::array<std::uint8_t, 2> filterStatus{};  // GUI_App_GetVatFilterStatus
    std::uint8_t smartFilterState = 0;          // SYS_KT2600_SMART_FILTER_STATE
    std::uint8_t quickFilterDue = 0;            // RTC_quickFilterPromptDue
    std::uint8_t nightFilterState = 0;          // NIGHT_FILTER_STATE
    // Top-off rule.
    std::uint8_t topOffMode = 0;  // TOP_OFF_MODE
    std::uint8_t atoType = 0;
    std::array<std::uint16_t, 2> atoEnable{};  // ATO_ENABLE_LEFT / ATO_ENABLE
    std::array<std::uint8_t, 2> atoReady{};    // ATO_READY_LEFT / _RIGHT
    std::array<std::uint16_t, 2> sibAlarm{};
    // Clock.
    std::int64_t now = 0;              // seconds since 2000
    std::int64_t aifPromptTime = 0;    // AIF_PROMPT_TIME, seconds since 2000
    std::uint8_t aifPrompted = 0;      // AIF_PROMPTED
};

enum class FibAction : std::uint8_t {
    Wait,            // nothing due: evaluate again in 2 s
    SmartFilterArm,  // the first filtration condition arms the prompt (484 := 1)
    Aif,             // ask the filtration main machine for a filtration
    TopOff,          // top the vat off
};

inline constexpr std::uint8_t FIB_AIF_REASON_RULES = 0;  // cooks, time, quick or night filter
inline constexpr std::uint8_t FIB_AIF_REASON_OQS = 5;    // disposal after an oil-quality reading
inline constexpr std::uint8_t FIB_KEEP = 0xFF;           // a field the decision leaves as it is

struct FibDecision {
    FibAction action = FibAction::Wait;
    std::uint8_t vat = 2;
    std::uint8_t reason = FIB_AIF_REASON_RULES;
    std::uint8_t byTime = FIB_KEEP;       // aifByTime
    std::uint8_t atoFilterNo = FIB_KEEP;  // ATO_FILTER_NO
    bool markPrompted = false;            // AIF_PROMPTED := 1
    const char* why = "";
};

// The decision of one evaluation.
FibDecision FIB_evaluate(const FibInputs& in);

// ---- services ---------------------------------------------------------------------------------

// What the object reads from and tells the clock, the screens and glue, the
// vats and their boards, the main supervisor, the error manager, audio and
// the filtration main machine. The defaults call them by name; tests put
// their own in place. Vats are vat ids (the glue's rule: vat 1 on a one-vat
// fryer).
struct FibServices {
    void (*clock_now)(RtcTimeDate* out);
    // Screens and glue.
    int (*filter_off_time)();
    std::uint32_t (*filter_busy)();
    int (*home_screen)();
    std::uint8_t (*duplicate_unit)();  // GUI_App_IsDuplicateUnit
    void (*duplicate_unit_set)();
    std::uint8_t (*vat_filter_status)(std::uint8_t vat);
    std::int32_t (*set_point)(std::uint8_t vat);
    std::uint8_t (*vib_vat_fault)(std::uint8_t vat);  // GUI_App_GetVibVatFlag
    std::uint8_t (*vib_busy)();                       // GUI_App_GetVibBusyFlag
    std::uint32_t (*vat_error_type)(std::uint8_t vat);  // gCookVATSpecific_Error_GetErrorType
    void (*jib_error_clear)(std::uint8_t vat);
    std::uint8_t (*low_temp_popup_active)();
    void (*low_temp_popup_clear)();
    void (*ato_icon)(bool show);
    void (*previous_view_set)(std::uint8_t vat, std::uint8_t state);
    std::uint8_t (*previous_view_get)(std::uint8_t vat);
    void (*overlay_request)(std::uint32_t step, std::uint32_t vat, std::uint32_t mode);
    void (*restore_request)(std::uint32_t vat, std::uint32_t mode);
    void (*system_error_popup)(std::uint8_t kind);
    // Main supervisor, error manager, audio.
    std::uint32_t (*main_error_shown)();
    std::uint8_t (*error_shown_for_vat)(std::uint8_t vat);
    void (*error_set)(std::uint32_t id, std::uint32_t kind);
    void (*error_history_add)(std::uint8_t id, std::uint8_t kind);
    void (*tune_play)(std::uint32_t tune);
    // Clock object's rules.
    std::uint8_t (*oqs_interval_elapsed)();
    std::uint8_t (*quick_filter_due)();
    // Vats, their heating boards and the valve board.
    std::uint8_t (*vat_state)(std::uint8_t vat);
    void (*vat_set_point_set)(std::uint8_t vat, std::uint16_t degrees);
    void (*vat_instant_on)();  // VAT_rightInstantOnPost
    std::uint16_t (*sib_actual)(std::uint8_t vat);
    std::uint16_t (*sib_probe)(std::uint8_t vat);
    std::uint16_t (*sib_alarm)(std::uint8_t vat);
    std::uint8_t (*vib_oib_state)(std::uint8_t vat);
    std::uint8_t (*vib_vat_flag)(std::uint8_t vat);
    void (*vib_output_drive)(std::uint8_t output, std::uint8_t on, QActive* requester);
    std::uint16_t (*vib_valve_status)(std::uint8_t valve);
    // Filtration main machine.
    void (*filter_request)(std::uint32_t which, std::uint32_t vat, std::uint32_t option);
    void (*tpm_done_set)();
};
const FibServices& FIB_programServices();

// The snapshot of now.
FibInputs FIB_inputsTake(const FibServices& s);

// ---- the object -------------------------------------------------------------------------------

class FilterBoard : public QActive {
public:
    // Registers itself as the object (FIB_GetAO) while it lives.
    explicit FilterBoard(const FibServices* services = nullptr);
    ~FilterBoard();
    FilterBoard(const FilterBoard&) = delete;
    FilterBoard& operator=(const FilterBoard&) = delete;

    // Read from any thread.
    std::uint8_t present() const { return present_.load(); }
    std::uint8_t activeVat() const { return activeVat_.load(); }
    std::uint8_t duplicate() const { return duplicate_.load(); }
    std::uint8_t disposeValveClosed() const { return disposeValveClosed_.load(); }
    std::uint8_t returnDone(std::uint8_t vat) const { return vat < 2 ? returnDone_[vat].load() : 0; }
    std::uint8_t aifByTime() const { return aifByTime_.load(); }
    std::uint8_t aifVat() const { return aifVat_.load(); }
    std::uint8_t pollCount() const { return pollCount_; }
    std::uint16_t atoSecond() const { return atoSecond_; }

    // Request functions: one field, then the static event.
    void atoRequest(std::uint8_t vat);
    void aifRequest(std::uint8_t vat);

private:
    QState initial(QEvt const* e);
    QState fibTop(QEvt const* e);
    QState fibIdle(QEvt const* e);
    QState fibDuplicateCheck(QEvt const* e);
    QState fibPoll(QEvt const* e);
    QState fibNotFound(QEvt const* e);
    QState fibMain(QEvt const* e);
    QState fibAif(QEvt const* e);
    QState fibAifRight(QEvt const* e);
    QState fibAifLeft(QEvt const* e);
    QState fibAto(QEvt const* e);
    QState fibAtoCheck(QEvt const* e);
    // The two asks of a top-off, the reservation and the top-off itself: one
    // form, the request and what the top-off's acceptance starts apart.
    struct AtoAsk {
        std::uint8_t request;
        bool reserve;  // the reservation also clears the top-off in progress
        QState (FilterBoard::*accepted)(QEvt const*);
    };
    QState atoAsk(QEvt const* e, const AtoAsk& form);
    QState fibAtoReserve(QEvt const* e);
    QState fibAtoRequest(QEvt const* e);
    QState fibAtoStarted(QEvt const* e);
    QState fibAtoFinish(QEvt const* e);
    // The return-valve states of each vat: one form for opening, one for
    // closing, with the vat, its valve's status word and what the right
    // vat's states do besides.
    struct ReturnWatch {
        std::uint8_t vat;
        std::uint8_t valve;
        bool countsClear;  // opened: the top-off's filter count and prompt cleared
        bool iconOff;      // closing: the top-off icon goes at every status
    };
    QState returnOpen(QEvt const* e, const ReturnWatch& w);
    QState returnClose(QEvt const* e, const ReturnWatch& w);
    QState fibReturnOpenLeft(QEvt const* e);
    QState fibReturnOpenRight(QEvt const* e);
    QState fibReturnCloseLeft(QEvt const* e);
    QState fibReturnCloseRight(QEvt const* e);
    QState fibDuplicateUnit(QEvt const* e);

    // Start-up: the board answered the poll.
    void found();
    // The 2-second evaluation and what its decision asks for.
    void evaluate();
    void evaluationRestart(QTimeEvtCtr ticks);
    // The AIF check of a vat (fibAifRight / fibAifLeft).
    void aifCheck(std::uint8_t vat);
    // The dispose-valve messages; the view restore they and the top-off use.
    std::uint8_t disposeVat() const;
    void disposeValveClose();
    void disposeValveOpen();
    void viewRestore(std::uint8_t vat);
    // The top-off's pump timing (one-second tick) and its end.
    void pumpTiming();
    void topOffBookkeeping();
    std::int64_t nowSeconds() const;
    std::uint8_t topOffAllowed(std::uint8_t vat) const;
    void returnValveDrive(std::uint8_t vat, std::uint8_t on);
    void postSelf(QEvt const* e) { QACTIVE_POST(this, e); }

    const FibServices* services_;
    QTimeEvt stepEvt_{this, FIB_STEP_TIMEOUT_SIG};
    QTimeEvt evalEvt_{this, FIB_EVAL_TIMEOUT_SIG};

    std::atomic<std::uint8_t> present_{0};
    std::atomic<std::uint8_t> aifVat_{1};
    std::atomic<std::uint8_t> aifByTime_{0};
    std::atomic<std::uint8_t> activeVat_{FIB_NO_VAT};
    std::atomic<std::uint8_t> duplicate_{0};
    std::atomic<std::uint8_t> disposeValveClosed_{0};
    std::array<std::atomic<std::uint8_t>, 2> returnDone_{};
    std::uint8_t pollCount_ = 0;
    std::uint8_t aifReason_ = FIB_AIF_REASON_RULES;
    std::uint8_t atoRunning_ = 0;
    std::uint16_t atoSecond_ = 0;
    std::uint8_t atoTimerStarted_ = 0;
    std::int64_t atoStartSeconds_ = 0;
};

// Constructs the program's object (once; a second call is reported).
void FIB_Init_Manager();
// The object; nullptr before it is built.
QActive* FIB_GetAO();
// Posts the start: the idle object looks for the filter board.
void FIB_start();
// Posts the AIF stop (a filtration ended or was refused).
void FIB_aifStop();
// A top-off's pump seconds into the top-off counters, with the
// time-since-top-off event and the last top-off's time; nothing while
// TOP_OFF_MODE is not 0. Automatic and manual top-offs both end here.
void FILTER_topOffSecondsAccount(std::uint32_t seconds, const RtcTimeDate& now);

// Accessors of an object (FIB_GetAO()); the defaults for none.
// The vat the filter board serves now: 0 or 1, FIB_NO_VAT for none.
std::uint8_t FIB_activeVatGet(QActive* me);
// 1 once the filter board answered the start-up poll, 0 after the object
// returned to idle.
std::uint8_t FIB_isPresent(QActive* me);
// 1 after the filter board asked to close the dispose valve, 0 after it asked
// to open it.
std::uint8_t FIB_disposeValveClosedGet(QActive* me);
// 1 when the pending AIF was raised because the vat's filtration time was due.
std::uint8_t FIB_aifByTimeGet(QActive* me);
// Of the program's object: the "Duplicate unit found" flag.
std::uint8_t FIB_isDuplicateUnit();
// Of the program's object, vat 0 or 1: 1 once the vat's return valve reported
// during a top-off; 0 for any other vat.
std::uint8_t FIB_returnDoneGet(std::uint8_t vat);

// Requests: each stores one value and posts one static event.
void FIB_atoRequest(std::uint8_t vat);
void FIB_atoRequestOn(QActive* me, std::uint8_t vat);
void FIB_aifRequest(std::uint8_t vat);
void FIB_aifRequestOn(QActive* me, std::uint8_t vat);
void FIB_atoStopPost();
void FIB_sig673Post();
