/*
 * Drives the soft timer table by hand, one TIMER_Tick at a time, and checks when callbacks fire
 * and what the slots hold. The fixture's tick() raises g_tick before it calls TIMER_Tick, and the
 * callbacks append g_tick to g_fired, so a test compares a list of tick numbers. Callbacks take no
 * argument and therefore share these globals. The table, g_tick and g_fired are reset before each
 * test. A timer has to be created and then started before ticks count it down.
 */
#include "platform/soft_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

int g_tick = 0;
std::vector<int> g_fired;
int g_self = 0;

void record() { g_fired.push_back(g_tick); }
void delete_self()
{
    g_fired.push_back(g_tick);
    // Frees the slot from inside its own callback, while TIMER_Tick is still working on it.
    TIMER_Delete(g_self);
}

class SoftTimers : public ::testing::Test {
protected:
    void SetUp() override
    {
        TIMER_Init();
        g_tick = 0;
        g_fired.clear();
    }
    void tick(int n)
    {
        for (int i = 0; i < n; ++i) {
            ++g_tick;
            TIMER_Tick();
        }
    }
};

TEST_F(SoftTimers, FifteenSlotsThenFullAndTheLowestFreedSlotIsReused)
{
    for (int i = 1; i <= 15; ++i)
        EXPECT_EQ(TIMER_Create(TIMER_TYPE_ONE_SHOT, 10, nullptr), i);
    EXPECT_EQ(TIMER_Create(TIMER_TYPE_ONE_SHOT, 10, nullptr), TIMER_ERR_FULL);
    // Slot 9 is freed before slot 4, yet 4 is handed out first: the choice goes by slot number and
    // not by the order of freeing.
    TIMER_Delete(9);
    TIMER_Delete(4);
    EXPECT_EQ(TIMER_Create(TIMER_TYPE_PERIODIC, 10, nullptr), 4);
    EXPECT_EQ(TIMER_Create(TIMER_TYPE_PERIODIC, 10, nullptr), 9);
    // The table is full again at this point, so the type error takes precedence over the full
    // error.
    EXPECT_EQ(TIMER_Create(3, 10, nullptr), TIMER_ERR_TYPE);
}

TEST_F(SoftTimers, PeriodicReloadThreeFiresEveryFourthTick)
{
    // The period is the reload value plus one tick, so 3 fires on ticks 4, 8 and 12.
    const int t = TIMER_Create(TIMER_TYPE_PERIODIC, 3, record);
    TIMER_Start(t, TIMER_MODE_RELOAD, 0);
    tick(12);
    EXPECT_EQ(g_fired, (std::vector<int>{4, 8, 12}));
}

TEST_F(SoftTimers, OneShotOfReloadZeroFiresOnTheFirstTickOnly)
{
    const int t = TIMER_Create(TIMER_TYPE_ONE_SHOT, 0, record);
    TIMER_Start(t, TIMER_MODE_RELOAD, 0);
    tick(5);
    EXPECT_EQ(g_fired, (std::vector<int>{1}));
    EXPECT_FALSE(TIMER_State(t).running);
}

TEST_F(SoftTimers, PeriodicTimerThatDeletesItselfFiresOnce)
{
    // Reload 1 fires on tick 2 and would fire again on 4. The tick must not rearm or restore a
    // slot that its callback has freed.
    g_self = TIMER_Create(TIMER_TYPE_PERIODIC, 1, delete_self);
    TIMER_Start(g_self, TIMER_MODE_RELOAD, 0);
    tick(10);
    EXPECT_EQ(g_fired, (std::vector<int>{2}));
    EXPECT_EQ(TIMER_State(g_self).type, TIMER_TYPE_FREE);
}

TEST_F(SoftTimers, StartModesAndStartsOfFreeOrInvalidSlots)
{
    const int t = TIMER_Create(TIMER_TYPE_ONE_SHOT, 300, record);
    TIMER_Start(t, 0, 5);  // stores 5 as the new reload
    EXPECT_EQ(TIMER_State(t).reload, 5u);
    // In reload mode the last argument is ignored: the count is loaded with the stored 5, not with
    // 99.
    TIMER_Start(t, TIMER_MODE_RELOAD, 99);
    EXPECT_EQ(TIMER_State(t).count, 5u);
    TIMER_Delete(t);
    TIMER_Start(t, TIMER_MODE_RELOAD, 0);
    EXPECT_FALSE(TIMER_State(t).running);

    // Error results of TIMER_Create passed back in must not touch the table.
    const int u = TIMER_Create(TIMER_TYPE_ONE_SHOT, 300, record);
    TIMER_Start(u, TIMER_MODE_RELOAD, 0);
    EXPECT_EQ(TIMER_State(u).count, 300u);
    // Valid slots are 1 to 15, so both neighbours of the range are tried along with values far
    // outside it.
    for (int bad : {-2, -1, 0, 16, 1000}) {
        TIMER_Start(bad, 0, 1);
        TIMER_Delete(bad);
    }
    EXPECT_FALSE(TIMER_State(0).running);
    EXPECT_TRUE(TIMER_State(u).running);
}

TEST_F(SoftTimers, KeptOneShotStartsOnceAndIsDeletedThroughItsKeeper)
{
    // 0 means that no timer is kept, which works because slot numbers begin at 1.
    std::atomic<int> kept{0};
    TIMER_StartOneShotOnce(kept, 5, record);
    const int slot = kept.load();
    ASSERT_GT(slot, 0);
    EXPECT_TRUE(TIMER_State(slot).running);
    EXPECT_EQ(TIMER_State(slot).count, 5u);
    // A second start while one is kept changes nothing.
    TIMER_StartOneShotOnce(kept, 50, record);
    EXPECT_EQ(kept.load(), slot);
    EXPECT_EQ(TIMER_State(slot).reload, 5u);
    TIMER_DeleteKept(kept);
    EXPECT_EQ(kept.load(), 0);
    EXPECT_EQ(TIMER_State(slot).type, TIMER_TYPE_FREE);
    TIMER_DeleteKept(kept);
    EXPECT_EQ(kept.load(), 0);

    // No free slot: nothing kept.
    for (int i = 1; i <= 15; ++i) TIMER_Create(TIMER_TYPE_ONE_SHOT, 10, nullptr);
    // The keeper stays 0 and does not take the error code, so a later call can try again.
    TIMER_StartOneShotOnce(kept, 5, record);
    EXPECT_EQ(kept.load(), 0);
}

}  // namespace
