// The CAN manager on a hand-driven tick, with the real send path on an
// emulated bus: the periodic frames each second, the request flags, the
// filter-board watch (E64) and the bus watch (E53).
#include "can/can_link.h"
#include "can/can_manager.h"
#include "can/can_send.h"
#include "can_world.h"
#include "signal_counter.h"
#include "canbus/can_hub.h"
#include "control/clock/clock_ao.h"
#include "control/errors/error_manager.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "platform/command_runner.h"
#include "platform/platform_signals.h"
#include "qf/qf_test.h"
#include "testkit/can_capture.h"
#include "testkit/temp_root.h"
#include "testkit/trace_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <vector>

namespace {

// The zeros mark these events as static ones, which the framework does not recycle, so the same
// constant can be posted again and again.
constexpr QEvt kStart{CAN_MANAGER_START_SIG, 0, 0};
constexpr QEvt kFibPeriodic{FIB_PERIODIC_MESSAGE_SIG, 0, 0};
constexpr QEvt kSecond{TICK_1S_SIG, 0, 0};
// Framework ticks in one second of the manager; every time in these tests is counted in them.
constexpr unsigned SECOND = 100;


// The ids of the periodic block on node 0 of a full-vat fryer, in order.
const std::vector<std::uint32_t> PERIODIC_IDS{0x0F, 0x15, 0x1B, 0x24, 0x31, 0x31, 0x33, 0x24D};

// Keeps the order and the repeats, so comparing two lists also checks how many frames were sent
// and in what sequence.
std::vector<std::uint32_t> ids(const std::vector<CanMsg>& frames)
{
    std::vector<std::uint32_t> out;
    for (const CanMsg& m : frames)
        out.push_back(m.id);
    return out;
}

// Runs the manager and the error manager on ticks that the test drives, with the real link
// connected to a hub inside the process. Each test begins with the manager waiting for its start
// signal.
class CanManagerTest : public ::testing::Test {
protected:
    CanManagerTest()
    {
        ::unsetenv("UIC_CANBUS");
        nvm_reset_memory();
        CAN_txFailureCountReset();
        EXPECT_TRUE(hub.start());
        // The hub has to run before the link starts, and the link has to be a member of it before
        // any frame is sent.
        EXPECT_EQ(CAN_StartRx(), 1);
        EXPECT_TRUE(hub.wait_members(1, 5000));
        RTC_init();
        ERROR_init();
        CAN_Init_Manager();
        fw.start(*ERROR_getAO(), 13, 24);
        fw.start(*CAN_getAO(), 14, 60);
        fw.start(listener, 16, 8);
        // The E53 and E64 tests read the error manager's mask, and a disabled error manager does
        // not record errors, as the service mode test shows.
        ERROR_enable(ERROR_getAO(), 1);
        fw.settle();
    }
    ~CanManagerTest() override
    {
        // A manager that is not started takes no posts: the started one's
        // queue goes with this test's framework, and later tests of the same
        // process send frames.
        CAN_Init_Manager();
        // The hub is a member and is destroyed only after this body, so the link closes while its
        // bus still exists.
        CAN_StopRx();
        CAN_txFailureCountReset();
        nvm_reset_memory();
    }

    CanManager& manager() { return *CAN_getAO(); }
    // Lets the framework handle the event before returning, so a test can check the result on the
    // next line.
    void post(QEvt const* e)
    {
        QACTIVE_POST(&manager(), e);
        fw.settle();
    }
    // Starts the manager and makes one send succeed, as the start-up does.
    void start_running()
    {
        // The start signal alone is not enough: the periodic block waits for a first successful
        // send, which the reboot command provides. Its frame is then cleared from the capture so
        // that tests see only what comes later.
        post(&kStart);
        CAN_Send_UI_Reboot_Cmd(0);
        fw.settle();
        sent.clear();
    }
    // Each system error is one bit of the mask, at the position of its id.
    bool system_error(std::uint32_t id) { return (ERROR_activeMaskGet(ERROR_getAO(), ERROR_KIND_SYSTEM) >> id) & 1u; }
    // Sends n frames through the link (failing while the port is closed).
    void sends(int n)
    {
        const CanMsg m{0x7A, {1}, 1};
        for (int i = 0; i < n; ++i) {
            // Settling after every send lets the manager handle each result on its own, so a test
            // can stop exactly before or after the failure that matters.
            CAN_Send(&m);
            fw.settle();
        }
    }

    TempRoot root;
    CommandRecorder commands;
    // Takes its socket path from the temporary root, which therefore has to be declared above it.
    CanHub hub{root.host("/tmp/canbus/can0")};
    CanWorld w;
    SignalCounter listener{FIB_ERROR_SIG};
    qf_test::Deterministic fw;
    CanCapture sent;
};

// Checks both conditions of the periodic block: a send must have succeeded, and the full second
// must be over. After 99 ticks there is still nothing; the hundredth brings all eight frames.
TEST_F(CanManagerTest, SendsTheBoardsPeriodicStatusEverySecondOnceASendHasSucceeded)
{
    post(&kStart);
    fw.tick(SECOND);
    EXPECT_TRUE(sent.frames().empty()) << "nothing has been written yet";
    CAN_Send_UI_Reboot_Cmd(0);
    fw.settle();
    sent.clear();
    fw.tick(SECOND - 1);
    EXPECT_TRUE(sent.frames().empty());
    fw.tick(1);
    EXPECT_EQ(ids(sent.frames()), PERIODIC_IDS);
    for (int s = 0; s < 3; ++s) {
        sent.clear();
        fw.tick(SECOND);
        EXPECT_EQ(ids(sent.frames()), PERIODIC_IDS) << "second " << s;
    }
}

TEST_F(CanManagerTest, ASplitFryerAlsoSendsTheLeftVatsStatisticsAndNodeThreeItsOwnIds)
{
    NVM_paramSetValue(VAT_LIB_SIZE, 1);
    NVM_paramSetValue(UI_NODE_ID, 3);
    start_running();
    fw.tick(SECOND);
    // Five of the ids move with the node, for example 0x0F + 3 = 0x12 and 0x24D + 3 = 0x250, while
    // 0x24 and 0x31 stay. The second 0x250 is the extra vat of a split fryer; the first data byte
    // tells them apart.
    EXPECT_EQ(ids(sent.frames()), (std::vector<std::uint32_t>{0x12, 0x18, 0x1E, 0x24, 0x31, 0x31, 0x36, 0x250, 0x250}));
    const auto stats = sent.frames(0x250);
    EXPECT_EQ(stats[0].data[0], 0);
    EXPECT_EQ(stats[1].data[0], 1);
}

TEST_F(CanManagerTest, RequestFlagsBecomeFramesAtTheNextTickAndAreCleared)
{
    start_running();
    struct Flag {
        ParamId flag;
        std::vector<std::uint32_t> frames;
    };
    // In the order they are served: the periodic block's flags after its
    // status frames, then the flags of every tick.
    const Flag flags[] = {
        {SYSTEM_SETTINGS_SEND_PENDING, {0x2E}},
        {LANGUAGE_SEND_PENDING, {0x10B}},
        {ACCESS_CODES_SEND_PENDING, {0x160, 0x160, 0x160, 0x160}},
        {ACCESS_CODE_SEND_PENDING, {0x160}},
        {DST_SEND_PENDING, {0x161}},
        {BLOWER_TYPE_SEND_PENDING, {0x166}},
        {FILTER_TIMES_SEND_PENDING, {0x167}},
        {SCREEN_SAVER_SEND_PENDING, {0x170}},
        {DATE_MESSAGES_PENDING, {0x27, 0x2E, 0x161, 0x654}},
        {CONFIG_MESSAGES_PENDING, {0x01, 0x1D0, 0x340, 0x341, 0x342, 0x1A3}},
        {FILTER_PAD_SEND_PENDING, {0x43}},
        {FIB_RESET_SEND_PENDING, {0x109}},
        {FIB_OUTPUT_SEND, {0x21}},
    };
    // All flags are raised together, so the list checks the serving order as well as the frames:
    // first the status frames, then the groups in table order. Some ids, such as 0x2E and 0x161,
    // come up in more than one group.
    std::vector<std::uint32_t> expected = PERIODIC_IDS;
    for (const Flag& f : flags) {
        NVM_paramSetValue(f.flag, 1);
        expected.insert(expected.end(), f.frames.begin(), f.frames.end());
    }
    w->passcode_level = 3;
    // Expected behind the node bit of node 0, as 1, 8. Of the four outputs only the first and the
    // last are set, so the two between them must be sent as zero.
    NVM_paramSetValue(FIB_RESET_VALUE, 8);
    NVM_paramSetValue(FIB_OUTPUT_1, 1);
    NVM_paramSetValue(FIB_OUTPUT_4, 4);
    fw.tick(SECOND);
    EXPECT_EQ(ids(sent.frames()), expected);
    for (const Flag& f : flags)
        EXPECT_EQ(NVM_paramGetValue(f.flag), 0u) << f.flag;
    // The first four 0x160 frames are the levels 0 to 3; index 4 is the single code sent for
    // passcode_level, here level 3.
    EXPECT_EQ(sent.frames(0x160)[4].data[7], 0xF3) << "the level being changed";
    EXPECT_EQ(CanCapture::bytes(sent.frames(0x109)[0]), (std::vector<std::uint8_t>{1, 8}));
    EXPECT_EQ(CanCapture::bytes(sent.frames(0x21)[0]), (std::vector<std::uint8_t>{1, 1, 0, 0, 4}));

    sent.clear();
    fw.tick(SECOND);
    EXPECT_EQ(ids(sent.frames()), PERIODIC_IDS) << "each request is served once";
}

// Sets the system-settings request again while its frame is being sent: a
// request made after the flag was taken must survive for the next tick.
std::atomic<bool> g_request_again{false};
// Runs inside the send itself. The exchange lets it repeat the request only once; otherwise every
// served request would raise a new one.
void request_again_on_settings(const CanMsg& m)
{
    if (m.id == 0x2E && g_request_again.exchange(false))
        NVM_paramSetValue(SYSTEM_SETTINGS_SEND_PENDING, 1);
}

// The flag has to be cleared before the frame is sent. If it were cleared afterwards, the request
// made during the send would be wiped and the second tick would send no 0x2E.
TEST_F(CanManagerTest, ARequestMadeWhileItsFlagIsServedIsNotLost)
{
    start_running();
    const CanSendObserver previous = CAN_SendObserverSet(request_again_on_settings);
    g_request_again = true;
    NVM_paramSetValue(SYSTEM_SETTINGS_SEND_PENDING, 1);
    fw.tick(SECOND);
    // The observer is put back before the next capture is opened, so the second request is only
    // recorded and not repeated.
    CAN_SendObserverSet(previous);
    EXPECT_EQ(NVM_paramGetValue(SYSTEM_SETTINGS_SEND_PENDING), 1u);
    CanCapture again;
    fw.tick(SECOND);
    EXPECT_EQ(again.frames(0x2E).size(), 1u);
    EXPECT_EQ(NVM_paramGetValue(SYSTEM_SETTINGS_SEND_PENDING), 0u);
}

TEST_F(CanManagerTest, StoppingThePeriodicSendsKeepsServingTheEveryTickFlags)
{
    start_running();
    CAN_PeriodicTxStop();
    fw.settle();
    EXPECT_FALSE(manager().periodicEnabled());
    NVM_paramSetValue(SYSTEM_SETTINGS_SEND_PENDING, 1);
    NVM_paramSetValue(FILTER_PAD_SEND_PENDING, 1);
    for (int s = 0; s < 3; ++s)
        fw.tick(SECOND);
    // Over three seconds the filter pad flag gives one frame, while the settings flag stays raised
    // because only the stopped block serves it.
    EXPECT_EQ(ids(sent.frames()), (std::vector<std::uint32_t>{0x43}));
    EXPECT_EQ(NVM_paramGetValue(SYSTEM_SETTINGS_SEND_PENDING), 1u) << "waits for the periodic block";
}

TEST_F(CanManagerTest, ADuplicateUnitSendsNoPeriodicStatus)
{
    start_running();
    // The board reports itself as a duplicate unit and must stay silent. Once that is over, the
    // test makes a send succeed before it expects the block again.
    w->fib_duplicate = 1;
    fw.tick(SECOND);
    EXPECT_TRUE(sent.frames().empty());
    w->fib_duplicate = 0;
    CAN_Send_UI_Reboot_Cmd(0);
    fw.settle();
    sent.clear();
    fw.tick(SECOND);
    EXPECT_EQ(ids(sent.frames()), PERIODIC_IDS);
}

// The lists record each show or hide call in order. The demo icon is shown once for modes 1 and 2
// but hidden again on every tick in mode 0, which gives two false entries; the status icon is
// called only on a change.
TEST_F(CanManagerTest, IconsFollowDemoModeAndThePanSwitch)
{
    start_running();
    NVM_paramSetValue(DEMO_MODE, 1);
    NVM_paramSetValue(FILTER_PAN_SWITCH, 0);
    fw.tick(SECOND);
    EXPECT_EQ(w->demo_icon, (std::vector<bool>{true}));
    EXPECT_TRUE(w->status_icon.empty()) << "hidden only once shown";
    NVM_paramSetValue(DEMO_MODE, 2);
    NVM_paramSetValue(FILTER_PAN_SWITCH, 1);
    fw.tick(SECOND);
    EXPECT_EQ(w->demo_icon, (std::vector<bool>{true}));
    EXPECT_EQ(w->status_icon, (std::vector<bool>{true}));
    NVM_paramSetValue(DEMO_MODE, 0);
    NVM_paramSetValue(FILTER_PAN_SWITCH, 0);
    fw.tick(SECOND);
    fw.tick(SECOND);
    EXPECT_EQ(w->demo_icon, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(w->status_icon, (std::vector<bool>{true, false}));
    // Not for an unknown vat layout.
    NVM_paramSetValue(VAT_LIB_SIZE, 2);
    NVM_paramSetValue(FILTER_PAN_SWITCH, 1);
    fw.tick(SECOND);
    EXPECT_EQ(w->status_icon, (std::vector<bool>{true, false}));
}

TEST_F(CanManagerTest, ASilentFilterBoardRaisesE64OnceAfterAMinuteUntilItSpeaksAgain)
{
    TraceCapture trace;
    start_running();
    fw.tick(50 * SECOND);
    // The minute is counted from the board's last message, not from the start: the error is due
    // 110 seconds after the start, and not one tick earlier.
    post(&kFibPeriodic);  // the board speaks at 50 s: another minute from here
    fw.tick(60 * SECOND - 1);
    EXPECT_FALSE(system_error(SYSTEM_ERROR_E64));
    EXPECT_EQ(NVM_paramGetValue(FIB_MISSING), 0u);
    fw.tick(1);
    EXPECT_TRUE(system_error(SYSTEM_ERROR_E64));
    EXPECT_EQ(NVM_paramGetValue(FIB_MISSING), 1u);
    EXPECT_EQ(w->fib_missing_posts, 1);
    EXPECT_EQ(listener.count, 1);
    EXPECT_TRUE(trace.contains("FIB_BOARD_MISSING "));
    // Three more silent minutes must not raise the error, post to the screen or publish the signal
    // again.
    fw.tick(180 * SECOND);
    EXPECT_EQ(w->fib_missing_posts, 1) << "raised once";
    EXPECT_EQ(listener.count, 1);

    post(&kFibPeriodic);
    EXPECT_FALSE(system_error(SYSTEM_ERROR_E64));
    EXPECT_EQ(NVM_paramGetValue(FIB_MISSING), 0u);
    EXPECT_EQ(w->fib_starts, 1);
    EXPECT_TRUE(trace.contains("FIB_PERIODIC_MESSAGE true"));
    // Only the first message after a silence starts the board again; this second one must leave
    // the count at 1.
    post(&kFibPeriodic);
    EXPECT_EQ(w->fib_starts, 1) << "started only when it had been missing";
    fw.tick(60 * SECOND);
    EXPECT_TRUE(system_error(SYSTEM_ERROR_E64)) << "the watch runs again";
    EXPECT_EQ(listener.count, 2);
}

TEST_F(CanManagerTest, TheTwentyFirstFailedSendRaisesE53AgainAfterEachRecovery)
{
    TraceCapture trace;
    start_running();
    for (int episode = 1; episode <= 2; ++episode) {
        SCOPED_TRACE(testing::Message() << "episode " << episode);
        // Closing the port makes every write fail while the hub keeps running. Twenty failures in
        // a row are tolerated and the next one raises the error.
        ASSERT_EQ(CAN_deinit(CAN_PORT), 0);
        sends(20);
        EXPECT_FALSE(system_error(SYSTEM_ERROR_E53));
        EXPECT_FALSE(manager().busErrorFlag());
        sends(1);
        EXPECT_TRUE(system_error(SYSTEM_ERROR_E53));
        EXPECT_TRUE(manager().busErrorFlag());
        sends(5);  // consumed
        // While the writes fail the state logs every tenth second.
        trace.clear();
        // Publishes the seconds directly instead of ticking the framework; twenty of them must
        // give two log lines.
        for (int s = 0; s < 20; ++s)
            QF_publish_(&kSecond);
        fw.settle();
        EXPECT_EQ(trace.count("CAN COMMUNICATION ERROR, reinit"), 2);

        ASSERT_EQ(CAN_init(CAN_PORT, CAN_BITRATE, CAN_INTERFACE), 0);
        // One successful send clears the error and sets the failure count to zero, so the second
        // episode again needs the full 21 failures.
        sends(1);
        EXPECT_FALSE(system_error(SYSTEM_ERROR_E53));
        EXPECT_FALSE(manager().busErrorFlag());
        EXPECT_EQ(CAN_txFailureCount(), 0);
        // Back in the running state the periodic block runs again.
        sent.clear();
        fw.tick(SECOND);
        EXPECT_EQ(ids(sent.frames()), PERIODIC_IDS);
    }
}

TEST_F(CanManagerTest, AFilterBoardStatusAlsoEndsABusError)
{
    start_running();
    ASSERT_EQ(CAN_deinit(CAN_PORT), 0);
    sends(21);
    ASSERT_TRUE(system_error(SYSTEM_ERROR_E53));
    // The port is still closed here, so it is the board's message alone, not a successful write,
    // that ends the error.
    post(&kFibPeriodic);
    EXPECT_FALSE(system_error(SYSTEM_ERROR_E53));
    EXPECT_FALSE(manager().busErrorFlag());
    EXPECT_EQ(CAN_txFailureCount(), 0);
    // A new run of failures is reported again.
    sends(21);
    EXPECT_TRUE(system_error(SYSTEM_ERROR_E53));
    // Reopens the port so that the teardown finds the link as the set-up left it.
    ASSERT_EQ(CAN_init(CAN_PORT, CAN_BITRATE, CAN_INTERFACE), 0);
}

TEST_F(CanManagerTest, TheServiceModeDisablesTheErrorManager)
{
    ASSERT_TRUE(ERROR_getAO()->enabled());
    CAN_ServiceModeEnter();
    fw.settle();
    EXPECT_FALSE(ERROR_getAO()->enabled());
    // With the error manager disabled, setting an error must leave its mask unchanged.
    ERROR_set(ERROR_getAO(), SYSTEM_ERROR_E64, ERROR_KIND_SYSTEM);
    fw.settle();
    EXPECT_FALSE(system_error(SYSTEM_ERROR_E64));
}

TEST_F(CanManagerTest, WaitsForItsStartSignal)
{
    NVM_paramSetValue(FILTER_PAD_SEND_PENDING, 1);
    // This send succeeds, so the start signal is the only thing the manager is still waiting for.
    // Two minutes, twice the E64 limit, must then pass without a frame or an error.
    CAN_Send_UI_Reboot_Cmd(0);
    fw.settle();
    sent.clear();
    fw.tick(120 * SECOND);
    EXPECT_TRUE(sent.frames().empty());
    EXPECT_FALSE(system_error(SYSTEM_ERROR_E64));
    post(&kStart);
    // The request made before the start is kept and served on the first second after it.
    fw.tick(SECOND);
    EXPECT_EQ(sent.frames(0x43).size(), 1u);
}

}  // namespace
