// The upgrade HMI object on a hand-driven tick: every flow to its end or its
// hand-over, cancel at each prompt, its waits, the one-second tick task
// stopped and given back on every path, and a stick that is missing, empty
// or pulled. What the object does to the rest of the program is recorded in
// order through its services.
#include "can/gateway_messages.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "qf/qf_test.h"
#include "screens/settings/upgrade/usb_menu_operation.h"
#include "ui/app_flags.h"
#include "upgrade/board_images.h"
#include "upgrade/image_integrity.h"
#include "upgrade/swup_hmi.h"
#include "upgrade/upgrade_signals.h"
#include "upgrade/upgrade_task.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Runs the upgrade object against recording services in place of the rest of the program. A test
// posts a signal or advances the tick, then compares what the log gained with the expected entries
// in their order. World also holds the answers the services give, so a test sets them before the
// signal that makes the object ask. Stops and starts of the one-second task are counted too, since
// a path that stops it has to give it back. Which flow a confirmation leads to depends on the USB
// origin, set before the start.
struct World {
    Log log;
    // 0 stands for a stick that is there; the log export test sets 1 for none.
    int usb = 0;     // USB_Detect
    int export_result = 1;
    std::uint8_t node_result = 1;
    std::uint8_t menu_status = SWUP_STATUS_VALID;
    std::array<std::uint8_t, SWUP_IMAGE_TYPE_COUNT> images{};  // 0 loaded
    int ticks_stopped = 0;  // the one-second task: stops less starts
    int releases = 0;
};
// The service lambdas capture nothing, so they find the running test's World through this pointer.
// It has to be valid for as long as they are installed.
World* g_world = nullptr;
World& w() { return *g_world; }

// Entries are matched to the members of SwupHmiServices by position, so their order must not
// change. Actions are logged; the questions about stick, images and results are answered without
// an entry. Expected logs therefore list what the object did, not what it asked.
const SwupHmiServices kRecording{
    [](std::uint32_t s) { w().log.push_back("state " + std::to_string(s)); },
    [](std::uint8_t b) { w().log.push_back("busy " + std::to_string(b)); },
    [](OsEventFlags f) { w().log.push_back("raise " + std::to_string(f)); },
    [] { w().log.push_back("slave enable"); },
    [] { return w().usb; },
    [] {
        w().log.push_back("export");
        return w().export_result;
    },
    [] {
        w().log.push_back("tick stop");
        ++w().ticks_stopped;
    },
    [] {
        w().log.push_back("tick start");
        --w().ticks_stopped;
    },
    [] {
        w().log.push_back("tick release");
        ++w().releases;
    },
    [](QSignal s) { w().log.push_back("seq " + std::to_string(s)); },
    [](std::uint8_t type) { return w().images[type]; },
    [] { return w().node_result; },
    [] { return w().menu_status; },
};

// The members are public because case tables call them through a SwupHmiTest&; from a test's
// derived class, protected access would not allow that.
class SwupHmiTest : public ::testing::Test {
public:
    SwupHmiTest()
    {
        // The World comes first and the services before init and start, so that whatever the
        // object calls while starting is already recorded.
        g_world = &world;
        nvm_reset_memory();
        gUsbMenuOperation_SetUpgradeOrigin(USB_ORIGIN_NONE);
        GUI_App_SetRemoteUpgrade(0);
        CAN_CBRUpgradeSlaveEnableSetAll(0);
        SWUP_HMI_setServices(&kRecording);
        SWUP_HMI_init();
        fw.start(*SWUP_HMI_getAO(), 21, 32);
        fw.settle();
        // Drops the entries of the start, so a test's first take() holds its own.
        world.log.clear();
    }
    ~SwupHmiTest() override
    {
        // The services are taken out while g_world still points to a World.
        SWUP_HMI_setServices(nullptr);
        gUsbMenuOperation_SetUpgradeOrigin(0);
        GUI_App_SetRemoteUpgrade(0);
        CAN_CBRUpgradeSlaveEnableSetAll(0);
        g_world = nullptr;
    }

    void post(QSignal sig)
    {
        SWUP_HMI_post(sig);
        fw.settle();
    }
    // A second is 100 ticks; tests use fw.tick directly to stop one tick short of a limit.
    void seconds(unsigned n) { fw.tick(n * 100); }
    // Hands over the entries since the last call and empties the log, so each expectation covers
    // one step.
    Log take()
    {
        Log l = world.log;
        world.log.clear();
        return l;
    }
    // Idle -> the USB question (10 s of "INSERT USB...").
    void to_question()
    {
        post(SWUP_START_SIG);
        seconds(10);
        world.log.clear();
    }
    void all_missing() { world.images.fill(1); }

    World world;
    // Declared after world and so destroyed before it: the framework is gone before the World its
    // object logs to.
    qf_test::Deterministic fw;
};

TEST_F(SwupHmiTest, TheSoftwareUpgradeRunsFromTheStickToTheSequencerAndItsCompletion)
{
    post(SWUP_START_SIG);
    EXPECT_EQ(take(), (Log{"state 1"}));
    seconds(9);
    EXPECT_TRUE(take().empty()) << "INSERT USB... for 10 s";
    seconds(1);
    EXPECT_EQ(take(), (Log{"state 2"}));
    post(SWUP_CONFIRM_SIG);
    // The confirmation begins the scan and stops the one-second task. The scan's answer below
    // starts and releases it again before the next prompt is confirmed.
    EXPECT_EQ(take(), (Log{"raise 2", "tick stop"}));
    EXPECT_EQ(SWUP_HMI_getAO()->tickTaskStopped(), 1);
    post(SWUP_IMAGES_SCANNED_SIG);
    EXPECT_EQ(take(), (Log{"tick start", "state 32", "tick release"}));
    post(SWUP_CONFIRM_SIG);
    EXPECT_EQ(take(), (Log{"state 4"}));
    post(SWUP_YES_SIG);
    // 99 ticks and then one more pin the wait down to 100; a single step of a second would hide an
    // early hand-over.
    fw.tick(99);
    EXPECT_TRUE(take().empty()) << "a second before the hand-over";
    fw.tick(1);
    EXPECT_EQ(take(), (Log{"seq 730"}));
    post(SWUP_UPLOAD_DONE_SIG);
    EXPECT_EQ(take(), (Log{"state 39"}));
    // The 30 s run out without the layout's report, so the state stays. Setting the report
    // afterwards brings no completion either.
    seconds(30);
    EXPECT_TRUE(take().empty()) << "stays while the menu layout has not reported";
    GUI_App_SetRemoteUpgrade(SWUP_REMOTE_MENU_DONE);
    post(SWUP_UPLOAD_DONE_SIG);  // ignored: no longer uploading
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(world.ticks_stopped, 0);
    EXPECT_EQ(world.releases, 1);
}

TEST_F(SwupHmiTest, ThirtySecondsAfterTheBoardsTheCompletionIsShownWhenTheLayoutReported)
{
    to_question();
    post(SWUP_CONFIRM_SIG);
    post(SWUP_IMAGES_SCANNED_SIG);
    post(SWUP_CONFIRM_SIG);
    post(SWUP_YES_SIG);
    seconds(1);
    post(SWUP_UPLOAD_DONE_SIG);
    take();
    // The report is there before the 30 s end; the completion then comes at tick 3000 and not at
    // 2999.
    GUI_App_SetRemoteUpgrade(SWUP_REMOTE_MENU_DONE);
    fw.tick(2999);
    EXPECT_TRUE(take().empty());
    fw.tick(1);
    EXPECT_EQ(take(), (Log{"state 7"}));
    post(SWUP_OK_SIG);
    EXPECT_EQ(take(), (Log{"state 8"})) << "after a software upgrade OK asks for the restart and stays";
    post(SWUP_OK_SIG);
    EXPECT_EQ(take(), (Log{"state 8"}));
}

TEST_F(SwupHmiTest, AFailedStepShowsItsFailureByResultAndReturnsToIdle)
{
    // Results 10, 11 and 12 have states of their own; 2 and 9 share state 20.
    const std::pair<std::uint8_t, std::uint32_t> cases[] = {{10, 48}, {11, 46}, {12, 54}, {2, 20}, {9, 20}};
    for (const auto& [result, state] : cases) {
        world.node_result = result;
        // Each round begins in idle, so it also shows that the failure before it returned there.
        post(SWUP_IMAGES_SCANNED_SIG);  // offered by the gateway: no prompts
        seconds(1);
        take();
        post(SWUP_NODE_UPGRADE_FAIL_SIG);
        EXPECT_EQ(take(), (Log{"state " + std::to_string(state), "busy 0"})) << int(result);
    }
}

TEST_F(SwupHmiTest, AFailedTransferReturnsToIdleLeavingTheSequencersFailureShown)
{
    post(SWUP_IMAGES_SCANNED_SIG);
    seconds(1);
    take();
    post(FT_HMI_DONE_SIG);
    EXPECT_EQ(take(), (Log{"busy 0"})) << "no state of its own over CAN COMMUNICATION FAILED";
    // While uploading, this signal would bring state 39; silence shows that the object has left
    // that state.
    post(SWUP_UPLOAD_DONE_SIG);
    EXPECT_EQ(take(), (Log{})) << "idle";
}

TEST_F(SwupHmiTest, CancelAtEachPromptReturnsToIdleAndNoTimeOutFiresLater)
{
    struct Case {
        const char* where;
        // A plain function pointer is enough, as the lambdas capture nothing and get the fixture
        // as their argument.
        void (*reach)(SwupHmiTest&);
        Log expected;
    };
    const Case cases[] = {
        {"insert USB", [](SwupHmiTest& t) { t.post(SWUP_START_SIG); }, {"busy 0"}},
        {"USB inserted?", [](SwupHmiTest& t) { t.to_question(); }, {"busy 0"}},
        {"allow 30 minutes",
         [](SwupHmiTest& t) {
             t.to_question();
             t.post(SWUP_CONFIRM_SIG);
             t.post(SWUP_IMAGES_SCANNED_SIG);
             t.post(SWUP_CONFIRM_SIG);
         },
         {"state 0", "busy 0"}},
        {"menu file list",
         [](SwupHmiTest& t) {
             // With this origin the confirmation leads to the menu file list and not to the scan,
             // so it has to be set before the flow starts.
             gUsbMenuOperation_SetUpgradeOrigin(USB_ORIGIN_MENU_OPERATION);
             t.to_question();
             t.post(SWUP_CONFIRM_SIG);
         },
         {"busy 0"}},
        {"board list",
         [](SwupHmiTest& t) {
             gUsbMenuOperation_SetUpgradeOrigin(USB_ORIGIN_MENU_OPERATION);
             t.to_question();
             t.post(SWUP_CONFIRM_SIG);
             t.post(SWUP_YES_SIG);
         },
         {"busy 0"}},
    };
    for (const Case& c : cases) {
        c.reach(*this);
        take();
        post(SWUP_CANCEL_SIG);
        EXPECT_EQ(take(), c.expected) << c.where;
        // Longer than the waits of 10, 30 and 60 s in these flows, so a timer left armed by the
        // cancel would show itself.
        seconds(61);
        EXPECT_TRUE(take().empty()) << c.where;
        post(SWUP_START_SIG);
        EXPECT_EQ(take(), (Log{"state 1"})) << c.where << ": idle again";
        post(SWUP_CANCEL_SIG);
        take();
        // Otherwise the next case would run with the menu origin.
        gUsbMenuOperation_SetUpgradeOrigin(USB_ORIGIN_NONE);
    }
    EXPECT_EQ(world.ticks_stopped, 0);
}

TEST_F(SwupHmiTest, TheScanWaitsSixtySecondsThenGivesUpSilently)
{
    to_question();
    post(SWUP_CONFIRM_SIG);
    take();
    // One second short of the limit nothing has been given up yet.
    seconds(59);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(SWUP_HMI_getAO()->usbCount(), 1);
    seconds(1);
    // Running out of time gives the tick task back on the way to idle, as an answer to the scan
    // would.
    EXPECT_EQ(take(), (Log{"state 0", "tick start", "busy 0", "tick release"}));
    EXPECT_EQ(world.ticks_stopped, 0);
    EXPECT_EQ(SWUP_HMI_getAO()->tickTaskStopped(), 0);
}

TEST_F(SwupHmiTest, NoStickNoImageAndAPulledStick)
{
    struct Case {
        const char* what;
        QSignal answer;
        bool no_image;
        // 1 loads an IO-board image. The hose setting itself is left alone, so that image does not
        // count and the answer is still "no image".
        std::uint8_t hose;
        Log expected;
        QSignal ack;  // leaves the error; 0: nothing to acknowledge
    };
    const Case cases[] = {
        {"no stick", SWUP_USB_READ_ERROR_SIG, false, 0, {"state 26", "tick start"}, SWUP_USB_ERROR_ACK_SIG},
        {"no image", SWUP_IMAGES_SCANNED_SIG, true, 0, {"state 27", "tick start"}, SWUP_FILE_ERROR_ACK_SIG},
        {"only an IO-board image, no hose", SWUP_IMAGES_SCANNED_SIG, true, 1, {"state 27", "tick start"},
         SWUP_FILE_ERROR_ACK_SIG},
        {"stick pulled", SWUP_USB_ABSENT_SIG, false, 0, {"state 28", "tick start", "busy 0", "tick release"}, 0},
    };
    for (const Case& c : cases) {
        world.images.fill(c.no_image ? 1 : 0);
        if (c.hose == 1) world.images[SWUP_IMAGE_IOB] = 0;
        // A no-image case leaves this at 1, so it is cleared before the next one.
        SWUP_HMI_setUsbUninitialised(0);
        to_question();
        post(SWUP_CONFIRM_SIG);
        take();
        post(c.answer);
        EXPECT_EQ(take(), c.expected) << c.what;
        EXPECT_EQ(SWUP_HMI_isUsbUninitialised(), c.no_image ? 1 : 0) << c.what;
        // The first errors stay on the screen until acknowledged, and release the task only then.
        // A pulled stick has already released it and gone to idle.
        if (c.ack != 0) {
            post(c.ack);
            EXPECT_EQ(take(), (Log{"state 0", "busy 0", "tick release"})) << c.what;
        }
        EXPECT_EQ(world.ticks_stopped, 0) << c.what;
        EXPECT_EQ(SWUP_HMI_getAO()->tickTaskStopped(), 0) << c.what;
    }
}

TEST_F(SwupHmiTest, AnIoBoardImageCountsOnlyWithTheWashDownHose)
{
    all_missing();
    world.images[SWUP_IMAGE_IOB] = 0;
    // With the hose on, the IO-board image alone is enough for the hand-over.
    NVM_paramSetValue(WASH_DOWN_HOSE_ON_OFF, 1);
    post(SWUP_IMAGES_SCANNED_SIG);
    seconds(1);
    EXPECT_EQ(take(), (Log{"seq 730"}));
    // Each other kind alone is enough.
    for (std::uint8_t type : {SWUP_IMAGE_FIB, SWUP_IMAGE_VIB, SWUP_IMAGE_SIB, SWUP_IMAGE_OQS, SWUP_IMAGE_OQS_OC,
                              SWUP_IMAGE_UI0, SWUP_IMAGE_UI1, SWUP_IMAGE_UI2, SWUP_IMAGE_GATEWAY_CONFIG,
                              SWUP_IMAGE_GATEWAY_FIRMWARE, SWUP_IMAGE_PACKAGE}) {
        // After a hand-over the object is uploading, so a new one is started to begin in idle
        // again. The hose stays on, but the IO-board image is now missing, so the one image set
        // below is what leads to the hand-over.
        SWUP_HMI_reset();
        SWUP_HMI_init();
        fw.start(*SWUP_HMI_getAO(), 21, 32);
        fw.settle();
        all_missing();
        world.images[type] = 0;
        take();
        post(SWUP_IMAGES_SCANNED_SIG);
        seconds(1);
        EXPECT_EQ(take(), (Log{"seq 730"})) << int(type);
    }
}

TEST_F(SwupHmiTest, TheMenuFlowOnThisBoardAloneAndDistributed)
{
    gUsbMenuOperation_SetUpgradeOrigin(USB_ORIGIN_MENU_OPERATION);
    to_question();
    post(SWUP_CONFIRM_SIG);
    EXPECT_EQ(take(), (Log{"state 9", "state 37"}));
    post(SWUP_YES_SIG);
    EXPECT_EQ(take(), (Log{"state 38"}));
    // Board 0 is this one. With no other board enabled the scan's answer goes straight to "raise
    // 128", without the "raise 64" of the distributed run below.
    CAN_CBRUpgradeSlaveEnableSet(0, 1);
    post(SWUP_CONFIRM_SIG);
    EXPECT_EQ(take(), (Log{"slave enable", "raise 256", "tick stop"}));
    post(SWUP_IMAGES_SCANNED_SIG);
    EXPECT_EQ(take(), (Log{"state 5", "tick start", "tick release", "raise 128"}));
    post(SWUP_CBR_NODE_DONE_SIG);
    EXPECT_EQ(take(), (Log{"state 7", "state 51"}));
    GUI_App_SetRemoteUpgrade(SWUP_REMOTE_MENU_DONE);
    seconds(30);
    EXPECT_EQ(take(), (Log{"state 7"}));
    post(SWUP_OK_SIG);
    EXPECT_EQ(take(), (Log{"state 8"}));

    // Distributed: another board enabled, so the file goes to the others first.
    SWUP_HMI_reset();
    SWUP_HMI_init();
    fw.start(*SWUP_HMI_getAO(), 21, 32);
    fw.settle();
    // The report set in the first run would otherwise still stand. The enable of board 0 is not
    // cleared, so this board takes part in the second run as well.
    GUI_App_SetRemoteUpgrade(0);
    CAN_CBRUpgradeSlaveEnableSet(2, 1);
    to_question();
    post(SWUP_CONFIRM_SIG);
    post(SWUP_YES_SIG);
    post(SWUP_CONFIRM_SIG);
    take();
    post(SWUP_IMAGES_SCANNED_SIG);
    EXPECT_EQ(take(), (Log{"tick start", "tick release", "raise 64"}));
    // In a distributed run it is this signal, and not the end of the scan, that starts this
    // board's own install.
    post(FT_HMI_PROGRESS_SIG);
    EXPECT_EQ(take(), (Log{"state 5", "raise 128"})) << "this board takes part too";
    post(SWUP_CBR_NODE_FAIL_SIG);
    EXPECT_EQ(take(), (Log{"state 52"}));
    post(SWUP_CANCEL_SIG);
    post(SWUP_OK_SIG);
    post(SWUP_START_SIG);
    EXPECT_TRUE(take().empty()) << "no way out but a restart";
}

TEST_F(SwupHmiTest, ADistributedMenuNotForThisBoardCompletesAfterTheTransfer)
{
    gUsbMenuOperation_SetUpgradeOrigin(USB_ORIGIN_MENU_OPERATION);
    GUI_App_SetRemoteUpgrade(1);  // this board's own flag decides
    // Board 3 is enabled and board 0 is not, so the transfer's signal leads to the completion with
    // no "raise 128" in between.
    CAN_CBRUpgradeSlaveEnableSet(3, 1);
    to_question();
    post(SWUP_CONFIRM_SIG);
    post(SWUP_YES_SIG);
    post(SWUP_CONFIRM_SIG);
    post(SWUP_IMAGES_SCANNED_SIG);
    take();
    post(FT_HMI_PROGRESS_SIG);
    EXPECT_EQ(take(), (Log{"state 7"}));
    // A missing file during the transfer, then its acknowledgement.
    SWUP_HMI_reset();
    SWUP_HMI_init();
    fw.start(*SWUP_HMI_getAO(), 21, 32);
    fw.settle();
    // In idle this starts the upload without prompts. No time passes before the missing file is
    // reported, so the hand-over has not happened yet.
    post(SWUP_IMAGES_SCANNED_SIG);
    take();
    post(SWUP_CBR_FILE_MISSING_SIG);
    EXPECT_EQ(take(), (Log{"state 25"}));
    post(SWUP_FILE_ERROR_ACK_SIG);
    EXPECT_EQ(take(), (Log{"state 0", "busy 0"}));
}

TEST_F(SwupHmiTest, AMenuFileThatFailedItsLoadIsNeverInstalled)
{
    gUsbMenuOperation_SetUpgradeOrigin(USB_ORIGIN_MENU_OPERATION);
    // The bad status is found when the file has been read: state 6 is shown, the tick task is
    // given back and no install is raised.
    world.menu_status = 1;
    to_question();
    post(SWUP_CONFIRM_SIG);
    post(SWUP_YES_SIG);
    post(SWUP_CONFIRM_SIG);
    take();
    post(SWUP_IMAGES_SCANNED_SIG);
    EXPECT_EQ(take(), (Log{"state 6", "tick start", "busy 0", "tick release"}));
    // A success that comes late finds the object idle and changes nothing.
    post(SWUP_CBR_NODE_DONE_SIG);
    EXPECT_TRUE(take().empty());
}

TEST_F(SwupHmiTest, TheMenuFileListReportsAMissingFileAndAMissingStick)
{
    gUsbMenuOperation_SetUpgradeOrigin(USB_ORIGIN_MENU_OPERATION);
    to_question();
    post(SWUP_CONFIRM_SIG);
    take();
    post(SWUP_CBR_FILE_MISSING_SIG);
    EXPECT_EQ(take(), (Log{"state 25"})) << "nothing stopped, nothing released";
    post(SWUP_CANCEL_SIG);
    take();
    to_question();
    post(SWUP_CONFIRM_SIG);
    take();
    // During the software upgrade's scan the same answer also gives "tick start". In the file list
    // the task has not been stopped, so there is nothing to give back.
    post(SWUP_USB_READ_ERROR_SIG);
    EXPECT_EQ(take(), (Log{"state 26"}));
    post(SWUP_CANCEL_SIG);
    EXPECT_EQ(take(), (Log{"busy 0"}));
}

TEST_F(SwupHmiTest, TheLogExportWritesThenShowsItsResultAfterTenSeconds)
{
    gUsbMenuOperation_SetUpgradeOrigin(USB_ORIGIN_EXPORT_LOGS);
    // The export runs at the confirmation, but its result is held back until 10 s have passed,
    // whether good or bad. The origin stays set, so both rounds follow the same path.
    for (int result : {1, 0}) {
        world.export_result = result;
        to_question();
        post(SWUP_CONFIRM_SIG);
        EXPECT_EQ(take(), (Log{"state 9", "export"}));
        post(SWUP_IMAGES_SCANNED_SIG);  // not the export's
        fw.tick(999);
        EXPECT_TRUE(take().empty());
        fw.tick(1);
        EXPECT_EQ(take(), (Log{result == 1 ? "state 7" : "state 52"}));
        post(SWUP_OK_SIG);
        EXPECT_EQ(take(), (Log{"state 0", "busy 0"})) << result;
    }
    // Without a stick the failure comes at once: neither "state 9" nor "export" is logged, and
    // there is no wait of 10 s.
    world.usb = 1;
    to_question();
    post(SWUP_CONFIRM_SIG);
    EXPECT_EQ(take(), (Log{"state 52"})) << "no stick: nothing written";
    post(SWUP_OK_SIG);
    EXPECT_EQ(take(), (Log{"state 0", "busy 0"}));
}

TEST_F(SwupHmiTest, AMenuFromTheMasterIsTakenInIdleAndAfterCompletion)
{
    // A menu sent by the master needs no prompts: from idle the install is raised immediately.
    post(FT_HMI_STATE_SIG);
    EXPECT_EQ(take(), (Log{"state 5", "raise 128"}));
    post(SWUP_CBR_NODE_DONE_SIG);
    GUI_App_SetRemoteUpgrade(SWUP_REMOTE_MENU_DONE);
    seconds(30);
    take();
    // The object now shows the completion of the first menu; a further one is taken there in the
    // same way, with no OK needed first.
    post(FT_HMI_STATE_SIG);
    EXPECT_EQ(take(), (Log{"state 5", "raise 128"}));
}

TEST_F(SwupHmiTest, SignalsOfOthersAreIgnoredEverywhereAndPostsBeforeTheObjectAreDropped)
{
    for (QSignal s : {QSignal{731}, QSignal{732}, SWUP_NO_IMAGE_SIG}) post(s);
    EXPECT_TRUE(take().empty());
    // Takes the object away while the services stay installed, so a post that still had an effect
    // would appear in the log.
    SWUP_HMI_reset();
    SWUP_HMI_post(SWUP_START_SIG);  // no object: traced, nothing else
    SWUP_HMI_post(9999);
    EXPECT_TRUE(take().empty());
    // Puts an object back, so the fixture is taken down in the state it was built in.
    SWUP_HMI_init();
    fw.start(*SWUP_HMI_getAO(), 21, 32);
    fw.settle();
}

}  // namespace
