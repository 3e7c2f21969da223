#pragma once
// The vat managers, one active object per vat (0 left, 1 right; a one-vat
// fryer uses vat 1). A vat manager switches its vat on and off, drives the
// vat's heating-control board through the switch-on valve check, melt,
// heat-up, ready and cooking, owns the vat's twelve cook slots, raises the
// vat's errors and reports its state to one status target, the per-vat UI
// machine of the same vat. Other threads drive it through the posting
// functions below and read its state through the queries, which read single
// fields written only by the manager's thread.
//
// Temperatures are tenths of a degree F unless a name says whole degrees.

#include "control/vat/cook_slots.h"
#include "control/boards/sib_board.h"
#include "control/vat/vat_signals.h"
#include "control/vat/vat_states.h"
#include "qf/qf.h"

#include <array>
#include <atomic>
#include <cstdint>

inline constexpr std::uint8_t VAT_ID_LEFT = 0;
inline constexpr std::uint8_t VAT_ID_RIGHT = 1;
inline constexpr std::uint8_t VAT_ID_COUNT = 2;

// Mode codes (VAT_modeGet, sent in the remote-monitoring report).
inline constexpr std::uint8_t VAT_MODE_OFF = 0;
inline constexpr std::uint8_t VAT_MODE_MELT = 1;
inline constexpr std::uint8_t VAT_MODE_LOW_TEMP = 2;
inline constexpr std::uint8_t VAT_MODE_READY = 3;
inline constexpr std::uint8_t VAT_MODE_FILTER = 6;
inline constexpr std::uint8_t VAT_MODE_ENERGY_SAVING = 7;
inline constexpr std::uint8_t VAT_MODE_BOIL_OUT = 8;
inline constexpr std::uint8_t VAT_MODE_COOKING = 9;
inline constexpr std::uint8_t VAT_MODE_HILIMIT_TEST = 11;
inline constexpr std::uint8_t VAT_MODE_SWITCH_ON = 13;

// What the switch-on check leads to.
inline constexpr std::uint8_t VAT_PENDING_HEATING = 1;
inline constexpr std::uint8_t VAT_PENDING_BOIL_OUT = 2;
inline constexpr std::uint8_t VAT_PENDING_HILIMIT_TEST = 3;

inline constexpr std::uint16_t VAT_SET_POINT_INITIAL = 3500;

class Vat : public QActive {
public:
    // Registers itself as the manager of its vat (VAT_getAO) while it lives;
    // the slots are built stopped.
    Vat(std::uint8_t vat, SibBoard* board);
    ~Vat();
    // The manager of a vat, without a report (nullptr when none).
    static Vat* find(std::uint8_t vat);

    // Any thread.
    std::uint8_t id() const { return id_; }
    SibBoard* board() const { return board_; }
    QActive* statusTarget() const { return statusTarget_.load(); }
    void statusTargetSet(QActive* target) { statusTarget_.store(target); }
    QSignal lastStatus() const { return lastStatus_.load(); }
    std::uint16_t setPoint() const { return setPoint_.load(); }
    std::uint8_t mode() const { return mode_.load(); }
    std::uint8_t alert() const { return alert_.load(); }
    void alertSet() { alert_.store(1); }
    std::uint8_t offState() const { return offState_.load(); }
    std::uint8_t rorLowOil() const { return rorLowOil_.load(); }
    std::uint8_t filterFromOffState() const { return filterFromOff_.load(); }
    std::uint8_t meltSkipped() const { return meltSkipped_.load(); }
    CookSlot& slot(std::uint32_t i) { return slots_[i]; }
    const CookSlot& slot(std::uint32_t i) const { return slots_[i]; }
    bool anyCookActive() const;
    // The status's event to the status target (487: to the per-vat UI
    // machine), the last status and the status flag for the screens.
    void statusPost(QSignal status);
    // The set point (tenths) checked, reported when it changed, stored in
    // the vat's set-point parameter and queued on the board.
    void setPointUpdate(std::uint16_t tenths);
    // The set point field alone (tenths), without report, parameter or write.
    void setPointStore(std::uint16_t tenths) { setPoint_.store(tenths); }
    // Raises an error of the vat, clearing the low-temperature popup first.
    void errorRaise(std::uint32_t error_id);
    // The last status, as if the vat had reported it without telling anyone
    // (VAT_stateSet).
    void lastStatusSet(QSignal status) { lastStatus_.store(status); }

private:
    // ---- top level (vat_manager.cpp) ----
    QState initial(QEvt const* e);
    QState VAT_disabled(QEvt const* e);
    QState VAT_enabled(QEvt const* e);
    QState VAT_startup(QEvt const* e);
    QState VAT_off(QEvt const* e);
    QState VAT_on(QEvt const* e);
    QState VAT_cooking(QEvt const* e);
    // ---- faults, recovery and rate of rise (vat_faults.cpp) ----
    QState VAT_faulted(QEvt const* e);
    QState VAT_e65DrainToPan(QEvt const* e);
    QState VAT_e65FilterPanEmpty(QEvt const* e);
    QState VAT_sibFault(QEvt const* e);
    QState VAT_vibFault(QEvt const* e);
    QState VAT_highLimit1(QEvt const* e);
    QState VAT_rorLowOil(QEvt const* e);
    // ---- switch-on valve check (valve_check.cpp) ----
    QState VAT_valveRetry(QEvt const* e);
    QState VAT_valveCheck(QEvt const* e);
    QState VAT_valveCheckOne(QEvt const* e);
    QState VAT_valveMotionWait(QEvt const* e);
    QState VAT_valveCloseRetry(QEvt const* e);
    QState VAT_initState(QEvt const* e);
    // ---- heating (vat_heating.cpp) ----
    QState VAT_heating(QEvt const* e);
    QState VAT_sibConfig(QEvt const* e);
    QState VAT_relayOn(QEvt const* e);
    QState VAT_settle(QEvt const* e);
    QState VAT_melting(QEvt const* e);
    QState VAT_heat(QEvt const* e);
    QState VAT_deciding(QEvt const* e);
    QState VAT_lowTemp(QEvt const* e);
    QState VAT_ready(QEvt const* e);
    // ---- the vat lent out and the prompts before heating (vat_modes.cpp) ----
    QState VAT_filterMode(QEvt const* e);
    QState filteration_on_off_state(QEvt const* e);
    QState Valve_Error_Clear_Wait(QEvt const* e);
    QState VAT_energySaving(QEvt const* e);
    QState VAT_boilOut(QEvt const* e);
    QState VAT_boilOutConfig(QEvt const* e);
    QState VAT_boilOutHeat(QEvt const* e);
    QState VAT_hiLimitTest(QEvt const* e);
    QState VAT_hiLimitConfig(QEvt const* e);
    QState VAT_hiLimitRelay(QEvt const* e);
    QState VAT_hiLimitIdle(QEvt const* e);
    QState VAT_hiLimitHeat(QEvt const* e);
    QState VAT_vatFullPrompt(QEvt const* e);
    QState VAT_oqsFlowScreen1(QEvt const* e);
    QState VAT_oqsFlowScreen2(QEvt const* e);
    QState VAT_oqsFlowScreen3(QEvt const* e);
    QState VAT_oqsFlowScreen4(QEvt const* e);
    QState VAT_upgradePrompt(QEvt const* e);
    // An oil-quality screen before heating: its number, the screen after
    // confirm (nullptr: heating resumes) and after cancel (nullptr: none).
    QState oqsPrompt(QEvt const* e, std::uint8_t screen, QState (Vat::*confirmed)(QEvt const*),
                     QState (Vat::*cancelled)(QEvt const*));

    // Helpers.
    bool ownVat(QEvt const* e) const;
    std::int32_t eventTemperature(QEvt const* e) const;
    std::uint16_t tuningField(std::uint8_t field) const;
    void slotsDispatch(QEvt const* e);
    void slotDispatch(QEvt const* e);
    void cooksStop();
    void forward(QEvt const* e);
    void laneSelectionsRestore();
    void lowTempPopupClear();
    void meltConfigure();
    std::uint16_t meltDuty() const;
    std::uint16_t instantOnTimeOf(const CookStartEvent* e) const;
    // Instant-on time kept on the board while the oil is well below the set
    // point, cleared once it has come up.
    void instantOnControl(bool cooking);
    void vatOneBoardIdle();
    // The check goes on with the next present valve, or ends.
    void valveNext();
    bool valveClosed() const;
    // Faults (vat_faults.cpp): the board and valve-board failures every
    // enabled state takes, the board's fault reports while on, a rate-of-rise
    // report, one second of the recovery measurement.
    QState enabledFault(QEvt const* e);
    QState boardFault(QEvt const* e);
    QState rateOfRise();
    // The two prompts of an oil-level fault: a common state of the vat view,
    // confirmed by switching the vat off; the trace is followed by the vat.
    QState e65Prompt(QEvt const* e, std::uint32_t common, const char* entry_trace);
    void recoveryTick();
    void recoveryFault(bool alarm);
    void recoveryStore();
    // What every faulted state does first: heat off, cooks cancelled, the
    // error view, the vat's filtration or boil-out stopped.
    void faultStop();
    void filtrationStop();
    void deepCleanStop();
    void lonAlarm(std::uint8_t code, std::uint8_t on);
    std::uint8_t faultSuppressionRead();
    // Modes (vat_modes.cpp): a common state of the vat view, and heating
    // resumed after a prompt.
    void commonStateShow(std::uint32_t state);
    // What the oil-quality sensor's screen 1..4 shows for the flow status.
    void oqsScreenShow(std::uint8_t screen);
    void heatingResume();

    const std::uint8_t id_;
    SibBoard* const board_;
    std::atomic<QActive*> statusTarget_{nullptr};
    std::atomic<QSignal> lastStatus_{VAT_STATUS_OFF};
    std::atomic<std::uint16_t> setPoint_{VAT_SET_POINT_INITIAL};
    std::atomic<std::uint8_t> meltSkipped_{0};
    const std::uint32_t errorKind_;
    std::array<CookSlot, COOK_SLOT_COUNT> slots_;

    // Recovery measurement (armed on heating entry).
    std::uint16_t recoverySeconds_ = 0;
    std::uint8_t recoveryRunning_ = 0;
    std::uint8_t recoveryArmed_ = 0;
    std::uint16_t lastRecoverySeconds_ = 0;
    std::uint8_t instantOnTimeFlag_ = 0;
    // The vat's last rate-of-rise report, seconds since 2000 (0: none).
    std::uint64_t lastRorTime_ = 0;
    std::atomic<std::uint8_t> rorLowOil_{0};
    std::uint8_t faultSuppression_ = 0;
    std::uint8_t sibRestart_ = 0;
    std::uint8_t e16Active_ = 0;
    std::uint32_t energySavingSeconds_ = 0;
    std::uint8_t hiLimitSeconds_ = 0;
    std::uint8_t hiLimitHeatStarted_ = 0;
    std::uint32_t heatRelayCycles_ = 0;
    std::uint32_t onMinutes_ = 0;
    std::uint32_t meltCountdown_ = 0;
    std::uint8_t e36Active_ = 0;
    std::uint8_t heatingFailureLatch_ = 0;
    std::atomic<std::uint8_t> offState_{0};
    std::uint8_t pendingAction_ = 0;
    std::atomic<std::uint8_t> filterFromOff_{0};
    std::atomic<std::uint8_t> mode_{VAT_MODE_OFF};
    std::uint8_t retrySuccess_ = 0;
    std::uint8_t alarmCode_ = 0;
    std::uint8_t atoStopped_ = 0;
    std::atomic<std::uint8_t> alert_{0};
    std::uint8_t cookStarted_ = 0;
    std::uint8_t energySavingBeforeFilter_ = 0;
    std::uint8_t lowTempSeconds_ = 0;
    std::uint8_t lowTempSeen_ = 0;
    std::uint8_t inFilterMode_ = 0;
    std::uint8_t atoAllowedVatOn_ = 0;
    std::uint32_t valveIndex_ = 0;
    std::uint8_t valveWaitSeconds_ = 0;

    QTimeEvt recoveryTick_{this, VAT_RECOVERY_TICK_SIG};
    QTimeEvt onMinute_{this, VAT_ON_MINUTE_SIG};
    QTimeEvt step_{this, VAT_STEP_TIMEOUT_SIG};
    QTimeEvt poll_{this, VAT_POLL_SIG};
    QTimeEvt sensorCheck_{this, VAT_SENSOR_CHECK_SIG};
    QTimeEvt atoStart_{this, VAT_ATO_START_SIG};
    QTimeEvt onSecond_{this, VAT_ON_SECOND_SIG};
    QTimeEvt hiLimitMode_{this, VAT_HILIMIT_MODE_SIG};
    QTimeEvt instantOn_{this, VAT_INSTANT_ON_SIG};
};

// ---- construction and access ---------------------------------------------------------
// Builds the program's manager of a vat on that vat's heating-control board
// (a vat already built is reported and kept).
void VAT_init(std::uint8_t vat, SibBoard* board);
// The manager of vat 0 or 1; any other vat, or one not built, is reported and
// gives nullptr. Every function below reports a null manager and does nothing.
Vat* VAT_getAO(std::uint8_t vat);
// The object that receives the vat's status events.
void VAT_uiAOSet(Vat* me, QActive* target);

// ---- requests (post one event) -----------------------------------------------------------
void VAT_enable(Vat* me, std::uint8_t flag);
void VAT_turnOff(Vat* me);
void VAT_meltExitPost(Vat* me);
void VAT_reinit(Vat* me);
// Enter: only while no slot of the other vat's manager is active.
void VAT_energySavingRequest(Vat* me, std::uint8_t enter);
void VAT_hiLimitTestPost(Vat* me);
void VAT_hiLimitHeatPost(Vat* me, std::uint8_t on);
void VAT_statusRepost(Vat* me);
// Not while the other vat is in boil-out.
void VAT_onRequest(Vat* me);
void VAT_rightInstantOnPost();
void VAT_oibSensorFailPost(std::uint8_t vat);
void VAT_drainValveOpenErrorPost(std::uint8_t vat);
void VAT_filterModeEnter(std::uint8_t vat);
void VAT_filterModeExit(std::uint8_t vat);
void VAT_resumeFlagClearPost(std::uint8_t vat);
void VAT_offFlagSetPost(std::uint8_t vat);
void VAT_energyTypeErrorPost(Vat* me);

// ---- cooks ---------------------------------------------------------------------------------
// In the caller's thread: checks a request for a slot (0..11; another slot is
// reported and ignored, giving COOK_RESULT_BUSY), starts it when it is valid,
// and posts the result (455) to the status target. Returns the result.
CookResult VAT_cook_RequestValidate(Vat* me, int slot, const CookRequest* request);
void VAT_cookCancel(Vat* me, std::uint32_t slot);
void VAT_cookDoneAck(Vat* me, std::uint32_t slot);
void VAT_holdAck(Vat* me, std::uint32_t slot);
void VAT_shakeAck(Vat* me, std::uint32_t slot);

// ---- queries (any thread) -----------------------------------------------------------------
// The state code of the last status (0 for a null manager).
std::uint8_t VAT_stateGet(const Vat* me);
std::uint8_t VAT_modeGet(const Vat* me);
std::uint8_t VAT_alertFlagGet(const Vat* me);
void VAT_alertFlagSet(Vat* me);
std::uint8_t VAT_filterFromOffStateGet(const Vat* me);
// vat_is_in_off_state: 1 while the vat is off.
std::uint8_t VAT_offStateGet(const Vat* me);
std::uint8_t VAT_meltSkippedGet(const Vat* me);
std::uint8_t VAT_anyCookActive(const Vat* me);
// 1 while a vat is in the low-oil state.
std::uint8_t VAT_rorLowOilGet();
// 1 once the oil-in-basin sensor failed during a boil-out, until a vat is
// switched off.
std::uint8_t VAT_boilOutE65FlagGet();
// The vat's oil-level-fault flag (an E65 was declared), 0 or 1; cleared when
// the vat is switched off.
void VAT_oilLevelFaultSet(std::uint8_t vat, std::uint8_t value);
std::uint8_t VAT_oilLevelFaultGet(std::uint8_t vat);
// The flags both vats share (the cooking relay, the boil-out E65, the
// oil-in-basin faults) back to their start, for vat objects built anew (tests).
void VAT_sharedFlagsReset();
// Queues instant-on time 0 on the vat's board.
void VAT_instantOnStop(std::uint8_t vat);
// Tests and the screens' stand-ins: the last status becomes the first one
// whose state code is `state` (484 for 9 and 12, whose code the busy flag
// decides); an unknown code gives the off status.
void VAT_stateSet(Vat* me, std::uint8_t state);

// ---- status and errors -------------------------------------------------------------------
void VAT_statusPost(Vat* me, QSignal status);
// Raises an error of the vat; E65 (id 21) is skipped while a return or
// side valve error is set.
void VAT_errorRaise(Vat* me, std::uint32_t error_id);

// ---- set point ------------------------------------------------------------------------------
// Whole degrees F; 376 and above become 363 outside vat 1's high-limit test.
void VAT_setPointSet(Vat* me, std::uint16_t degrees);
// Both act on vat 1's board whatever manager is passed: saves the set point
// and heats no more (set point 0, blower off), then restores both.
void VAT_heatingSuspend(Vat* me);
void VAT_heatingResume(Vat* me);

// Posts a static event to the manager of a vat id (the post must succeed),
// for the screens' requests that have no function of their own.
void VAT_postStatic(std::uint8_t vat, QEvt const* e);
