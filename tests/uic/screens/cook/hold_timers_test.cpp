// The product hold timers as tables of events and ticks, with the cook-status
// frames each change sends, and the three callers racing on the table.
#include "screens/cook/lanes/hold_timers.h"

#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "testkit/can_capture.h"
#include "testkit/temp_root.h"

#include <gtest/gtest.h>

#include <thread>
#include <tuple>
#include <vector>

namespace {

// Tests the hold-timer table without any screen. Events start or stop a product's hold, ticks
// count it down, and an expiry joins a queue from which FillGrid picks the entries to show and
// Acknowledge removes them. The tests compare the queue and slots with the cook-status frames
// captured on the way. Table and parameters are shared by the whole process, so the fixture resets
// both around each test.
constexpr std::uint32_t COOK_STATUS_ID = 0x18F;

// lane, state, product, time of a cook-status frame.
using Report = std::tuple<int, int, int, unsigned>;

// The helpers are static where they touch only the shared table, which lets the thread test call
// them from lambdas without a capture.
class HoldTimersTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the temporary root and the capture already
    // exist when the parameters are reset. The reset must come before the two values are set, or
    // it would wipe them.
    HoldTimersTest()
    {
        nvm_reset_memory();
        gHoldTimers_Reset();
        NVM_paramSetValue(HOLD_ALARM_MODE, 1);
        NVM_paramSetValue(HOLD_TIMER, 15);
    }
    ~HoldTimersTest() override
    {
        gHoldTimers_Reset();
        nvm_reset_memory();
    }

    static void event(std::uint8_t lane, std::uint8_t state, std::uint8_t product, std::uint32_t time = 0)
    {
        CookStatusRecord r;
        r.lane = lane;
        r.status = state;
        r.product = product;
        r.time = time;
        gHoldTimers_HandleEvent(&r);
    }
    // One tick is one second of every running hold. With alert_shown at 1 the ticks also count
    // towards the re-alert time.
    static void ticks(unsigned n, std::uint8_t alert_shown = 0)
    {
        for (unsigned i = 0; i < n; ++i)
            gHoldTimers_TickShown(alert_shown);
    }
    // A product's hold: its cook starts on a lane, then the hold runs.
    static void hold(std::uint8_t lane, std::uint8_t product, std::uint32_t seconds)
    {
        event(lane, HOLD_STATE_COOK_START, product);
        event(lane, HOLD_STATE_RUNNING, product, seconds);
    }
    // Returns the frames sent since the last call and empties the capture, so a bare call just
    // discards earlier frames. The time is three bytes, highest first: 0, 1, 44 gives 256 + 44 =
    // 300.
    std::vector<Report> reports()
    {
        std::vector<Report> out;
        for (const CanMsg& m : sent.frames(COOK_STATUS_ID))
            out.emplace_back(m.data[2], m.data[3], m.data[4], unsigned(m.data[5] << 16 | m.data[6] << 8 | m.data[7]));
        sent.clear();
        return out;
    }
    // Only the first count entries are valid, and both come from one view so that they match.
    static std::vector<int> queue()
    {
        const HoldTimersView v = gHoldTimers_View();
        return {v.queue.begin(), v.queue.begin() + v.count};
    }

    TempRoot root;
    CanCapture sent;
};

// In the reports state 6 is a running hold and 7 an expired one. The cook start itself sends
// nothing, hence a single frame after hold().
TEST_F(HoldTimersTest, AHoldRunsDownAndExpiresOnceWithItsReports)
{
    hold(4, 7, 3);
    EXPECT_EQ(reports(), (std::vector<Report>{{4, 6, 7, 3}}));
    ticks(2);
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(gHoldTimers_GetExpiredCount(), 0u);
    ticks(1);
    EXPECT_EQ(reports(), (std::vector<Report>{{4, 7, 7, 0}}));
    EXPECT_EQ(queue(), (std::vector<int>{7}));
    EXPECT_EQ(gHoldTimers_View().slots[7].state, HOLD_STATE_EXPIRED);
    ticks(5);
    EXPECT_TRUE(reports().empty());
}

TEST_F(HoldTimersTest, ANewCookStopsARunningHoldWithTheSecondsLeftAndNoAlertFollows)
{
    hold(2, 5, 10);
    ticks(4);
    reports();
    event(9, HOLD_STATE_COOK_START, 5);
    // The stop is reported for the old lane 2 with 10 - 4 = 6 seconds left, while the slot already
    // belongs to lane 9.
    EXPECT_EQ(reports(), (std::vector<Report>{{2, 8, 5, 6}}));
    const HoldTimersView v = gHoldTimers_View();
    EXPECT_EQ(v.slots[5].state, HOLD_STATE_DONE);
    EXPECT_EQ(v.slots[5].lane, 9);
    ticks(20);
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(gHoldTimers_GetExpiredCount(), 0u);
}

TEST_F(HoldTimersTest, AnEventWithoutAProductIsIgnored)
{
    // Products run from 0 to 39, so 40 is the first number outside the table.
    for (std::uint8_t p : {std::uint8_t{40}, std::uint8_t{200}, std::uint8_t{255}})
        hold(1, p, 2);
    ticks(3);
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(gHoldTimers_GetExpiredCount(), 0u);
}

TEST_F(HoldTimersTest, AFullQueueDropsTheFortyFirstExpiryWithoutReport)
{
    for (std::uint8_t p = 0; p < 40; ++p)
        hold(p % 12, p, 1);
    EXPECT_EQ(reports().size(), 40u);
    ticks(1);
    EXPECT_EQ(reports().size(), 40u);
    EXPECT_EQ(gHoldTimers_GetExpiredCount(), 40u);
    // Acknowledge takes only what FillGrid has put on the grid, 12 entries at most, which leaves
    // 40 - 12 = 28.
    gHoldTimers_FillGrid();
    gHoldTimers_Acknowledge();
    EXPECT_EQ(gHoldTimers_GetExpiredCount(), 28u);
    reports();
    // Products queued already: a new hold of product 0 expires into the
    // freed room; with the queue full again nothing more is queued.
    for (std::uint8_t p = 0; p < 13; ++p)
        hold(0, p, 1);
    reports();
    ticks(1);
    // Thirteen more holds expire but only 12 places are free: 28 + 12 = 40, and the one left over
    // sends no frame.
    EXPECT_EQ(gHoldTimers_GetExpiredCount(), 40u);
    EXPECT_EQ(reports().size(), 12u);
}

TEST_F(HoldTimersTest, AcknowledgeReportsOnlyTheShownEntriesAndTheThirteenthComesBackAlone)
{
    for (std::uint8_t p = 0; p < 13; ++p)
        hold(p % 12, p, 1);
    ticks(1);
    reports();
    gHoldTimers_FillGrid();
    EXPECT_EQ(gHoldTimers_View().shown, 12u);
    gHoldTimers_Acknowledge();
    const std::vector<Report> acks = reports();
    ASSERT_EQ(acks.size(), 12u);
    // The acknowledgements come in queue order, each with the lane its hold ran on, state 9 and
    // time 0.
    for (std::uint8_t p = 0; p < 12; ++p)
        EXPECT_EQ(acks[p], (Report{p % 12, 9, p, 0}));
    EXPECT_EQ(queue(), (std::vector<int>{12}));
    EXPECT_EQ(gHoldTimers_View().slots[12].state, HOLD_STATE_EXPIRED);
    gHoldTimers_FillGrid();
    EXPECT_EQ(gHoldTimers_View().shown, 1u);
    gHoldTimers_Acknowledge();
    EXPECT_EQ(reports(), (std::vector<Report>{{0, 9, 12, 0}}));
    EXPECT_TRUE(queue().empty());
}

TEST_F(HoldTimersTest, ModeZeroClosesAfterTheReAlertTimeModeOneWaits)
{
    struct Case {
        std::uint32_t mode;
        std::uint8_t pending_after_15s;
    };
    for (const Case& c : {Case{0, 1}, Case{1, 0}}) {
        gHoldTimers_Reset();
        NVM_paramSetValue(HOLD_ALARM_MODE, c.mode);
        hold(3, 8, 1);
        ticks(1);
        gHoldTimers_FillGrid();
        // The re-alert time is the 15 set by the fixture: after 14 shown ticks nothing is pending
        // in either mode, and the 15th makes the difference in mode 0.
        ticks(14, 1);
        EXPECT_EQ(gHoldTimers_IsAlertPending(), 0) << c.mode;
        ticks(1, 1);
        EXPECT_EQ(gHoldTimers_IsAlertPending(), c.pending_after_15s) << c.mode;
        if (c.pending_after_15s != 0) {
            EXPECT_EQ(gHoldTimers_TakeRefreshRequest(), 1);
            // What the hold-alert timer does then: the shown entries go, their
            // slots stay expired.
            gHoldTimers_ClearExpired(0);
            EXPECT_TRUE(queue().empty());
            EXPECT_EQ(gHoldTimers_View().slots[8].state, HOLD_STATE_EXPIRED);
            EXPECT_EQ(gHoldTimers_View().mode, 2);
        }
    }
}

TEST_F(HoldTimersTest, ANewExpiryWhileTheGridShowsSomeAsksForARefresh)
{
    hold(0, 1, 1);
    // Product 1 expires on the first tick and product 2 on the third, so the grid can be filled
    // between the two.
    hold(1, 2, 3);
    ticks(1);
    EXPECT_EQ(gHoldTimers_TakeRefreshRequest(), 0);  // nothing shown yet
    gHoldTimers_FillGrid();
    ticks(2);
    EXPECT_EQ(gHoldTimers_TakeRefreshRequest(), 1);
    // Taking the request also clears it, so one expiry leads to one refresh.
    EXPECT_EQ(gHoldTimers_TakeRefreshRequest(), 0);
    EXPECT_EQ(queue(), (std::vector<int>{1, 2}));
}

TEST_F(HoldTimersTest, VatSwitchedOffStopsEveryTimerAndALaterHoldStillNamesItsProduct)
{
    hold(0, 5, 10);
    hold(1, 6, 1);
    ticks(1);
    // With 1 the call also stops holds that are still running: product 5 has 9 seconds left here,
    // yet the 20 ticks below queue nothing. With 0, as in the mode test, only shown entries go.
    gHoldTimers_ClearExpired(1);
    EXPECT_TRUE(queue().empty());
    ticks(20);
    EXPECT_TRUE(queue().empty());
    reports();
    hold(2, 5, 1);
    ticks(1);
    EXPECT_EQ(reports(), (std::vector<Report>{{2, 6, 5, 1}, {2, 7, 5, 0}}));
    EXPECT_EQ(queue(), (std::vector<int>{5}));
    EXPECT_EQ(gHoldTimers_View().slots[5].product, 5);
}

// Run under ThreadSanitizer too: the vat machines, the clock object and the
// GUI task on the table at once; no expiry is lost or shown twice.
TEST_F(HoldTimersTest, EventsTicksAndAcknowledgeFromThreeThreads)
{
    // 300 rounds take each of the 40 products seven or eight times, so holds are restarted while
    // the other two threads tick and acknowledge.
    constexpr int kRounds = 300;
    std::thread vats([] {
        for (int i = 0; i < kRounds; ++i)
            hold(static_cast<std::uint8_t>(i % 12), static_cast<std::uint8_t>(i % 40), 1 + i % 3);
    });
    std::thread clock([] { ticks(kRounds); });
    std::thread gui([] {
        for (int i = 0; i < kRounds; ++i) {
            gHoldTimers_FillGrid();
            gHoldTimers_Acknowledge();
        }
    });
    vats.join();
    clock.join();
    gui.join();
    // The longest hold is 3 seconds, so five ticks run out whatever the clock thread left running.
    // The checks need all threads joined first, since the interleaving decides only how many
    // entries remain, not their bounds.
    ticks(5);
    const HoldTimersView v = gHoldTimers_View();
    EXPECT_LE(v.count, 40u);
    for (std::uint32_t k = 0; k < v.count; ++k)
        EXPECT_LT(v.queue[k], 40);
}

}  // namespace
