// The start of the active objects and the framework's clock tick.
#include "platform/command_runner.h"
#include "platform/ao_bootstrap.h"
#include "control/audio/audio_ao.h"
#include "platform/audio_output.h"
#include "platform/tasks.h"
#include "qf/qf_test.h"
#include "testkit/trace_capture.h"
#include "upgrade/upgrade_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

enum : QSignal { TIMEOUT_SIG = 900 };

// Records its priority, its queue length and its time-outs.
class TestObject : public QActive {
public:
    // The framework enters an active object through its initial pseudo-state, which goes straight
    // to running. There a time-out is counted and everything else is passed up to top.
    TestObject() : QActive(&TestObject::initial) {}
    QTimeEvt te{this, TIMEOUT_SIG};
    int timeouts = 0;

private:
    QState initial(QEvt const*) { return tran(&TestObject::running); }
    QState running(QEvt const* e)
    {
        if (e->sig == TIMEOUT_SIG) {
            ++timeouts;
            return handled();
        }
        return super(&TestObject::top);
    }
};

// Sets the task handles the clock tick and the bootstrap signal to this
// thread, so their event flags can be read here, and puts them back.
class OwnTaskHandles {
public:
    // Pointing the handles at this thread makes it the receiver of flags meant for the tasks. A
    // wait with a time-out of 0 takes whatever is pending and returns OS_R_OK, so the loop ends at
    // the first poll that finds nothing.
    OwnTaskHandles()
    {
        for (auto* h : handles())
            h->store(os_tsk_self());
        while (os_evt_wait(0xFFFF, 0, 0) == OS_R_OK) {  // drop flags left by earlier tests
        }
    }
    ~OwnTaskHandles()
    {
        for (auto* h : handles())
            h->store(OsTaskId::none);
    }
    // Polls without blocking and consumes the flag it finds. A second call returns true only if
    // the flag was set again in between, which is what lets one test check tick after tick.
    static bool flag_set(OsEventFlags f) { return os_evt_wait(f, 0, 0) == OS_R_OK; }

private:
    static std::array<std::atomic<OsTaskId>*, 4> handles()
    {
        return {&tasks().audio, &tasks().startup, &tasks().second_tick, &tasks().gui_tick};
    }
};

// Upgrade state, mute state and tick hooks are global, so the destructor puts them back for the
// next test. The framework is declared after the object and is therefore destroyed first, while
// the object it runs still exists.
class ClockTick : public ::testing::Test {
protected:
    ClockTick() { clock_tick_reset(); }
    ~ClockTick() override
    {
        SWUP_setUpgradeActive(0);
        unmute_audio();
        clock_tick_reset();
    }
    OwnTaskHandles own;
    TestObject obj;
    qf_test::Deterministic fw;
    // Settling after each tick lets the object handle a posted time-out before the next tick
    // comes, so the counts read afterwards are exact.
    void clock_ticks(unsigned n)
    {
        for (unsigned i = 0; i < n; ++i) {
            QF_onClockTick();
            fw.settle();
        }
    }
};

TEST_F(ClockTick, TheAudioTaskGetsEveryTickWhileATunePlaysUnlessMutedOrUpgrading)
{
    // An empty player takes the tones, so the tune runs without a sound device.
    audio_set_tone_player([](std::uint16_t, std::uint16_t) {});
    AUDIO_init();
    fw.start(*AUDIO_getAO(), 11, 60);
    fw.settle();
    // Silent: the note timer has nothing to count, the task sleeps on.
    QF_onClockTick();
    EXPECT_FALSE(OwnTaskHandles::flag_set(AUDIO_TASK_TICK_FLAG));
    Play_Tune(TUNE_CHANGE_FILTER);
    fw.settle();
    ASSERT_EQ(AUDIO_isPlaying(), 1);
    QF_onClockTick();
    EXPECT_TRUE(OwnTaskHandles::flag_set(AUDIO_TASK_TICK_FLAG));
    // The check above consumed the flag, so one found after the next tick could only come from
    // that tick. The same holds for the upgrade check further down.
    mute_audio();
    QF_onClockTick();
    EXPECT_FALSE(OwnTaskHandles::flag_set(AUDIO_TASK_TICK_FLAG));
    unmute_audio();
    SWUP_setUpgradeActive(1);
    QF_onClockTick();
    EXPECT_FALSE(OwnTaskHandles::flag_set(AUDIO_TASK_TICK_FLAG));
    SWUP_setUpgradeActive(0);
    QF_onClockTick();
    EXPECT_TRUE(OwnTaskHandles::flag_set(AUDIO_TASK_TICK_FLAG));
    Stop_Tune(TUNE_CHANGE_FILTER);
    fw.settle();
    audio_set_tone_player(nullptr);
}

// Armed with 5, the event is at 3 after two ticks. The 50 ticks during the upgrade leave it at 3,
// two more bring it to 1, and the next one fires it.
TEST_F(ClockTick, TimeEventsStandStillDuringAnUpgradeAndResumeWhereTheyStopped)
{
    fw.start(obj, 1, 4);
    obj.te.armX(5);
    clock_ticks(2);
    SWUP_setUpgradeActive(1);
    clock_ticks(50);
    EXPECT_EQ(obj.timeouts, 0);
    EXPECT_EQ(obj.te.ctr(), 3U);
    SWUP_setUpgradeActive(0);
    clock_ticks(2);
    EXPECT_EQ(obj.timeouts, 0);
    clock_ticks(1);
    EXPECT_EQ(obj.timeouts, 1);
}

// The counters stand at namespace scope so that the hooks can be lambdas without captures. Each
// test zeroes the ones it uses.
std::atomic<int> g_rtc_calls{0};
std::atomic<int> g_first_calls{0};
std::atomic<int> g_second_calls{0};

// Nine ticks pass but the hook runs three times: the middle three fall in an upgrade, which holds
// the hook back, and the last three come after it was removed.
TEST_F(ClockTick, TheClockRequestHookRunsOnEveryTickWhileSet)
{
    g_rtc_calls = 0;
    clock_tick_set_rtc_hook([] { ++g_rtc_calls; });
    clock_ticks(3);
    SWUP_setUpgradeActive(1);
    clock_ticks(3);
    SWUP_setUpgradeActive(0);
    clock_tick_set_rtc_hook(nullptr);
    clock_ticks(3);
    EXPECT_EQ(g_rtc_calls.load(), 3);
}

TEST_F(ClockTick, SecondSlotsFireEveryHundredTicksAndKeepTheirCountWhileEmpty)
{
    g_first_calls = 0;
    g_second_calls = 0;
    clock_tick_set_second_hook(0, [] { ++g_first_calls; });
    // 250 ticks fire the slot at 100 and 200 and leave 50 on its count.
    clock_ticks(250);
    EXPECT_EQ(g_first_calls.load(), 2);
    EXPECT_EQ(clock_tick_second_count(0), 50U);

    // Emptied at 60, set again 100 ticks later: fires after the rest of the count.
    clock_tick_set_second_hook(1, [] { ++g_second_calls; });
    clock_ticks(60);
    clock_tick_set_second_hook(1, nullptr);
    clock_ticks(100);
    EXPECT_EQ(clock_tick_second_count(1), 60U);
    clock_tick_set_second_hook(1, [] { ++g_second_calls; });
    // The kept 60 plus 39 make 99, one short of firing, and the next tick completes the hundred.
    clock_ticks(39);
    EXPECT_EQ(g_second_calls.load(), 0);
    clock_ticks(1);
    EXPECT_EQ(g_second_calls.load(), 1);
}

// Valid slots are 0 and 1, so the constant used as an index is the first one out of range. The
// expected text shows it as id = 2.
TEST(ClockTickSlots, ASlotBeyondTheTwoIsReported)
{
    TraceCapture trace;
    clock_tick_set_second_hook(CLOCK_TICK_SECOND_SLOTS, [] {});
    EXPECT_TRUE(trace.contains("QP ASSERT !: clock_tick_set_second_hook 20 id = 2"));
}

// --- The start with test objects ----------------------------------------

std::array<TestObject, 27>* g_objects = nullptr;
// Build and after-start calls are logged here in the order they happen, and the order test
// compares the log as text.
std::vector<std::string> g_steps;

// The table holds plain function pointers that take no argument, so the row number is fixed as a
// template parameter. The objects are reached through g_objects, which must be set before any of
// these functions runs.
template <int I>
QActive* get_object()
{
    return &(*g_objects)[I];
}
// Constructs nothing, since the fixture already owns the objects. It logs the started counter at
// that moment, so "started 0" proves the build came before the framework ran.
template <int I>
void build_object()
{
    g_steps.push_back("build " + std::to_string(I) + " started " + std::to_string(g_framework_started.load()));
}
// Logging the priority shows that the object was already started when the hook ran: row 12 gives
// "after 12 prio 13".
template <int I>
void after_start()
{
    g_steps.push_back("after " + std::to_string(I) + " prio " + std::to_string((*g_objects)[I].prio()));
}

// The program's table with every row given a test object.
template <std::size_t... I>
std::array<AoStartRow, sizeof...(I)> test_table(std::index_sequence<I...>)
{
    // Names, priorities, queue lengths and build order come from the real table. Just the three
    // functions are replaced, so the tests exercise the program's own figures.
    const auto real = ao_start_table();
    return {AoStartRow{real[I].name, real[I].prio, real[I].prio_split, real[I].queue_len, real[I].build_order,
                       &build_object<I>, &get_object<I>, &after_start<I>}...};
}

// The constructor publishes the objects for the row functions and initialises the framework before
// a test calls the bootstrap. The destructor clears the pointer because the objects end with the
// fixture.
class Bootstrap : public ::testing::Test {
protected:
    Bootstrap()
    {
        g_objects = &objects;
        g_steps.clear();
        QF_init();
    }
    ~Bootstrap() override { g_objects = nullptr; }
    CommandRecorder commands;  // bringing up CAN must not touch this machine
    OwnTaskHandles own;
    std::array<TestObject, 27> objects;
    qf_test::Deterministic fw;
    std::array<AoStartRow, 27> table = test_table(std::make_index_sequence<27>{});
};

// Rows with priority 0 are left out on a one-vat fryer, and their objects must still report
// priority 0. Nothing has been posted yet, so the least free space a queue has seen is its whole
// length.
TEST_F(Bootstrap, AOneVatFryerStartsTwentyFiveObjectsInTableOrder)
{
    EXPECT_EQ(ao_bootstrap_start(table, false, ao_finish_steps()), 25U);
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(objects[i].prio(), table[i].prio) << table[i].name;
        if (table[i].prio != 0) {
            EXPECT_EQ(objects[i].queueMinFree(), table[i].queue_len) << table[i].name;
        }
    }
    // Row 21 would have priority 22 if no row were skipped. Priority 20 means that both skipped
    // rows come before it.
    EXPECT_EQ(qf::active_at(20), &objects[21]);  // deep-clean exit of vat 1
    EXPECT_EQ(g_framework_started.load(), 1U);
    EXPECT_TRUE(OwnTaskHandles::flag_set(AO_STARTED_FLAG));
}

// The program's time N times faster: N times the places in every queue, no
// two queues sharing one (each filled to its end holds its own events).
TEST_F(Bootstrap, AFasterTimeGivesEveryQueueThatManyTimesItsPlaces)
{
    static const QEvt kFill{QSIG_USER, 0, 0};
    constexpr std::uint32_t kScale = 8;
    ao_bootstrap_start(table, false, ao_finish_steps(), kScale);
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].prio == 0)
            continue;
        EXPECT_EQ(objects[i].queueMinFree(), table[i].queue_len * kScale) << table[i].name;
        // Posting with a margin of 0 succeeds until the queue is full, then returns false. Rows
        // are filled one after another, so a queue that shared places with an earlier one would
        // already show fewer free places in the check above.
        while (objects[i].post(&kFill, 0)) {
        }
        EXPECT_EQ(objects[i].queueLength(), table[i].queue_len * kScale) << table[i].name;
    }
}

TEST_F(Bootstrap, ASplitFryerStartsTwentySevenObjects)
{
    EXPECT_EQ(ao_bootstrap_start(table, true, ao_finish_steps()), 27U);
    for (std::size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(objects[i].prio(), i + 1) << table[i].name;
}

// The expected list holds the rows with build orders 1 to 23, sorted by that order, and omits
// those a one-vat fryer skips. It must match the very beginning of the log, so no start may come
// between these builds.
TEST_F(Bootstrap, ObjectsAreBuiltInTheirOrderBeforeAnyStartsAndSomeRightBeforeTheirStart)
{
    ao_bootstrap_start(table, false, ao_finish_steps());
    std::vector<std::string> builds_first;
    for (std::uint8_t order = 1; order <= 23; ++order)
        for (std::size_t i = 0; i < table.size(); ++i)
            if (table[i].build_order == order && table[i].prio != 0)
                builds_first.push_back("build " + std::to_string(i) + " started 0");
    // Without this check the range below could run past the end of a log that is too short.
    ASSERT_GE(g_steps.size(), builds_first.size());
    EXPECT_EQ(std::vector<std::string>(g_steps.begin(), g_steps.begin() + builds_first.size()), builds_first);
    // The CAN manager (row 13) is built right before its start, after the
    // error manager (row 12) has started.
    const auto at = [&](const std::string& s) { return std::find(g_steps.begin(), g_steps.end(), s) - g_steps.begin(); };
    // A difference of exactly one means that nothing was logged between the two steps.
    EXPECT_EQ(at("build 13 started 0"), at("after 12 prio 13") + 1);
    EXPECT_EQ(at("after 13 prio 14"), at("build 13 started 0") + 1);
}

TEST_F(Bootstrap, PostsMadeBeforeTheRunWaitInTheQueues)
{
    ao_bootstrap_start(table, false, ao_finish_steps());
    // The event is armed for one tick and the tick is given by hand before the framework runs, so
    // the time-out stays in the queue. The run then gets a source with no ticks, and the one
    // time-out counted can only be the queued one.
    objects[0].te.armX(1);
    QF_tickX_(0);
    EXPECT_EQ(objects[0].queueLength(), 1U);
    qf_test::CountedTicks none(0);
    qf::set_tick_source(&none);
    QF_run();
    EXPECT_EQ(objects[0].timeouts, 1);
}

// The one-vat counter advances only on rows with a priority, the split counter on every row. Both
// sequences must therefore be free of gaps and duplicates.
TEST(StartTable, PrioritiesRunOneToTwentyFiveOrTwentySevenInTableOrder)
{
    std::uint8_t one = 0;
    std::uint8_t split = 0;
    for (const auto& row : ao_start_table()) {
        if (row.prio != 0) {
            EXPECT_EQ(row.prio, ++one) << row.name;
        }
        EXPECT_EQ(row.prio_split, ++split) << row.name;
        EXPECT_GT(row.queue_len, 0U) << row.name;
    }
    EXPECT_EQ(one, 25);
    EXPECT_EQ(split, 27);
}

TEST(StartTable, TheProgramsBootstrapReleasesTheWaitingTasksAndRunsUntilStopped)
{
    OwnTaskHandles own;
    CommandRecorder commands;  // bringing up CAN must not touch this machine
    qf_test::Framework fw(qf::Mode::threaded);
    QF_init();
    // The bootstrap does not return until the framework is stopped, so it needs a thread of its
    // own. The startup handle points at the test thread, which therefore receives the started
    // flag.
    std::thread framework([] { ao_bootstrap(); });
    EXPECT_EQ(os_evt_wait(AO_STARTED_FLAG, 5000, 0), OS_R_OK);
    // The started flag follows the release of the tasks.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The event flag can arrive before the counter changes, so the counter is polled, with a
    // deadline that keeps a failed start from hanging the test.
    while (g_framework_started.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(g_framework_started.load(), 1U);
    // Stopping must come before the join, which would otherwise wait for a run that does not end.
    QF_stop();
    framework.join();
}

}  // namespace
