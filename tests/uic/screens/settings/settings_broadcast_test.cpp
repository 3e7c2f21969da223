// The settings broadcast of the start-up: the burst of setting messages with
// their counting steps, the echo check and what the start-up does with it.
#include "can/panel_messages.h"
#include "can/settings_messages.h"
#include "params/param_ids.h"
#include "params/param_store.h"
#include "process_init.h"
#include "screens/settings/service/settings_broadcast.h"
#include "can/can_link.h"
#include "testkit/can_capture.h"
#include "testkit/temp_root.h"
#include "testkit/trace_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

constexpr std::uint32_t kCountId = 0xA2;
constexpr std::uint32_t kSyncEndId = 0xA4;

std::vector<int> g_waits;
void record_wait(int ms) { g_waits.push_back(ms); }

class SettingsBroadcastTest : public ::testing::Test {
protected:
    SettingsBroadcastTest()
    {
        params_reset_memory();
        for (std::uint8_t n = 0; n < 6; ++n)
            CAN_FryerActiveFrypotSet(n, 0);
        CAN_SettingsEchoClear();
        g_waits.clear();
        iniBroadcastSetWait(record_wait);
    }
    ~SettingsBroadcastTest() override { iniBroadcastSetWait(nullptr); }

    // The count messages' steps, in order.
    std::vector<std::uint8_t> count_steps() const
    {
        std::vector<std::uint8_t> out;
        for (const CanMsg& m : can_.frames(kCountId))
            out.push_back(m.data[0]);
        return out;
    }

    TempRoot root_;
    CanCapture can_;
};

TEST_F(SettingsBroadcastTest, TheStartupBurstSendsEverySettingEachFollowedByACountingStep)
{
    NVM_paramSetValue(VOLUME, 7);
    NVM_paramSetValue(TONE, 2);
    NVM_paramSetValue(UI_NODE_ID, 0);
    startIniSettingsBroadcast();
    sendAllSettingsToNodes();

    // 50 setting messages, each with a step: the counter ends at 51.
    EXPECT_EQ(iniBroadcastCounterGet(), 51);
    const std::vector<std::uint8_t> steps = count_steps();
    ASSERT_EQ(steps.size(), 51U);
    EXPECT_EQ(steps.front(), 2);  // the start of the broadcast
    for (std::size_t i = 1; i < steps.size(); ++i)
        EXPECT_EQ(steps[i], 1) << i;
    // Every message is followed by its step, 50 ms on each side.
    const std::vector<CanMsg> frames = can_.frames();
    for (std::size_t i = 1; i + 1 < frames.size(); i += 2) {
        EXPECT_NE(frames[i].id, kCountId) << i;
        EXPECT_EQ(frames[i + 1].id, kCountId) << i;
    }
    EXPECT_EQ(g_waits.size(), 100U);
    for (int w : g_waits)
        EXPECT_EQ(w, 50);
    // The stored volume and tone, not zeros.
    const std::vector<CanMsg> volume = can_.frames(0x70);
    ASSERT_EQ(volume.size(), 1U);
    EXPECT_EQ(CanCapture::bytes(volume[0]), (std::vector<std::uint8_t>{7, 2}));
    // Twelve filter-off slots, eight automatic menu changes.
    EXPECT_EQ(can_.frames(0x7B).size(), 12U);
    EXPECT_EQ(can_.frames(0x94).size(), 8U);
    EXPECT_EQ(CAN_FryerActiveFrypotGet(0), 1);
}

TEST_F(SettingsBroadcastTest, TheEchoCheckComparesEveryPresentBoardWithTheCounter)
{
    // Fewer than two steps: no check, no wait.
    startIniSettingsBroadcast();
    EXPECT_EQ(checkIniSettingsEcho(), 0);
    EXPECT_TRUE(g_waits.empty());

    iniBroadcastStep();
    iniBroadcastStep();  // counter 3
    g_waits.clear();
    CAN_FryerActiveFrypotSet(0, 1);
    CAN_FryerActiveFrypotSet(2, 1);
    CAN_SettingsEchoSet(0, 3);
    CAN_SettingsEchoSet(2, 2);
    CAN_SettingsEchoSet(4, 9);  // not present: not looked at
    EXPECT_EQ(checkIniSettingsEcho(), 0);
    EXPECT_EQ(g_waits, std::vector<int>{250});
    CAN_SettingsEchoSet(2, 3);
    EXPECT_EQ(checkIniSettingsEcho(), 1);
}

TEST_F(SettingsBroadcastTest, ASingleBoardFryerPassesAsSoonAsItsOwnEchoIsIn)
{
    NVM_paramSetValue(UI_NODE_ID, 0);
    startIniSettingsBroadcast();
    iniBroadcastStep();
    CAN_SettingsEchoSet(0, static_cast<std::uint8_t>(iniBroadcastCounterGet()));
    EXPECT_EQ(checkIniSettingsEcho(), 1);
}

TEST_F(SettingsBroadcastTest, AnEchoTableEntryBeyondTheSixBoardsIsNotKept)
{
    CAN_SettingsEchoSet(6, 5);
    EXPECT_EQ(CAN_SettingsEchoGet(6), 0);
    CAN_FryerActiveFrypotSet(6, 1);
    EXPECT_EQ(CAN_FryerActiveFrypotGet(6), 0);
}

// The start-up's broadcast, on the master only, while one is pending.
TEST_F(SettingsBroadcastTest, OnlyThePendingMasterBroadcastsAndAFailedCheckLeavesItPending)
{
    NVM_paramSetValue(SETTINGS_BROADCAST_PENDING, 1);
    startup_settings_broadcast(1);
    EXPECT_TRUE(can_.frames().empty());
    EXPECT_EQ(NVM_paramGetValue(SETTINGS_BROADCAST_PENDING), 1U);

    NVM_paramSetValue(SETTINGS_BROADCAST_PENDING, 0);
    startup_settings_broadcast(0);
    EXPECT_TRUE(can_.frames().empty());
}

TEST_F(SettingsBroadcastTest, TheMastersBroadcastIsConfirmedByItsOwnEchoAndEndedWithTheSync)
{
    NVM_paramSetValue(SETTINGS_BROADCAST_PENDING, 1);
    NVM_paramSetValue(UI_NODE_ID, 0);
    startup_settings_broadcast(0);
    // Start (2), begin (0), 50 steps (1), end (2); then the sync end.
    const std::vector<std::uint8_t> steps = count_steps();
    ASSERT_EQ(steps.size(), 53U);
    EXPECT_EQ(steps[0], 2);
    EXPECT_EQ(steps[1], 0);
    EXPECT_EQ(steps.back(), 2);
    EXPECT_EQ(can_.frames(kSyncEndId).size(), 1U);
    EXPECT_EQ(NVM_paramGetValue(SETTINGS_BROADCAST_PENDING), 0U);
}

TEST_F(SettingsBroadcastTest, ABoardThatNeverAnswersLeavesTheBroadcastPendingAfterFiveChecks)
{
    NVM_paramSetValue(SETTINGS_BROADCAST_PENDING, 1);
    NVM_paramSetValue(UI_NODE_ID, 0);
    CAN_FryerActiveFrypotSet(1, 1);
    TraceCapture trace;
    startup_settings_broadcast(0);
    EXPECT_TRUE(can_.frames(kSyncEndId).empty());
    EXPECT_EQ(NVM_paramGetValue(SETTINGS_BROADCAST_PENDING), 1U);
    EXPECT_EQ(trace.count("ID=1 E=0, A=51"), 5);
}

// A scripted board 1 on the bus: counts the counting steps as a receiver
// does and answers the closing count with its count, unless told otherwise.
struct ScriptedPeer {
    std::uint16_t count = 0;
    int drop_step = -1;          // this step (1-based) is not counted
    bool lose_final = false;     // the answer to the last closing count is lost
    int closings_left = 0;       // closing counts still to come
    int steps = 0;

    static ScriptedPeer*& current()
    {
        static ScriptedPeer* p = nullptr;
        return p;
    }
    static void observe(const CanMsg& m)
    {
        ScriptedPeer* p = current();
        if (p == nullptr || m.id != kCountId) return;
        switch (m.data[0]) {
        case 0: p->count = 1; break;
        case 1:
            if (++p->steps != p->drop_step) ++p->count;
            break;
        case 2:
            if (--p->closings_left == 0 && p->lose_final) break;
            CAN_SettingsEchoSet(1, static_cast<std::uint8_t>(p->count));
            break;
        default: break;
        }
    }
};

class ScriptedPeerTest : public SettingsBroadcastTest {
protected:
    ScriptedPeerTest()
    {
        ScriptedPeer::current() = &peer_;
        previous_ = CAN_SendObserverSet(&chain);
        NVM_paramSetValue(SETTINGS_BROADCAST_PENDING, 1);
        NVM_paramSetValue(UI_NODE_ID, 0);
        CAN_FryerActiveFrypotSet(1, 1);
        peer_.closings_left = 2;  // the opening count 2 and the closing one
    }
    ~ScriptedPeerTest() override
    {
        CAN_SendObserverSet(previous_);
        ScriptedPeer::current() = nullptr;
    }
    static void chain(const CanMsg& m)
    {
        if (g_previous != nullptr) g_previous(m);
        ScriptedPeer::observe(m);
    }

    ScriptedPeer peer_;
    CanSendObserver previous_ = nullptr;
    static inline CanSendObserver g_previous = nullptr;

    void SetUp() override { g_previous = previous_; }
};

TEST_F(ScriptedPeerTest, APeerThatCountedEveryStepConfirmsTheBroadcast)
{
    startup_settings_broadcast(0);
    EXPECT_EQ(peer_.count, 51);
    EXPECT_EQ(can_.frames(kSyncEndId).size(), 1U);
    EXPECT_EQ(NVM_paramGetValue(SETTINGS_BROADCAST_PENDING), 0U);
}

TEST_F(ScriptedPeerTest, APeerThatMissedAStepFailsTheCheck)
{
    peer_.drop_step = 20;
    startup_settings_broadcast(0);
    EXPECT_EQ(peer_.count, 50);
    EXPECT_TRUE(can_.frames(kSyncEndId).empty());
    EXPECT_EQ(NVM_paramGetValue(SETTINGS_BROADCAST_PENDING), 1U);
}

// The peer answers the opening count with the count of an earlier burst that
// happens to equal this one's; its final answer is lost. That old answer must
// not confirm the burst.
TEST_F(ScriptedPeerTest, AnOldAnswerToTheOpeningCountDoesNotConfirmTheBurst)
{
    peer_.count = 51;
    peer_.lose_final = true;
    startup_settings_broadcast(0);
    EXPECT_TRUE(can_.frames(kSyncEndId).empty());
    EXPECT_EQ(NVM_paramGetValue(SETTINGS_BROADCAST_PENDING), 1U);
}

}  // namespace
