#pragma once
// One fault of one kind: a small state machine (cleared, active, override)
// that the error manager dispatches in its own thread.

#include "control/errors/error_codes.h"
#include "qf/qf.h"

#include <atomic>
#include <cstdint>

class ErrorManager;

class ErrorSlot : public QHsm {
public:
    ErrorSlot(const ErrorManager* owner, std::uint32_t kind, std::uint32_t id);

    std::uint32_t kind() const { return kind_; }
    std::uint32_t id() const { return id_; }
    const ErrorCode& code() const { return error_code(kind_, id_); }
    bool active() const { return active_.load(std::memory_order_acquire) != 0; }
    bool announced() const { return announced_.load(std::memory_order_acquire) != 0; }
    // Lets the next tick announce the fault again (any thread).
    void announceReset() { announced_.store(0, std::memory_order_release); }
    std::uint16_t overrideCountdown() const { return countdown_; }

    // Set and clear requests posted and not yet taken by the manager, and
    // the state they leave the slot in: a request repeated before the first
    // is taken (a command arriving many times at once) is not posted again.
    bool willBeActive() const
    {
        return pending_.load(std::memory_order_acquire) != 0 ? pendingActive_.load(std::memory_order_acquire) != 0
                                                             : active();
    }
    void requestPosted(bool set)
    {
        pendingActive_.store(set ? 1 : 0, std::memory_order_release);
        pending_.fetch_add(1, std::memory_order_acq_rel);
    }
    void requestTaken()
    {
        std::uint16_t n = pending_.load(std::memory_order_acquire);
        while (n != 0 &&
               !pending_.compare_exchange_weak(n, static_cast<std::uint16_t>(n - 1), std::memory_order_acq_rel)) {
        }
    }

    // Seconds an override keeps a fault quiet.
    static constexpr std::uint16_t OVERRIDE_SECONDS = 900;

private:
    QState initial(QEvt const* e);
    QState ESTATE_cleared(QEvt const* e);
    QState ESTATE_active(QEvt const* e);
    QState ESTATE_override(QEvt const* e);

    bool isVat() const { return kind_ != ERROR_KIND_SYSTEM; }
    bool mayAnnounce() const;
    void announce();
    // Writes the activation or announcement into the error history.
    void recordHistory(bool announcing);
    void traceCode(const char* fmt) const;

    const ErrorManager* owner_;
    std::uint16_t countdown_ = 0;
    std::uint32_t kind_;
    std::uint32_t id_;
    std::atomic<std::uint8_t> active_{0};  // read by the request functions in other threads
    std::uint8_t overridden_ = 0;          // id 8 only
    std::uint8_t recorded_ = 0;
    std::atomic<std::uint8_t> announced_{0};
    std::atomic<std::uint16_t> pending_{0};
    std::atomic<std::uint8_t> pendingActive_{0};
};

// Publishes the slot's ErrorEvent with the signal of its kind.
void ESTATE_publishActive(const ErrorSlot* slot);
