// Active objects: posting, publish-subscribe, deferral, and the reports of
// a full queue. Every behaviour runs in both framework modes.
#include "probe.h"
#include "qf/qf_test.h"
#include "platform/watchdog.h"
#include "testkit/trace_capture.h"

#include <gtest/gtest.h>


namespace {

using namespace qf_probe;

// Checks how events travel between active objects: a test posts or publishes them, settle() lets
// the objects take them, and the test then compares what the objects recorded. The parameterised
// suite runs in both framework modes, while a few tests fix one mode because they need a set order
// or real threads. The fixture installs a reset hook that throws ResetCalled, which brings control
// back to the test after a fatal report. Free blocks in the event pool are compared with its total
// to show that dynamic events are given back, and the captured trace shows which fault was
// reported.
struct ResetCalled {};
// The exception leaves through the call that found the fault, so the overflow has to happen on the
// test's own thread, where EXPECT_THROW can catch it.
void throw_on_reset() { throw ResetCalled{}; }

class ActiveObjects : public ::testing::TestWithParam<qf::Mode> {
protected:
    ActiveObjects() { software_reset_set_hook(throw_on_reset); }
    // The hook is global, so it is removed here to keep it from throwing in tests that do not use
    // this fixture.
    ~ActiveObjects() override { software_reset_set_hook(nullptr); }
    TraceCapture trace;
};

TEST_P(ActiveObjects, PublishReachesTheSubscribersOfTheMomentOnly)
{
    // The objects are declared before the framework, so it is destroyed first, while they still
    // exist.
    Probe always({NEWS_SIG});
    Probe other({ALERT_SIG});
    Probe sometimes;
    qf_test::Framework fw(GetParam());
    fw.start(always, 1, 8);
    fw.start(other, 2, 8);
    fw.start(sometimes, 3, 8);

    static constexpr ValueEvt news1{{NEWS_SIG}, 1};
    static constexpr ValueEvt news2{{NEWS_SIG}, 2};
    static constexpr ValueEvt news3{{NEWS_SIG}, 3};
    static constexpr QEvt listen{LISTEN_SIG};
    static constexpr QEvt quiet{QUIET_SIG};
    QF_publish_(&news1);
    // Each step has to be finished before the next one. If news2 were published before the listen
    // event had been handled, the object would not be subscribed yet and would miss it.
    fw.settle();
    QACTIVE_POST(&sometimes, &listen);  // subscribes on entry
    fw.settle();
    QF_publish_(&news2);
    fw.settle();
    QACTIVE_POST(&sometimes, &quiet);  // unsubscribes on exit
    fw.settle();
    QF_publish_(&news3);
    fw.settle();

    EXPECT_EQ(always.values, (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(sometimes.values, (std::vector<std::uint32_t>{2}));
    EXPECT_TRUE(other.seen.empty());
}

TEST_P(ActiveObjects, LifoPostIsTakenBeforeTheEventsWaiting)
{
    Probe p;
    qf_test::Framework fw(GetParam());
    fw.start(p, 1, 8);
    static constexpr ValueEvt a1{{A_SIG}, 1};
    static constexpr QEvt b{B_SIG};
    static constexpr QEvt c{C_SIG};
    // Threaded objects start taking events at the first settle().
    QACTIVE_POST(&p, &a1);
    QACTIVE_POST(&p, &b);
    // Goes to the front of the queue: a, b becomes c, a, b.
    QACTIVE_POST_LIFO(&p, &c);
    fw.settle();
    EXPECT_EQ(p.seen, (std::vector<QSignal>{C_SIG, A_SIG, B_SIG}));
}

TEST_P(ActiveObjects, PostWithMarginKeepsPlacesFreeAndRecyclesWhatItRefuses)
{
    Probe p;
    qf_test::Framework fw(GetParam());
    fw.start(p, 1, 4);
    const auto total = qf::pool_stats(0).total;
    // Serves only to show that a post was refused. The refused event has already gone back to the
    // pool, so this pointer must not be followed.
    ValueEvt* refused = nullptr;
    int made = 0;
    // With four places and a margin of two, the first event leaves three free and the second
    // leaves two. The third would leave one, so it and the fourth are refused.
    for (std::uint32_t i = 0; i < 4; ++i) {
        auto* e = qf::new_event<ValueEvt>(A_SIG, i);
        if (QACTIVE_POST_X(&p, e, 2))
            ++made;
        else if (refused == nullptr)
            refused = e;
    }
    EXPECT_EQ(made, 2);
    EXPECT_NE(refused, nullptr);
    // The two accepted events are still queued at this point, since no settle() has run.
    EXPECT_EQ(qf::pool_stats(0).free, total - 2);  // the refused ones went back
    EXPECT_EQ(p.queueMinFree(), 2U);
    fw.settle();
    EXPECT_EQ(p.values, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(qf::pool_stats(0).free, total);
    EXPECT_FALSE(trace.contains("QP ASSERT"));
}

TEST_P(ActiveObjects, PublishWithMarginSkipsOnlyTheSubscribersThatCannotKeepIt)
{
    Probe roomy({NEWS_SIG});
    Probe tight({NEWS_SIG});
    qf_test::Framework fw(GetParam());
    fw.start(roomy, 1, 8);
    fw.start(tight, 2, 3);
    const auto total = qf::pool_stats(0).total;
    std::vector<std::size_t> missed;
    for (std::uint32_t i = 0; i < 4; ++i)
        missed.push_back(QF_publishX_(qf::new_event<ValueEvt>(NEWS_SIG, i), 1));
    // The result is the number of subscribers that missed the event. The queue of three keeps one
    // place free, so it takes events 0 and 1 and misses 2 and 3, while the queue of eight takes
    // all four.
    EXPECT_EQ(missed, (std::vector<std::size_t>{0, 0, 1, 1}));
    fw.settle();
    EXPECT_EQ(roomy.values, (std::vector<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(tight.values, (std::vector<std::uint32_t>{0, 1}));
    // One event waits in two queues and goes back to the pool only when both objects are done with
    // it.
    EXPECT_EQ(qf::pool_stats(0).free, total);
    EXPECT_FALSE(software_reset_requested());
    EXPECT_FALSE(trace.contains("QP ASSERT"));
}

TEST_P(ActiveObjects, AFullQueueIsReportedAndResetsTheBoard)
{
    Probe p;
    qf_test::Framework fw(GetParam());
    fw.start(p, 7, 3);
    static constexpr QEvt a{B_SIG};
    for (int i = 0; i < 3; ++i)
        QACTIVE_POST(&p, &a);
    // Three events fill the queue of three, so the fourth post is the one that fails. The id in
    // the report is the priority given to start().
    EXPECT_THROW(QACTIVE_POST(&p, &a), ResetCalled);
    EXPECT_TRUE(trace.contains("QP ASSERT !: QActive_post 210 id = 7"));
    EXPECT_THROW(QACTIVE_POST_LIFO(&p, &a), ResetCalled);
    EXPECT_TRUE(trace.contains("QP ASSERT !: QActive_postLIFO 211 id = 7"));
    EXPECT_TRUE(software_reset_requested());
    fw.settle();
    EXPECT_EQ(p.seen.size(), 3U);  // nothing was lost before the reset
}

TEST_P(ActiveObjects, OutsideInputKeepsAQuarterOfEveryQueueAndCollapsesAStaticEventStillWaiting)
{
    Probe p({NEWS_SIG});
    qf_test::Framework fw(GetParam());
    fw.start(p, 7, 8);
    const auto total = qf::pool_stats(0).total;
    // The counter is not reset for this test, so only the difference is checked.
    const std::uint32_t dropped_before = qf::outside_input_dropped();
    static constexpr QEvt b{B_SIG};
    static constexpr ValueEvt news{{NEWS_SIG}, 7};
    {
        // Posts and publishes count as outside input while this object exists; the end of the
        // block restores the normal rules.
        qf::OutsideInput outside;
        // A static event waiting is taken once, however often it comes.
        for (int i = 0; i < 20; ++i) {
            QACTIVE_POST(&p, &b);
            QF_publish_(&news);
        }
        // Dynamic events take the queue up to its last quarter and no
        // further.
        for (std::uint32_t i = 0; i < 64; ++i)
            QACTIVE_POST(&p, qf::new_event<ValueEvt>(A_SIG, i));
        QACTIVE_POST_LIFO(&p, qf::new_event<ValueEvt>(A_SIG, 99U));
    }
    EXPECT_EQ(p.queueMinFree(), 2U);
    // A queue of eight keeps two places, so six are filled: the two static events and four dynamic
    // ones. That refuses 60 of the 64 and the LIFO post, 61 in all. The repeated static events are
    // not counted as dropped.
    EXPECT_EQ(qf::outside_input_dropped() - dropped_before, 61U);
    EXPECT_EQ(qf::pool_stats(0).free, total - 4);
    EXPECT_FALSE(trace.contains("QP ASSERT"));
    EXPECT_FALSE(software_reset_requested());

    // The object's own work still finds its quarter.
    for (int i = 0; i < 2; ++i)
        QACTIVE_POST(&p, &b);
    fw.settle();
    // The two events at the end were posted outside the scope. They are queued separately although
    // the same static event was already waiting, so the collapsing applies to outside input only.
    EXPECT_EQ(p.seen, (std::vector<QSignal>{B_SIG, NEWS_SIG, A_SIG, A_SIG, A_SIG, A_SIG, B_SIG, B_SIG}));
    EXPECT_EQ(p.values, (std::vector<std::uint32_t>{7, 0, 1, 2, 3}));
    EXPECT_EQ(qf::pool_stats(0).free, total);

    // Outside the scope a full queue is still the fatal fault it was (a
    // running thread would take the events as they come).
    if (GetParam() == qf::Mode::deterministic) {
        for (int i = 0; i < 8; ++i)
            QACTIVE_POST(&p, &b);
        EXPECT_THROW(QACTIVE_POST(&p, &b), ResetCalled);
    }
}

TEST_P(ActiveObjects, PostToAMissingObjectIsReportedAndGoesOn)
{
    qf_test::Framework fw(GetParam());
    const auto total = qf::pool_stats(0).total;
    QACTIVE_POST(nullptr, qf::new_event<ValueEvt>(A_SIG, 1U));
    EXPECT_TRUE(trace.contains("QP ASSERT !: QACTIVE_POST 212 id = 502"));
    // There is no queue to hold the event, so the failed post gives it back at once, without a
    // settle().
    EXPECT_EQ(qf::pool_stats(0).free, total);
    EXPECT_FALSE(software_reset_requested());
}

// Serves one request at a time; requests arriving meanwhile wait in a
// deferral queue of two and are recalled one per return to idle.
struct ReqEvt : QEvt {
    std::uint32_t n;
};
enum : QSignal { REQ_SIG = 600, DONE_SIG, MARK_SIG };

class Server : public QActive {
public:
    Server() : QActive(&Server::initial) {}
    std::vector<std::string> log;

private:
    QState initial(QEvt const*) { return tran(&Server::idle); }
    QState idle(QEvt const* e)
    {
        switch (e->sig) {
        case QSIG_ENTRY:
            // Puts the oldest deferred request ahead of the waiting events, so idle takes it next.
            // This also runs on the very first entry, when nothing has been deferred yet, so an
            // empty queue has to be accepted.
            recall(deferred_);
            return handled();
        case REQ_SIG:
            log.push_back("take " + std::to_string(static_cast<ReqEvt const*>(e)->n));
            return tran(&Server::busy);
        }
        return super(&Server::top);
    }
    QState busy(QEvt const* e)
    {
        switch (e->sig) {
        case REQ_SIG: {
            const auto n = std::to_string(static_cast<ReqEvt const*>(e)->n);
            // A deferred event stays allocated after this handler returns. When both places are
            // taken, defer() returns false and the request is only logged, then lost.
            log.push_back(defer(deferred_, e) ? "defer " + n : "full " + n);
            return handled();
        }
        case MARK_SIG:
            log.push_back("mark");
            return handled();
        case DONE_SIG:
            return tran(&Server::idle);
        }
        return super(&Server::top);
    }

    qf::DeferQueue<2> deferred_;
};

TEST_P(ActiveObjects, DeferredEventsAreRecalledInArrivalOrderAheadOfTheQueue)
{
    Server s;
    qf_test::Framework fw(GetParam());
    fw.start(s, 1, 8);
    const auto total = qf::pool_stats(0).total;
    static constexpr QEvt done{DONE_SIG};
    static constexpr QEvt mark{MARK_SIG};
    for (std::uint32_t n = 1; n <= 4; ++n)
        QACTIVE_POST(&s, qf::new_event<ReqEvt>(REQ_SIG, n));
    QACTIVE_POST(&s, &done);
    QACTIVE_POST(&s, &mark);
    fw.settle();
    // Request 1 makes the server busy, 2 and 3 fill the deferral queue and 4 finds it full. The
    // done event returns to idle, where 2 is recalled ahead of the waiting mark. Only busy logs a
    // mark, so its entry proves that 2 was taken first.
    EXPECT_EQ(s.log, (std::vector<std::string>{"take 1", "defer 2", "defer 3", "full 4", "take 2", "mark"}));
    // Request 3 is still kept by the deferral queue.
    EXPECT_EQ(qf::pool_stats(0).free, total - 1);
    QACTIVE_POST(&s, &done);
    fw.settle();
    EXPECT_EQ(s.log.back(), "take 3");
    EXPECT_EQ(qf::pool_stats(0).free, total);
}

INSTANTIATE_TEST_SUITE_P(BothModes, ActiveObjects, ::testing::ValuesIn(qf_test::kBothModes), qf_test::ModeName{});

TEST(ActiveObjectsDeterministic, PublishDeliversHighestPriorityFirst)
{
    std::vector<std::string> order;
    Probe low({NEWS_SIG}, &order, "low");
    Probe high({NEWS_SIG}, &order, "high");
    Probe mid({NEWS_SIG}, &order, "mid");
    // The objects share one log, which is only meaningful without threads. They are started out of
    // priority order, so the expected result cannot come from the start order.
    qf_test::Deterministic fw;
    fw.start(low, 2, 4);
    fw.start(high, 30, 4);
    fw.start(mid, 9, 4);
    static constexpr ValueEvt news{{NEWS_SIG}, 0};
    static constexpr QEvt b{B_SIG};
    QACTIVE_POST(&low, &b);  // waiting before the publish, still taken last
    QF_publish_(&news);
    fw.settle();
    // The object with priority 2 runs last and takes its own two events in the order they were
    // queued.
    EXPECT_EQ(order, (std::vector<std::string>{"high:20", "mid:20", "low:503", "low:20"}));
}

TEST(ActiveObjectsDeterministic, ReportsABrokenSubscription)
{
    TraceCapture trace;
    Probe p;
    qf_test::Deterministic fw;
    fw.start(p, 1, 4);
    // This is the first number outside the range for subscriptions. No reset hook is installed
    // here; both calls are expected to report the fault and return.
    p.subscribe(qf::kMaxPubSignal);
    EXPECT_TRUE(trace.contains("QP ASSERT !: QActive_subscribe 230 id = 417"));
    static constexpr QEvt posted_only{LISTEN_SIG};
    QF_publish_(&posted_only);
    EXPECT_TRUE(trace.contains("QP ASSERT !: QF_publish_ 231 id = 500"));
}

// Two objects bounce dynamic events while the test thread publishes to
// both: nothing is lost, every event is recycled, and ThreadSanitizer sees
// no race.
enum : QSignal { BALL_SIG = 700 };
class Player : public QActive {
public:
    Player() : QActive(&Player::initial) {}
    // Has to be set before the first ball arrives, because the handler posts to it without a
    // check.
    Player* partner = nullptr;
    // Plain counters are enough: only the object's own handlers change them, and the test reads
    // them after settle().
    std::uint32_t hits = 0;
    std::uint32_t news = 0;

private:
    QState initial(QEvt const*)
    {
        subscribe(NEWS_SIG);
        return tran(&Player::playing);
    }
    QState playing(QEvt const* e)
    {
        switch (e->sig) {
        case BALL_SIG: {
            ++hits;
            // The value says how many hits are still to come after this one. Each hit sends a new
            // event with one less, and a ball with 0 ends the exchange, so a start value of 2999
            // gives 3000 hits.
            const auto left = static_cast<ValueEvt const*>(e)->value;
            if (left > 0)
                QACTIVE_POST(partner, qf::new_event<ValueEvt>(BALL_SIG, left - 1));
            return handled();
        }
        case NEWS_SIG:
            ++news;
            return handled();
        }
        return super(&Player::top);
    }
};

TEST(ActiveObjectsThreaded, EventsBounceBetweenThreadsWithoutLossOrLeak)
{
    Player a;
    Player b;
    qf_test::Framework fw(qf::Mode::threaded);
    a.partner = &b;
    b.partner = &a;
    constexpr std::uint32_t kHops = 3000;
    constexpr std::uint32_t kNews = 40;
    // Room for every news item and the one ball in flight, however the
    // threads are scheduled; the pool holds the news until taken.
    fw.start(a, 1, kNews + 2);
    fw.start(b, 2, kNews + 2);
    // Sets the threads going first, so that the posts and publishes below overlap with events
    // being taken.
    fw.settle();
    QACTIVE_POST(&a, qf::new_event<ValueEvt>(BALL_SIG, kHops - 1));
    for (std::uint32_t i = 0; i < kNews; ++i)
        QF_publish_(qf::new_event<ValueEvt>(NEWS_SIG, i));
    fw.settle();
    EXPECT_EQ(a.hits + b.hits, kHops);
    EXPECT_EQ(a.news, kNews);
    EXPECT_EQ(b.news, kNews);
    const auto stats = qf::pool_stats(0);
    EXPECT_EQ(stats.free, stats.total);
    // Each hit used one event. A news item counts once although both objects took it, which gives
    // 3000 + 40.
    EXPECT_EQ(stats.recycled, kHops + kNews);
}

}  // namespace
