// The GUI task's pass counting and the controls of the one-second task.
#include "platform/tasks.h"
#include "system_tasks.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Passes run up to n (1-based), and which of them held each step.
struct Steps {
    std::vector<unsigned> seconds;
    std::vector<unsigned> five_seconds;
    std::vector<unsigned> timer_ticks;
    std::vector<unsigned> full_copies;
};

// Plays n passes of the GUI task without waiting and notes the pass numbers on which each step
// came due. The full copy is asked for before count_pass() and the other steps after it, so the
// order of the calls decides the numbers: the first copy falls on pass 1.
Steps run(unsigned n)
{
    GuiTaskPasses passes;
    Steps s;
    for (unsigned pass = 1; pass <= n; ++pass) {
        if (passes.full_copy_due())
            s.full_copies.push_back(pass);
        passes.count_pass();
        const GuiTaskPasses::AfterWait step = passes.after_wait();
        if (step.second_step)
            s.seconds.push_back(pass);
        if (step.five_second_step)
            s.five_seconds.push_back(pass);
        if (step.timer_tick)
            s.timer_ticks.push_back(pass);
    }
    return s;
}

TEST(GuiTaskPasses, TheFirstSecondStepComesAfterThreeSecondsThenEverySecond)
{
    const Steps s = run(1400);
    // A pass stands for 5 ms, so 600 passes are 3 s and 200 passes are 1 s.
    EXPECT_EQ(s.seconds, (std::vector<unsigned>{600, 800, 1000, 1200, 1400}));
}

TEST(GuiTaskPasses, EveryFifthSecondStepHoldsTheFiveSecondStep)
{
    // 2400 passes hold ten second steps, from 600 to 2400. The fifth is at 600 + 4 * 200 = 1400
    // and the tenth at 2400.
    const Steps s = run(600 + 200 * 9);
    EXPECT_EQ(s.five_seconds, (std::vector<unsigned>{1400, 2400}));
}

TEST(GuiTaskPasses, TheSoftTimersTickOnEveryOtherPassThatIsEvery10Ms)
{
    const Steps s = run(8);
    EXPECT_EQ(s.timer_ticks, (std::vector<unsigned>{1, 3, 5, 7}));
}

TEST(GuiTaskPasses, BeforeTheDesktopRunsTheWholeFrameIsCopiedEvery100Ms)
{
    const Steps s = run(45);
    // 100 ms are 20 passes of 5 ms: 1, 21, 41.
    EXPECT_EQ(s.full_copies, (std::vector<unsigned>{1, 21, 41}));
}

TEST(SecondTickTask, StartsOnceAndStopsWhenItExists)
{
    // Stopping first gives a known start and also tries a stop before this test has started the
    // task.
    stop_second_tick_task();
    EXPECT_EQ(tasks().second_tick.load(), OsTaskId::none);
    start_second_tick_task();
    const OsTaskId first = tasks().second_tick.load();
    EXPECT_NE(first, OsTaskId::none);
    start_second_tick_task();
    // The second start must keep the running task; a new id here would mean two tasks.
    EXPECT_EQ(tasks().second_tick.load(), first);
    stop_second_tick_task();
    EXPECT_EQ(tasks().second_tick.load(), OsTaskId::none);
    stop_second_tick_task();
    EXPECT_EQ(tasks().second_tick.load(), OsTaskId::none);
}

}  // namespace
