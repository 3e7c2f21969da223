#pragma once
// The cook slots: twelve per vat manager, one per lane. A slot times one
// cook: it counts the cook down once a second, stretching or shortening the
// countdown while the oil is colder or hotter than the cook's set point,
// calls for up to two shakes, announces the end, then holds the product for
// its hold time. A slot is a state machine that its vat manager dispatches in
// its own thread; every event a slot sends is posted to that vat manager,
// which passes most of them on to the per-vat UI machine.

#include "control/vat/vat_signals.h"
#include "qf/qf.h"

#include <atomic>
#include <cstdint>

class Vat;

inline constexpr std::uint32_t COOK_SLOT_COUNT = 12;

// A cook, as the per-vat UI machine builds it from the lane's product.
struct CookRequest {
    std::uint16_t cookTimeSec = 0;  // seconds
    std::uint16_t setPoint = 0;     // whole degrees F
    std::uint8_t flex = 0;          // stretch sensitivity, 0 = none
    std::uint16_t holdTime = 0;     // seconds, 0 = no hold
    std::uint16_t firstShake = 0;   // seconds from the start, 0 = none
    std::uint8_t productId = 0;     // 0..39
    std::uint16_t secondShake = 0;  // seconds after the first shake, 0 = none
};

// 454: a validated request for a slot.
struct CookStartEvent : QEvt {
    std::uint32_t slot;
    CookRequest request;
};
// The events for and from one slot.
struct CookSlotEvent : QEvt {
    std::uint32_t slot;
};
// 460 (remaining cook seconds, start delay) and 467 (remaining hold seconds).
struct CookCountEvent : CookSlotEvent {
    std::uint16_t seconds;
    std::uint8_t startDelay;
};
// 455: the result of a request.
struct CookResultEvent : CookSlotEvent {
    std::uint32_t result;
};
static_assert(qf::PoolEvent<CookStartEvent> && qf::PoolEvent<CookSlotEvent> && qf::PoolEvent<CookCountEvent> &&
              qf::PoolEvent<CookResultEvent>);

// Results of VAT_cook_RequestValidate.
enum CookResult : std::uint32_t {
    COOK_RESULT_ACCEPTED = 0,
    COOK_RESULT_BUSY = 2,
    COOK_RESULT_COOK_TIME = 3,
    COOK_RESULT_NOT_READY = 5,
};

class CookSlot : public QHsm {
public:
    CookSlot() : QHsm(&CookSlot::initial) {}
    // Gives the slot its vat manager and lane, then starts it stopped.
    void setup(Vat* owner, std::uint8_t vat, std::uint32_t index);

    // Read by other threads (request validation, queries).
    bool idle() const { return idle_.load() != 0; }
    bool active() const { return active_.load() != 0; }
    std::int32_t holdCountdown() const { return holdCountdown_.load(); }
    // The vat manager's thread.
    const CookRequest& request() const { return params_; }
    std::uint8_t productId() const { return params_.productId; }
    std::int32_t timeRemaining() const { return timeRemainingSec100_; }

private:
    QState initial(QEvt const* e);
    QState COOK_stopped(QEvt const* e);
    QState COOK_active(QEvt const* e);
    QState COOK_cooking(QEvt const* e);
    QState COOK_done(QEvt const* e);
    QState COOK_holding(QEvt const* e);
    QState COOK_holdExpired(QEvt const* e);

    // The one-second count of a cook.
    QState cookingTick();
    void shakeCheck();
    void send(QSignal sig);
    void sendCount(QSignal sig, std::uint16_t seconds, std::uint8_t start_delay);
    // Another active slot of the same vat holds this product.
    bool productHeldElsewhere() const;

    Vat* owner_ = nullptr;
    std::uint32_t vat_ = 0;
    std::uint32_t index_ = 0;
    CookRequest params_;
    // Signed: a hot vat shortens the count faster than one step a second.
    std::int32_t timeRemainingSec100_ = 0;
    std::int32_t firstShakeCountdown_ = 0;
    std::atomic<std::uint8_t> active_{0};
    std::atomic<std::uint8_t> idle_{1};
    std::atomic<std::int32_t> holdCountdown_{0};
    std::int32_t secondShakeCountdown_ = 0;
    std::uint8_t firstShakeAlerted_ = 0;
    std::uint8_t secondShakeAlerted_ = 0;
    std::uint8_t completed_ = 0;
    std::uint8_t startDelay_ = 0;
};

// The hundredths of a second that one second of cooking adds back to the
// count (negative: taken off) with the oil at `temperature` (tenths of a
// degree F), a set point in whole degrees F and the product's flex.
std::int32_t COOK_stretchGet(std::uint16_t temperature, std::uint16_t set_point, std::uint8_t flex);
