// The board-upgrade sequencer, deterministic: its master and slave chains
// with the pauses answered by hand, what it asks of the other objects and
// the screen in order, and every failure path.
#include "can/firmware_transfer.h"
#include "qf/qf_test.h"
#include "upgrade/board_images.h"
#include "upgrade/swup_hmi.h"
#include "upgrade/swup_seq.h"
#include "upgrade/upgrade_signals.h"
#include "upgrade/upgrade_task.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Holds the answers the rest of the program gives the sequencer and one log of what it was asked.
// The services below read these fields at the moment they are called, so a test sets them before
// it posts the signal that needs them. The defaults describe node 0 with no images, no hose and no
// exchange folder.
struct Fryer {
    Log log;
    std::set<std::uint8_t> loaded;
    std::set<std::uint8_t> received;
    std::uint8_t hose = 0;
    std::uint8_t node = 0;
    std::uint8_t remote_kind = 0;
    int bridge = 0;
    std::uint8_t copy_result = 1;
};
// The services are lambdas without captures, so they reach the current test's fryer through this
// pointer. It must be set before the sequencer can call a service, because note() does not check
// it for null.
Fryer* g_fryer = nullptr;
void note(const std::string& s) { g_fryer->log.push_back(s); }

// Filled by position, so the order must match the members of SwupSeqServices; entries of the same
// shape, such as the two board transfers, could change places without a compile error. The pause
// entry starts no timer: it leaves "pause" in the log, and the test ends the pause itself by
// posting SWUP_SEQ_STEP_SIG.
const SwupSeqServices kServices{
    [](std::uint32_t s) { note("state " + std::to_string(s)); },
    [] { note("pause"); },
    [] { note("clone upgrade"); },
    [] { note("node upgrade"); },
    [] { note("copy flash"); },
    [] { note("SIB transfer"); },
    [] { note("VIB transfer"); },
    [] { note("errors off"); },
    [] { note("board upgrade active"); },
    [](std::uint8_t on) { note(on != 0 ? "usb upgrade on" : "usb upgrade off"); },
    [](std::uint8_t code, std::uint8_t error) { note("ack " + std::to_string(code) + "," + std::to_string(error)); },
    [](QSignal s) { note("hmi " + std::to_string(s)); },
    [](std::uint8_t t) -> std::uint8_t { return g_fryer->loaded.count(t) != 0 ? 1 : 0; },
    [](std::uint8_t t) -> std::uint8_t { return g_fryer->received.count(t) != 0 ? 1 : 0; },
    [] { return g_fryer->hose; },
    [] { return g_fryer->node; },
    [] { return g_fryer->remote_kind; },
    [] { return g_fryer->bridge; },
    [] { return g_fryer->copy_result; },
};

// Kept apart from the gtest fixture so that a table test can build a new rig for each case and
// start from a sequencer that remembers nothing of the case before.
struct SeqRig {
    SeqRig()
    {
        // The pointer and the services are in place before the object starts, so a service called
        // during the start already has a log to write to.
        g_fryer = &fryer;
        SWUP_SEQ_setServices(&kServices);
        SWUP_SEQ_init();
        fw.start(*SWUP_SEQ_getAO(), 24, 32);
        fw.settle();
    }
    ~SeqRig()
    {
        // The sequencer is reset while its services and the fryer still exist; the pointer they
        // write through is cleared last.
        SWUP_SEQ_reset();
        SWUP_SEQ_setServices(nullptr);
        g_fryer = nullptr;
    }
    // Posts the signal and returns what the sequencer did in answer.
    Log on(QSignal sig)
    {
        // Emptying the log first makes the returned copy the answer to this one signal. settle()
        // also lets the object handle what it posts to itself, so a step that passes at once is
        // already over on return.
        fryer.log.clear();
        SWUP_SEQ_post(sig);
        fw.settle();
        return fryer.log;
    }
    Log result(std::uint8_t type, std::uint8_t status)
    {
        fryer.log.clear();
        QF_publish_(qf::new_event<FtResultEvent>(FT_RESULT_SIG, type, status));
        fw.settle();
        return fryer.log;
    }

    // Declared before the framework, so it is destroyed after it and outlives anything still
    // writing to the log.
    Fryer fryer;
    qf_test::Deterministic fw;
};

class SwupSeqTest : public ::testing::Test, public SeqRig {};

TEST_F(SwupSeqTest, TheMasterChainUpgradesEveryBoardInTurn)
{
    // With all images present and the hose on, no step is left out for want of an image. Each
    // "pause" below is answered by one SWUP_SEQ_STEP_SIG, and each board transfer by its own done
    // signal.
    fryer.loaded = {SWUP_IMAGE_SIB, SWUP_IMAGE_VIB, SWUP_IMAGE_FIB, SWUP_IMAGE_IOB, SWUP_IMAGE_UI2};
    fryer.hose = 1;
    EXPECT_EQ(on(SWUP_SEQ_CLONE_START_SIG), (Log{"clone upgrade"}));
    EXPECT_EQ(on(FT_HMI_PROGRESS_SIG), (Log{"errors off", "board upgrade active", "state 10", "pause"}));
    EXPECT_EQ(on(SWUP_SEQ_STEP_SIG), (Log{"SIB transfer"}));
    EXPECT_EQ(on(SIB_TRANSFER_DONE_SIG), (Log{"ack 2,0", "pause"}));
    EXPECT_EQ(on(SWUP_SEQ_STEP_SIG), (Log{"state 11", "pause"}));
    EXPECT_EQ(on(SWUP_SEQ_STEP_SIG), (Log{"VIB transfer"}));
    EXPECT_EQ(on(VIB_TRANSFER_DONE_SIG), (Log{"ack 3,0", "pause"}));
    // The filter board's step passes at once; so does the IO board's.
    EXPECT_EQ(on(SWUP_SEQ_STEP_SIG), (Log{"pause"}));
    EXPECT_EQ(on(SWUP_SEQ_STEP_SIG), (Log{"state 19", "pause"}));
    // The filter and IO boards are acknowledged here, in the last step, and not where their own
    // steps passed. This board's own program comes after them.
    EXPECT_EQ(on(SWUP_SEQ_STEP_SIG),
              (Log{"usb upgrade on", "ack 4,0", "ack 10,0", "node upgrade"}));
    EXPECT_EQ(on(SWUP_NODE_UPGRADE_DONE_SIG),
              (Log{"ack 9,0", "hmi 713", "usb upgrade off", "hmi 713"}));
    EXPECT_EQ(on(SWUP_SEQ_CLONE_START_SIG), (Log{"clone upgrade"})) << "idle again";
}

TEST_F(SwupSeqTest, MissingImagesAreSkippedWithoutTheirAcknowledgements)
{
    fryer.loaded = {SWUP_IMAGE_VIB};
    on(SWUP_SEQ_CLONE_START_SIG);
    EXPECT_EQ(on(FT_HMI_PROGRESS_SIG), (Log{"errors off", "board upgrade active", "pause"}));
    EXPECT_EQ(on(SWUP_SEQ_STEP_SIG), (Log{"pause"})) << "no SIB image: no transfer, no acknowledgement";
    EXPECT_EQ(on(SWUP_SEQ_STEP_SIG), (Log{"state 11", "pause"}));
    EXPECT_EQ(on(SWUP_SEQ_STEP_SIG), (Log{"VIB transfer"}));
    EXPECT_EQ(on(VIB_TRANSFER_DONE_SIG), (Log{"ack 3,0", "pause"}));
    EXPECT_EQ(on(SWUP_SEQ_STEP_SIG), (Log{"pause"}));
    // Without the hose the IO board's step is never entered.
    EXPECT_EQ(on(SWUP_SEQ_STEP_SIG), (Log{"pause"}));
    // Without a UI image no node upgrade is asked for, so the completion follows in the same step
    // without waiting for SWUP_NODE_UPGRADE_DONE_SIG. Neither the filter board nor the IO board is
    // acknowledged.
    EXPECT_EQ(on(SWUP_SEQ_STEP_SIG), (Log{"usb upgrade on", "ack 9,0", "hmi 713", "usb upgrade off", "hmi 713"}));
}

TEST(SwupSeqFib, AQueuedTransferResultDecidesTheFilterBoardsStep)
{
    struct Case {
        const char* what;
        std::uint8_t status;
        Log after;
    };
    const Case cases[] = {
        {"a good result acknowledges the filter board", 0, {"ack 4,0", "usb upgrade on", "node upgrade"}},
        {"a failed one shows its failure and stays", 1, {"state 33"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SeqRig r;
        Fryer& fryer = r.fryer;
        qf_test::Deterministic& f = r.fw;
        // The filter board's image is not loaded, so the "ack 4,0" of the good case can come only
        // from the published result.
        fryer.loaded = {SWUP_IMAGE_UI2};
        for (QSignal s : {SWUP_SEQ_CLONE_START_SIG, FT_HMI_PROGRESS_SIG, SWUP_SEQ_STEP_SIG, SWUP_SEQ_STEP_SIG,
                          SWUP_SEQ_STEP_SIG}) {
            SWUP_SEQ_post(s);
            f.settle();
        }
        // The result waits in the queue ahead of the step's own skip.
        fryer.log.clear();
        // There must be no settle() between this post and the publish. The step would otherwise
        // run to its end, skip included, before the result reached the queue.
        SWUP_SEQ_post(SWUP_SEQ_STEP_SIG);
        QF_publish_(qf::new_event<FtResultEvent>(FT_RESULT_SIG, std::uint8_t{3}, c.status));
        f.settle();
        EXPECT_EQ(fryer.log, c.after);
    }
}

// Each signal is tried at two points: after the progress signal, when the board steps have begun,
// and directly after the start.
TEST_F(SwupSeqTest, ATransferFailureShowsCanCommunicationFailedWithoutACompletion)
{
    for (QSignal failure : {FT_SLAVE_ERROR_SIG, FT_HMI_DONE_SIG}) {
        on(SWUP_SEQ_CLONE_START_SIG);
        on(FT_HMI_PROGRESS_SIG);
        EXPECT_EQ(on(failure), (Log{"state 21", "hmi 761"}));
        EXPECT_EQ(on(SWUP_SEQ_CLONE_START_SIG), (Log{"clone upgrade"})) << "idle again";
        // This second failure also returns the sequencer to idle, which the next round needs for
        // its own start signal.
        EXPECT_EQ(on(failure), (Log{"state 21", "hmi 761"}));
    }
}

TEST_F(SwupSeqTest, BoardFailuresStayOnTheirScreen)
{
    fryer.loaded = {SWUP_IMAGE_SIB, SWUP_IMAGE_VIB};
    on(SWUP_SEQ_CLONE_START_SIG);
    on(FT_HMI_PROGRESS_SIG);
    on(SWUP_SEQ_STEP_SIG);
    EXPECT_EQ(on(SIB_TRANSFER_FAIL_SIG), (Log{"state 22"}));
    EXPECT_EQ(on(SWUP_SEQ_STEP_SIG), (Log{})) << "the upgrade goes no further";
    // A failed board step ignores the pause's end but still accepts a late done signal and carries
    // on from there. The test uses this to reach the VIB step.
    EXPECT_EQ(on(SIB_TRANSFER_DONE_SIG), (Log{"ack 2,0", "pause"}));
    on(SWUP_SEQ_STEP_SIG);
    on(SWUP_SEQ_STEP_SIG);
    EXPECT_EQ(on(VIB_TRANSFER_FAIL_SIG), (Log{"state 23"}));
}

TEST_F(SwupSeqTest, AnUpgradeStartedOnAnotherBoardSkipsTheCopyToTheOthers)
{
    // The hose is on and a filter-board image is loaded, so the node number is the one reason left
    // for passing over those two boards. The start signal also leads straight to the board steps,
    // with no "clone upgrade" asked for.
    fryer.node = 2;
    fryer.loaded = {SWUP_IMAGE_FIB, SWUP_IMAGE_UI2};
    fryer.hose = 1;
    EXPECT_EQ(on(SWUP_SEQ_CLONE_START_SIG), (Log{"errors off", "board upgrade active", "pause"}));
    on(SWUP_SEQ_STEP_SIG);
    on(SWUP_SEQ_STEP_SIG);
    on(SWUP_SEQ_STEP_SIG);
    // Not node 0: no filter-board or IO-board step.
    EXPECT_EQ(on(SWUP_SEQ_STEP_SIG), (Log{"state 19", "pause"}));
}

TEST_F(SwupSeqTest, TheSlaveChainWritesTheReceivedImagesAndKeepsItsCompletion)
{
    fryer.node = 1;
    fryer.remote_kind = 4;
    // The slave chain looks at the received images. The loaded set stays empty, so a lookup in the
    // wrong set would show as a missing transfer.
    fryer.received = {SWUP_IMAGE_SIB, SWUP_IMAGE_UI2};
    EXPECT_EQ(on(FT_HMI_STATE_SIG), (Log{"errors off", "board upgrade active", "state 10", "pause"}));
    EXPECT_EQ(on(SWUP_SEQ_STEP_SIG), (Log{"SIB transfer"}));
    EXPECT_EQ(on(SIB_TRANSFER_DONE_SIG), (Log{"ack 2,0", "pause"}));
    EXPECT_EQ(on(SWUP_SEQ_STEP_SIG), (Log{"pause"}));
    EXPECT_EQ(on(SWUP_SEQ_STEP_SIG), (Log{"state 19", "pause"})) << "no VIB image: straight on";
    EXPECT_EQ(on(SWUP_SEQ_STEP_SIG), (Log{"usb upgrade on", "copy flash"}));
    EXPECT_EQ(on(SWUP_COPY_FLASH_DONE_SIG), (Log{"ack 9,0", "state 31", "usb upgrade off"}))
        << "state 31 stays in the slot";
}

TEST(SwupSeqCopy, ASlavesCopyFailureShowsTheTasksResultAndStays)
{
    struct Case {
        std::uint8_t result;
        const char* state;
    };
    // Each copy result has its own screen state, for example 10 gives "state 48" and 9 gives
    // "state 20".
    for (const Case& c : {Case{10, "state 48"}, Case{11, "state 46"}, Case{12, "state 54"}, Case{9, "state 20"}}) {
        SeqRig r;
        Fryer& fryer = r.fryer;
        qf_test::Deterministic& f = r.fw;
        fryer.received = {SWUP_IMAGE_UI2};
        fryer.copy_result = c.result;
        // These are the signals that bring the slave chain above to its copy; the log is emptied
        // afterwards so that the failure's answer stands alone.
        for (QSignal s : {FT_HMI_STATE_SIG, SWUP_SEQ_STEP_SIG, SIB_TRANSFER_DONE_SIG, SWUP_SEQ_STEP_SIG,
                          SWUP_SEQ_STEP_SIG, SWUP_SEQ_STEP_SIG}) {
            SWUP_SEQ_post(s);
            f.settle();
        }
        fryer.log.clear();
        SWUP_SEQ_post(SWUP_COPY_FLASH_FAIL_SIG);
        f.settle();
        EXPECT_EQ(fryer.log, (Log{c.state}));
        // A transfer failure still ends it: the slave's exit shows state 8.
        fryer.log.clear();
        SWUP_SEQ_post(FT_SLAVE_ERROR_SIG);
        f.settle();
        EXPECT_EQ(fryer.log, (Log{"state 21", "hmi 761", "usb upgrade off", "state 8"}));
    }
}

TEST_F(SwupSeqTest, ASlaveWithOnlyAGatewayImageCopiesItWhenTheExchangeFolderExists)
{
    fryer.received = {SWUP_IMAGE_PACKAGE};
    fryer.bridge = 1;
    for (QSignal s : {FT_HMI_STATE_SIG, SWUP_SEQ_STEP_SIG, SIB_TRANSFER_DONE_SIG, SWUP_SEQ_STEP_SIG,
                      SWUP_SEQ_STEP_SIG})
        on(s);
    EXPECT_EQ(on(SWUP_SEQ_STEP_SIG), (Log{"usb upgrade on", "copy flash"}));
    // Compared with the slave that received a UI image, "ack 9,0" is missing: that acknowledgement
    // belongs to the UI program, not to the package.
    EXPECT_EQ(on(SWUP_COPY_FLASH_DONE_SIG), (Log{"state 31", "usb upgrade off"}));
}

TEST_F(SwupSeqTest, UnknownSignalsAndPostsBeforeTheObjectAreDropped)
{
    EXPECT_EQ(on(999), (Log{}));
    // The fixture's destructor resets once more after this, so a reset without an object must be
    // harmless too.
    SWUP_SEQ_reset();
    SWUP_SEQ_post(SWUP_SEQ_CLONE_START_SIG);
    EXPECT_EQ(SWUP_SEQ_getAO(), nullptr);
}

}  // namespace
