// The filtration settings list, the attribute editor's pages (store, notice,
// popup), the page-7 exit rule, the scrape-pad and quick-filter lists, the
// night filter and the cleaning screens.

#include "filtration_fixture.h"

#include "control/clock/clock_ao.h"
#include "control/clock/clock_timers.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/record_access.h"
#include "screens/settings/filtration/clean_screen.h"
#include "screens/settings/filtration/filter_off.h"
#include "screens/settings/filtration/filtration_settings.h"
#include "screens/settings/filtration/night_filter.h"
#include "ui/popup_window.h"
#include "ui/popups.h"
#include "ui/screen_router.h"
#include "ui/text_utils.h"
#include "ui/ui_common.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using FiltrationSettingsTest = FiltrationTest;

// Drives the filtration settings screens the way a user would, with taps and keypad entries, and
// compares what ends up in the parameters, the notices sent, the popup number and the current
// screen. A test first sets the parameters a screen depends on, then opens it with go() and acts
// on it. The captured CAN traffic, the open popup and the list's page outlive a single step. Loops
// therefore clear can_ before each case and close the popup after it, so a comparison sees that
// case's results alone.
constexpr std::uint8_t kFieldAfterCook = 24;
constexpr std::uint8_t kFieldAfterTime = 25;

// Selects the page before the init, because the init prepares whichever page is selected. It does
// not open the editor: callers still go to SCREEN_FILTER_ATTRIBUTES, and can read the prepared
// state, such as the ON/OFF mark, before that.
void open_editor(FilterAttrPage page)
{
    gFiltrationSettings_SetAttributePage(page);
    gSubFilterAttrInit();
}

TEST_F(FiltrationSettingsTest, TheListGreysItsRowsByTheirSettingsAndLeadsToItsScreens)
{
    // With both parameters at 0 the skipped-count row and the off-settings row are grey. Further
    // down the test sets FILTER_OFF_TIME to 1, and the same off-settings row then opens its
    // screen.
    set_param(FILTER_OFF_TIME, 0);
    set_param(FILTER_LOCKOUT, 0);
    gFiltrationSettings_Prepare();
    go(SCREEN_FILTRATION_SETTINGS);
    EXPECT_TRUE(drawn("FILTER PROMPT"));
    EXPECT_TRUE(drawn("SKIPPED FILTER COUNT"));
    EXPECT_EQ(gFiltrationSettings_IsRowDisabled(FILTRATION_SKIPPED_COUNT_ID), 1);
    EXPECT_EQ(gFiltrationSettings_IsRowDisabled(FILTRATION_OFF_SETTINGS_ID), 1);
    EXPECT_EQ(item(FILTRATION_UP_ID), 0);
    picture("filtration_settings_page1");
    tap_id(FILTRATION_DOWN_ID);
    EXPECT_TRUE(drawn("QUICK FILTER SETTINGS"));
    tap_id(FILTRATION_OFF_SETTINGS_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_FILTRATION_SETTINGS) << "a grey row takes no touch";

    set_param(FILTER_OFF_TIME, 1);
    set_param(CUSTOMER_TYPE, 1);
    // Leaving for another screen and coming back makes the list draw itself from the changed
    // parameters. The page number counts from 0, so the kept value 1 is the second page.
    go(SCREEN_FILTER_LOCKOUT);
    go(SCREEN_FILTRATION_SETTINGS);
    EXPECT_EQ(gFiltrationSettings_GetPage(), 1u) << "the page is kept";
    EXPECT_TRUE(drawn("EXPRESS FILTER SETTINGS"));
    picture("filtration_settings_page2");
    tap_id(FILTRATION_OFF_SETTINGS_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_FILTER_OFF_SETTINGS);

    // After ROTATE SHORTENING the quick filter row still opens its screen.
    go(SCREEN_FILTRATION_SETTINGS);
    // The list is still on page 1, so two steps down reach page 3, the fourth page. The two steps
    // up after ROTATE SHORTENING lead back to page 1, where the quick filter row is. Both counts
    // rely on the page being kept across screens.
    tap_id(FILTRATION_DOWN_ID);
    tap_id(FILTRATION_DOWN_ID);
    picture("filtration_settings_page4");
    tap_id(FILTRATION_ROTATE_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_ROTATE_SHORTENING);
    go(SCREEN_FILTRATION_SETTINGS);
    tap_id(FILTRATION_UP_ID);
    tap_id(FILTRATION_UP_ID);
    tap_id(FILTRATION_QUICK_FILTER_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_QUICK_FILTER_SETTINGS);
    EXPECT_TRUE(drawn("EXPRESS FILTER SETTINGS"));
    picture("quick_filter_settings");
    tap_id(QUICK_FILTER_DELAY_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_FILTER_ATTRIBUTES);
    EXPECT_EQ(gFiltrationSettings_GetAttributePage(), FILTER_ATTR_INITIAL_DELAY);
}

// Every numeric page: the value through the keypad, SAVE, the setting's
// notice and the page's popup.
TEST_F(FiltrationSettingsTest, EveryNumericPageStoresTellsAndShowsItsPopup)
{
    // The expected value is parsed from entry, so a row needs no separate number. A param of 0
    // skips the direct comparison, because FILTER_ATTR_AFTER_TIME stores into a vat library field
    // that is read after the loop.
    struct Case {
        FilterAttrPage page;
        const char* entry;
        ParamId param;  // 0: checked below
        std::uint8_t setting;
        int popup;
    };
    const Case cases[] = {
        {FILTER_ATTR_AFTER_COOK, "12", 76, 37, 5},
        {FILTER_ATTR_AFTER_TIME, "24", 0, 36, 6},
        {FILTER_ATTR_INITIAL_DELAY, "60", INITIAL_DELAY_TIMER, 40, 49},
        {FILTER_ATTR_SKIPPED_DELAY, "180", SKIPPED_DELAY_TIME, 44, 50},
        {FILTER_ATTR_SKIPPED_COUNT, "99", SKIPPED_FILTER_COUNT, 39, 55},
        {FILTER_ATTR_SKIPPED_COOKS, "1", SKIPPED_COOK_COUNT, 42, 57},
        {FILTER_ATTR_SKIPPED_PERCENT, "100", SKIPPED_PERCENTAGE, 43, 58},
        {FILTER_ATTR_CLEAN_SCREEN, "0", CLEAN_SCREEN_TIME_HRS, 32, 60},
        {FILTER_ATTR_SCRAPE_PAD_TIME, "300", SCRAPE_PAD_TIME, 101, 72},
    };
    // The clean-screen row enters 0. Starting from 5 makes that a real change, so reading 0
    // afterwards proves a write and not a value that was 0 all along.
    set_param(CLEAN_SCREEN_TIME_HRS, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.page));
        can_.clear();
        open_editor(c.page);
        go(SCREEN_FILTER_ATTRIBUTES);
        EXPECT_EQ(gFiltrationSettings_IsOnOffPage(), 0);
        tap_id(FILTER_ATTR_VALUE_ID);
        keypad_enter(c.entry);
        // An assertion that stops the test, since the steps below tap SAVE on the editor and would
        // mean nothing on another screen.
        ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_FILTER_ATTRIBUTES);
        EXPECT_STREQ(gKeypad_ValueText(), c.entry);
        tap_id(FILTER_ATTR_SAVE_ID);
        EXPECT_EQ(popup(), c.popup);
        const std::uint32_t v = UI_DecimalTextToInt(c.entry);
        if (c.param != 0) {
            EXPECT_EQ(NVM_paramGetValue(c.param), v);
        }
        const std::vector<Notice> n = notices();
        ASSERT_FALSE(n.empty());
        EXPECT_EQ(n.front().setting, c.setting);
        // One-byte settings travel sign-extended.
        EXPECT_EQ(n.front().now & 0xFF, v & 0xFF);
        popup_ok();
    }
    // The vat library record is the one for the current tuning id. The entry 12 from the first
    // case must have reached four places: parameter 76, checked in the loop, this field, parameter
    // 77 and the cooks-left counter.
    const std::uint32_t record = gAR_Base_GetVATTuningId();
    EXPECT_EQ(NVM_vatLibFieldGetValue(kFieldAfterCook, record), 12);
    EXPECT_EQ(NVM_paramGetValue(77), 12u);
    EXPECT_EQ(NVM_paramGetValue(COOKS_TO_FILTER_LEFT), 12u);
    EXPECT_EQ(NVM_vatLibFieldGetValue(kFieldAfterTime, record), 24);
    // The entry 24 is stored as it is in the library field, while both timers get 24 * 60 = 1440.
    EXPECT_EQ(NVM_paramGetValue(658), 1440u) << "FILTER AFTER TIME 24 restarts both timers";
    EXPECT_EQ(NVM_paramGetValue(659), 1440u);
}

TEST_F(FiltrationSettingsTest, TheEditorShowsTheStoredValueAndSaveWithoutEntryStoresItAgain)
{
    set_param(SCRAPE_PAD_TIME, 300);
    go(SCREEN_SCRAPE_PAD);
    picture("scrape_pad");
    tap_id(SCRAPE_PAD_TIME_ID);
    ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_FILTER_ATTRIBUTES);
    EXPECT_TRUE(drawn("300"));
    EXPECT_TRUE(drawn("SECONDS"));
    picture("filter_attributes_numeric");
    // Nothing was typed, so SAVE has to store the value loaded on entry. It must not become 0, and
    // the popup is the same 72 that follows a typed 300.
    tap_id(FILTER_ATTR_SAVE_ID);
    EXPECT_EQ(NVM_paramGetValue(SCRAPE_PAD_TIME), 300u);
    EXPECT_EQ(popup(), 72);
}

TEST_F(FiltrationSettingsTest, OnOffPagesStoreAndReturnToTheList)
{
    struct Case {
        FilterAttrPage page;
        ParamId param;
        std::uint8_t setting;
    };
    const Case cases[] = {
        {FILTER_ATTR_OFF_TIME, FILTER_OFF_TIME, 45},
        {FILTER_ATTR_SCRAPE_PAD, SCRAPE_PAD_ON_OFF, 100},
        {FILTER_ATTR_WASH_DOWN, WASH_DOWN_HOSE_ON_OFF, 102},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.page));
        can_.clear();
        // Starting at 0 gives the mark checked below its expected 0 and the notice its old value,
        // so tapping ON is a change from 0 to 1.
        set_param(c.param, 0);
        open_editor(c.page);
        EXPECT_EQ(gFiltrationSettings_OnOffMark(), 0);
        go(SCREEN_FILTER_ATTRIBUTES);
        EXPECT_EQ(item(FILTER_ATTR_SAVE_ID), 0) << "no value box on an ON/OFF page";
        // The loop has a single picture name, so just the first case takes it.
        if (first) picture("filter_attributes_on_off");
        first = false;
        tap_id(FILTER_ATTR_ON_ID);
        EXPECT_EQ(NVM_paramGetValue(c.param), 1u);
        EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_FILTRATION_SETTINGS);
        EXPECT_EQ(popup(), 7);
        // The whole list is compared, so exactly one notice may go out. Its fields are the
        // setting, the new value and the old value.
        EXPECT_EQ(notices(), (std::vector<Notice>{{c.setting, 1, 0}}));
        popup_ok();
    }
}

TEST_F(FiltrationSettingsTest, LeavingThePercentagePageSetsTheNextPromptCount)
{
    // The rule under test takes the percentage of the cooks count: 50 % of 12 is 6, which lands in
    // parameter 594. Opening the page leaves 594 at 0; the value appears on the way out.
    NVM_vatLibFieldSetValue(kFieldAfterCook, gAR_Base_GetVATTuningId(), 12);
    set_param(SKIPPED_PERCENTAGE, 50);
    open_editor(FILTER_ATTR_SKIPPED_PERCENT);
    go(SCREEN_FILTER_ATTRIBUTES);
    EXPECT_EQ(NVM_paramGetValue(594), 0u);
    go(SCREEN_FILTRATION_SETTINGS);
    EXPECT_EQ(NVM_paramGetValue(594), 6u);
    // Another page leaves it alone.
    set_param(594, 0);
    // The field still holds 12 and the percentage 50, so a calculation on leaving this page would
    // bring the 6 back. A 0 shows that the rule depends on the page being left.
    open_editor(FILTER_ATTR_SKIPPED_COOKS);
    go(SCREEN_FILTER_ATTRIBUTES);
    go(SCREEN_FILTRATION_SETTINGS);
    EXPECT_EQ(NVM_paramGetValue(594), 0u);
}

TEST_F(FiltrationSettingsTest, NightFilterTimeLoadsChecksAndSaves)
{
    // Single digits, so that the loaded texts show the padding to two places, "07" and "05".
    set_param(NIGHTLY_FILTER_TIME_HRS, 7);
    set_param(NIGHTLY_FILTER_TIME_MIN, 5);
    go(SCREEN_NIGHT_FILTER_SETTINGS);
    picture("night_filter_settings");
    tap_id(NIGHT_FILTER_TIME_ID);
    ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_NIGHT_FILTER_TIME);
    EXPECT_STREQ(gNightFilterTime_HoursText(), "07");
    EXPECT_STREQ(gNightFilterTime_MinutesText(), "05");
    picture("night_filter_time");
    struct Case {
        int field;
        const char* entry;
        bool accepted;
    };
    // Each field is tried on both sides of its upper limit, 23 and 24 for hours, 59 and 60 for
    // minutes, and hours also with an empty entry.
    const Case cases[] = {{NIGHT_FILTER_HOURS_ID, "24", false}, {NIGHT_FILTER_HOURS_ID, "", false},
                          {NIGHT_FILTER_HOURS_ID, "23", true},  {NIGHT_FILTER_MINUTES_ID, "60", false},
                          {NIGHT_FILTER_MINUTES_ID, "59", true}};
    for (const Case& c : cases) {
        tap_id(c.field);
        keypad_enter(c.entry);
        EXPECT_EQ(keypad_open(), !c.accepted) << c.entry;
        // A refused entry leaves the keypad open. It has to be cancelled before the next case can
        // tap a field.
        if (keypad_open()) keypad_cancelled();
    }
    tap_id(NIGHT_FILTER_SAVE_ID);
    EXPECT_EQ(NVM_paramGetValue(NIGHTLY_FILTER_TIME_HRS), 23u);
    EXPECT_EQ(NVM_paramGetValue(NIGHTLY_FILTER_TIME_MIN), 59u);
    EXPECT_EQ(popup(), 62);
    // One notice per field with new and old value: hours 7 to 23, minutes 5 to 59. The refused
    // entries leave no trace in the list.
    EXPECT_EQ(notices(), (std::vector<Notice>{{97, 23, 7}, {98, 59, 5}}));
}

TEST_F(FiltrationSettingsTest, NightFilterAndMenubookTellOnlyAChange)
{
    set_param(NIGHTLY_FILTER_REQUIRED, 1);
    go(SCREEN_NIGHT_FILTER_SETTINGS);
    tap_id(NIGHT_FILTER_REQUIRED_ID);
    ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_NIGHT_FILTER);
    EXPECT_EQ(gNightFilter_Marked(), 1);
    picture("night_filter");
    // The setting is already 1, so ON sends no notice, yet the popup still confirms the choice and
    // closing it leads back to the settings screen.
    tap_id(UI_BUTTON_ON);
    EXPECT_TRUE(notices().empty());
    EXPECT_EQ(popup(), 61);
    popup_ok();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_NIGHT_FILTER_SETTINGS);
    // This visit goes straight to the screen and not through the settings row, so the test calls
    // the prepare step itself.
    gNightFilter_Prepare();
    go(SCREEN_NIGHT_FILTER);
    tap_id(UI_BUTTON_OFF);
    EXPECT_EQ(notices(), (std::vector<Notice>{{96, 0, 1}}));
    EXPECT_EQ(gNightFilter_Marked(), 0);
    popup_ok();

    // Drops the night filter's notice; the comparison below expects the menu book's notice and no
    // other.
    can_.clear();
    set_param(MENU_BOOK, 0);
    gMenubook_Prepare();
    go(SCREEN_MENUBOOK);
    picture("menubook");
    tap_id(UI_BUTTON_ON);
    EXPECT_EQ(NVM_paramGetValue(MENU_BOOK), 1u);
    EXPECT_EQ(notices(), (std::vector<Notice>{{31, 1, 0}}));
    EXPECT_EQ(popup(), 48);
}

TEST_F(FiltrationSettingsTest, CleanAndDisposalTypesStoreAndReturnToTheList)
{
    set_param(CLEAN_TYPE, 0);
    go(SCREEN_FILTRATION_SETTINGS);
    tap_id(FILTRATION_DOWN_ID);
    tap_id(FILTRATION_DOWN_ID);
    tap_id(FILTRATION_CLEAN_ID);
    ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_CLEAN);
    EXPECT_EQ(gCleanType_Marked(), CLEAN_BOIL_OUT_ID);
    picture("clean");
    tap_id(CLEAN_COLD_SOAK_ID);
    EXPECT_EQ(NVM_paramGetValue(CLEAN_TYPE), 1u);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_FILTRATION_SETTINGS);
    EXPECT_EQ(popup(), 35);
    popup_ok();

    // A value of neither button leaves the marks as they were (UNIT green).
    set_param(CLEANING_DISPOSAL_TYPE, 7);
    gCleaningDisposalTypeSelect_Init();
    EXPECT_EQ(gCleaningDisposalType_Marked(), 0);
    EXPECT_TRUE(trace_.contains("gCleaningDisposalTypeSelect_Init Invalid disposalType 7"));
    go(SCREEN_CLEANING_DISPOSAL_TYPE);
    picture("cleaning_disposal_type");
    // Choosing a button replaces the unusable 7 with a valid value, so the screen recovers from a
    // bad stored setting.
    tap_id(DISPOSAL_HOSE_ID);
    EXPECT_EQ(NVM_paramGetValue(CLEANING_DISPOSAL_TYPE), 1u);
    EXPECT_EQ(popup(), 75);
}

TEST_F(FiltrationSettingsTest, CleanScreenCountsDownAndNoGoesHome)
{
    gCleanScreen_ShowCleanNowPrompt();
    EXPECT_EQ(gCleanScreen_GetMode(), CLEAN_SCREEN_PROMPT);
    go(SCREEN_CLEAN_SCREEN);
    EXPECT_TRUE(drawn("CLEAN SCREEN NOW?"));
    picture("clean_screen_prompt");
    tap_id(CLEAN_SCREEN_YES_ID);
    EXPECT_EQ(gCleanScreen_GetMode(), CLEAN_SCREEN_CLEANING);
    EXPECT_STREQ(gCleanScreen_CountdownText(), "00:30");
    // The mode and the countdown text change with the tap itself; the drawn text and the missing
    // YES button are checked after the window manager has run.
    exec();
    EXPECT_TRUE(drawn("SCREEN DISABLED FOR CLEANING"));
    EXPECT_EQ(item(CLEAN_SCREEN_YES_ID), 0);
    picture("clean_screen_cleaning");

    gCleanScreen_ShowCleanNowPrompt();
    go(SCREEN_CLEAN_SCREEN);
    tap_id(CLEAN_SCREEN_NO_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
}

// The countdown as the clock object runs it behind the screen: the
// program's timer table, with the vats, the filtration, the sounds and the
// messages stood still. One second at a time from 00:30 to 00:00, then home.
TEST_F(FiltrationSettingsTest, TheClocksCountdownShowsEachSecondAndEndsOnTheHomeScreen)
{
    RTC_init();
    ClockAo& clock = *RTC_getAO();
    // Starts from a copy of the program's table and replaces single entries, so whatever is not
    // replaced, the screen's countdown included, runs as in the program. The stubs report idle
    // vats and do nothing else.
    ClockTimerServices still = RTC_programTimerServices();
    still.vat_state = [](std::uint8_t) -> std::uint8_t { return 0; };
    still.filter_main_state = []() -> std::uint32_t { return 0; };
    still.filter_main_vat = []() -> std::uint8_t { return 0; };
    still.oil_level_watch = [](std::uint8_t) -> std::uint8_t { return 0; };
    still.recovery_fault_shown = [](std::uint8_t) -> std::uint8_t { return 0; };
    still.error_set = [](std::uint32_t, std::uint32_t) {};
    still.hold_timers_tick = [] {};
    still.check_oqs_reading_due = [] {};
    still.check_oil_life = [] {};
    still.play_tune = [](std::uint32_t) {};
    still.stop_tune = [](std::uint32_t) {};
    still.key_beep = [] {};
    still.send_on_times = [] {};
    still.send_alarm = [](std::uint8_t, std::uint8_t, std::uint8_t) {};
    still.send_oqs_settings = [] {};
    still.send_oqs_request = [](std::uint8_t) {};
    still.auto_upgrade_monitor = [] {};
    RTC_setTimerServices(&still);

    gCleanScreen_ShowCleanNowPrompt();
    go(SCREEN_CLEAN_SCREEN);
    tap_id(CLEAN_SCREEN_YES_ID);
    ASSERT_EQ(gCleanScreen_GetMode(), CLEAN_SCREEN_CLEANING);
    EXPECT_STREQ(gCleanScreen_CountdownText(), "00:30");
    // Thirty ticks take the text from 00:29 to 00:00. exec() after each tick lets the screen
    // redraw before the drawn text is checked, and the screen must still be open at 00:00.
    for (int left = 29; left >= 0; --left) {
        clock.timers().secondTick(clock);
        exec();
        char expected[8];
        std::snprintf(expected, sizeof expected, "00:%02d", left);
        ASSERT_STREQ(gCleanScreen_CountdownText(), expected);
        ASSERT_TRUE(drawn(expected)) << expected;
        ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_CLEAN_SCREEN) << left;
    }
    picture("clean_screen_countdown_end");
    // The thirty-first tick, one after 00:00 was shown, is the one that leaves for the home
    // screen.
    clock.timers().secondTick(clock);
    exec();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME) << "the countdown's end returns home";
    EXPECT_STREQ(gCleanScreen_CountdownText(), "00:30") << "ready for the next cleaning";
    // The table is a local of this test, so it is taken out of use before it goes out of scope.
    RTC_setTimerServices(nullptr);
}

}  // namespace
