/*
 * Counts time events down and posts their expiries to their owners. Each event joins a linked list
 * when constructed and leaves it when destroyed; a tick walks the list under one lock. An expiry
 * already posted stays in its queue, so arming and disarming mark it stale instead, and the
 * deliver step tells whether an expiry being taken still counts.
 */
#include "qf/qf_time.h"

#include "qf/qf_active.h"
#include "qf/qf_internal.h"

#include <mutex>

namespace {

// Guards the list and every time event's fields. Taken before an owner's
// queue lock (the tick posts under it), never after.
constinit std::mutex g_time_lock;
constinit QTimeEvt* g_time_events = nullptr;

}  // namespace

struct QTimeEvtAccess {
    static void link(QTimeEvt* t)
    {
        t->next_ = g_time_events;
        if (g_time_events != nullptr)
            g_time_events->prev_ = t;
        g_time_events = t;
    }
    static void unlink(QTimeEvt* t)
    {
        if (t->prev_ != nullptr)
            t->prev_->next_ = t->next_;
        else
            g_time_events = t->next_;
        if (t->next_ != nullptr)
            t->next_->prev_ = t->prev_;
        t->prev_ = t->next_ = nullptr;
    }
    // Expiries already posted are dropped when the owner takes them.
    static void cancel_in_flight(QTimeEvt* t) { t->stale_ = t->queued_; }

    static void tick(std::uint8_t rate)
    {
        std::lock_guard lock(g_time_lock);
        for (QTimeEvt* t = g_time_events; t != nullptr; t = t->next_) {
            // The tests stop at the first that holds, so the counter drops only for an armed event
            // of this rate. Armed with 3, it goes to 2, 1 and 0 and posts on the third tick.
            if (!t->armed_ || t->rate_ != rate || --t->ctr_ != 0)
                continue;
            if (t->interval_ != 0)
                t->ctr_ = t->interval_;
            else
                t->armed_ = false;
            // Counted before the post and under the lock, so an owner that takes the event at once
            // waits in deliver() for a complete count.
            ++t->queued_;
            t->owner_->post(t, qf::kMustSucceed);
        }
    }

    static bool deliver(QTimeEvt* t)
    {
        std::lock_guard lock(g_time_lock);
        if (t->queued_ == 0)  // not posted by the tick (recalled after a deferral)
            return true;
        // Older expiries are expected to be taken first. With one waiting, disarm() sets stale_ to
        // 1; arming again and expiring makes queued_ 2. The first delivery then returns false and
        // the second true.
        --t->queued_;
        if (t->stale_ == 0)
            return true;
        --t->stale_;
        return false;
    }

    static void reset()
    {
        std::lock_guard lock(g_time_lock);
        // The events stay linked, because the objects that hold them may outlive the reset.
        for (QTimeEvt* t = g_time_events; t != nullptr; t = t->next_) {
            t->armed_ = false;
            t->ctr_ = 0;
            t->queued_ = 0;
            t->stale_ = 0;
        }
    }
};

QTimeEvt::QTimeEvt(QActive* owner, QSignal signal, std::uint8_t tick_rate)
    : QEvt{signal, 0, qf::detail::kTimeEventMark}, owner_(owner), rate_(tick_rate)
{
    if (tick_rate >= qf::kTickRates)
        qf::assert_report_id("QTimeEvt_ctorX", qf::detail::LOC_TICK_RATE, tick_rate);
    std::lock_guard lock(g_time_lock);
    QTimeEvtAccess::link(this);
}

QTimeEvt::~QTimeEvt()
{
    std::lock_guard lock(g_time_lock);
    QTimeEvtAccess::unlink(this);
}

void QTimeEvt::ctorX(QActive* owner, QSignal signal, std::uint8_t tick_rate)
{
    if (tick_rate >= qf::kTickRates)
        qf::assert_report_id("QTimeEvt_ctorX", qf::detail::LOC_TICK_RATE, tick_rate);
    std::lock_guard lock(g_time_lock);
    owner_ = owner;
    sig = signal;
    rate_ = tick_rate;
    armed_ = false;
    ctr_ = 0;
    QTimeEvtAccess::cancel_in_flight(this);
}

void QTimeEvt::armX(QTimeEvtCtr n_ticks, QTimeEvtCtr interval)
{
    if (owner_ == nullptr)
        qf::fatal("QTimeEvt_armX", qf::detail::LOC_TIME_OWNER, sig);
    if (n_ticks == 0) {
        qf::assert_report_id("QTimeEvt_armX", qf::detail::LOC_TIME_ZERO, sig);
        n_ticks = 1;
    }
    std::lock_guard lock(g_time_lock);
    ctr_ = n_ticks;
    interval_ = interval;
    armed_ = true;
    QTimeEvtAccess::cancel_in_flight(this);
}

bool QTimeEvt::disarm()
{
    std::lock_guard lock(g_time_lock);
    // A one-shot clears armed_ as it posts, so a waiting expiry that is not stale must count as
    // stopped too.
    const bool stopped = armed_ || queued_ > stale_;
    armed_ = false;
    ctr_ = 0;
    QTimeEvtAccess::cancel_in_flight(this);
    return stopped;
}

bool QTimeEvt::rearm(QTimeEvtCtr n_ticks)
{
    if (owner_ == nullptr)
        qf::fatal("QTimeEvt_rearm", qf::detail::LOC_TIME_OWNER, sig);
    std::lock_guard lock(g_time_lock);
    const bool was_armed = armed_;
    // A count of 0 would wrap to the largest 32-bit value at the next tick instead of expiring.
    ctr_ = n_ticks == 0 ? 1 : n_ticks;
    armed_ = true;
    QTimeEvtAccess::cancel_in_flight(this);
    return was_armed;
}

bool QTimeEvt::isArmed() const
{
    std::lock_guard lock(g_time_lock);
    return armed_;
}

QTimeEvtCtr QTimeEvt::ctr() const
{
    std::lock_guard lock(g_time_lock);
    return armed_ ? ctr_ : 0;
}

QTimeEvtCtr QTimeEvt::interval() const
{
    std::lock_guard lock(g_time_lock);
    return interval_;
}

void QF_tickX_(std::uint8_t tick_rate)
{
    if (tick_rate >= qf::kTickRates) {
        qf::assert_report_id("QF_tickX_", qf::detail::LOC_TICK_RATE, tick_rate);
        return;
    }
    QTimeEvtAccess::tick(tick_rate);
}

bool qf::detail::time_event_deliver(QEvt const* e)
{
    // The counts live in the event itself, hence the cast from const. The event must really be a
    // QTimeEvt.
    return QTimeEvtAccess::deliver(static_cast<QTimeEvt*>(const_cast<QEvt*>(e)));
}

void qf::detail::time_reset() { QTimeEvtAccess::reset(); }
