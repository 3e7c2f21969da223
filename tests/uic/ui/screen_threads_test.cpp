// The screens as the machines reach them from their own threads while the GUI
// task paints: a screen's handlers, the header bar and the oil-quality button
// are changed by one thread at a time. The ThreadSanitizer build runs these
// tests too, and fails on any unguarded access it sees.

#include "ui_fixture.h"

#include "gui/gui.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/rtc.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/settings/information/oil_life.h"
#include "screens/settings/information/oqs_badge.h"
#include "ui/deferred_action.h"
#include "ui/desktop.h"
#include "ui/header_bar.h"
#include "ui/popups.h"
#include "ui/screen_router.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

std::atomic<int> g_inside{0};
std::atomic<int> g_most_inside{0};

// Counts how many handler calls run at once, and stays a little so that a
// call made beside it would be seen.
int overlap_handler(std::size_t, const UiEvent*)
{
    const int now = g_inside.fetch_add(1) + 1;
    int most = g_most_inside.load();
    while (now > most && !g_most_inside.compare_exchange_weak(most, now)) {
    }
    for (int i = 0; i < 50; ++i) std::this_thread::yield();
    g_inside.fetch_sub(1);
    return 0;
}

// Runs what the GUI task runs (deferred actions, the paint pass) until
// `done`, asking for a repaint of the screen and a new header each pass.
void gui_passes_until(const std::atomic<bool>& done)
{
    while (!done.load()) {
        UI_HeaderBarRefresh();
        UI_RunDeferredAction();
        UI_InvalidateScreen();
        GUI_Exec();
    }
}

class ScreenThreadsTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        g_inside.store(0);
        g_most_inside.store(0);
        UI_StartHomeScreen();
        exec();
    }
};

TEST_F(ScreenThreadsTest, SwitchesFromAMachinesThreadRunOneAtATimeWithThePaint)
{
    const ScopedScreenHandler a{SCREEN_VAT_SELECT, overlap_handler};
    const ScopedScreenHandler b{SCREEN_SERVICE_SETTINGS, overlap_handler};
    std::atomic<bool> done{false};
    std::thread machine([&done] {
        // Ends early once two handlers were seen at once.
        for (int i = 0; i < 400 && g_most_inside.load() < 2; ++i) {
            UI_SwitchScreen(i % 2 == 0 ? SCREEN_VAT_SELECT : SCREEN_SERVICE_SETTINGS);
        }
        UI_SwitchScreen(SCREEN_SERVICE_SETTINGS);
        done.store(true);
    });
    gui_passes_until(done);
    machine.join();

    EXPECT_EQ(g_most_inside.load(), 1) << "a screen's handler ran beside another";
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_SERVICE_SETTINGS);
}

TEST_F(ScreenThreadsTest, TheHeaderFollowsTheLastSwitchWhileTheGuiTaskRebuildsIt)
{
    // The home screen's list is rebuilt from the settings on each refresh;
    // the information screens have a list of their own.
    const ScopedScreenHandler home{SCREEN_HOME, overlap_handler};
    const ScopedScreenHandler information{SCREEN_USAGE_COUNTER, overlap_handler};
    std::atomic<bool> done{false};
    std::thread machine([&done] {
        for (int i = 0; i < 300; ++i) UI_SwitchScreen(i % 2 == 0 ? SCREEN_HOME : SCREEN_USAGE_COUNTER);
        UI_SwitchScreen(SCREEN_HOME);
        done.store(true);
    });
    gui_passes_until(done);
    machine.join();
    exec();

    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
    EXPECT_EQ(header_items(), (std::vector<std::uint8_t>{0, 2, 3, 11}));
}

TEST_F(ScreenThreadsTest, TheOilQualityButtonAskedForByTheClockIsOneWindow)
{
    // With the sensor on, the home screen keeps the button; a reading stamped
    // after the clock's time is due, and each check with the day's flag
    // cleared makes the button again.
    set_param(OQS_ENABLE, 1);
    NVM_paramSetStamp(OQS_READING_TIME, RtcTimeDate{0, 0, 12, 1, 1, 99, 1});
    std::atomic<bool> done{false};
    std::thread clock([&done] {
        for (int i = 0; i < 50; ++i) {
            gOqsBadge_SetShownToday(0);
            UI_CheckOqsReadingDue();
        }
        done.store(true);
    });
    while (!done.load()) {
        gOqsBadge_Refresh();
        GUI_Exec();
    }
    clock.join();

    const WM_HWIN button = UI_OqsButtonWindow();
    ASSERT_NE(button, 0);
    EXPECT_NE(WM_IsWindow(button), 0);
    EXPECT_EQ(UI_IsOqsBadgeVisible(), 1);
}

TEST_F(ScreenThreadsTest, AVatErrorShownByOneMachineWhileAnotherAsksAboutItEndsShown)
{
    // A vat machine raises and clears an error that takes the right vat's
    // view over; a filtration machine asks whether the view is free and
    // clears the view's pending switch meanwhile.
    set_param(VAT_LIB_SIZE, 1);  // split vat
    std::atomic<bool> done{false};
    std::thread vat([&done] {
        for (int i = 0; i < 200; ++i) {
            UI_VatErrorViewRequest(1, 42, VAT_ID_RIGHT, 0);
            UI_VatErrorViewRequest(0, 42, VAT_ID_RIGHT, 0);
        }
        UI_VatErrorViewRequest(1, 42, VAT_ID_RIGHT, 0);
        done.store(true);
    });
    while (!done.load()) {
        if (UI_IsVatErrorShown(VAT_ID_RIGHT) == 0) UI_InvalidateScreen();
        if (UI_GetVatPendingState(VAT_ID_RIGHT) != 0) UI_ClearVatPendingState(VAT_ID_RIGHT);
        GUI_Exec();
    }
    vat.join();

    EXPECT_EQ(UI_IsVatErrorShown(VAT_ID_RIGHT), 1);
    EXPECT_EQ(UI_IsVatErrorShown(VAT_ID_LEFT), 0);
}

TEST_F(ScreenThreadsTest, TheAutomaticFiltrationsStepIsReadByTheClockWhileTheMachineMovesItOn)
{
    std::atomic<bool> done{false};
    std::thread machine([&done] {
        for (std::uint32_t i = 0; i < 200; ++i) gCookVATSpecific_AF_SetState(VAT_ID_LEFT, 2 + i % 3);
        gCookVATSpecific_AF_SetState(VAT_ID_LEFT, 3);
        done.store(true);
    });
    // The clock object's filtration alarm asks for the step each second.
    while (!done.load()) {
        (void)gCookVATSpecific_AF_GetStep(VAT_ID_LEFT);
        GUI_Exec();
    }
    machine.join();

    EXPECT_EQ(gCookVATSpecific_AF_GetStep(VAT_ID_LEFT), 3u);
}

TEST_F(ScreenThreadsTest, TheOilLifeDecidedFromTheBusWhileAScreenRestartsItEndsWithoutAHang)
{
    // A virtual sensor with a five-day notice: the cloud's figures swing the
    // oil between good and discard-soon, each decision making the button or
    // redrawing the screen. The CAN receive thread decides from the cloud's
    // figures while a screen event (the filter board's second reset, under
    // the kit's lock like every screen event) restarts the oil life.
    gOilLife_Reset();
    set_param(OQS_ENABLE, 2);
    set_param(OQS_ADVANCE_OIL_NOTICE, 5);
    std::atomic<int> finished{0};
    std::thread bus([&finished] {
        for (int i = 0; i < 3000; ++i) {
            NVM_paramSetValue(OIL_LIFE_DAYS_FROM_CLOUD, i % 2 == 0 ? 3 : 10);
            gCheckUpdateForOilLife();
        }
        finished.fetch_add(1);
    });
    std::thread gui([&finished] {
        for (int i = 0; i < 3000; ++i) {
            GUI_ScopedLock lock;
            gUpdateOilLifeAfterDispose();
        }
        finished.fetch_add(1);
    });
    // Two threads that wait on each other's lock never finish: say so and
    // end the run rather than leave it to the test's time limit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (finished.load() < 2) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fputs("the oil-life decision and the GUI kit's lock wait on each other\n", stderr);
            std::_Exit(EXIT_FAILURE);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    bus.join();
    gui.join();

    // The last figures decide: the oil life restarted at six days is good.
    gUpdateOilLifeAfterDispose();
    EXPECT_EQ(gOqsBadge_GetLevel(), OIL_LIFE_GOOD);
    UI_OqsButtonDelete();
}

}  // namespace
