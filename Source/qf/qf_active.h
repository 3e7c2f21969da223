#pragma once
// Active objects: a state machine with its own bounded event queue, run in
// its own thread (or, in the framework's deterministic mode, by the test
// that drives it). Objects talk only by events: direct posts to a known
// object, and publish-subscribe for signals below qf::kMaxPubSignal.
//
//   class Clock : public QActive {
//   public:
//       Clock() : QActive(&Clock::initial) {}
//   private:
//       QState initial(QEvt const*) { subscribe(TICK_1S_SIG); return tran(&Clock::running); }
//       QState running(QEvt const* e)
//       {
//           switch (e->sig) {
//           case QSIG_ENTRY: poll_.armX(100, 100); return handled();
//           case QSIG_EXIT: poll_.disarm(); return handled();
//           case CLOCK_POLL_SIG: ...; return handled();
//           }
//           return super(&Clock::top);
//       }
//       QTimeEvt poll_{this, CLOCK_POLL_SIG};
//   };
//   clock.start(6, queue_storage);   // priority 6, queue of queue_storage.size()

#include "qf/qf_event.h"
#include "qf/qf_hsm.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <pthread.h>
#include <span>

namespace qf {

// A ring of event pointers over storage the owner provides; no lock of its
// own. The deferral queues and the active objects' queues use it.
class EventRing {
public:
    EventRing() = default;
    explicit EventRing(std::span<QEvt const*> storage) : buf_(storage) {}
    void assign(std::span<QEvt const*> storage)
    {
        buf_ = storage;
        head_ = 0;
        count_ = 0;
    }

    std::size_t capacity() const { return buf_.size(); }
    std::size_t size() const { return count_; }
    std::size_t space() const { return buf_.size() - count_; }
    bool empty() const { return count_ == 0; }
    bool full() const { return count_ == buf_.size(); }

    void push_back(QEvt const* e)
    {
        buf_[(head_ + count_) % buf_.size()] = e;
        ++count_;
    }
    void push_front(QEvt const* e)
    {
        head_ = (head_ + buf_.size() - 1) % buf_.size();
        buf_[head_] = e;
        ++count_;
    }
    bool contains(QEvt const* e) const
    {
        for (std::size_t i = 0; i < count_; ++i)
            if (buf_[(head_ + i) % buf_.size()] == e)
                return true;
        return false;
    }
    QEvt const* pop_front()
    {
        QEvt const* e = buf_[head_];
        head_ = (head_ + 1) % buf_.size();
        --count_;
        return e;
    }

private:
    std::span<QEvt const*> buf_;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

// A deferral queue of N events, a member of the object that defers.
template <std::size_t N>
class DeferQueue : public EventRing {
public:
    DeferQueue() : EventRing(std::span<QEvt const*>(storage_)) {}
    DeferQueue(const DeferQueue&) = delete;
    DeferQueue& operator=(const DeferQueue&) = delete;

private:
    std::array<QEvt const*, N> storage_{};
};

}  // namespace qf

class QActive : public QHsm {
public:
    QActive(const QActive&) = delete;
    QActive& operator=(const QActive&) = delete;

    // Registers the object at priority prio (1..qf::kMaxActive, one object
    // per priority) with the queue storage given (its length is the queue's
    // length; the storage must outlive the object), takes the initial
    // transition in the caller's thread, and in threaded mode creates the
    // object's thread, which waits until the framework runs.
    void start(std::uint8_t prio, std::span<QEvt const*> queue, QEvt const* init_event = nullptr);

    // Posts to the back of the queue. With qf::kMustSucceed a full queue is
    // a fatal framework assertion; with a margin the post is made only while
    // more than `margin` places stay free, and otherwise the event is dropped
    // (recycled) and false returned.
    bool post(QEvt const* e, std::uint16_t margin = qf::kMustSucceed);
    // Posts to the front of the queue: the event is taken next. A full queue
    // is fatal.
    void postLIFO(QEvt const* e);

    void subscribe(QSignal sig);
    void unsubscribe(QSignal sig);
    void unsubscribeAll();

    // Keeps the event in the deferral queue; false (nothing kept) when the
    // queue is full, for the caller to report.
    bool defer(qf::EventRing& q, QEvt const* e);
    // Moves the oldest deferred event to the front of this object's queue;
    // false when none was waiting.
    bool recall(qf::EventRing& q);
    // Drops every deferred event; returns how many.
    std::size_t flushDeferred(qf::EventRing& q);

    std::uint8_t prio() const { return prio_; }
    // Events waiting in the queue, and the fewest free places it has had.
    std::size_t queueLength();
    std::size_t queueMinFree();

protected:
    template <class D>
    explicit QActive(QState (D::*initial)(QEvt const*)) : QHsm(initial)
    {
    }
    ~QActive();

private:
    friend struct QActiveAccess;
    static void* threadEntry(void* self);
    void threadLoop();
    void dispatchOne(QEvt const* e);
    bool put(QEvt const* e, std::uint16_t margin, bool front);
    bool takeOne(QEvt const** e);
    void stopThread();

    std::uint8_t prio_ = 0;
    std::mutex lock_;  // guards the ring and every field below it
    std::condition_variable cv_;
    qf::EventRing ring_;
    std::size_t min_free_ = 0;
    std::uint32_t posted_ = 0;  // posts so far (idle detection)
    bool waiting_ = false;      // the thread waits for an event
    bool busy_ = false;         // an event taken is being dispatched
    bool released_ = false;     // the thread may take events (the framework runs)
    bool stopping_ = false;
    bool has_thread_ = false;
    pthread_t thread_{};
};

// The names the rest of the system calls the framework by.
template <class D>
void QActive_ctor(QActive* me, QState (D::*initial)(QEvt const*))
{
    me->setInitial(initial);
}
inline void QActive_subscribe(QActive* me, QSignal sig) { me->subscribe(sig); }
inline void QActive_unsubscribe(QActive* me, QSignal sig) { me->unsubscribe(sig); }
// A post that must succeed (a full queue is a fatal assertion). A null
// object is reported and the event dropped.
void QACTIVE_POST(QActive* ao, QEvt const* e);
// A post with a margin; false when it was not made.
bool QACTIVE_POST_X(QActive* ao, QEvt const* e, std::uint16_t margin);
void QACTIVE_POST_LIFO(QActive* ao, QEvt const* e);
// Posts the event to every subscriber of its signal, highest priority
// first; a dynamic event nobody takes is recycled.
void QF_publish_(QEvt const* e);
// The same with a margin for every subscriber (see QActive::post): a
// subscriber whose queue cannot keep the margin misses the event. Returns the
// number of subscribers that missed it.
std::size_t QF_publishX_(QEvt const* e, std::uint16_t margin);

namespace qf {
// Outside input (a frame from the bus) must never end the process. While a
// thread is inside this scope, every post it makes that must succeed
// (direct, LIFO or by publishing) is made only while more than a quarter of
// the target's queue (two places at least) stays free, which keeps room for
// the object's own posts and time events; an event that would take more is
// dropped and counted. A
// static event that still waits in the target's queue is not posted again:
// repeated identical requests collapse into one. The scopes do not nest.
class OutsideInput {
public:
    OutsideInput();
    ~OutsideInput();
    OutsideInput(const OutsideInput&) = delete;
    OutsideInput& operator=(const OutsideInput&) = delete;
};
// Posts dropped inside OutsideInput scopes since start-up.
std::uint32_t outside_input_dropped();
// Counts one more piece of outside input dropped (also used by the callers
// that drop a whole input before posting anything) and traces the count at
// the first and then every 1024th.
void outside_input_drop(const char* where, int id);

// Sizes the publish-subscribe table: signals 0..max_signal-1 can be
// published (at most kMaxPubSignal). Clears every subscription.
void pubsub_init(QSignal max_signal);
// The object started at a priority, or nullptr.
QActive* active_at(std::uint8_t prio);
}  // namespace qf
