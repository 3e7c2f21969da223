/*
 * Checks the task, event flag, delay and mutex calls with real threads. Flags belong to a task and
 * stay pending until a wait takes them, so a sender needs the task's id, and the Waiter helper
 * hands it out as soon as its thread has one. Results come back through atomics that start at -1,
 * which lets the tests tell a wait still running from one that has returned.
 */
#include "platform/os_layer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Runs a body in a thread and reports its id once it has one.
class Waiter {
public:
    template <typename F>
    explicit Waiter(F body)
        : thread_([this, body] {
              // The id is stored before the body runs, because the constructor spins until it sees
              // it and the body may block for long.
              id_.store(os_tsk_self());
              body();
          })
    {
        while (id_.load() == OsTaskId::none)
            std::this_thread::yield();
    }
    // Joining means that the body has to end by itself; a wait that is not satisfied would hang
    // the test here.
    ~Waiter() { thread_.join(); }
    OsTaskId id() const { return id_.load(); }

private:
    // Declared before the thread, so it is initialised by the time the thread stores into it.
    std::atomic<OsTaskId> id_{OsTaskId::none};
    std::thread thread_;
};

TEST(OsEventFlags, AnyWaitReturnsTheReceivedFlagsAndConsumesTheMaskOnly)
{
    std::atomic<int> rc{-1};
    std::atomic<int> got{-1};
    std::atomic<int> second{-1};
    std::atomic<bool> go{false};
    Waiter w([&] {
        // Holds the wait back until flags 1, 4 and 8 are all set, so the result does not depend on
        // timing.
        while (!go.load())
            std::this_thread::yield();
        rc = os_evt_wait(7, OS_WAIT_FOREVER, 0);
        got = os_evt_get();
        // The flag 8 set meanwhile is still pending.
        second = os_evt_wait(8, 0, 0);
    });
    os_evt_set(1 | 4, w.id());
    os_evt_set(8, w.id());
    go = true;
    while (second.load() < 0)
        std::this_thread::yield();
    EXPECT_EQ(rc.load(), OS_R_OK);
    // Of the mask 7 only 1 and 4 had arrived, giving 5. Flag 8 lies outside the mask and is
    // neither reported nor consumed.
    EXPECT_EQ(got.load(), 5);
    EXPECT_EQ(second.load(), OS_R_OK);
}

TEST(OsEventFlags, AllWaitKeepsWaitingUntilEveryFlagArrived)
{
    std::atomic<int> rc{-1};
    std::atomic<int> got{-1};
    Waiter w([&] {
        const int r = os_evt_wait(3, OS_WAIT_FOREVER, 1);
        got = os_evt_get();
        // Stored last, since the test thread watches rc and reads got once rc has changed.
        rc = r;
    });
    os_evt_set(1, w.id());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Flag 1 alone does not satisfy the mask 3, so the wait is still running after 50 ms.
    EXPECT_EQ(rc.load(), -1);
    os_evt_set(2, w.id());
    while (rc.load() < 0)
        std::this_thread::yield();
    EXPECT_EQ(rc.load(), OS_R_OK);
    EXPECT_EQ(got.load(), 0);  // result flags belong to "any" waits only
}

TEST(OsEventFlags, TimedWaitLastsAtLeastItsTimeAndLeavesFlagsPending)
{
    // The main thread lives on from test to test: clear what others set on it.
    os_evt_wait(0xFFFF, 0, 0);
    os_evt_set(16, os_tsk_self());
    const auto start = Clock::now();
    EXPECT_EQ(os_evt_wait(1, 500, 0), OS_R_TIMEOUT);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(500));
    // The timed-out wait on flag 1 has not used up flag 16, and a timeout of 0 picks it up at
    // once.
    EXPECT_EQ(os_evt_wait(16, 0, 0), OS_R_OK);
}

TEST(OsEventFlags, TimedWaitIsNotCutShortBySetsOfOtherFlags)
{
    std::atomic<int> rc{-1};
    Clock::duration waited{};
    Waiter w([&] {
        const auto start = Clock::now();
        const int r = os_evt_wait(1, 300, 0);
        // A plain variable is enough, as it is written before the atomic rc and read only after rc
        // has changed.
        waited = Clock::now() - start;
        rc = r;
    });
    // Ten wake-ups spread over about 100 ms fall inside the 300 ms wait. None of them may end it
    // early.
    for (int i = 0; i < 10; ++i) {
        os_evt_set(2, w.id());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    while (rc.load() < 0)
        std::this_thread::yield();
    EXPECT_EQ(rc.load(), OS_R_TIMEOUT);
    EXPECT_GE(waited, std::chrono::milliseconds(300));
}

TEST(OsEventFlags, SetForNoTaskIsHarmless)
{
    os_evt_set(1, OsTaskId::none);
    SUCCEED();
}

TEST(OsTasks, CreatedTaskRunsAndCanBeCancelledWhileWaiting)
{
    // Static, because the task body is a lambda without captures and can reach only static
    // variables.
    static std::atomic<int> state{0};
    state = 0;
    const OsTaskId id = os_tsk_create(
        [] {
            state = 1;
            os_evt_wait(1, OS_WAIT_FOREVER, 0);
            state = 2;  // never reached: cancelled inside the wait
        },
        3, nullptr, 1024, 0);
    ASSERT_NE(id, OsTaskId::none);
    while (state.load() != 1)
        std::this_thread::yield();
    // State 1 is set just before the wait, so the pause gives the task time to get into it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(os_tsk_delete(id), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(state.load(), 1);
}

TEST(OsTasks, DefaultAttributeTaskIsJoinable)
{
    static std::atomic<int> ran{0};
    ran = 0;
    const OsTaskId id = os_tsk_create([] { ran = 1; }, 9, nullptr, 32 * 1024, 1);
    ASSERT_NE(id, OsTaskId::none);
    EXPECT_EQ(os_tsk_join(id), OS_R_OK);
    EXPECT_EQ(ran.load(), 1);
}

TEST(OsTasks, StackSizesHaveAFloorOf64KiB)
{
    EXPECT_EQ(os_stack_size_for(1024), 64u * 1024);
    EXPECT_EQ(os_stack_size_for(0), 64u * 1024);
    // 0x10000 is exactly the 64 KiB floor, and 0x20000 is passed through as 128 KiB.
    EXPECT_EQ(os_stack_size_for(0x10000), 64u * 1024);
    EXPECT_EQ(os_stack_size_for(0x20000), 128u * 1024);
}

TEST(OsDelay, NegativeDelayFailsAtOnce)
{
    // Cleared first, so an error number left by an earlier call cannot satisfy the check.
    errno = 0;
    EXPECT_EQ(os_dly_wait(-5), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(os_dly_wait(0), 0);
}

TEST(OsMutex, WaitSucceedsOnceTheHolderReleases)
{
    OsMutex m;
    ASSERT_EQ(os_mut_init(&m), OS_R_OK);
    ASSERT_EQ(os_mut_wait(&m, 0xFFFF), OS_R_OK);
    std::atomic<int> rc{-1};
    std::thread other([&] {
        const int r = os_mut_wait(&m, 0xFFFF);
        os_mut_release(&m);
        rc = r;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // After 100 ms the second thread has no result yet, so its wait is held up by the mutex and
    // ends only after the release below.
    EXPECT_EQ(rc.load(), -1);
    EXPECT_EQ(os_mut_release(&m), OS_R_OK);
    other.join();
    EXPECT_EQ(rc.load(), OS_R_OK);
}

TEST(OsMutex, WaitTimesOutWhileHeld)
{
    OsMutex m;
    ASSERT_EQ(os_mut_init(&m), OS_R_OK);
    ASSERT_EQ(os_mut_wait(&m, 10), OS_R_OK);
    std::atomic<int> rc{-1};
    // The wait runs in another thread, so that it meets a mutex held by someone else.
    std::thread other([&] { rc = os_mut_wait(&m, 50); });
    other.join();
    // A mutex wait that runs out of time gives OS_R_ERROR, unlike an event wait, which gives
    // OS_R_TIMEOUT.
    EXPECT_EQ(rc.load(), OS_R_ERROR);
    os_mut_release(&m);
}

}  // namespace
