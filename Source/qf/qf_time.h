#pragma once
// Time events: a static event that the framework posts to its owner after a
// number of 10 ms ticks, once (interval 0) or periodically. A time event is a
// member of the object that owns it:
//   QTimeEvt timeout_{this, MAIN_TIMEOUT_SIG};
//   timeout_.armX(500);         // once, in 5 s
//   poll_.armX(10, 10);         // every 100 ms
//   timeout_.disarm();
// Disarming or arming again also cancels an expiry already posted but not
// yet taken by the owner, so a state never sees the time-out of an earlier
// arming.

#include "qf/qf_event.h"

#include <cstdint>

class QActive;

using QTimeEvtCtr = std::uint32_t;

namespace qf {
// The program's time may run faster than real time (os_time_scale()): its
// ticks then come that many times as often. What must keep its real length
// (a serial line's timing, the time a peer takes to answer) is armed with
// this: the ticks that last as long in real time as `real_ticks` ticks do
// at real time.
QTimeEvtCtr real_ticks(QTimeEvtCtr real_ticks);
}  // namespace qf

class QTimeEvt : public QEvt {
public:
    QTimeEvt(QActive* owner, QSignal sig, std::uint8_t tick_rate = 0);
    ~QTimeEvt();
    QTimeEvt(const QTimeEvt&) = delete;
    QTimeEvt& operator=(const QTimeEvt&) = delete;

    // Gives the time event (again) its owner, signal and tick rate; disarms it.
    void ctorX(QActive* owner, QSignal sig, std::uint8_t tick_rate = 0);
    // Fires after n_ticks, then every `interval` ticks (0: once). Arming an
    // armed time event starts it again with the new values.
    void armX(QTimeEvtCtr n_ticks, QTimeEvtCtr interval = 0);
    // armX for times that stay real when the program's time runs faster:
    // both counts are ticks at real time (qf::real_ticks).
    void armRealX(QTimeEvtCtr n_ticks, QTimeEvtCtr interval = 0)
    {
        armX(qf::real_ticks(n_ticks), qf::real_ticks(interval));
    }
    // True when this stopped an expiry (the event was armed or its expiry
    // was still waiting in the owner's queue).
    bool disarm();
    // Starts the count again at n_ticks, keeping the interval; arms a
    // disarmed event (once, or with its last interval). True when it was armed.
    bool rearm(QTimeEvtCtr n_ticks);

    bool isArmed() const;
    // Ticks left before the next expiry; 0 while disarmed.
    QTimeEvtCtr ctr() const;
    QTimeEvtCtr interval() const;
    QActive* owner() const { return owner_; }

private:
    friend struct QTimeEvtAccess;

    QActive* owner_;
    QTimeEvt* prev_ = nullptr;  // every time event is on one list
    QTimeEvt* next_ = nullptr;
    QTimeEvtCtr ctr_ = 0;
    QTimeEvtCtr interval_ = 0;
    std::uint16_t queued_ = 0;  // expiries posted and not yet taken
    std::uint16_t stale_ = 0;   // of those, how many to drop
    std::uint8_t rate_ = 0;
    bool armed_ = false;
};

// Advances every armed time event of the tick rate by one tick.
void QF_tickX_(std::uint8_t tick_rate);

inline void QTimeEvt_ctorX(QTimeEvt* te, QActive* owner, QSignal sig, std::uint8_t tick_rate)
{
    te->ctorX(owner, sig, tick_rate);
}
inline void QTimeEvt_armX(QTimeEvt* te, QTimeEvtCtr n_ticks, QTimeEvtCtr interval)
{
    te->armX(n_ticks, interval);
}
inline bool QTimeEvt_disarm(QTimeEvt* te) { return te->disarm(); }
inline bool QTimeEvt_rearm(QTimeEvt* te, QTimeEvtCtr n_ticks) { return te->rearm(n_ticks); }
