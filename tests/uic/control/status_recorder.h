#pragma once
// An active object that records the status and cook events a vat manager
// sends to its status target, so that the vat manager's tests can read back
// what the per-vat UI machine would be told.

#include "control/vat/cook_slots.h"
#include "qf/qf.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class StatusRecorder : public QActive {
public:
    // One event as received: its signal and, for cook events, the slot with
    // the result (455), the seconds (460, 467) or 0.
    struct Record {
        QSignal sig;
        std::uint32_t slot;
        std::uint32_t value;
        bool operator==(const Record&) const = default;
    };
    static constexpr std::size_t CAPACITY = 1024;

    StatusRecorder() : QActive(&StatusRecorder::initial) {}

    // Any thread.
    std::vector<Record> records() const
    {
        std::lock_guard lock(lock_);
        return {records_.begin(), records_.begin() + static_cast<std::ptrdiff_t>(count_)};
    }
    std::vector<QSignal> signals() const
    {
        std::vector<QSignal> out;
        for (const Record& r : records())
            out.push_back(r.sig);
        return out;
    }
    int count(QSignal sig) const
    {
        std::lock_guard lock(lock_);
        return static_cast<int>(std::count_if(records_.begin(), records_.begin() + static_cast<std::ptrdiff_t>(count_),
                                              [sig](const Record& r) { return r.sig == sig; }));
    }
    void clear()
    {
        std::lock_guard lock(lock_);
        count_ = 0;
    }

private:
    QState initial(QEvt const*) { return tran(&StatusRecorder::recording); }
    QState recording(QEvt const* e)
    {
        if (e->sig < QSIG_USER)
            return super(&StatusRecorder::top);
        Record r{e->sig, 0, 0};
        switch (e->sig) {
        case COOK_REQUEST_RESULT_SIG:
            r.slot = static_cast<const CookResultEvent*>(e)->slot;
            r.value = static_cast<const CookResultEvent*>(e)->result;
            break;
        case COOK_REMAINING_SIG:
        case COOK_HOLD_REMAINING_SIG:
            r.slot = static_cast<const CookCountEvent*>(e)->slot;
            r.value = static_cast<const CookCountEvent*>(e)->seconds;
            break;
        case COOK_ACTIVE_SIG:
        case COOK_INACTIVE_SIG:
        case COOK_CANCELLED_SIG:
        case COOK_DONE_SIG:
        case COOK_SHAKE_SIG:
        case COOK_HOLD_START_SIG:
        case COOK_HOLD_EXPIRED_SIG:
            r.slot = static_cast<const CookSlotEvent*>(e)->slot;
            break;
        default:
            break;
        }
        std::lock_guard lock(lock_);
        if (count_ < records_.size())
            records_[count_++] = r;
        return handled();
    }

    mutable std::mutex lock_;
    std::array<Record, CAPACITY> records_{};  // guarded by lock_
    std::size_t count_ = 0;                   // guarded by lock_
};
