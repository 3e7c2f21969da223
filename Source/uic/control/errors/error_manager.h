#pragma once
// The error manager: the state of every fryer fault ("E" codes) of the left
// vat, the right vat and the fryer as a whole. Other objects raise, override
// and clear faults through the request functions below, which post to it; it
// keeps one state machine per fault and kind, publishes an ErrorEvent when a
// fault becomes active and once more when it may be shown, writes the error
// history, lets an operator override a fault for 15 minutes, and can be
// disabled as a whole.

#include "control/errors/error_codes.h"
#include "control/errors/error_slot.h"
#include "platform/services_slot.h"
#include "qf/qf.h"

#include <array>
#include <atomic>
#include <cstdint>

// Request to the manager (signals 559, 560, 561).
struct ErrorRequestEvent : QEvt {
    std::uint32_t id;
    std::uint32_t unused1;
    std::uint32_t kind;
    std::uint32_t unused2;
};
static_assert(qf::PoolEvent<ErrorRequestEvent> && sizeof(ErrorRequestEvent) == 20);

// Published with 106 (right vat), 107 (left vat) or 108 (system).
struct ErrorEvent : QEvt {
    std::uint32_t id;
    std::uint32_t e_number;
    std::uint32_t kind;
    std::uint32_t level;
};
static_assert(qf::PoolEvent<ErrorEvent> && sizeof(ErrorEvent) == 20);

// What the announcement rules ask of the screens and the other objects.
struct ErrorDisplayQueries {
    std::uint8_t (*display_allowed)(std::uint8_t vat, std::uint32_t id);
    std::uint8_t (*main_error_shown)();
    std::uint8_t (*vat_state)(std::uint8_t vat);
    std::uint8_t (*vat_lock)();
};

class ErrorManager : public QActive {
public:
    ErrorManager();

    // The slot of a kind and id; nullptr for an unknown kind or id.
    ErrorSlot* slot(std::uint32_t kind, std::uint32_t id);
    bool enabled() const { return enabled_.load(std::memory_order_acquire) != 0; }
    void setEnabledFlag(bool on) { enabled_.store(on ? 1 : 0, std::memory_order_release); }

    const ErrorDisplayQueries& queries() const { return queries_(); }
    // Tests: other answers for the announcement rules (nullptr: the program's).
    void setQueries(const ErrorDisplayQueries* q);

private:
    QState initial(QEvt const* e);
    QState ERROR_disabled(QEvt const* e);
    QState ERROR_enabled(QEvt const* e);

    // Ticks and refreshes go to every slot: left 0, right 0, left 1, ...
    // right 33, then the system slots.
    void dispatchToAll(QEvt const* e);

    std::array<ErrorSlot, VAT_ERROR_COUNT> left_;
    std::array<ErrorSlot, VAT_ERROR_COUNT> right_;
    std::array<ErrorSlot, SYSTEM_ERROR_COUNT> system_;
    std::atomic<std::uint8_t> enabled_{0};
    ServicesSlot<ErrorDisplayQueries> queries_;
};

void ERROR_init();
ErrorManager* ERROR_getAO();

// Request functions, callable from any thread. Requests made while the
// manager is disabled, or for an unknown kind or id, post nothing.
void ERROR_set(ErrorManager* me, std::uint32_t id, std::uint32_t kind);
void ERROR_clear(ErrorManager* me, std::uint32_t id, std::uint32_t kind);
void ERROR_override(ErrorManager* me, std::uint32_t id, std::uint32_t kind);
void ERROR_clearAll(ErrorManager* me, std::uint32_t kind);
void ERROR_refresh(ErrorManager* me);
void ERROR_enable(ErrorManager* me, std::uint8_t flag);
// Bit n set while vat or system id n (0..31) of the kind is active.
std::uint32_t ERROR_activeMaskGet(ErrorManager* me, std::uint32_t kind);
void ERROR_announceReset(ErrorManager* me, std::uint32_t id, std::uint32_t kind);
// Dispatches a request to the slot of that kind and id (manager's thread).
void ERROR_AO_sendToEState(ErrorManager* me, QEvt const* e, std::uint32_t kind, std::uint32_t id);
