// The filter-off windows: loading and storing in both entry modes, the
// keypad's checks, the AM/PM rules, notices on window change without
// persisting, SAVE persisting, and the test of the stored table by weekday,
// window and bound; the prompt and lockout choices.

#include "filtration_fixture.h"

#include "params/param_db.h"
#include "params/param_ids.h"
#include "screens/settings/filtration/filter_off.h"
#include "screens/settings/filtration/filtration_settings.h"
#include "ui/gui_app.h"
#include "ui/popup_window.h"
#include "ui/popups.h"
#include "ui/ui_common.h"
#include "ui/screen_router.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using FilterOffTest = FiltrationTest;

// The four texts in the order set_window takes its values, start hours and minutes, then end hours
// and minutes, so that one comparison covers a whole window.
std::array<std::string, 4> shown()
{
    return {gFilterOffSettings_FieldText(0), gFilterOffSettings_FieldText(1), gFilterOffSettings_FieldText(2),
            gFilterOffSettings_FieldText(3)};
}

TEST_F(FilterOffTest, TwelveHourEntryShowsAndStoresTheStoredTimes)
{
    set_param(TIME_FORMAT, 1);
    // Covers both twelves of the clock: hour 0 shows as 12 AM and hour 12 as 12 PM, while the 13
    // of the next window shows as 01 PM.
    set_window(0, {0, 15, 12, 0});
    set_window(1, {13, 30, 13, 30});
    gFilterOffSettings_Prepare();
    EXPECT_EQ(shown(), (std::array<std::string, 4>{"12", "15", "12", "00"}));
    EXPECT_EQ(gFilterOffSettings_StartChoice(), FILTER_OFF_AM);
    EXPECT_EQ(gFilterOffSettings_EndChoice(), FILTER_OFF_PM);
    // Storing turns the shown hours back, 12 AM to 0 and 01 PM to 13, and goes into the copy that
    // gFilterOffSettings_CopyValue reads, four values per window, so window 1 starts at index 4.
    gFilterOffSettings_StoreWindow();
    gFilterOffSettings_LoadWindow(1);
    EXPECT_EQ(shown(), (std::array<std::string, 4>{"01", "30", "01", "30"}));
    EXPECT_EQ(gFilterOffSettings_StartChoice(), FILTER_OFF_PM);
    gFilterOffSettings_StoreWindow();
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(gFilterOffSettings_CopyValue(i), (std::array<int, 4>{0, 15, 12, 0})[i]);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(gFilterOffSettings_CopyValue(4 + i), (std::array<int, 4>{13, 30, 13, 30})[i]);
    EXPECT_TRUE(notices().empty()) << "nothing changed, nothing told";
}

TEST_F(FilterOffTest, TwentyFourHourEntryShowsTheHoursAsStored)
{
    set_param(TIME_FORMAT, 0);
    set_window(0, {7, 5, 22, 45});
    gFilterOffSettings_Prepare();
    EXPECT_EQ(shown(), (std::array<std::string, 4>{"07", "05", "22", "45"}));
    // With the hours shown as stored there is nothing for AM or PM to add, so neither is marked.
    EXPECT_EQ(gFilterOffSettings_StartChoice(), FILTER_OFF_NO_CHOICE);
}

// The keypad's check of each field in 24-hour entry (start 08:30, end 10:45).
TEST_F(FilterOffTest, TheKeypadChecksEachFieldAgainstTheOtherSide)
{
    struct Case {
        std::uint32_t field;
        const char* entry;
        std::uint8_t accepted;
        std::array<std::string, 4> after;
    };
    const Case cases[] = {
        {FILTER_OFF_START_HOURS, "", 0, {"08", "30", "10", "45"}},
        {FILTER_OFF_START_HOURS, "123", 0, {"08", "30", "10", "45"}},
        {FILTER_OFF_START_HOURS, "24", 0, {"08", "30", "10", "45"}},
        {FILTER_OFF_START_HOURS, "9", 1, {"09", "30", "10", "45"}},
        // A start after the end takes the end along.
        {FILTER_OFF_START_HOURS, "11", 1, {"11", "30", "11", "30"}},
        {FILTER_OFF_START_MINUTES, "60", 0, {"08", "30", "10", "45"}},
        {FILTER_OFF_END_HOURS, "7", 0, {"08", "30", "10", "45"}},
        {FILTER_OFF_END_HOURS, "8", 1, {"08", "30", "08", "45"}},
        {FILTER_OFF_END_MINUTES, "59", 1, {"08", "30", "10", "59"}},
    };
    set_param(TIME_FORMAT, 0);
    for (const Case& c : cases) {
        // Loaded afresh for each row, because an accepted entry changes the fields and may move
        // the end.
        set_window(0, {8, 30, 10, 45});
        gFilterOffSettings_Prepare();
        // A refused entry leaves all four fields alone. The hour is judged together with the
        // minutes already there: end hour 7 would give 07:45, before the start at 08:30, while 8
        // gives 08:45 and passes.
        EXPECT_EQ(gFilterOffSettings_ValidateTime(c.entry, 0, c.field), c.accepted) << c.field << " " << c.entry;
        EXPECT_EQ(shown(), c.after) << c.field << " " << c.entry;
    }
    // Same hour: end minutes below the start's are refused, start minutes
    // above the end's take the end along.
    set_window(0, {8, 30, 8, 45});
    gFilterOffSettings_Prepare();
    EXPECT_EQ(gFilterOffSettings_ValidateTime("29", 0, FILTER_OFF_END_MINUTES), 0);
    EXPECT_EQ(gFilterOffSettings_ValidateTime("50", 0, FILTER_OFF_START_MINUTES), 1);
    EXPECT_EQ(shown(), (std::array<std::string, 4>{"08", "50", "08", "50"}));
    // Works on what the accepted 50 left behind, 08:50 for both sides, so 7 would put the end at
    // 07:50.
    EXPECT_EQ(gFilterOffSettings_ValidateTime("7", 0, FILTER_OFF_END_HOURS), 0) << "end 07:00 with start 08:00";
}

TEST_F(FilterOffTest, TwelveHourEntryTakesOneToTwelveAndAmPmMovesTheEnd)
{
    set_param(TIME_FORMAT, 1);
    set_window(0, {9, 0, 10, 0});
    gFilterOffSettings_Prepare();
    go(SCREEN_FILTER_OFF_SETTINGS);
    EXPECT_EQ(gFilterOffSettings_ValidateTime("0", 0, FILTER_OFF_START_HOURS), 0);
    EXPECT_EQ(gFilterOffSettings_ValidateTime("13", 0, FILTER_OFF_START_HOURS), 0);
    // Start PM lies after the end AM: the end takes the start, PM included.
    gFilterOffSettings_ChooseAmPm(true, FILTER_OFF_PM);
    EXPECT_EQ(gFilterOffSettings_EndChoice(), FILTER_OFF_PM);
    // The start went from 09:00 to 21:00 and passed the end at 10:00, so the end is 21:00 as well,
    // which reads 09:00 PM.
    EXPECT_EQ(shown(), (std::array<std::string, 4>{"09", "00", "09", "00"}));
    // End AM would be before the start: refused with INVALID SELECTION.
    gFilterOffSettings_ChooseAmPm(false, FILTER_OFF_AM);
    exec();
    EXPECT_EQ(gFilterOffSettings_EndChoice(), FILTER_OFF_PM);
    EXPECT_EQ(popup(), UI_POPUP_INVALID_SELECTION);
    popup_ok();
    gFilterOffSettings_StoreWindow();
    EXPECT_EQ(gFilterOffSettings_CopyValue(0), 21);
    EXPECT_EQ(gFilterOffSettings_CopyValue(2), 21);
}

TEST_F(FilterOffTest, WindowChangesTellTheOtherBoardsAndOnlySavePersists)
{
    set_param(TIME_FORMAT, 0);
    set_param(FILTER_OFF_TIME, 1);
    set_window(0, {8, 0, 9, 0});
    gFilterOffSettings_Prepare();
    go(SCREEN_FILTER_OFF_SETTINGS);
    EXPECT_EQ(item(FILTER_OFF_PREVIOUS_ID), 0) << "window 0 has no previous arrow";
    EXPECT_TRUE(drawn("M-F 1"));
    picture("filter_off_24h");
    ASSERT_EQ(gFilterOffSettings_ValidateTime("10", 0, FILTER_OFF_END_HOURS), 1);
    tap_id(FILTER_OFF_NEXT_ID);
    EXPECT_EQ(gFilterOffSettings_GetWindow(), 1);
    EXPECT_TRUE(drawn("M-F 2"));
    // Moving to the next window stores the one being left in the copy and tells what changed
    // there, new value 10 before old value 9; the three untouched fields send nothing.
    EXPECT_EQ(notices(), (std::vector<Notice>{{48, 10, 9}}));
    EXPECT_EQ(stored_window(0)[2], 9) << "not persisted yet";
    for (int w = 1; w < 11; ++w) tap_id(FILTER_OFF_NEXT_ID);
    EXPECT_EQ(gFilterOffSettings_GetWindow(), 11);
    EXPECT_EQ(item(FILTER_OFF_NEXT_ID), 0) << "window 11 has no next arrow";
    EXPECT_TRUE(drawn("SUN 4"));
    tap_id(FILTER_OFF_SAVE_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_FILTRATION_SETTINGS);
    EXPECT_EQ(popup(), 7);
    // SAVE was pressed with window 11 on show, yet the end hour of window 0 is now stored: it
    // persists changes made in windows left earlier, not just the one shown.
    EXPECT_EQ(stored_window(0)[2], 10);
}

TEST_F(FilterOffTest, TwelveHourScreenShowsTheAmPmButtons)
{
    set_param(TIME_FORMAT, 1);
    // One bound before noon and one after, 12:15 AM and 01:30 PM, so that AM and PM are both in
    // play.
    set_window(0, {0, 15, 13, 30});
    gFilterOffSettings_Prepare();
    go(SCREEN_FILTER_OFF_SETTINGS);
    EXPECT_NE(item(FILTER_OFF_AM_ID), 0);
    EXPECT_TRUE(drawn("PM"));
    picture("filter_off_12h");
}

// Monday to Friday 22:00-23:59: by weekday, window and bound.
TEST_F(FilterOffTest, FilterOffNowByWeekdayWindowAndBound)
{
    set_window(0, {22, 0, 23, 59});
    set_window(5, {6, 0, 7, 0});
    struct Case {
        std::uint8_t day;  // December 2026: the 16th is a Wednesday
        std::uint8_t hour, minute;
        std::uint8_t off_time;
        std::uint8_t expected;
    };
    // Both bounds count: 22:00 and 23:59 are inside, 21:59 is not. The 19th is a Saturday, outside
    // Monday to Friday but inside window 5 at 06:30; on Sunday the 20th that window does not
    // apply. In the last row the time fits, but FILTER_OFF_TIME 0 switches the whole test off.
    const Case cases[] = {
        {16, 22, 0, 1, 1}, {16, 23, 59, 1, 1}, {16, 21, 59, 1, 0}, {19, 22, 30, 1, 0},
        {19, 6, 30, 1, 1}, {20, 6, 30, 1, 0}, {16, 22, 30, 0, 0},
    };
    for (const Case& c : cases) {
        set_param(FILTER_OFF_TIME, c.off_time);
        set_clock(c.day, 12, 26, c.hour, c.minute);
        EXPECT_EQ(gFilterOffSettings_IsFilterOffNow(), c.expected) << int(c.day) << " " << int(c.hour) << ":" << int(c.minute);
        // The GUI's own query has to agree with the settings module in each row.
        EXPECT_EQ(GUI_App_IsFilterOffTime(), c.expected);
    }
}

// The test reads the stored table, never the screen's copy.
TEST_F(FilterOffTest, TheTestIgnoresTheUnsavedCopy)
{
    set_param(FILTER_OFF_TIME, 1);
    set_window(0, {8, 0, 9, 0});
    set_clock(16, 12, 26, 12, 0);
    gFilterOffSettings_Prepare();
    // Stretches the end in the copy to 13:00, which would take in the clock's 12:00, while the
    // stored window still ends at 09:00. A 1 below would mean that the copy was read.
    ASSERT_EQ(gFilterOffSettings_ValidateTime("13", 0, FILTER_OFF_END_HOURS), 1);
    gFilterOffSettings_StoreWindow();
    EXPECT_EQ(gFilterOffSettings_IsFilterOffNow(), 0);
}

TEST_F(FilterOffTest, PromptAndLockoutMarkAndStoreTheChoice)
{
    set_param(FILTER_PROMPT_TYPE, 2);
    gFilterPrompt_Prepare();
    EXPECT_EQ(gFilterPrompt_Marked(), 2);
    go(SCREEN_FILTER_PROMPT);
    picture("filter_prompt");
    tap_id(FILTER_PROMPT_TIME_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_FILTER_ATTRIBUTES);
    EXPECT_EQ(gFiltrationSettings_GetAttributePage(), FILTER_ATTR_AFTER_TIME);
    // The tap stores at once, without a SAVE; the notice gives the new 1 and the old 2.
    EXPECT_EQ(NVM_paramGetValue(FILTER_PROMPT_TYPE), 1u);
    EXPECT_EQ(notices(), (std::vector<Notice>{{35, 1, 2}}));

    set_param(FILTER_LOCKOUT, 0);
    gFilterLockout_Prepare();
    EXPECT_EQ(gFilterLockout_Marked(), 0);
    go(SCREEN_FILTER_LOCKOUT);
    picture("filter_lockout");
    tap_id(UI_BUTTON_ON);
    EXPECT_EQ(NVM_paramGetValue(FILTER_LOCKOUT), 1u);
    EXPECT_EQ(popup(), 54);
    set_param(FILTER_LOCKOUT, 7);
    gFilterLockout_Prepare();
    // The 1 is left from the ON tap, as the Prepare before it had marked 0; 7 is neither on nor
    // off and keeps the mark.
    EXPECT_EQ(gFilterLockout_Marked(), 1) << "another value changes nothing";
}

}  // namespace
