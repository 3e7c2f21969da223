// The UI timers on a hand-driven tick: where an abandoned screen goes after a
// minute, long presses, the home screen's notices and the common switches.

#include "ui_fixture.h"

#include "can/can_send.h"
#include "control/audio/audio_ao.h"
#include "control/vat/vat_manager.h"
#include "params/param_ids.h"
#include "platform/soft_timer.h"
#include "screens/cook/lanes/cook_lanes.h"
#include "screens/cook/lanes/lane_products.h"
#include "ui/gui_app.h"
#include "ui/keyboard.h"
#include "ui/keypad_entry.h"
#include "ui/popup_window.h"
#include "ui/popups.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"
#include "testkit/can_capture.h"

#include "screens/settings/filtration/clean_screen.h"

#include <gtest/gtest.h>

namespace {

// Starts on the home screen with an empty trace. Timers move only through tick(), so the tests can
// check the exact tick on which something happens.
class UiTimersTest : public UiHomeTest {
protected:
    // Goes to `screen` with `previous` as the previous screen.
    static void go(std::uint32_t previous, std::uint32_t screen)
    {
        // Skipped when that screen is already current, so going from home to SCREEN_SET_DATE takes
        // one switch. The assertions below confirm that the router recorded the pair.
        if (previous != static_cast<std::uint32_t>(UI_GetCurrentScreen())) UI_SwitchScreen(previous);
        UI_SwitchScreen(screen);
        ASSERT_EQ(UI_GetCurrentScreen(), static_cast<std::int32_t>(screen));
        ASSERT_EQ(UI_GetPreviousScreen(), static_cast<std::int32_t>(previous));
    }
    // The store takes the state by address, here that of the by-value parameter.
    static void set_view(std::uint8_t vat, std::uint8_t state) { NVM_vatViewStateSet(vat, &state); }
};

// One row of the inactivity rule: the screen left idle, the screen before it, where the timeout
// leads and whether a program-mode exit goes out on CAN.
struct InactivityCase {
    std::uint32_t screen;
    std::uint32_t previous;
    std::uint32_t expected;
    bool program_mode_exit;
    int ticks = UI_INACTIVITY_TICKS;  // the product selection from home or lane assignment: 15 s
};

// The previous screen can change the target: SCREEN_DIAG_CONFIRM leads to diagnostics when reached
// from home, but to settings access when reached from SCREEN_TEMP_MODE_CONFIRM. Product selection
// has three outcomes for three ways in.
TEST_F(UiTimersTest, AMinuteWithoutATouchLeavesTheScreenByTheInactivityRule)
{
    const InactivityCase cases[] = {
        {SCREEN_SET_DATE, SCREEN_HOME, SCREEN_SETTINGS_ACCESS, true},
        {SCREEN_VAT_SELECT, SCREEN_HOME, SCREEN_MAIN_MENU, false},
        {SCREEN_DIAG_CONFIRM, SCREEN_HOME, SCREEN_DIAGNOSTICS, false},
        {SCREEN_DIAG_CONFIRM, SCREEN_TEMP_MODE_CONFIRM, SCREEN_SETTINGS_ACCESS, false},
        {SCREEN_PASSCODE_SETUP, SCREEN_HOME, SCREEN_DIAGNOSTICS, false},
        {SCREEN_BLOWER_TYPE, SCREEN_HOME, SCREEN_TECH_MODES, false},
        {SCREEN_FILTER_STATISTICS, SCREEN_HOME, SCREEN_INFORMATION, false},
        {SCREEN_PRODUCT_SELECTION, SCREEN_HOME, SCREEN_HOME, false, UI_SHORT_INACTIVITY_TICKS},
        {SCREEN_PRODUCT_SELECTION, SCREEN_LANE_ASSIGNMENT, SCREEN_SETTINGS_ACCESS, true, UI_SHORT_INACTIVITY_TICKS},
        {SCREEN_PRODUCT_SELECTION, SCREEN_MENU_GROUPS, SCREEN_MAIN_MENU, true},
        {SCREEN_INFORMATION, SCREEN_HOME, SCREEN_MAIN_MENU, true},
        {SCREEN_HOLD_ALARM_MODE, SCREEN_HOME, SCREEN_MAIN_MENU, true},
    };
    for (const InactivityCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "screen " << c.screen << " after " << c.previous);
        go(c.previous, c.screen);
        // Sent before the capture exists, so the entry frame is not counted and the single frame
        // expected below is the exit.
        CAN_Send_ProgramMode(0, 1);  // programming entered at level 1
        CanCapture sent;
        // The full count must leave the screen alone; the timer acts on the tick after it.
        tick(c.ticks);
        EXPECT_EQ(UI_GetCurrentScreen(), static_cast<std::int32_t>(c.screen)) << "not before the time is over";
        tick(1);
        EXPECT_EQ(UI_GetCurrentScreen(), static_cast<std::int32_t>(c.expected));
        // The exit goes out with the level entered.
        const bool exit_sent = sent.frames(0x651).size() == 1 && sent.frames(0x651)[0].data[1] == 1 &&
                               sent.frames(0x651)[0].data[2] == 1;
        EXPECT_EQ(exit_sent, c.program_mode_exit);
        // Gives the next row the same start, whatever screen this one ended on.
        UI_SwitchScreen(SCREEN_HOME);
    }
}

// The minute is 6000 ticks of 10 ms. After the restart at 5000, another 5000 are not enough
// although 10000 have passed in all; 1001 more make 6001 and the screen is left.
TEST_F(UiTimersTest, EachReleaseRestartsTheMinute)
{
    go(SCREEN_HOME, SCREEN_SET_DATE);
    tick(5000);
    gCommon_RestartInactivityTimer();
    tick(5000);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_SET_DATE);
    tick(1001);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_SETTINGS_ACCESS);
}

TEST_F(UiTimersTest, AnOpenKeypadRefusesTheReturnButTheKeyboardIsClosed)
{
    go(SCREEN_HOME, SCREEN_DIAG_CONFIRM);
    // This flag is what refuses the return. The timeout still closes the keyboard, so the screen
    // stays but its entry window is gone.
    UI_SetKeypadActive();
    UI_OpenPasscodeKeypad();
    exec();
    ASSERT_NE(UI_KeyboardShared().window, 0);
    tick(UI_INACTIVITY_TICKS + 1);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_DIAG_CONFIRM);
    EXPECT_EQ(UI_KeyboardShared().window, 0);
    EXPECT_EQ(UI_PasscodeIsEntryLocked(), 0);
}

// Unlike the keypad, a popup does not hold the screen: it is closed and the return goes ahead. The
// keypad flag must be clear afterwards, or it would refuse later returns.
TEST_F(UiTimersTest, TheReturnAlsoClosesAnOpenPopup)
{
    go(SCREEN_HOME, SCREEN_SET_DATE);
    UI_ShowPopup(SCREEN_SET_DATE, 17);
    ASSERT_NE(UI_GetPopupWindow(), 0);
    tick(UI_INACTIVITY_TICKS + 1);
    EXPECT_EQ(UI_GetPopupWindow(), 0);
    EXPECT_EQ(UI_IsKeypadActive(), 0);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_SETTINGS_ACCESS);
}

TEST_F(UiTimersTest, ALongPressFiresAfterASecondOnce)
{
    gCommon_StartLongPressTimer();
    tick(UI_LONG_PRESS_TICKS);
    EXPECT_EQ(gCommon_IsLongPress(), 0);
    tick(1);
    EXPECT_EQ(gCommon_IsLongPress(), 1);
    gCommon_ClearLongPress();
    // Five more periods pass without the flag coming back, so the timer is not periodic.
    tick(500);
    EXPECT_EQ(gCommon_IsLongPress(), 0) << "the timer deleted itself";

    // Starting it again while it runs starts the second afresh.
    gCommon_StartLongPressTimer();
    // 60 and 60 ticks would pass the limit of 100 if the first start still counted. After the
    // restart only the second 60 do, and 41 more reach 101.
    tick(60);
    gCommon_StartLongPressTimer();
    tick(60);
    EXPECT_EQ(gCommon_IsLongPress(), 0);
    tick(41);
    EXPECT_EQ(gCommon_IsLongPress(), 1);

    // The menu key has its own timer and flag, with the same period.
    gCommon_StartMenuKeyTimer();
    EXPECT_EQ(gCommon_IsMenuKeyLongPress(), 0);
    tick(UI_LONG_PRESS_TICKS + 1);
    EXPECT_EQ(gCommon_IsMenuKeyLongPress(), 1);
}

TEST_F(UiTimersTest, HoldAlertsShowWhenTheHomeScreenIsQuiet)
{
    // The view of vat 0 alone is not enough: vat 1 is still in state 0 from the setup, so the
    // first run stays on the home screen.
    set_view(0, 3);
    gCommon_StartHoldAlertsTimer();
    tick(UI_HOLD_ALERTS_TICKS + 1);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME) << "vat 1 is off";

    VAT_stateSet(VAT_getAO(1), 3);
    // Started again because the first run has already been used up.
    gCommon_StartHoldAlertsTimer();
    tick(UI_HOLD_ALERTS_TICKS + 1);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOLD_ALERTS);
    EXPECT_TRUE(trace_.contains("hold-alert grid filled"));
    // One request over both runs, so the refused first one asked for no tune.
    EXPECT_EQ(tune_requests(UI_TUNE_HOLD_ALERT), 1);
}

TEST_F(UiTimersTest, ALaneSelectedJustNowBlocksTheHomeNotices)
{
    // The same view and state bring up the hold alerts in the test before, so here it is the lane
    // selection that holds the notices back.
    set_view(0, 3);
    VAT_stateSet(VAT_getAO(1), 3);
    gLaneProducts_LockLaneGroup(4);
    gCommon_StartLaneFlagReset2s();
    tick(UI_LANE_SAVE_2S_TICKS + 1);
    // Lane group 4 reads back as 5, one higher than the number locked.
    ASSERT_EQ(gLaneProducts_GetSavedSelectedLane(0), 5u);

    gCommon_StartHoldAlertsTimer();
    gCommon_StartDiscardSoonTimer();
    gCommon_StartLowTempPromptTimer();
    tick(50);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
    EXPECT_EQ(UI_GetPopupWindow(), 0);
    EXPECT_EQ(gCommon_IsLowTempPopupActive(), 0);
}

TEST_F(UiTimersTest, DiscardSoonNeedsTheCookOrEnergyView)
{
    // Vat 1 stays in state 3 for both runs, so the view of vat 0 alone decides: 7 is refused and 4
    // is accepted.
    VAT_stateSet(VAT_getAO(1), 3);
    set_view(0, 7);
    gCommon_StartDiscardSoonTimer();
    tick(UI_DISCARD_SOON_TICKS + 1);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
    set_view(0, 4);
    gCommon_StartDiscardSoonTimer();
    tick(UI_DISCARD_SOON_TICKS + 1);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_DISCARD_SOON_NOTICE);
}

TEST_F(UiTimersTest, TheLowTemperatureAdviceShowsInTheWideWindowAndOkReturnsHome)
{
    // No layout is registered for home, so entering it again records the event but draws nothing.
    // The object ends with the test body, before TearDown, so the exit event reaches the handler
    // that was there before.
    ScopedScreenHandler home{SCREEN_HOME, recording_handler<SCREEN_HOME>};
    Play_Tune(UI_TUNE_LOW_TEMP);  // as the home screen does with the advice
    set_param(LOW_TEMP_ALARM, 1);
    gCook_ApplyLaneState(0, LANE_COOKING_LOW);  // a lane cooking at low temperature asks for the advice
    ASSERT_EQ(gCook_IsLowTempAlarmPending(), 1);
    GUI_App_SetBusyFlag(0, 1);  // cooking with a lane busy
    // The prompt keeps the state vat 1 had when it opened, read back below as 9.
    VAT_stateSet(VAT_getAO(1), 9);
    gCommon_StartLowTempPromptTimer();
    tick(UI_LOW_TEMP_PROMPT_TICKS + 1);
    ASSERT_NE(UI_GetPopupWindow(), 0);
    EXPECT_EQ(UI_GetPopupId(), 43);
    EXPECT_EQ(gCommon_IsLowTempPopupActive(), 1);
    EXPECT_EQ(gCommon_GetLowTempPromptVatState(), 9);
    EXPECT_EQ(WM_GetWindowSizeX(UI_GetPopupWindow()), 600);
    // Showing the advice uses up the pending request.
    EXPECT_EQ(gCook_IsLowTempAlarmPending(), 0);
    exec();

    // Cleared so that the counts below cover just what the OK tap causes.
    received_events().clear();
    const WM_HWIN ok = WM_GetDialogItem(UI_GetPopupWindow(), UI_POPUP_OK_ID);
    ASSERT_NE(ok, 0);
    tap_widget(ok);
    exec();
    EXPECT_EQ(UI_GetPopupWindow(), 0);
    // OK also withdraws the request queued at the start of the test, which would otherwise still
    // count as 1.
    EXPECT_EQ(tune_requests(UI_TUNE_LOW_TEMP), 0);
    EXPECT_EQ(gCommon_IsLowTempPopupActive(), 0);
    EXPECT_EQ(received(SCREEN_HOME, UI_EVT_VALUE).size(), 1u);
    EXPECT_EQ(received(SCREEN_HOME, UI_EVT_ENTER).size(), 1u) << "the home screen is entered again";
    EXPECT_EQ(UI_IsKeypadActive(), 0);
}

TEST_F(UiTimersTest, TheHomeRefreshMarksTheCookView)
{
    set_view(0, 3);
    gCommon_StartHomeRefreshTimer();
    tick(UI_HOME_REFRESH_TICKS + 1);
    EXPECT_EQ(gCommon_GetHomeRefreshFlag(), 1);
    // The flag stays set until cleared, so without this the check for view 5 would read the old
    // mark.
    gCommon_ClearHomeRefreshFlag();
    set_view(0, 5);
    gCommon_StartHomeRefreshTimer();
    tick(UI_HOME_REFRESH_TICKS + 1);
    EXPECT_EQ(gCommon_GetHomeRefreshFlag(), 0);
}

TEST_F(UiTimersTest, TheCleanScreenSwitchGoesThereAndBack)
{
    // An open popup shows that the switch closes it before changing screen.
    UI_ShowPopup(SCREEN_HOME, 17);
    gCommon_SwitchCleanScreen();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_CLEAN_SCREEN);
    EXPECT_EQ(UI_GetPopupWindow(), 0);
    EXPECT_EQ(getFilterstatus(), 1u);
    EXPECT_EQ(gCleanScreen_GetMode(), 0) << "the clean-now prompt";
    // The same call works as a toggle: from the clean screen it goes home and sets the filter
    // status back to 0.
    gCommon_SwitchCleanScreen();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
    EXPECT_EQ(getFilterstatus(), 0u);
    EXPECT_TRUE(trace_.contains("ResetCleanScreenParams"));

    gCommon_SwitchWaitForFilterScreen();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_WAIT_FOR_FILTER);
    EXPECT_EQ(vat1_.setPoint(), 0) << "vat 1's heating is suspended";
    gCommon_SwitchWaitForFilterScreen();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
    gCommon_SwitchAutoUpgradePrompt();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_AUTO_SW_UPGRADE_PROMPT);
    // Called away from home, this switch changes nothing.
    gCommon_SwitchProductSelectionScreen();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_AUTO_SW_UPGRADE_PROMPT) << "only from the home screen";
}

TEST_F(UiTimersTest, OnOffChoicesStoreOnlyForTheirTwoButtons)
{
    constexpr ParamId kSetting = COOK_CANCEL;
    // 3040 is neither of the two button ids, so nothing is stored and no change is traced.
    gCommon_StoreOnOffChoice(kSetting, 3040, 33);
    EXPECT_EQ(NVM_paramGetValue(kSetting), 0u);
    EXPECT_FALSE(trace_.contains("setting 33"));
    gCommon_StoreOnOffChoice(kSetting, UI_BUTTON_ON, 33);
    EXPECT_EQ(NVM_paramGetValue(kSetting), 1u);
    EXPECT_TRUE(trace_.contains("setting 33 newValue 1 oldValue 0"));
    gCommon_ShowOnOffSetting(kSetting);
    EXPECT_EQ(gCommon_OnOffButton(0).colour, UI_COLOR_PRESSED);
    EXPECT_EQ(gCommon_OnOffButton(1).colour, UI_COLOR_FACE_3D);
    gCommon_StoreOnOffChoice(kSetting, UI_BUTTON_OFF, 33);
    EXPECT_EQ(NVM_paramGetValue(kSetting), 0u);
    // The 0 stored just before was never shown, so the colours still date from the value 1.
    // Showing 5 leaves them so, with button 0 pressed.
    set_param(kSetting, 5);
    gCommon_ShowOnOffSetting(kSetting);
    EXPECT_EQ(gCommon_OnOffButton(0).colour, UI_COLOR_PRESSED) << "other values leave the colours";
}

TEST_F(UiTimersTest, TheTemperatureUnitFollowsTheMode)
{
    set_param(TEMPERATURE_MODE, 1);
    EXPECT_STREQ(gCommon_GetTempUnitText(), UI_GetText(1027));
    set_param(TEMPERATURE_MODE, 0);
    EXPECT_STREQ(gCommon_GetTempUnitText(), UI_GetText(991));
    EXPECT_EQ(gCommon_DiagnosticsCaller(12, 1), 12u);
    // Passing 0 and 0 still returns 12, the caller kept from the call before.
    EXPECT_EQ(gCommon_DiagnosticsCaller(0, 0), 12u);
}

}  // namespace
