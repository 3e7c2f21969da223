#pragma once
// The per-vat UI machines, one active object per vat (0 left, 1 right; a
// one-vat fryer runs only vat 1's). A machine follows the status events of
// its vat manager and keeps the vat view's state (the view-state parameter),
// routes the cook, key and temperature events to its lanes (vat_ui_lane.h),
// shows the vat errors of level 2 and the recovery and rate-of-rise faults,
// plays the vat's alarm tunes, takes the vat's on/off key, counts the idle
// time into energy saving, sounds the low-temperature alarm, runs the
// high-limit test's view and tells the UI glue which lanes are cooking.
//
// Lanes: a one-vat fryer's machine owns all twelve; on a split fryer vat 0
// owns lanes 0 and 1 and vat 1 lanes 2 and 3.
//
// The screens read the flags below from the GUI task; each is written only
// by the machine's thread.

#include "control/control_signals.h"
#include "control/audio/tune_holds.h"
#include "control/vat_ui/vat_ui_lane.h"
#include "qf/qf.h"

#include <array>
#include <atomic>
#include <cstdint>

class Vat;
struct ErrorEvent;

class VatUi : public QActive {
public:
    // Registers itself as the machine of its vat (VAT_UI_getAO) while it
    // lives and builds the lanes it owns (by the fryer's vat configuration,
    // UI_IsFullVat). It waits for its start (VAT_UI_startPost).
    VatUi(std::uint8_t vat, Vat* manager);
    ~VatUi();
    // The machine of a vat, without a report (nullptr when none).
    static VatUi* find(std::uint8_t vat);

    std::uint8_t id() const { return vat_; }
    Vat* manager() const { return manager_; }
    std::uint8_t fullVat() const { return fullVat_.load(); }
    void fullVatSet(std::uint8_t flag) { fullVat_.store(flag); }
    std::uint8_t lowTempAlarmArmed() const { return lowTempAlarmArmed_.load(); }
    std::uint32_t hiLimitView() const { return hiLimitViewMode_.load(); }
    std::uint8_t recoveryFaultShown() const { return recoveryFaultShown_.load(); }
    // Bit n while lane n has an active cook.
    std::uint32_t cookingLanes() const { return cookingLanes_.load(); }
    bool owns(std::uint32_t lane) const { return lane >= firstLane_ && lane < firstLane_ + laneCount_; }
    // The machine's thread (and tests that drive it by hand).
    const VatUiLane& lane(std::uint32_t i) const { return lanes_[i < LANE_COUNT ? i : 0]; }
    // The name of the current state ("VAT_UI_ready", ...).
    const char* stateName() const;
    // The tunes the machine and its lanes hold (bit n: tune n).
    std::uint32_t tunesHeld() const;

private:
    QState initial(QEvt const* e);
    QState VAT_UI_waitStart(QEvt const* e);
    QState VAT_UI_operating(QEvt const* e);
    QState VAT_UI_resync(QEvt const* e);
    QState VAT_UI_switching(QEvt const* e);
    QState VAT_UI_off(QEvt const* e);
    QState VAT_UI_boilOut(QEvt const* e);
    QState VAT_UI_on(QEvt const* e);
    QState VAT_UI_ready(QEvt const* e);
    QState VAT_UI_melt(QEvt const* e);
    QState VAT_UI_lowTemp(QEvt const* e);
    QState VAT_UI_sendToCookUI(QEvt const* e);
    QState VAT_UI_energySaving(QEvt const* e);
    QState VAT_UI_filter(QEvt const* e);
    QState VAT_UI_hiLimitTest(QEvt const* e);
    QState VAT_UI_hiLimitTrip1(QEvt const* e);
    QState VAT_UI_hiLimitTrip2(QEvt const* e);
    QState VAT_UI_hiLimitTrip3(QEvt const* e);
    // A trip of the high-limit test: its view, shown while no earlier trip
    // latched the view (always when `always_shown`), whether it latches the
    // view, and the tune state it leaves.
    struct HiLimitTrip {
        std::uint32_t view;
        bool always_shown;
        bool latches;
        std::uint8_t tune_state;
    };
    QState hiLimitTrip(QEvt const* e, const HiLimitTrip& trip);
    QState VAT_UI_valveCheck(QEvt const* e);
    QState VAT_UI_fault(QEvt const* e);
    QState VAT_UI_alarm(QEvt const* e);
    QState VAT_UI_riseOfTemp(QEvt const* e);
    QState VAT_UI_recoveryFault(QEvt const* e);
    QState VAT_UI_recoveryE44(QEvt const* e);
    QState VAT_UI_recoveryE45(QEvt const* e);
    QState VAT_UI_faulted(QEvt const* e);
    QState VAT_UI_errorUnknown(QEvt const* e);
    QState VAT_UI_vatError(QEvt const* e);
    // The error states of the vat errors shown, one per row of the error
    // table (errorRow_).
    QState VAT_UI_errorShown(QEvt const* e);

    // A vat status taken by VAT_UI_operating: view state, lanes, next state.
    QState statusTaken(QEvt const* e);
    QState offTaken(QEvt const* e);
    QState errorTaken(const ErrorEvent* e);
    QState energySaverRequested();
    QState onOffKeyAsOff(QEvt const* e);
    void onOffKeysSubscribe(bool on);
    void lanesDispatch(QEvt const* e);
    void laneDispatch(QEvt const* e);
    void cookingLanesReport();
    void viewStateSet(std::uint8_t view);
    void hiLimitViewShow(std::uint32_t mode);
    std::uint32_t errorKind() const;
    bool leftOrFull() const { return vat_ == 0 || fullVat_.load() != 0; }

    const std::uint8_t vat_;
    Vat* const manager_;
    QTimeEvt timeout_{this, VAT_UI_TIMEOUT_SIG};
    std::array<VatUiLane, LANE_COUNT> lanes_;
    std::uint32_t firstLane_ = 0;
    std::uint32_t laneCount_ = 0;
    std::atomic<std::uint8_t> fullVat_{0};
    std::atomic<std::uint8_t> lowTempAlarmArmed_{0};
    std::uint32_t idleSeconds_ = 0;
    std::atomic<std::uint32_t> cookingLanes_{0};
    std::uint8_t filterBlocked_ = 0;
    std::uint8_t lowTempTuneOn_ = 0;
    std::uint8_t hiLimitLatched_ = 0;
    std::atomic<std::uint32_t> hiLimitViewMode_{0};
    std::uint8_t hiLimitTuneState_ = 2;
    std::atomic<std::uint8_t> recoveryFaultShown_{0};
    std::uint8_t lowTempSeconds_ = 0;
    std::uint8_t lowTempStatus_ = 0;
    // The row of the error table the error state shows, and the one it is
    // about to show.
    std::uint32_t errorRow_ = 0;
    std::uint32_t nextErrorRow_ = 0;
    TuneHolds tunes_;
};

// ---- construction and access ------------------------------------------------------
// Builds the program's machine of a vat on its vat manager (a vat already
// built, or a vat above 1, is reported and nothing more is done).
void VAT_UI_init(std::uint8_t vat, Vat* manager);
// The machine of vat 0 or 1; one not built (or another vat) is reported and
// gives nullptr.
VatUi* VAT_UI_getAO(std::uint8_t vat);
// The full-vat flag; only vat 1's machine should get it (another is reported,
// and the flag set all the same).
void VAT_UI_setFullVat(VatUi* me, std::uint8_t flag);
// Starts the machine (473) / stops it (474 at the front of its queue).
// Nothing for a null machine.
void VAT_UI_startPost(VatUi* me);
void VAT_UI_lifoPost(VatUi* me);
// Posts a static event to the machine of a vat id (the post must succeed)
// while it is started. Each post is traced as "vat ui <id> signal <signal>".
void VAT_UI_postStatic(std::uint8_t vat, QEvt const* e);

// ---- queries (any thread; 0 for a null machine) ------------------------------------
std::uint8_t VAT_UI_fullVatGet(const VatUi* me);
std::uint8_t VAT_UI_lowTempAlarmArmedGet(const VatUi* me);
// The press-and-hold view mode 0..3.
std::uint8_t VAT_UI_hiLimitViewGet(const VatUi* me);
// 1 while the machine shows the vat's recovery fault.
std::uint8_t VAT_UI_recoveryFaultShownGet(const VatUi* me);
