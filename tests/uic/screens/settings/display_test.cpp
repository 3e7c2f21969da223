// Brightness, the bypass button display and the screen saver: the steps and
// their undo, the saver's dimming only on an idle home screen, and the touch
// that wakes it reaching no screen.

#include "setting_fixture.h"

#include "control/vat/vat_manager.h"
#include "params/param_ids.h"
#include "platform/soft_timer.h"
#include "platform/tasks.h"
#include "platform/touch.h"
#include "screens/settings/clock_language/date_time.h"
#include "screens/settings/manager/screen_saver.h"
#include "testkit/input_events.h"
#include "ui/header_bar.h"
#include "ui/ui_common.h"
#include "ui/screen_router.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t kMinute = SCREEN_SAVER_TICKS_PER_MINUTE;
// The header bar's language key on the home screen.
constexpr int kLanguageKeyX = 127;
constexpr int kLanguageKeyY = 440;

class DisplayTest : public SettingScreenTest {
protected:
    // Closes the FIFO writer if open_touch got that far, then the reader, and the base fixture
    // last. touch_close also runs after tests that never opened the panel, so it has to cope with
    // that.
    void TearDown() override
    {
        if (touch_writer_ >= 0) ::close(touch_writer_);
        touch_close();
        SettingScreenTest::TearDown();
    }
    // Stores both parameters before the init, so that the saver starts from them. The default
    // brightness of 60 gives backlight level 5, clearly apart from the dimmed level 3.
    void start_saver(std::uint32_t minutes, std::uint32_t brightness = 60)
    {
        set_param(SCREEN_SAVER, minutes);
        set_param(BRIGHTNESS, brightness);
        gScreenSaver_Init();
    }
    // The touch panel's FIFO, read by the touch reader as on the board.
    void open_touch()
    {
        root_.mkdir("/dev/input");
        ASSERT_EQ(::mkfifo(root_.host("/dev/input/event0").c_str(), 0600), 0);
        ASSERT_EQ(touch_init(), 1);
        // The reader has to be open first: opening a FIFO for writing with O_NONBLOCK fails with
        // ENXIO while nobody reads it, which is why touch_init comes before this line.
        touch_writer_ = ::open(root_.host("/dev/input/event0").c_str(), O_WRONLY | O_NONBLOCK);
        ASSERT_GE(touch_writer_, 0);
    }
    void event(std::uint16_t type, std::uint16_t code, std::int32_t value)
    {
        ASSERT_EQ(write_input_event(touch_writer_, type, code, value), static_cast<ssize_t>(sizeof(input_event)));
    }
    // A finger on the panel at screen coordinates, read by the touch reader.
    void panel_tap(int x, int y)
    {
        event(EV_ABS, ABS_MT_TRACKING_ID, 1);
        // Scales the screen's 800 by 480 to a panel range of 1024 by 600, truncating: the language
        // key at 127, 440 goes out as 162, 550.
        event(EV_ABS, ABS_MT_POSITION_X, x * 1024 / 800);
        event(EV_ABS, ABS_MT_POSITION_Y, y * 600 / 480);
        event(EV_KEY, BTN_TOUCH, 1);
        event(EV_SYN, SYN_REPORT, 0);
        event(EV_ABS, ABS_MT_TRACKING_ID, -1);
        event(EV_KEY, BTN_TOUCH, 0);
        event(EV_SYN, SYN_REPORT, 0);
        // Two reports were written, so two samples are read, the press and then the release with
        // tracking ID -1; exec() afterwards lets the GUI act on them.
        ASSERT_TRUE(touch_read_sample());
        ASSERT_TRUE(touch_read_sample());
        exec();
    }

    int touch_writer_ = -1;
};

// ---- brightness ---------------------------------------------------------------------------

TEST(BrightnessRounding, UpToTheNextStepOfTwentyAtMostAHundred)
{
    // Exact multiples of twenty stay as they are, so 20 gives 20 but 21 gives 40. Zero is not
    // raised to the first step, and anything above 100 is capped, even 70000, which would not fit
    // in the 8-bit result.
    const std::pair<std::uint32_t, std::uint8_t> cases[] = {
        {0, 0}, {1, 20}, {20, 20}, {21, 40}, {50, 60}, {99, 100}, {100, 100}, {101, 100}, {255, 100}, {70000, 100},
    };
    for (auto [stored, shown] : cases) EXPECT_EQ(gBrightness_RoundUp(stored), shown) << stored;
}

TEST_F(DisplayTest, StepsApplyAtOnceAndLeavingUnsavedUndoesThem)
{
    set_param(BRIGHTNESS, 50);
    go(SCREEN_BRIGHTNESS);
    EXPECT_EQ(gBrightness_GetValue(), 60);
    EXPECT_TRUE(drawn("60"));
    EXPECT_TRUE(drawn("BRIGHTNESS"));
    // Each step, the value shown and the backlight level it gives.
    const std::pair<int, std::pair<int, int>> steps[] = {
        {BRIGHTNESS_PLUS_ID, {80, 6}},  {BRIGHTNESS_PLUS_ID, {100, 7}}, {BRIGHTNESS_PLUS_ID, {100, 7}},
        {BRIGHTNESS_MINUS_ID, {80, 6}}, {BRIGHTNESS_MINUS_ID, {60, 5}}, {BRIGHTNESS_MINUS_ID, {40, 4}},
        {BRIGHTNESS_MINUS_ID, {20, 3}}, {BRIGHTNESS_MINUS_ID, {20, 3}},
    };
    const int clicks = key_clicks();
    for (const auto& [id, expected] : steps) {
        tap_id(id);
        EXPECT_EQ(gBrightness_GetValue(), expected.first);
        // A step of twenty is one backlight level, from 20 at level 3 to 100 at level 7.
        EXPECT_EQ(backlight_level(), expected.second);
        EXPECT_TRUE(drawn(std::to_string(expected.first)));
    }
    // Eight taps, eight clicks: PLUS at 100 and MINUS at 20 click too, though the value stays put.
    EXPECT_EQ(key_clicks() - clicks, static_cast<int>(std::size(steps)));
    go(SCREEN_HOME);
    // The last step left the backlight at level 3 for 20, so 5 shows that leaving put the stored
    // value back.
    EXPECT_EQ(backlight_level(), 5);  // 50 again
    EXPECT_EQ(NVM_paramGetValue(BRIGHTNESS), 50u);
    EXPECT_TRUE(notices().empty());
}

TEST_F(DisplayTest, SaveStoresTellsAndReturnsToTheManagerSettings)
{
    set_param(BRIGHTNESS, 100);
    go(SCREEN_BRIGHTNESS);
    tap_id(BRIGHTNESS_MINUS_ID);
    tap_id(BRIGHTNESS_SAVE_ID);
    EXPECT_EQ(NVM_paramGetValue(BRIGHTNESS), 80u);
    EXPECT_EQ(NVM_paramGetValue(SYSTEM_SETTINGS_SEND_PENDING), 1u);
    EXPECT_EQ(notices(), (std::vector<Notice>{{22, 80, 100}}));
    EXPECT_EQ(popup(), 4);
    popup_ok();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_MANAGER_SETTINGS);
    // Still the level for 80: leaving after SAVE does not bring back 100, which would give 7.
    EXPECT_EQ(backlight_level(), 6);
}

TEST_F(DisplayTest, AStoredBrightnessAboveAHundredShowsAHundred)
{
    set_param(BRIGHTNESS, 255);
    go(SCREEN_BRIGHTNESS);
    EXPECT_EQ(gBrightness_GetValue(), 100);
    tap_id(BRIGHTNESS_PLUS_ID);
    EXPECT_EQ(gBrightness_GetValue(), 100);
    // Leaving unsaved applies the stored 255 again, and that too has to come out as the level for
    // 100.
    go(SCREEN_HOME);
    EXPECT_EQ(backlight_level(), 7);
}

// ---- bypass button display ------------------------------------------------------------------

TEST_F(DisplayTest, BypassPrepareColoursThePairAndSetsTheTemperatureDisplay)
{
    // Each row is the stored value, then the choice and the display mode expected. 7 is neither on
    // nor off: the choice is 2, and the mode stays at the 5 set before Prepare.
    const std::tuple<std::uint32_t, std::uint8_t, std::uint32_t> cases[] = {{0, 0, 1}, {1, 1, 0}, {7, 2, 5}};
    for (auto [stored, choice, mode] : cases) {
        gBrightness_Reset();
        UI_SetTempDisplayMode(5);
        set_param(BYPASSBUTTONENABLE_TYPE, stored);
        gBypassButtonDisplay_Prepare();
        EXPECT_EQ(gBypassButtonDisplay_Choice(), choice) << stored;
        EXPECT_EQ(UI_GetTempDisplayMode(), mode) << stored;
    }
}

TEST_F(DisplayTest, BypassOnStoresZeroAndOffStoresOne)
{
    set_param(BYPASSBUTTONENABLE_TYPE, 1);
    gBypassButtonDisplay_Prepare();
    go(SCREEN_BYPASS_BUTTON_DISPLAY);
    EXPECT_TRUE(drawn("BYPASS BUTTON DISPLAY"));
    struct Case {
        int id;
        std::uint32_t stored;
        std::uint32_t mode;
    };
    // The parameter starts at 1, so each case flips it: ON goes from 1 to 0, OFF from 0 back to 1.
    // That is why the old value in the notice can be written as 1 - c.stored.
    for (const Case c : {Case{UI_BUTTON_ON, 0, 1}, Case{UI_BUTTON_OFF, 1, 0}}) {
        // Drops the frames of the previous round, so that the count of 0xA5 frames below covers
        // one tap.
        can_.clear();
        tap_id(c.id);
        EXPECT_EQ(NVM_paramGetValue(BYPASSBUTTONENABLE_TYPE), c.stored);
        EXPECT_EQ(gBypassButtonDisplay_Choice(), c.stored);
        EXPECT_EQ(UI_GetTempDisplayMode(), c.mode);
        ASSERT_EQ(can_.frames(0xA5).size(), 1u);
        EXPECT_EQ(can_.frames(0xA5)[0].data[0], c.stored);
        EXPECT_EQ(notices(), (std::vector<Notice>{{156, static_cast<std::uint16_t>(c.stored),
                                                   static_cast<std::uint16_t>(1 - c.stored)}}));
        EXPECT_EQ(popup(), 69);
        popup_ok();
        EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_SERVICE_SETTINGS);
        go(SCREEN_BYPASS_BUTTON_DISPLAY);
    }
}

// ---- the screen saver -----------------------------------------------------------------------

TEST_F(DisplayTest, WithoutSaverMinutesTheDisplayNeverDims)
{
    start_saver(0);
    // Slot 0 stands for no timer: with 0 minutes none is started, neither by the init nor by the
    // wake-up below.
    EXPECT_EQ(gScreenSaver_TimerSlot(), 0);
    tick(static_cast<int>(10 * kMinute));
    EXPECT_EQ(gScreenSaver_IsActive(), 0);
    gScreenSaver_WakeAndRestart();
    EXPECT_EQ(gScreenSaver_TimerSlot(), 0);
}

TEST_F(DisplayTest, NewMinutesOnTheHomeScreenDimAfterTheLastTouch)
{
    start_saver(0);
    gScreenSaver_SetTimeout(5);
    EXPECT_EQ(gScreenSaver_GetDelay(), 5);
    ASSERT_NE(gScreenSaver_TimerSlot(), 0);
    tick(static_cast<int>(4 * kMinute));
    gScreenSaver_WakeAndRestart();  // a touch
    // Eight minutes since the start but four since the touch, so a delay of five has not run out.
    // The next minute completes it, with two ticks to spare.
    tick(static_cast<int>(4 * kMinute));
    EXPECT_EQ(gScreenSaver_IsActive(), 0);
    tick(static_cast<int>(kMinute) + 2);
    EXPECT_EQ(gScreenSaver_IsActive(), 1);
    EXPECT_EQ(backlight_level(), 3);  // 10 percent
    EXPECT_EQ(gScreenSaver_TimerSlot(), 0);
    // New minutes while dimmed wait for the wake-up.
    gScreenSaver_SetTimeout(2);
    EXPECT_EQ(gScreenSaver_TimerSlot(), 0);
    gScreenSaver_WakeAndRestart();
    EXPECT_EQ(gScreenSaver_IsActive(), 0);
    EXPECT_EQ(backlight_level(), 5);  // BRIGHTNESS 60
    const int slot = gScreenSaver_TimerSlot();
    ASSERT_NE(slot, 0);
    EXPECT_TRUE(TIMER_State(slot).running);
    // The 2 minutes given while dimmed take effect here, not the 5 the timer ran with before.
    EXPECT_EQ(TIMER_State(slot).reload, 2 * kMinute);
}

// Each row: the screen shown, the two vats' state codes, and whether the
// saver dims when its time is up.
TEST_F(DisplayTest, TheSaverDimsOnlyTheIdleHomeScreen)
{
    struct Case {
        ScreenId screen;
        std::uint8_t left;
        std::uint8_t right;
        bool dims;
    };
    // One vat that is not off is enough to keep the display lit, on either side, as rows two and
    // three show. The last two rows have both vats off, so there the screen alone decides.
    const Case cases[] = {
        {SCREEN_HOME, VAT_STATE_OFF, VAT_STATE_OFF, true},
        {SCREEN_HOME, VAT_STATE_READY, VAT_STATE_OFF, false},
        {SCREEN_HOME, VAT_STATE_OFF, VAT_STATE_MELT, false},
        {SCREEN_HOME, VAT_STATE_FAULTED, VAT_STATE_COOKING, false},
        {SCREEN_DATE_TIME, VAT_STATE_OFF, VAT_STATE_OFF, false},
        {SCREEN_BRIGHTNESS, VAT_STATE_OFF, VAT_STATE_OFF, false},
    };
    for (const Case& c : cases) {
        go(c.screen);
        VAT_stateSet(VAT_getAO(0), c.left);
        VAT_stateSet(VAT_getAO(1), c.right);
        start_saver(1);
        tick(static_cast<int>(kMinute) + 2);
        EXPECT_EQ(gScreenSaver_IsActive(), c.dims ? 1 : 0) << c.screen << " " << int(c.left) << int(c.right);
        if (!c.dims) {
            // The count-down simply starts over.
            const int slot = gScreenSaver_TimerSlot();
            ASSERT_NE(slot, 0);
            EXPECT_TRUE(TIMER_State(slot).running);
            EXPECT_NE(backlight_level(), 3);
        }
        VAT_stateSet(VAT_getAO(0), 0);
        VAT_stateSet(VAT_getAO(1), 0);
        gScreenSaver_WakeAndRestart();
        go(SCREEN_HOME);
    }
}

TEST_F(DisplayTest, TheTouchThatWakesTheDisplayReachesNoScreen)
{
    open_touch();
    g_framework_started = 1;
    set_param(PRIMARY_LANGUAGE, 0);
    // Differs from the primary language, so that a touch which gets through to the key has another
    // language to switch to.
    set_param(SECONDARY_LANGUAGE, 9);
    start_saver(1, 100);
    tick(static_cast<int>(kMinute) + 2);
    ASSERT_EQ(gScreenSaver_IsActive(), 1);
    const std::uint32_t language = NVM_paramGetValue(CURRENT_LANGUAGE);
    // The header's language key, on the dimmed display.
    panel_tap(kLanguageKeyX, kLanguageKeyY);
    EXPECT_EQ(gScreenSaver_IsActive(), 0);
    EXPECT_EQ(backlight_level(), 7);
    EXPECT_EQ(NVM_paramGetValue(CURRENT_LANGUAGE), language);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
    // The next touch is an ordinary one again.
    panel_tap(kLanguageKeyX, kLanguageKeyY);
    // Same spot, other result: this shows that the point does lie on the language key, without
    // which the unchanged language after the first tap would mean nothing.
    EXPECT_NE(NVM_paramGetValue(CURRENT_LANGUAGE), language);
    g_framework_started = 0;
}

TEST_F(DisplayTest, TheMainWindowRemembersTheLastSourceAndItsParent)
{
    go(SCREEN_DATE_TIME);
    tap_id(DATE_SET_DATE_ID);
    EXPECT_EQ(gScreenWindow_GetLastSourceId(), DATE_SET_DATE_ID);
    EXPECT_EQ(gScreenWindow_GetLastParentId(), WM_GetId(main_window()));
    // The date screen's child window hands its buttons' touches on the same way.
    tap_widget(WM_GetDialogItem(gDate_GetChildWindow(), DATE_MONTH_NEXT_ID));
    exec();
    EXPECT_EQ(gScreenWindow_GetLastSourceId(), DATE_MONTH_NEXT_ID);
    EXPECT_EQ(gScreenWindow_GetLastParentId(), WM_GetId(gDate_GetChildWindow()));
}

}  // namespace
