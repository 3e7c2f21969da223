/*
 * Gives each active object a bounded event queue and a priority, and moves events from a poster to
 * the target's state machine. Direct posts and published events meet in put, which counts a
 * reference, applies the queue limits and wakes the target; takeOne and dispatchOne, or
 * detail::dispatch_one when there are no threads, take the event out, dispatch it and release the
 * reference. The registry and the subscriber sets are both keyed by priority and shared by all
 * threads through atomics, while each ring is guarded by its object's lock. An object has to be
 * started before it can subscribe or be posted to.
 */
#include "qf/qf_active.h"

#include "qf/qf_internal.h"
#include "platform/os_layer.h"
#include "platform/trace.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>

namespace {

// Objects by priority; slot 0 unused.
constinit std::array<std::atomic<QActive*>, qf::kMaxActive + 1> g_registry{};
// Subscribers of each signal: bit p-1 for the object of priority p.
using SubscriberSet = std::uint64_t;
static_assert(qf::kMaxActive <= 64);
constinit std::array<std::atomic<SubscriberSet>, qf::kMaxPubSignal> g_subscribers{};
constinit std::atomic<QSignal> g_max_pub_signal{qf::kMaxPubSignal};
constinit std::atomic<bool> g_gate_open{false};
constinit std::atomic<bool> g_dispatching{false};

// Set while the thread handles outside input (qf::OutsideInput).
thread_local bool t_outside_input = false;
constinit std::atomic<std::uint32_t> g_outside_dropped{0};
constexpr std::uint32_t kDropTraceEvery = 1024;

// Priority 1 maps to bit 0 and priority 64 to bit 63. Priority 0 must not get here, since the
// shift count would wrap to a huge value; callers check prio_ first.
constexpr SubscriberSet bit_of(std::uint8_t prio) { return SubscriberSet{1} << (prio - 1U); }

// The sanitizers need more stack.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t kStackScale = 4;
#else
constexpr std::size_t kStackScale = 1;
#endif

// Events with poolId_ 0 are static and not counted. Relaxed order is enough because an increment
// only has to be atomic.
void add_ref(QEvt const* e)
{
    if (e->poolId_ != 0)
        qf::detail::ref_count(e).fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

// Lets the framework functions at the end reach the private queue state without making it public.
struct QActiveAccess {
    static bool take_if_any(QActive& a, QEvt const** e)
    {
        std::lock_guard lock(a.lock_);
        if (a.ring_.empty())
            return false;
        *e = a.ring_.pop_front();
        return true;
    }
    static void dispatch(QActive& a, QEvt const* e) { a.dispatchOne(e); }
    // Adds the object's post count as well, and counts an event already taken but still being
    // dispatched as work.
    static bool idle(QActive& a, std::uint64_t* posts)
    {
        std::lock_guard lock(a.lock_);
        *posts += a.posted_;
        return a.ring_.empty() && !a.busy_;
    }
    static void release(QActive& a)
    {
        {
            std::lock_guard lock(a.lock_);
            a.released_ = true;
        }
        a.cv_.notify_all();
    }
    static void stop(QActive& a) { a.stopThread(); }
};

QActive::~QActive()
{
    stopThread();
    // After a framework reset the priority may belong to another object.
    if (prio_ != 0 && g_registry[prio_].load() == this) {
        // Subscriptions belong to the priority, not the object, so they go before the slot is free
        // for a successor to inherit them.
        unsubscribeAll();
        g_registry[prio_].store(nullptr);
    }
}

void QActive::start(std::uint8_t prio, std::span<QEvt const*> queue, QEvt const* init_event)
{
    if (prio == 0 || prio > qf::kMaxActive || g_registry[prio].load() != nullptr)
        qf::fatal("QActive_start", qf::detail::LOC_START_PRIO, prio);
    // The ring computes its positions modulo the storage size, so it needs at least one place.
    if (queue.empty())
        qf::fatal("QActive_start", qf::detail::LOC_START_STORAGE, prio);
    {
        std::lock_guard lock(lock_);
        ring_.assign(queue);
        min_free_ = queue.size();
        posted_ = 0;
        busy_ = false;
        stopping_ = false;
        released_ = g_gate_open.load();
    }
    // The priority and registry slot are set before the initial transition because its handler may
    // subscribe, which needs prio_. The thread is created only afterwards, so it never dispatches
    // into a machine that is still initialising.
    prio_ = prio;
    g_registry[prio].store(this);
    init(init_event);
    // Without a thread, queued events wait until detail::dispatch_one takes them.
    if (qf::mode() != qf::Mode::threaded)
        return;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, os_stack_size_for(qf::kThreadStackBytes) * kStackScale);
    const int rc = pthread_create(&thread_, &attr, &QActive::threadEntry, this);
    pthread_attr_destroy(&attr);
    if (rc != 0)
        qf::fatal("QActive_start", qf::detail::LOC_START_THREAD, rc);
    has_thread_ = true;
}

void* QActive::threadEntry(void* self)
{
    static_cast<QActive*>(self)->threadLoop();
    return nullptr;
}

void QActive::threadLoop()
{
    // Refused (or switched off): the thread keeps ordinary scheduling.
    os_set_self_fifo_priority(prio_ + qf::kFifoPriorityOffset);
    QEvt const* e = nullptr;
    while (takeOne(&e))
        dispatchOne(e);
}

bool QActive::takeOne(QEvt const** e)
{
    std::unique_lock lock(lock_);
    // Cleared only when the thread comes back for more, so the object counts as busy through the
    // whole dispatch and the release of the event.
    busy_ = false;
    // Posts made before the framework runs stay queued until released_ is set. A stop wins over
    // events still waiting.
    while ((!released_ || ring_.empty()) && !stopping_) {
        waiting_ = true;
        cv_.wait(lock);
        waiting_ = false;
    }
    if (stopping_)
        return false;
    *e = ring_.pop_front();
    // Set under the same lock as the pop, so idle never sees an empty ring while the event taken
    // is still unhandled.
    busy_ = true;
    return true;
}

void QActive::dispatchOne(QEvt const* e)
{
    if (qf::detail::is_time_event(e) && !qf::detail::time_event_deliver(e))
        return;
    dispatch(e);
    // Gives up the reference that put took for the queue.
    qf::gc(e);
}

void QActive::stopThread()
{
    // Makes a repeated stop harmless, for example stop_threads followed by the destructor.
    if (!has_thread_)
        return;
    {
        std::lock_guard lock(lock_);
        stopping_ = true;
    }
    cv_.notify_all();
    pthread_join(thread_, nullptr);
    has_thread_ = false;
}

bool QActive::post(QEvt const* e, std::uint16_t margin) { return put(e, margin, false); }

void QActive::postLIFO(QEvt const* e) { put(e, qf::kMustSucceed, true); }

bool QActive::put(QEvt const* e, std::uint16_t margin, bool front)
{
    // Taken before the event becomes visible, since the receiver may dispatch and release it as
    // soon as the lock is dropped. The refusing paths below give it back with gc.
    add_ref(e);
    std::unique_lock lock(lock_);
    const std::size_t space = ring_.space();
    // Only posts that must succeed are treated this way; one with an explicit margin follows the
    // ordinary rule even inside the scope.
    if (margin == qf::kMustSucceed && t_outside_input) {
        // A static event still waiting is the same request again: it is
        // taken once.
        if (e->poolId_ == 0 && ring_.contains(e))
            return true;
        // Outside input leaves the last quarter of the queue (two places at
        // least) to the object's own posts and time events.
        const std::size_t reserve = std::max<std::size_t>(ring_.capacity() / 4, 2);
        // With 16 places the reserve is 4, so outside input is accepted until 12 events wait; with
        // 4 places the minimum of 2 applies and it stops at 2.
        if (space <= reserve) {
            lock.unlock();
            qf::outside_input_drop("QActive_post", prio_);
            qf::gc(e);
            return false;
        }
    } else if (margin == qf::kMustSucceed ? space == 0 : space <= margin) {
        lock.unlock();
        if (margin == qf::kMustSucceed) {
            // An object that was never started has no ring storage, so its space is 0 and it ends
            // up here too; prio_ 0 tells that case from a queue that is really full.
            const int loc = prio_ == 0 ? qf::detail::LOC_POST_NO_TARGET
                            : front    ? qf::detail::LOC_QUEUE_FULL_LIFO
                                       : qf::detail::LOC_QUEUE_FULL;
            qf::fatal(front ? "QActive_postLIFO" : "QActive_post", loc, prio_);
        }
        qf::gc(e);
        return false;
    }
    if (front)
        ring_.push_front(e);
    else
        ring_.push_back(e);
    ++posted_;
    // space was measured before the push, hence the minus one.
    min_free_ = std::min(min_free_, space - 1);
    // Read under the lock, but the notification follows the unlock so that the woken thread does
    // not run straight into a held mutex.
    const bool wake = waiting_;
    lock.unlock();
    if (wake)
        cv_.notify_one();
    return true;
}

std::size_t QActive::queueLength()
{
    std::lock_guard lock(lock_);
    return ring_.size();
}

std::size_t QActive::queueMinFree()
{
    std::lock_guard lock(lock_);
    return min_free_;
}

void QActive::subscribe(QSignal sig)
{
    if (prio_ == 0) {
        qf::assert_report_id("QActive_subscribe", qf::detail::LOC_SUBSCRIBE_PRIO, sig);
        return;
    }
    // The upper bound also keeps the index inside g_subscribers, as the limit never exceeds
    // kMaxPubSignal.
    if (sig < QSIG_USER || sig >= g_max_pub_signal.load()) {
        qf::assert_report_id("QActive_subscribe", qf::detail::LOC_SUBSCRIBE_SIG, sig);
        return;
    }
    g_subscribers[sig].fetch_or(bit_of(prio_), std::memory_order_acq_rel);
}

void QActive::unsubscribe(QSignal sig)
{
    if (prio_ == 0 || sig < QSIG_USER || sig >= g_max_pub_signal.load()) {
        qf::assert_report_id("QActive_unsubscribe", qf::detail::LOC_SUBSCRIBE_SIG, sig);
        return;
    }
    g_subscribers[sig].fetch_and(~bit_of(prio_), std::memory_order_acq_rel);
}

void QActive::unsubscribeAll()
{
    if (prio_ == 0)
        return;
    for (auto& set : g_subscribers)
        set.fetch_and(~bit_of(prio_), std::memory_order_acq_rel);
}

bool QActive::defer(qf::EventRing& q, QEvt const* e)
{
    if (q.full())
        return false;
    // The event being handled loses its queue reference when dispatchOne ends; this extra one
    // keeps it alive in the deferral queue.
    add_ref(e);
    q.push_back(e);
    return true;
}

bool QActive::recall(qf::EventRing& q)
{
    if (q.empty())
        return false;
    QEvt const* e = q.pop_front();
    // Posting before releasing keeps the count above zero: a deferred event held once goes from 1
    // to 2 and back to 1. It goes to the front, so it is handled ahead of events that arrived
    // later.
    postLIFO(e);
    // The deferral queue's reference; the own queue now holds one.
    qf::gc(e);
    return true;
}

std::size_t QActive::flushDeferred(qf::EventRing& q)
{
    std::size_t n = 0;
    for (; !q.empty(); ++n)
        qf::gc(q.pop_front());
    return n;
}

namespace {

// A post to an object that is not there: reported, the event dropped.
bool missing_target(QActive* ao, QEvt const* e, const char* where)
{
    if (ao != nullptr)
        return false;
    qf::assert_report_id(where, qf::detail::LOC_POST_NO_TARGET, e->sig);
    qf::gc(e);
    return true;
}

}  // namespace

void QACTIVE_POST(QActive* ao, QEvt const* e)
{
    if (!missing_target(ao, e, "QACTIVE_POST"))
        ao->post(e, qf::kMustSucceed);
}

bool QACTIVE_POST_X(QActive* ao, QEvt const* e, std::uint16_t margin)
{
    // A missing target gives false, just like a refused post.
    return !missing_target(ao, e, "QACTIVE_POST") && ao->post(e, margin);
}

void QACTIVE_POST_LIFO(QActive* ao, QEvt const* e)
{
    if (!missing_target(ao, e, "QACTIVE_POST_LIFO"))
        ao->postLIFO(e);
}

void QF_publish_(QEvt const* e) { QF_publishX_(e, qf::kMustSucceed); }

std::size_t QF_publishX_(QEvt const* e, std::uint16_t margin)
{
    if (e->sig >= g_max_pub_signal.load()) {
        qf::assert_report_id("QF_publish_", qf::detail::LOC_PUBLISH_SIG, e->sig);
        qf::gc(e);
        return 0;
    }
    // Held while multicasting, so an early subscriber cannot recycle it.
    add_ref(e);
    std::size_t dropped = 0;
    // The set is copied once, so subscriptions changed during the loop do not affect this event.
    SubscriberSet set = g_subscribers[e->sig].load(std::memory_order_acquire);
    while (set != 0) {
        // The highest set bit gives the priority: with objects 3 and 6 subscribed the set is
        // binary 100100, its width is 6, and after that bit is cleared the width is 3.
        const auto prio = static_cast<std::uint8_t>(std::bit_width(set));
        set &= ~bit_of(prio);
        if (QActive* a = g_registry[prio].load())
            dropped += a->post(e, margin) ? 0 : 1;
    }
    // Ends the hold taken above; with no subscribers it was the only reference.
    qf::gc(e);
    return dropped;
}

namespace qf {

OutsideInput::OutsideInput() { t_outside_input = true; }

// Clears the flag instead of restoring an earlier value, so an inner scope would end the outer
// one.
OutsideInput::~OutsideInput() { t_outside_input = false; }

std::uint32_t outside_input_dropped() { return g_outside_dropped.load(); }

void outside_input_drop(const char* where, int id)
{
    const std::uint32_t n = g_outside_dropped.fetch_add(1) + 1;
    // True for counts 1, 1025, 2049 and so on.
    if (n % kDropTraceEvery == 1)
        debug_printf("%s outside input dropped: %u so far (id = %d)", where, static_cast<unsigned>(n), id);
}

// Call it before objects subscribe, because every existing subscription is wiped.
void pubsub_init(QSignal max_signal)
{
    if (max_signal > kMaxPubSignal)
        fatal("QF_psInit", detail::LOC_PUBSUB_INIT, max_signal);
    g_max_pub_signal.store(max_signal);
    for (auto& set : g_subscribers)
        set.store(0);
}

// Priority 0 gives nullptr, since start never fills that slot.
QActive* active_at(std::uint8_t prio) { return prio <= kMaxActive ? g_registry[prio].load() : nullptr; }

void detail::registry_reset()
{
    for (auto& slot : g_registry)
        slot.store(nullptr);
    for (auto& set : g_subscribers)
        set.store(0);
    g_max_pub_signal.store(kMaxPubSignal);
    g_gate_open.store(false);
}

void detail::open_gate()
{
    // Opened before the scan, so an object started from now on is released by start itself.
    g_gate_open.store(true);
    for (std::uint8_t p = 1; p <= kMaxActive; ++p)
        if (QActive* a = g_registry[p].load())
            QActiveAccess::release(*a);
}

void detail::stop_threads()
{
    for (std::uint8_t p = 1; p <= kMaxActive; ++p)
        if (QActive* a = g_registry[p].load())
            QActiveAccess::stop(*a);
    g_gate_open.store(false);
}

// Handles at most one event, from the highest priority that has one. Each call searches from the
// top again, so an event posted to a higher object during dispatch goes ahead of those left in
// lower queues.
bool detail::dispatch_one()
{
    // A state handler must not drive the dispatching itself.
    if (g_dispatching.exchange(true))
        fatal("QF_dispatch", LOC_DISPATCH_REENTRY, 0);
    // Clears the flag on every return path.
    struct Done {
        ~Done() { g_dispatching.store(false); }
    } done;
    bool any = false;
    for (std::uint8_t p = kMaxActive; p >= 1 && !any; --p) {
        QActive* a = g_registry[p].load();
        QEvt const* e = nullptr;
        if (a != nullptr && QActiveAccess::take_if_any(*a, &e)) {
            any = true;
            QActiveAccess::dispatch(*a, e);
        }
    }
    return any;
}

bool detail::all_idle(std::uint64_t* posts)
{
    bool idle = true;
    *posts = 0;
    // Objects are locked one at a time, so an event may move between them during the scan; the
    // post total lets a caller compare two scans. idle is called first in the expression so that
    // every object's posts are added even after a busy one.
    for (std::uint8_t p = 1; p <= kMaxActive; ++p)
        if (QActive* a = g_registry[p].load())
            idle = QActiveAccess::idle(*a, posts) && idle;
    return idle;
}

}  // namespace qf
