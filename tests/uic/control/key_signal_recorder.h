/*
 * Subscribes on the initial transition to the signals given at construction, so it hears nothing
 * published before it is started. Handlers append under the mutex that seen() and take() also
 * lock. seen() copies the list, while take() empties it, so the next expectation starts afresh.
 */
#pragma once
// Records the key events of the signals it subscribes, in order: signal and
// key number (0 for a bare event such as REMOTE_OFF_SIG).

#include "control/keys/key_events.h"
#include "qf/qf.h"

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <ostream>
#include <vector>

class KeySignalRecorder : public QActive {
public:
    struct Seen {
        QSignal sig;
        std::uint32_t key;
        bool operator==(const Seen&) const = default;
    };

    explicit KeySignalRecorder(std::initializer_list<QSignal> signals) : QActive(&KeySignalRecorder::initial), signals_(signals) {}

    std::vector<Seen> seen() const
    {
        std::lock_guard lock(lock_);
        return seen_;
    }
    std::vector<Seen> take()
    {
        std::lock_guard lock(lock_);
        std::vector<Seen> out;
        out.swap(seen_);
        return out;
    }

private:
    QState initial(QEvt const*)
    {
        for (QSignal s : signals_)
            subscribe(s);
        return tran(&KeySignalRecorder::recording);
    }
    QState recording(QEvt const* e)
    {
        if (e->sig < QSIG_USER)
            return super(&KeySignalRecorder::top);
        // Only these two signals are known to be bare; any other subscribed signal is read as a
        // KeyEvent, so a new bare one must be added here before the cast.
        const bool keyed = e->sig != REMOTE_ON_SIG && e->sig != REMOTE_OFF_SIG;
        std::lock_guard lock(lock_);
        seen_.push_back({e->sig, keyed ? static_cast<const KeyEvent*>(e)->key : 0});
        return handled();
    }

    std::vector<QSignal> signals_;
    mutable std::mutex lock_;
    std::vector<Seen> seen_;  // guarded by lock_
};

inline std::ostream& operator<<(std::ostream& os, const KeySignalRecorder::Seen& s)
{
    return os << "{" << s.sig << ", " << s.key << "}";
}
