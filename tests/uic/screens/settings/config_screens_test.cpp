// The configuration screens behind the service, manager and technician
// lists: the value screens and their keypads, the alarm screens, the flush
// times, waiting to filter, energy savings, the temperature unit, the
// filter-pad time, the auto menu change and the automatic upgrade.

#include "config_fixture.h"

#include "gui/gui.h"
#include "params/param_ids.h"
#include "params/record_access.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/settings/manager/ato_alarm_settings.h"
#include "screens/settings/upgrade/auto_menu_upgrade.h"
#include "screens/settings/widgets/busy_spinner.h"
#include "screens/settings/manager/energy_savings.h"
#include "screens/settings/filtration/flush_times.h"
#include "screens/settings/widgets/option_screen.h"
#include "screens/settings/diagnostics/temp_mode.h"
#include "screens/settings/filtration/wait_for_filter.h"
#include "testkit/can_capture.h"
#include "ui/popup_window.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

namespace {

constexpr std::uint32_t kGreen = OPTION_CHOSEN;
constexpr std::uint32_t kGrey = OPTION_NOT_CHOSEN;
// The CAN identifier under which the tests look for the frame sent after a stored change.
constexpr std::uint32_t kSettingChanged = 0x652;

// The spinner's needles: frame 7 stands at 90 degrees, where the rotation is
// none (the bars as drawn), frame 0 a quarter turn from it and frame 21
// half a turn from frame 7; frames outside 0..27 have no polygon.
TEST(BusySpinner, FramesTurnTheNeedlesAboutTheOrigin)
{
    // The getters hand out polygons computed here, so this has to run before any frame is read.
    gBusySpinner_InitFrames();
    // Pairs a frame getter with the bar it must return for frame 7, so that both needles go
    // through the same checks.
    struct Needle {
        const GUI_POINT* (*frame)(int);
        std::array<GUI_POINT, 4> bar;
    };
    const Needle needles[] = {{gBusySpinner_GetFramePolygonA, {{{56, -3}, {74, -3}, {74, 3}, {56, 3}}}},
                              {gBusySpinner_GetFramePolygonB, {{{72, -4}, {97, -4}, {97, 4}, {72, 4}}}}};
    for (const Needle& n : needles) {
        const GUI_POINT* still = n.frame(7);
        const GUI_POINT* half = n.frame(21);
        const GUI_POINT* quarter = n.frame(0);
        ASSERT_TRUE(still != nullptr && half != nullptr && quarter != nullptr);
        for (std::size_t p = 0; p < 4; ++p) {
            EXPECT_EQ(still[p].x, n.bar[p].x) << p;
            EXPECT_EQ(still[p].y, n.bar[p].y) << p;
            // A half turn about the origin negates both coordinates: (56, -3) becomes (-56, 3).
            EXPECT_EQ(half[p].x, -n.bar[p].x) << p;
            EXPECT_EQ(half[p].y, -n.bar[p].y) << p;
            // A quarter turn: |x| and |y| swap.
            EXPECT_EQ(std::abs(quarter[p].x), std::abs(n.bar[p].y)) << p;
            EXPECT_EQ(std::abs(quarter[p].y), std::abs(n.bar[p].x)) << p;
        }
        EXPECT_EQ(n.frame(-1), nullptr);
        EXPECT_EQ(n.frame(28), nullptr);
    }
}

TEST_F(ConfigScreensTest, AtoDelayIsTypedOnTheKeypadAndSavedWithItsPopup)
{
    set_param(ATO_DELAY_TIME, 30);
    // Zeroed so that the 1 found later is known to come from SAVE.
    set_param(662, 0);
    // The box shows a text kept apart from the parameter, so the text is loaded after the
    // parameter is set and before the screen opens.
    gAtoDelayTime_LoadText();
    open(SCREEN_ATO_DELAY_TIME);
    EXPECT_STREQ(gAtoDelayTime_Text(), "30");
    picture("ato_delay_time");
    tap(ATO_DELAY_BOX_ID);
    // One above the limit. A refused entry leaves the keypad open, so the next entry goes into the
    // same keypad without another tap on the box.
    keypad_enter("241");
    EXPECT_TRUE(keypad_open()) << "above 240 minutes is refused";
    // Zero is a valid delay, not an empty entry.
    keypad_enter("0");
    EXPECT_FALSE(keypad_open());
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_ATO_DELAY_TIME) << "the entry comes back to the screen";
    EXPECT_STREQ(gAtoDelayTime_Text(), "0");
    EXPECT_EQ(value(ATO_DELAY_TIME), 30u) << "nothing stored before SAVE";
    // Capture starts right before SAVE, so the count of one covers the save and no earlier
    // traffic.
    CanCapture can;
    tap(ATO_DELAY_SAVE_ID);
    EXPECT_EQ(value(ATO_DELAY_TIME), 0u);
    EXPECT_EQ(value(662), 1u);
    EXPECT_EQ(can.frames(kSettingChanged).size(), 1u);
    EXPECT_EQ(UI_GetPopupId(), 12);
    press_ok();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_SERVICE_SETTINGS);
}

TEST_F(ConfigScreensTest, TheVatChoiceNamesTheVatTheEnableScreenEdits)
{
    // 1 makes this a split fryer, where the fixture's 0 means one full vat. The lane configuration
    // must be loaded again to take it up.
    set_param(VAT_LIB_SIZE, 1);
    gLaneConf_LoadVatType();
    // The vats start out different, so a screen that edited or showed the wrong one would be
    // caught.
    set_param(ATO_ENABLE_LEFT, 1);
    set_param(ATO_ENABLE, 0);
    open(SCREEN_ATO_VAT_SELECT);
    picture("ato_vat_select");
    tap(ATO_VAT_LEFT_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_ATO_VAT);
    EXPECT_EQ(gAtoVat_GetVat(), 0);
    // Button 0 is ON and button 1 is OFF. For the right vat, whose top-off is off, it is therefore
    // button 1 that must be green.
    EXPECT_EQ(gAtoVat_ButtonColour(0), kGreen) << "left vat's top-off is on";
    tap(ATO_VAT_OFF_ID);
    EXPECT_EQ(value(ATO_ENABLE_LEFT), 0u);
    EXPECT_EQ(value(ATO_ENABLE), 0u);
    press_ok();
    open(SCREEN_ATO_VAT_SELECT);
    tap(ATO_VAT_RIGHT_ID);
    EXPECT_EQ(gAtoVat_GetVat(), 1);
    EXPECT_EQ(gAtoVat_ButtonColour(1), kGreen);
}

TEST_F(ConfigScreensTest, AlarmModesAreStoredFromTheirScreensAndReturnToTheList)
{
    // One row for each alarm: the list row, the screen it opens, the parameter stored there, the
    // two buttons and the number of the confirming popup. MANUAL stores 1 and AUTO stores 0.
    struct Case {
        int row;
        ScreenId screen;
        ParamId parameter;
        int manual, automatic;
        int popup;
    };
    const Case cases[] = {
        {ALARM_SHAKE_MODE_ROW_ID, SCREEN_SHAKE_ALARM_MODE, SHAKE_ALARM_MODE, ALARM_SHAKE_MANUAL_ID, ALARM_SHAKE_AUTO_ID, 37},
        {ALARM_HOLD_MODE_ROW_ID, SCREEN_HOLD_ALARM_MODE, HOLD_ALARM_MODE, ALARM_HOLD_MANUAL_ID, ALARM_HOLD_AUTO_ID, 38},
    };
    for (const Case& c : cases) {
        set_param(c.parameter, 0);
        // Run after the parameter is set and before the list opens.
        gAlarmSettings_Prepare();
        open(SCREEN_ALARM_SETTINGS);
        picture("alarm_settings");
        tap(c.row);
        ASSERT_EQ(UI_GetCurrentScreen(), c.screen);
        // Button 0 is AUTO and button 1 is MANUAL, the same order as the stored values.
        EXPECT_EQ(gAlarmMode_ButtonColour(c.screen, 0), kGreen) << "AUTO loaded by the row";
        picture("alarm_mode_" + std::to_string(c.screen));
        CanCapture can;
        tap(c.manual);
        EXPECT_EQ(value(c.parameter), 1u);
        EXPECT_EQ(gAlarmMode_ButtonColour(c.screen, 1), kGreen);
        EXPECT_EQ(gAlarmMode_ButtonColour(c.screen, 0), kGrey);
        // One frame of either identifier is enough; the check fails only if both are absent.
        EXPECT_FALSE(can.frames(0x1A0).empty() && can.frames(kSettingChanged).empty());
        EXPECT_EQ(UI_GetPopupId(), c.popup);
        press_ok();
        EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_ALARM_SETTINGS);
        // The second round starts from a stored 1, so the 0 below proves that AUTO really writes
        // the parameter.
        tap(c.row);
        tap(c.automatic);
        EXPECT_EQ(value(c.parameter), 0u);
        press_ok();
    }
    // A stored mode outside AUTO and MANUAL leaves the colours as they were.
    set_param(SHAKE_ALARM_MODE, 7);
    // The last tap on this screen chose AUTO, so green must still be on button 0 after the unknown
    // value 7 is loaded.
    gShakeAlarmMode_LoadSelection();
    EXPECT_EQ(gAlarmMode_ButtonColour(SCREEN_SHAKE_ALARM_MODE, 0), kGreen);
}

TEST_F(ConfigScreensTest, AlarmTimesAreStoredAtTheKeypadsOk)
{
    set_param(SHAKE_TIMER, 10);
    set_param(HOLD_TIMER, 20);
    open(SCREEN_ALARM_TIME_SETTINGS);
    picture("alarm_time_settings");
    EXPECT_STREQ(gAlarmTime_ShakeText(), "10");
    tap(ALARM_SHAKE_TIMER_ID);
    // 61 is one above the shake limit and 60 is the limit itself. Unlike the top-off delay, an
    // accepted time is stored at once, without a SAVE button.
    keypad_enter("61");
    EXPECT_TRUE(keypad_open());
    keypad_enter("60");
    EXPECT_FALSE(keypad_open());
    EXPECT_EQ(value(SHAKE_TIMER), 60u);
    EXPECT_STREQ(gAlarmTime_ShakeText(), "60");
    ASSERT_NE(UI_GetPopupWindow(), 0) << "the keypad tells the time was stored";
    press_ok();
    tap(ALARM_HOLD_TIMER_ID);
    // The hold time has a lower limit of 1, so 0 is refused here although the top-off delay
    // accepts it.
    keypad_enter("0");
    EXPECT_TRUE(keypad_open());
    keypad_enter("1");
    EXPECT_EQ(value(HOLD_TIMER), 1u);
}

TEST_F(ConfigScreensTest, FlushTimeLabelsFollowTheTypesAndTheOqsRowIsOnPageTwo)
{
    struct Case {
        std::uint32_t clean, customer;
        std::uint32_t boil, flush, clean_flush;
    };
    // Both types change together, so these rows fix the labels for the pairs 0/0 and 1/1 and say
    // nothing about mixed pairs.
    const Case cases[] = {{0, 0, 616, 617, 620}, {1, 1, 1124, 1125, 1126}};
    for (const Case& c : cases) {
        set_param(CLEAN_TYPE, c.clean);
        set_param(CUSTOMER_TYPE, c.customer);
        // The page is remembered between visits, so it is set back before the screen opens.
        gFlushTimes_ShowFirstPage();
        open(SCREEN_FLUSH_TIMES);
        EXPECT_EQ(gFlushTimes_RowText(1), c.boil);
        EXPECT_EQ(gFlushTimes_RowText(2), c.flush);
        EXPECT_EQ(gFlushTimes_RowText(3), c.clean_flush);
        picture("flush_times_" + std::to_string(c.clean));
        // The OQS row belongs to the second page and must have no widget on the first.
        EXPECT_EQ(WM_GetDialogItem(main_window(), FLUSH_OQS_ID), 0);
        // Goes home so that the next round enters the screen afresh with its new types.
        open(SCREEN_HOME);
    }
    // The accepted polish times depend on the number of return valves, so it is fixed before the
    // keypad is used.
    set_param(RETURN_VALVES_NUMBER, 1);
    open(SCREEN_FLUSH_TIMES);
    tap(FLUSH_POLISH_ID);
    keypad_enter("5");
    EXPECT_EQ(value(POLISH_TIME), 5u) << "one return valve allows 5 s";
    EXPECT_STREQ(gFlushTimes_ValueText(0), "5");
    // A popup may follow the stored value, and its OK may lead to another screen. Both are undone
    // so that the page button can be tapped.
    if (UI_GetPopupWindow() != 0) press_ok();
    if (UI_GetCurrentScreen() != SCREEN_FLUSH_TIMES) open(SCREEN_FLUSH_TIMES);
    tap(FLUSH_DOWN_ID);
    // Pages count from 0 on this screen.
    EXPECT_EQ(gFlushTimes_Page(), 1);
    picture("flush_times_page_2");
    ASSERT_NE(WM_GetDialogItem(main_window(), FLUSH_OQS_ID), 0);
    tap(FLUSH_OQS_ID);
    // An entry out of range is tried first and must leave the keypad open; 120 then goes into that
    // same keypad.
    keypad_enter("6000");
    EXPECT_TRUE(keypad_open());
    keypad_enter("120");
    EXPECT_EQ(value(OQS_FILTER_FLUSH_TIME), 120u);
    if (UI_GetPopupWindow() != 0) press_ok();
    if (UI_GetCurrentScreen() != SCREEN_FLUSH_TIMES) open(SCREEN_FLUSH_TIMES);
    tap(FLUSH_UP_ID);
    EXPECT_EQ(gFlushTimes_Page(), 0);
}

TEST_F(ConfigScreensTest, WaitingForFilterSuspendsThenResumesTheRightVat)
{
    // A known set point is stored first, so that suspending can be seen as 0 and resuming as the
    // same 3500 again.
    vat1_.setPointStore(3500);
    gCommon_SwitchWaitForFilterScreen();
    ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_WAIT_FOR_FILTER);
    EXPECT_EQ(vat1_.setPoint(), 0) << "suspended while asked";
    // One screen serves both the question and the waiting view, so the screen number cannot tell
    // them apart and this flag is checked instead.
    EXPECT_EQ(gWaitForFilter_IsWaitingShown(), 0) << "the question comes first";
    picture("wait_for_filter_question");
    // YES stays on the same screen but changes its view, and the vat resumes at this point rather
    // than when the waiting ends.
    tap(WAIT_FOR_FILTER_YES_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_WAIT_FOR_FILTER);
    EXPECT_EQ(gWaitForFilter_IsWaitingShown(), 1);
    EXPECT_EQ(vat1_.setPoint(), 3500) << "resumed";
    picture("wait_for_filter_waiting");
    tap(WAIT_FOR_FILTER_CANCEL_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
    // Opened a second time because a waiting flag left over from the first visit would skip the
    // question.
    gCommon_SwitchWaitForFilterScreen();
    EXPECT_EQ(gWaitForFilter_IsWaitingShown(), 0) << "asked again after a cancel";
}

TEST_F(ConfigScreensTest, EnergySavingsScreenShowsTheUnitTogglesAndSaves)
{
    struct Case {
        std::uint32_t mode;
        std::uint32_t unit;
        const char* setback;
    };
    // The set-back is stored in Fahrenheit. Mode 0 shows it in Celsius: (350 - 32) * 5 / 9 =
    // 176.7, rounded to 177. Mode 2 is shown like mode 1.
    const Case cases[] = {{1, 107, "350"}, {0, 1114, "177"}, {2, 107, "350"}};
    for (const Case& c : cases) {
        set_param(TEMPERATURE_MODE, c.mode);
        set_param(ENERGY_SAVING_ENABLE, 1);
        set_param(ENERGY_SAVING_SETPONT_TEMP, 350);
        set_param(ENERGY_SAVING_IDLE_TIME_MIN, 15);
        gEnergySavings_Prepare();
        open(SCREEN_ENERGY_SAVINGS);
        EXPECT_EQ(gEnergySavings_UnitText(), c.unit) << c.mode;
        EXPECT_STREQ(gEnergySavings_SetbackText(), c.setback) << c.mode;
        // The button names what a tap will do, so it reads OFF while savings are enabled and ON
        // (411) after the tap.
        EXPECT_EQ(gEnergySavings_ToggleText(), 399u) << "enabled reads OFF";
        picture("energy_savings_" + std::to_string(c.mode));
        CanCapture can;
        tap(ENERGY_SAVINGS_TOGGLE_ID);
        EXPECT_EQ(gEnergySavings_ToggleText(), 411u);
        tap(ENERGY_SAVINGS_SAVE_ID);
        EXPECT_EQ(value(ENERGY_SAVING_ENABLE), 0u);
        // This matters most in mode 0: converting the shown 177 back gives 350.6, so storing it
        // again could shift the set-back without anyone having edited it.
        EXPECT_EQ(value(ENERGY_SAVING_SETPONT_TEMP), 350u) << "an unchanged set-back is not stored again";
        EXPECT_EQ(can.frames(kSettingChanged).size(), 1u);
        EXPECT_EQ(UI_GetPopupId(), 8);
        press_ok();
        EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_MANAGER_SETTINGS);
    }
}

TEST_F(ConfigScreensTest, TheTemperatureUnitRowConfirmsAndTogglesOnlyZeroAndOne)
{
    struct Case {
        std::uint32_t mode;
        std::uint32_t row_text;
        std::uint32_t after;
    };
    // Modes 0 and 1 swap. Mode 2 shows the same row text as 1 but must come through the
    // confirmation unchanged.
    const Case cases[] = {{0, 44, 1}, {1, 204, 0}, {2, 204, 2}};
    for (const Case& c : cases) {
        set_param(TEMPERATURE_MODE, c.mode);
        set_param(662, 0);
        open(SCREEN_TEMP_MODE);
        EXPECT_EQ(gTempMode_RowText(), c.row_text) << c.mode;
        picture("temp_mode_" + std::to_string(c.mode));
        tap(TEMP_MODE_ROW_ID);
        EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_DIAG_CONFIRM);
        // The confirm screen serves several callers, and the row must have left its own number
        // there.
        EXPECT_EQ(gCommon_DiagnosticsCaller(0, 0), 9u);
        // The test opens the unit's own confirm screen directly instead of answering the general
        // one.
        open(SCREEN_TEMP_MODE_CONFIRM);
        picture("temp_mode_confirm");
        tap(TEMP_CONFIRM_YES_ID);
        EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_DIAG_DONE);
        EXPECT_EQ(value(TEMPERATURE_MODE), c.after);
        // 662 was zeroed above, so the 1 shows that it is set even for mode 2, where the unit
        // itself does not change.
        EXPECT_EQ(value(662), 1u) << "the system settings are sent in every case";
        // The second visit answers NO, and the unit must keep the value the first visit left.
        open(SCREEN_TEMP_MODE_CONFIRM);
        tap(TEMP_CONFIRM_NO_ID);
        EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_MANAGER_SETTINGS);
        EXPECT_EQ(value(TEMPERATURE_MODE), c.after);
    }
}

TEST_F(ConfigScreensTest, FilterPadTimeShowsTwoDigitsAndTakesUpTo99Hours)
{
    set_param(CHANGE_FILTER_PAD, 7);
    open(SCREEN_FILTER_PAD_TIME_SETUP);
    picture("filter_pad_time");
    tap(FILTER_PAD_BOX_ID);
    // One above the limit of 99. The 0 that follows is accepted and stored at the keypad's OK,
    // with no separate save.
    keypad_enter("100");
    EXPECT_TRUE(keypad_open());
    keypad_enter("0");
    EXPECT_FALSE(keypad_open());
    EXPECT_EQ(value(CHANGE_FILTER_PAD), 0u);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_FILTER_PAD_TIME_SETUP);
}

TEST_F(ConfigScreensTest, AutoMenuChangeTogglesOnlyExistingGroupsAndStoresTimesInRange)
{
    // Three menu groups exist, so rows 1 to 3 can be switched and row 4 reads NO MENUS.
    std::uint8_t groups = 3;
    NVM_groupFieldSet(1, 0, &groups, 0);
    // The eight switches, one parameter a group: group 1 is 533 and group 4 is 536. All start OFF.
    for (ParamId p = 533; p <= 540; ++p) set_param(p, 0);
    // The hours of group 1; its minutes are parameter 525.
    set_param(517, 6);
    gAutoMenuChange_Prepare();
    open(SCREEN_AUTO_MENU_CHANGE);
    picture("auto_menu_change_page_1");
    EXPECT_STREQ(gAutoMenuChange_FieldText(1, false), "6");
    EXPECT_STREQ(gAutoMenuChange_Label(4), "NO MENUS");
    // Grey marks the fields of a group that is OFF. Once the group is switched on they turn white,
    // as the minutes field shows below.
    EXPECT_EQ(gAutoMenuChange_FieldColour(1, false), 0xD3D3D3u);
    tap(AUTO_MENU_FIRST_HOURS_ID);
    EXPECT_FALSE(keypad_open()) << "a group that is OFF opens no keypad";
    tap(AUTO_MENU_FIRST_SWITCH_ID);
    EXPECT_EQ(gAutoMenuChange_IsOn(1), 1);
    EXPECT_EQ(value(533), 1u);
    EXPECT_EQ(gAutoMenuChange_FieldColour(1, true), 0xFFFFFFu);
    // The switch ids are consecutive, so adding 3 to the first gives group 4.
    tap(AUTO_MENU_FIRST_SWITCH_ID + 3);
    EXPECT_EQ(gAutoMenuChange_IsOn(4), 0) << "group 4 does not exist";
    EXPECT_EQ(value(536), 0u);
    tap(AUTO_MENU_FIRST_MINUTES_ID);
    ASSERT_TRUE(keypad_open());
    keypad_enter("59");
    EXPECT_EQ(value(525), 59u);
    EXPECT_STREQ(gAutoMenuChange_FieldText(1, true), "59");
    // The keypad's handler is called directly: 57 addresses the hours of group 1, as the accepted
    // 23 shows. It returns 0 for a refused value and 1 for a stored one.
    EXPECT_EQ(gAutoMenuChange_SetTimeFromKeypad(57, 24, "24"), 0) << "hours above 23";
    // A refusal leaves the earlier hour in place.
    EXPECT_EQ(value(517), 6u);
    EXPECT_EQ(gAutoMenuChange_SetTimeFromKeypad(57, 23, "23"), 1);
    EXPECT_STREQ(gAutoMenuChange_FieldText(1, false), "23");
    tap(AUTO_MENU_PAGE_DOWN_ID);
    EXPECT_EQ(gAutoMenuChange_Page(), 1);
    picture("auto_menu_change_page_2");
    tap(AUTO_MENU_PAGE_UP_ID);
    EXPECT_EQ(gAutoMenuChange_Page(), 0);
}

TEST_F(ConfigScreensTest, AutoUpgradeSettingsEnableAndTimeWithMidnightAsNoTime)
{
    set_param(AUTO_UPGRADE_ENABLE, 0);
    // 255 in both hours and minutes stands for no time set.
    set_param(AUTO_UPGRADE_TIME_HR, 255);
    set_param(AUTO_UPGRADE_TIME_MIN, 255);
    open(SCREEN_AUTO_SW_UPGRADE_SETTINGS);
    picture("auto_upgrade_settings");
    tap(AUTO_UPGRADE_TIME_ROW_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_AUTO_SW_UPGRADE_SETTINGS) << "the time row is inactive while disabled";
    tap(AUTO_UPGRADE_ENABLE_ROW_ID);
    ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_AUTO_SW_UPGRADE_TIME);
    // Both rows open the same screen, so the page number is what tells the enable choice from the
    // time entry.
    EXPECT_EQ(gAutoSwUpgradeTime_Page(), AUTO_UPGRADE_PAGE_ENABLE);
    EXPECT_EQ(gAutoSwUpgradeTime_EnableColour(1), kGreen);
    picture("auto_upgrade_enable");
    // Starts just before the tap so that the single 0x19C frame can be tied to enabling.
    CanCapture can;
    tap(AUTO_UPGRADE_ENABLE_ID);
    EXPECT_EQ(value(AUTO_UPGRADE_ENABLE), 1u);
    EXPECT_EQ(UI_GetPopupId(), 63);
    EXPECT_EQ(can.frames(0x19C).size(), 1u);
    press_ok();
    // The settings are opened again because the time row, dead a moment ago, must now respond.
    open(SCREEN_AUTO_SW_UPGRADE_SETTINGS);
    tap(AUTO_UPGRADE_TIME_ROW_ID);
    ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_AUTO_SW_UPGRADE_TIME);
    EXPECT_EQ(gAutoSwUpgradeTime_Page(), AUTO_UPGRADE_PAGE_TIME);
    // An unset time is shown as 0 and 0 rather than as the stored 255.
    EXPECT_STREQ(gAutoSwUpgradeTime_Text(0), "0");
    EXPECT_STREQ(gAutoSwUpgradeTime_Text(1), "0");
    picture("auto_upgrade_time");
    tap(AUTO_UPGRADE_HOURS_ID);
    keypad_enter("24");
    EXPECT_TRUE(keypad_open());
    keypad_enter("3");
    // The minutes were never typed, yet SAVE stores them as the 0 shown, replacing the 255.
    tap(AUTO_UPGRADE_SAVE_ID);
    EXPECT_EQ(value(AUTO_UPGRADE_TIME_HR), 3u);
    EXPECT_EQ(value(AUTO_UPGRADE_TIME_MIN), 0u);
    press_ok();
    // Midnight typed: saved as no time set.
    gAutoSwUpgradeTime_Prepare(AUTO_UPGRADE_PAGE_TIME);
    open(SCREEN_AUTO_SW_UPGRADE_TIME);
    EXPECT_STREQ(gAutoSwUpgradeTime_Text(0), "3") << "the stored time";
    tap(AUTO_UPGRADE_HOURS_ID);
    keypad_enter("0");
    EXPECT_STREQ(gAutoSwUpgradeTime_Text(0), "0");
    tap(AUTO_UPGRADE_SAVE_ID);
    // Hours 0 and minutes 0 are stored as 255 and 255, so an upgrade time of exactly midnight
    // cannot be kept.
    EXPECT_EQ(value(AUTO_UPGRADE_TIME_HR), 255u);
    EXPECT_EQ(value(AUTO_UPGRADE_TIME_MIN), 255u);
}

TEST_F(ConfigScreensTest, ThePromptsNoSkipsAndItsYesStartsTheUpgrade)
{
    gCommon_SwitchAutoUpgradePrompt();
    ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_AUTO_SW_UPGRADE_PROMPT);
    EXPECT_EQ(gAutoSwUpgradePrompt_Text(), 998u) << "no upgrade kind announced keeps the text";
    picture("auto_upgrade_prompt_998");
    // Cleared before each answer so that the 5 found afterwards is known to come from that answer.
    set_param(AUTO_UPGRADE_SKIPPED, 0);
    tap(AUTO_UPGRADE_NO_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
    EXPECT_EQ(value(AUTO_UPGRADE_SKIPPED), 5u);
    set_param(AUTO_UPGRADE_SKIPPED, 0);
    gCommon_SwitchAutoUpgradePrompt();
    tap(AUTO_UPGRADE_YES_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_SOFTWARE_UPGRADE);
    // YES writes the same 5 as NO; what sets it apart is the upgrade screen and the transfer flag
    // checked next.
    EXPECT_EQ(value(AUTO_UPGRADE_SKIPPED), 5u);
    EXPECT_EQ(value(SWUP_IMAGES_FROM_TRANSFER), 1u);
}

}  // namespace
