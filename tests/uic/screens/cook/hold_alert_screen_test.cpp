// The hold-alert screen (111): a full grid from the expiry queue, the
// acknowledge key going home with the thirteenth product left queued, and
// the screen closing by itself in alarm mode 0 but staying in mode 1.

#include "cook_fixture.h"

#include "control/vat/vat_manager.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "screens/cook/lanes/hold_timers.h"
#include "screens/cook/lanes/lane_layout.h"
#include "screens/cook/recipes/menu_product.h"
#include "testkit/can_capture.h"
#include "ui/element_kinds.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

namespace {

// Drives the hold-alert screen from expiry to exit. Cook-status events start holds in the shared
// timer table, ticks expire them, and the home screen's alert timer then opens the grid. The tests
// leave the grid by a tap on the acknowledge key or by letting the re-alert time pass, then check
// which screen is current and how many expiries remain queued. The table outlives a single test,
// so the fixture resets it before and after each one.
constexpr std::uint32_t kCookStatusId = 0x18F;
constexpr std::uint8_t kStateAcknowledged = 9;

class HoldAlertScreenTest : public CookTest {
protected:
    void SetUp() override
    {
        CookTest::SetUp();
        gHoldTimers_Reset();
        configure(false, BASKET_CONFIG_ALL, 1);
        fill_library();
        set_param(HOLD_ALARM_MODE, 1);
        // The re-alert time in seconds. The mode test below ticks exactly this often, so change
        // both together.
        set_param(HOLD_TIMER, 3);
        start();
        view_cook(0);
        VAT_stateSet(VAT_getAO(1), 3);  // a vat on: the home screen takes notices
        settle();
    }
    void TearDown() override
    {
        gHoldTimers_Reset();
        CookTest::TearDown();
    }
    // Products first..first+n-1 held for two seconds, then expired.
    static void expire(std::uint8_t first, std::uint8_t n)
    {
        for (std::uint8_t p = first; p < first + n; ++p) {
            CookStatusRecord r;
            // Lanes wrap after 12, so product 12 shares lane 0 with product 0; their holds stay
            // separate because the product selects the timer.
            r.lane = static_cast<std::uint8_t>(p % 12);
            r.status = HOLD_STATE_COOK_START;
            r.product = p;
            gHoldTimers_HandleEvent(&r);
            r.status = HOLD_STATE_RUNNING;
            r.time = 2;
            gHoldTimers_HandleEvent(&r);
        }
        // Both ticks are needed to use up the two-second hold: 2 to 1, then 1 to 0. The argument 0
        // means that the alert is not on screen yet.
        gHoldTimers_TickShown(0);
        gHoldTimers_TickShown(0);
    }
    // The home screen's hold-alert timer runs out.
    static void alert_timer()
    {
        tick(static_cast<int>(UI_HOLD_ALERTS_TICKS) + 2);
        settle();
    }
    static std::vector<std::uint32_t> grid()
    {
        std::vector<std::uint32_t> out;
        for (std::uint32_t k = 0; k < HOLD_GRID_CELLS; ++k) out.push_back(gHoldTimers_GetGridProduct(k));
        return out;
    }
    static WM_HWIN item(int id) { return WM_GetDialogItem(main_window(), id); }
};

TEST_F(HoldAlertScreenTest, AFullGridAcknowledgedGoesHomeAndTheThirteenthComesBackAlone)
{
    expire(0, 13);
    settle();
    alert_timer();
    ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_HOLD_ALERTS);
    EXPECT_EQ(grid(), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_TRUE(drawn("HOLD TIMER EXPIRED PRODUCTS"));
    EXPECT_TRUE(drawn(gMenuProduct_GetName(0)));
    EXPECT_TRUE(drawn(gMenuProduct_GetName(11)));
    write_png("hold_alerts_full");

    // Capturing starts only now, so the frames sent while the holds started and expired stay out
    // of the count.
    CanCapture sent;
    ASSERT_NE(item(HOLD_ACKNOWLEDGE_ID), 0);
    tap_widget(item(HOLD_ACKNOWLEDGE_ID));
    settle();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
    std::vector<int> acknowledged;
    for (const CanMsg& m : sent.frames(kCookStatusId)) {
        // Byte 3 holds the state and byte 4 the product; frames with another state are skipped.
        if (m.data[3] == kStateAcknowledged) acknowledged.push_back(m.data[4]);
    }
    EXPECT_EQ(acknowledged, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(gHoldTimers_GetExpiredCount(), 1u);

    alert_timer();
    ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_HOLD_ALERTS);
    // An empty cell reads as HOLD_SLOTS, so the expected grid is product 12 in the first cell and
    // that value in the other eleven.
    std::vector<std::uint32_t> alone(HOLD_GRID_CELLS, HOLD_SLOTS);
    alone[0] = 12;
    EXPECT_EQ(grid(), alone);
    EXPECT_EQ(item(3052) != 0, true);
}

TEST_F(HoldAlertScreenTest, ModeZeroClosesByItselfAfterTheReAlertTimeAndModeOneStays)
{
    for (const std::uint32_t mode : {0u, 1u}) {
        SCOPED_TRACE(mode);
        // Every round has to begin on the home screen, whose timer opens the grid: mode 0 gets
        // back there by itself, mode 1 through the tap at the end of the loop.
        gHoldTimers_Reset();
        set_param(HOLD_ALARM_MODE, mode);
        expire(2, 1);
        settle();
        alert_timer();
        ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_HOLD_ALERTS);
        for (int s = 0; s < 3; ++s) {
            gHoldTimers_Tick();
            settle();
        }
        alert_timer();
        EXPECT_EQ(UI_GetCurrentScreen(), mode == 0 ? SCREEN_HOME : SCREEN_HOLD_ALERTS);
        EXPECT_EQ(gHoldTimers_GetExpiredCount(), mode == 0 ? 0u : 1u);
        if (mode == 1) {
            tap_widget(item(HOLD_ACKNOWLEDGE_ID));
            settle();
            EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
        }
    }
}

TEST_F(HoldAlertScreenTest, TheAlarmModeOptionsShowTheStoredMode)
{
    using Colours = std::array<GUI_COLOR, 2>;
    // The order matters: value 2 keeps the colours loaded just before it, so it expects those of
    // mode 1. Placed after mode 0 it would have to expect the opposite pair.
    const std::pair<std::uint32_t, Colours> cases[] = {
        {0, {UI_COLOR_PRESSED, UI_COLOR_FACE_3D}},
        {1, {UI_COLOR_FACE_3D, UI_COLOR_PRESSED}},
        {2, {UI_COLOR_FACE_3D, UI_COLOR_PRESSED}},  // another value leaves them
    };
    for (const auto& [mode, colours] : cases) {
        set_param(HOLD_ALARM_MODE, mode);
        gHoldTimers_LoadAlarmModeColours();
        EXPECT_EQ(gHoldTimers_AlarmModeColours(), colours) << mode;
    }
}

}  // namespace
