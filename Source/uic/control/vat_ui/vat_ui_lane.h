#pragma once
// A lane of a per-vat UI machine: one basket position of the vat, with the
// product assigned to it (LANE_PRODUCT_BASE + lane) and the vat manager's
// cook slot of the same index. The lane follows the vat's temperature and its
// cook slot: when ready, its start key builds a cook request from the
// product; it shows the cook, the shake, the end and the hold on the cook
// screen, acknowledges them by key, sounds their tunes, keeps the last-load
// statistics and sends its cook status to the other boards.
//
// A lane has no thread of its own: its per-vat UI machine dispatches events
// to it in the machine's thread.

#include "can/can_send.h"
#include "control/audio/tune_holds.h"
#include "qf/qf.h"

#include <cstdint>

class Vat;
class VatUi;

inline constexpr std::uint32_t LANE_COUNT = 12;

class VatUiLane : public QHsm {
public:
    VatUiLane() : QHsm(&VatUiLane::initial) {}
    // Gives the lane its index, vat, vat manager and owner and its keys, and
    // starts it idle.
    void setup(std::uint32_t index, std::uint8_t vat, Vat* manager, VatUi* owner);

    std::uint32_t index() const { return index_; }
    std::uint8_t vat() const { return vat_; }
    std::uint32_t startKey() const { return startKey_; }
    std::uint32_t cancelKey() const { return cancelKey_; }
    // The owner's thread (and tests that drive it by hand).
    std::uint16_t remaining() const { return remaining_; }
    const CookStatusRecord& statusRecord() const { return record_; }
    // The name of the current state ("LANE_ready", ...).
    const char* stateName() const;
    // The tunes the lane has requested and not released (bit n: tune n).
    std::uint32_t tunesHeld() const { return tunes_.held(); }
    // Releases every tune the lane holds: its machine stops and will not
    // take the keys that would have silenced them.
    void tunesRelease() { tunes_.stopAll(); }

private:
    QState initial(QEvt const* e);
    QState LANE_idle(QEvt const* e);
    QState LANE_readyWait(QEvt const* e);
    QState LANE_ready(QEvt const* e);
    QState LANE_preheat(QEvt const* e);
    QState LANE_melt(QEvt const* e);
    QState LANE_busy(QEvt const* e);
    QState LANE_active(QEvt const* e);
    QState LANE_cookRun(QEvt const* e);
    QState LANE_cooking(QEvt const* e);
    QState LANE_cookingLow(QEvt const* e);
    QState LANE_shake(QEvt const* e);
    QState LANE_done(QEvt const* e);
    QState LANE_holding(QEvt const* e);
    QState LANE_holdReady(QEvt const* e);
    QState LANE_holdLow(QEvt const* e);
    QState LANE_restart(QEvt const* e);
    QState LANE_holdExpired(QEvt const* e);
    QState LANE_holdExpiredFilter(QEvt const* e);

    // The lane's product 0..39, or -1 when it has none.
    std::int32_t product() const;
    // Builds a cook request from the product and hands it to the vat manager
    // (VAT_UI_laneRequestCook).
    void requestCook();
    // The cook slot became active: the lane's total time and the last-load
    // start record.
    void cookStarted();
    void recordRealCookTime();
    void countCookSeconds();
    void trackTemperature();
    // A cook-time event: the remaining time and the lane state (low: below
    // the cooking temperature).
    void cookCounted(QEvt const* e, bool low);
    void cancelled();
    void laneStateSet(std::uint32_t code);
    void statusSend();
    std::uint16_t vatTemperature() const;
    // The last-load set (0 left, 1 right) of this lane, or -1 for none.
    int lastLoadSet() const;
    std::uint32_t eventKey(QEvt const* e) const;
    const char* side() const;

    std::uint32_t startKey_ = 0;
    std::uint32_t index_ = 0;
    std::uint8_t vat_ = 0;
    Vat* manager_ = nullptr;
    VatUi* owner_ = nullptr;
    std::uint32_t cancelKey_ = 0;
    std::uint16_t remaining_ = 0;
    std::int32_t shakeCountdown_ = 0;
    std::uint16_t cookSeconds_ = 0;
    std::uint16_t heatOnSeconds_ = 0;
    std::uint16_t cookTime_ = 0;
    std::uint8_t doneRecorded_ = 0;
    std::uint8_t holdAlarmMode_ = 0;
    std::int16_t holdCountdown_ = 0;
    std::uint8_t shakeAlarmMode_ = 0;
    std::uint8_t holdTuneOn_ = 0;
    std::uint32_t shakeTune_ = 0;
    std::uint32_t doneTune_ = 0;
    CookStatusRecord record_;
    std::uint16_t cookEvents_ = 0;
    TuneHolds tunes_;
};
