// The deferred UI action slot: one request per pass, the later one wins,
// immediate resets, and a runner that never sees a half-written request.

#include "ui/deferred_action.h"

#include "platform/trace.h"
#include "testkit/trace_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

namespace {

class DeferredActionTest : public ::testing::Test {
protected:
    void SetUp() override { UI_DeferredActionReset(); }
    TraceCapture trace_;
};

TEST_F(DeferredActionTest, BeforeAnyCommonStateAResetIsDeferred)
{
    EXPECT_EQ(UI_DeferredActionGet().kind, UI_DEFER_NONE);
    UI_RequestVatViewReset(1);
    EXPECT_FALSE(trace_.contains("common restore"));
    UI_RunDeferredAction();
    EXPECT_TRUE(trace_.contains("common restore vat 1"));
}

TEST_F(DeferredActionTest, OnlyTheLaterOfTwoRequestsIsCarriedOut)
{
    UI_RequestVatCommonState(5, 0);
    UI_RequestVatViewReset(1);
    UI_RunDeferredAction();
    EXPECT_FALSE(trace_.contains("common state vat 0 step 5"));
    EXPECT_TRUE(trace_.contains("common restore vat 1"));
    trace_.clear();
    UI_RunDeferredAction();
    EXPECT_TRUE(trace_.lines().empty()) << "the slot is empty after its run";
}

TEST_F(DeferredActionTest, AResetAfterStepElevenOrZeroRunsAtOnce)
{
    for (std::uint32_t step : {11u, 0u}) {
        UI_RequestVatCommonState(step, 0);
        UI_RunDeferredAction();
        trace_.clear();
        UI_RequestVatViewReset(0);
        EXPECT_TRUE(trace_.contains("common restore vat 0")) << step;
        EXPECT_EQ(UI_DeferredActionGet().kind, UI_DEFER_NONE);
        EXPECT_EQ(UI_DeferredActionGet().common_step, step) << "the step outlives its request";
    }
}

TEST_F(DeferredActionTest, EachKindReachesItsView)
{
    UI_RequestVatCommonState(7, 1);
    UI_RunDeferredAction();
    EXPECT_TRUE(trace_.contains("common state vat 1 step 7"));
    UI_RequestVatOverlay(3, 0, UI_DEFER_MODE_COOK_SCREEN);
    UI_RunDeferredAction();
    EXPECT_TRUE(trace_.contains("filtration error vat 0 step 3"));
    UI_RequestVatOverlay(4, 0, UI_DEFER_MODE_FULL_SCREEN);
    UI_RunDeferredAction();
    EXPECT_TRUE(trace_.contains("filtration error screen step 4"));
    UI_RequestRestoreVatState(1, UI_DEFER_MODE_COOK_SCREEN);
    UI_RunDeferredAction();
    EXPECT_TRUE(trace_.contains("filtration error restore vat 1"));
    UI_RequestRestoreVatState(1, UI_DEFER_MODE_FULL_SCREEN);
    UI_RunDeferredAction();
    EXPECT_TRUE(trace_.contains("filtration error screen closed"));
    UI_RequestSwUpgradeState(21);
    UI_RunDeferredAction();
    EXPECT_TRUE(trace_.contains("upgrade screen state 21"));

    trace_.clear();
    UI_RequestVatOverlay(4, 0, 2);
    UI_RequestRestoreVatState(1, 2);
    UI_RunDeferredAction();
    EXPECT_TRUE(trace_.lines().empty());
    EXPECT_EQ(UI_DeferredActionGet().kind, UI_DEFER_NONE);
}

// Requests from another thread always write step == vat; a run that saw
// the fields of two different requests would show them apart.
TEST_F(DeferredActionTest, TheRunnerNeverSeesAHalfWrittenRequest)
{
    std::atomic<bool> stop{false};
    std::atomic<std::uint32_t> written{0};
    std::thread writer([&stop, &written] {
        for (std::uint32_t i = 0; !stop.load(); ++i) {
            const std::uint32_t v = i % 1000;
            UI_RequestVatOverlay(v, v, UI_DEFER_MODE_COOK_SCREEN);
            if (i % 3 == 0) UI_RequestRestoreVatState(v, UI_DEFER_MODE_COOK_SCREEN);
            written.store(i);
            std::this_thread::yield();
        }
    });
    // Run until the writer has gone round several times and the runner has
    // caught a good number of overlays: how often it catches one depends only
    // on how the two threads are scheduled.
    for (unsigned pass = 1;; ++pass) {
        UI_RunDeferredAction();
        std::this_thread::yield();
        if (pass % 64 == 0 && written.load() >= 5000 && trace_.count("filtration error vat") >= 50) break;
    }
    stop.store(true);
    writer.join();
    int checked = 0;
    for (const std::string& line : trace_.lines()) {
        unsigned vat = 0, step = 0;
        const auto at = line.find("filtration error vat");
        if (at == std::string::npos) continue;
        ASSERT_EQ(std::sscanf(line.c_str() + at, "filtration error vat %u step %u", &vat, &step), 2) << line;
        EXPECT_EQ(vat, step) << line;
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

}  // namespace
