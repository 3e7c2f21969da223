// Time events and the framework's run loop.
#include "probe.h"
#include "qf/qf_test.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace qf_probe;

enum : QSignal { TIMEOUT_SIG = 800, ARM_SIG, DISARM_SIG, REARM_SIG };

struct ArmEvt : QEvt {
    QTimeEvtCtr ticks;
    QTimeEvtCtr interval;
};

// Counts its time-outs; arms, disarms and re-arms its time event on request.
class Timed : public QActive {
public:
    Timed() : QActive(&Timed::initial) {}
    std::atomic<int> timeouts{0};
    QTimeEvt te{this, TIMEOUT_SIG};

private:
    QState initial(QEvt const*) { return tran(&Timed::running); }
    QState running(QEvt const* e)
    {
        switch (e->sig) {
        case TIMEOUT_SIG:
            ++timeouts;
            return handled();
        case ARM_SIG: {
            auto const* a = static_cast<ArmEvt const*>(e);
            te.armX(a->ticks, a->interval);
            return handled();
        }
        case DISARM_SIG:
            te.disarm();
            return handled();
        case REARM_SIG:
            te.rearm(static_cast<ArmEvt const*>(e)->ticks);
            return handled();
        }
        return super(&Timed::top);
    }
};

class TimeEvents : public ::testing::TestWithParam<qf::Mode> {
protected:
    Timed t;
    qf_test::Framework fw{GetParam()};
    void SetUp() override
    {
        fw.start(t, 1, 8);
        fw.settle();
    }
    // Ticks one at a time; the tick numbers at which a time-out arrived.
    std::vector<unsigned> fired_during(unsigned ticks)
    {
        std::vector<unsigned> at;
        for (unsigned i = 1; i <= ticks; ++i) {
            const int before = t.timeouts.load();
            fw.tick();
            if (t.timeouts.load() != before)
                at.push_back(i);
        }
        return at;
    }
};

TEST_P(TimeEvents, OneShotFiresOnceAfterItsTicks)
{
    t.te.armX(3);
    EXPECT_EQ(t.te.ctr(), 3U);
    EXPECT_EQ(fired_during(10), std::vector<unsigned>{3});
    EXPECT_FALSE(t.te.isArmed());
}

TEST_P(TimeEvents, PeriodicFiresEveryIntervalAfterTheFirstCount)
{
    t.te.armX(2, 3);
    EXPECT_EQ(fired_during(9), (std::vector<unsigned>{2, 5, 8}));
    EXPECT_TRUE(t.te.isArmed());
    EXPECT_EQ(t.te.ctr(), 2U);
}

TEST_P(TimeEvents, DisarmStopsItAndReportsWhetherItWasArmed)
{
    t.te.armX(5, 5);
    fired_during(3);
    EXPECT_TRUE(t.te.disarm());
    EXPECT_FALSE(t.te.disarm());
    EXPECT_TRUE(fired_during(20).empty());
    EXPECT_EQ(t.te.ctr(), 0U);
}

TEST_P(TimeEvents, RearmStartsTheCountAgain)
{
    t.te.armX(5);
    fired_during(3);
    EXPECT_TRUE(t.te.rearm(5));
    EXPECT_EQ(fired_during(10), std::vector<unsigned>{5});
    // A disarmed event is armed again by rearm.
    EXPECT_FALSE(t.te.rearm(2));
    EXPECT_EQ(fired_during(5), std::vector<unsigned>{2});
}

INSTANTIATE_TEST_SUITE_P(BothModes, TimeEvents, ::testing::ValuesIn(qf_test::kBothModes), qf_test::ModeName{});

// The tick posts the time-out behind an event whose handler disarms (or
// arms again): the state that did so never sees the earlier expiry. Only
// the deterministic mode can hold the two in the queue in this order.
TEST(TimeEventsDeterministic, AnExpiryWaitingInTheQueueIsDroppedWhenDisarmedOrArmedAgain)
{
    Timed t;
    qf_test::Deterministic fw;
    fw.start(t, 1, 8);
    static constexpr QEvt disarm{DISARM_SIG};
    t.te.armX(1);
    QACTIVE_POST(&t, &disarm);
    QF_tickX_(0);
    EXPECT_EQ(t.queueLength(), 2U);
    fw.settle();
    EXPECT_EQ(t.timeouts.load(), 0);

    static constexpr ArmEvt arm{{ARM_SIG}, 3, 0};
    t.te.armX(1);
    QACTIVE_POST(&t, &arm);
    QF_tickX_(0);
    fw.settle();
    EXPECT_EQ(t.timeouts.load(), 0);
    fw.tick(2);
    EXPECT_EQ(t.timeouts.load(), 0);
    fw.tick();
    EXPECT_EQ(t.timeouts.load(), 1);
}

// The run loop with a tick source of the test: every tick goes through the
// program's clock-tick callback to the time events.
TEST(FrameworkRun, RunsTheTicksOfTheTickSourceAndEnds)
{
    Timed t;
    qf_test::Deterministic fw;
    fw.start(t, 1, 8);
    t.te.armX(2, 2);
    qf_test::CountedTicks ticks(10);
    qf::set_tick_source(&ticks);
    EXPECT_EQ(QF_run(), 0);
    EXPECT_EQ(ticks.given(), 10U);
    EXPECT_EQ(t.timeouts.load(), 5);
}

TEST(FrameworkRun, ThreadedRunTicksEveryTenMillisecondsUntilStopped)
{
    Timed t;
    qf_test::Framework fw(qf::Mode::threaded);
    fw.start(t, 1, 8);
    t.te.armX(1, 1);
    std::thread runner([] { QF_run(); });
    const auto start = std::chrono::steady_clock::now();
    while (t.timeouts.load() < 3 && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    QF_stop();
    runner.join();
    EXPECT_GE(t.timeouts.load(), 3);
    // About 10 ms a tick: three ticks cannot come in under 20 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
}

}  // namespace
