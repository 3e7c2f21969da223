// The date, time and daylight-saving screens: the 12/24-hour forms and the
// hour each saves, the keypad checks, the month grid, the year bounds, the
// saves with their notices, and the DST checks against the calendar.

#include "setting_fixture.h"

#include "control/clock/clock_ao.h"
#include "gui/button.h"
#include "params/param_ids.h"
#include "screens/settings/clock_language/date_time.h"
#include "ui/keypad_entry.h"
#include "ui/screen_router.h"
#include "ui/text_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

namespace {

// Fixture for the date, time and daylight-saving screens. The open helpers set the clock first and
// then reach the screen through DATE & TIME, as a user would, because a screen takes its values
// from the clock when it opens.
class DateTimeTest : public SettingScreenTest {
protected:
    static ClockRecord clock() { return RTC_getAO()->clock(); }
    // The format and the clock are stored before the screen is entered. The date is fixed at 10
    // March 2024, since these tests concern the time alone.
    static void open_time(std::uint8_t hour, std::uint8_t minute, std::uint32_t format)
    {
        set_param(TIME_FORMAT, format);
        set_clock(10, 3, 24, hour, minute);
        go(SCREEN_DATE_TIME);
        tap_id(DATE_SET_TIME_ID);
    }
    static void open_date(std::uint8_t day, std::uint8_t month, std::uint8_t year)
    {
        set_clock(day, month, year);
        go(SCREEN_DATE_TIME);
        tap_id(DATE_SET_DATE_ID);
    }
    // The date controls belong to a child window and not to the main one, so tap_id() does not
    // serve for them.
    static void tap_child(int id) { tap_item(gDate_GetChildWindow(), id); }
    static std::string shown_time() { return std::string(gTime_HoursText()) + ":" + gTime_MinutesText(); }
};

// ---- the small functions ------------------------------------------------------------

TEST(TimeFunctions, TwelveHourFormOfEveryHour)
{
    // Indexed by the hour. Both 0 and 12 give 12, and from 13 on 12 is taken off, so 23 gives 11.
    // The result alone does not tell morning from afternoon.
    const std::uint8_t expected[24] = {12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    for (std::uint8_t h = 0; h < 24; ++h) EXPECT_EQ(gTime_To12Hour(h), expected[h]) << int(h);
}

TEST(TimeFunctions, PadTwoDigitsReturnsTheLengthBefore)
{
    // Three bytes hold two digits and the terminator, which is the room the padding needs, since
    // it works in place. An empty text stays empty and does not become "00".
    char one[3] = "7";
    EXPECT_EQ(gTime_PadTwoDigits(one), 1u);
    EXPECT_STREQ(one, "07");
    char two[3] = "12";
    EXPECT_EQ(gTime_PadTwoDigits(two), 2u);
    EXPECT_STREQ(two, "12");
    char none[3] = "";
    EXPECT_EQ(gTime_PadTwoDigits(none), 0u);
    EXPECT_STREQ(none, "");
}

TEST(DateFunctions, WeekdayOfTheFirstAndDaysBeforeTheMonth)
{
    struct Case {
        std::uint8_t month;
        std::uint16_t year;
        std::uint8_t weekday;
        std::uint16_t days_before;
    };
    // Weekdays count from Sunday as 0: 1 January 2000 was a Saturday, hence 6. The years try the
    // leap rule: 60 days come before March in 2000 and 2024, but 59 in 2023 and in 2100, a century
    // year not divisible by 400.
    const Case cases[] = {
        {1, 2000, 6, 0},  {3, 2000, 3, 60},  {2, 2023, 3, 31},  {2, 2024, 4, 31},  {3, 2024, 5, 60},
        {3, 2023, 3, 59}, {6, 2024, 6, 152}, {12, 2037, 2, 334}, {1, 2100, 5, 0},  {3, 2100, 1, 59},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gDST_WeekdayOfFirst(c.month, c.year), c.weekday) << int(c.month) << "/" << c.year;
        EXPECT_EQ(gDate_DaysBeforeMonth(c.month, c.year), c.days_before) << int(c.month) << "/" << c.year;
    }
    // A month outside 1..12 counts as January.
    EXPECT_EQ(gDate_DaysBeforeMonth(13, 2024), 0);
    EXPECT_EQ(gDST_WeekdayOfFirst(0, 2024), gDST_WeekdayOfFirst(1, 2024));
}

// A month has a fifth Sunday if its first Sunday plus 28 is still a day of the month. For March
// 2024 that is 3 + 28 = 31, which exists; for November 2024 it is 31 again, but the month ends on
// the 30th.
TEST(DateFunctions, FifthSundays)
{
    EXPECT_EQ(gDST_HasFifthSunday(3, 2024), 1);   // first Sunday the 3rd
    EXPECT_EQ(gDST_HasFifthSunday(4, 2024), 0);   // first Sunday the 7th, 30 days
    EXPECT_EQ(gDST_HasFifthSunday(2, 2024), 0);   // 29 days, first Sunday the 4th
    EXPECT_EQ(gDST_HasFifthSunday(6, 2024), 1);   // first Sunday the 2nd, 30 days
    EXPECT_EQ(gDST_HasFifthSunday(11, 2024), 0);  // first Sunday the 3rd, 30 days
    // A month outside 1 to 12 has no fifth Sunday. The DST checks further down rely on this when a
    // stored month is 200.
    EXPECT_EQ(gDST_HasFifthSunday(0, 2024), 0);
    EXPECT_EQ(gDST_HasFifthSunday(13, 2024), 0);
    EXPECT_EQ(gDST_HasFifthSunday(255, 2024), 0);
}

TEST_F(DateTimeTest, CurrentDatePackedAndTheFullRecord)
{
    set_clock(9, 11, 26, 7, 5);
    // The day is in the lowest byte, the month in the next and the two-digit year above them: 9 +
    // 11 * 256 + 26 * 65536 = 1706761.
    EXPECT_EQ(gDate_GetCurrentDate(), 9u | 11u << 8 | 26u << 16);
    RtcTimeDate r{};
    EXPECT_EQ(gDate_GetCurrentDateTime(&r), &r);
    EXPECT_EQ(r.hour, 7);
    EXPECT_EQ(r.day, 9);
    EXPECT_EQ(gDate_GetCurrentDateTime(nullptr), nullptr);
}

// ---- DATE & TIME (19) ---------------------------------------------------------------------

TEST_F(DateTimeTest, DateAndTimeLeadsToItsThreeScreens)
{
    struct Case {
        int id;
        ScreenId target;
    };
    for (const Case c : {Case{DATE_SET_TIME_ID, SCREEN_SET_TIME}, Case{DATE_SET_DATE_ID, SCREEN_SET_DATE},
                         Case{DATE_DST_SETUP_ID, SCREEN_DST_SETUP}}) {
        // The tap of the previous round left this screen, so each round enters it again.
        go(SCREEN_DATE_TIME);
        EXPECT_TRUE(drawn("DATE & TIME"));
        tap_id(c.id);
        EXPECT_EQ(UI_GetCurrentScreen(), c.target);
    }
    go(SCREEN_DATE_TIME);
    for (const char* caption : {"SET TIME", "SET DATE", "DST SETUP"}) EXPECT_TRUE(drawn(caption)) << caption;
}

// ---- TIME (13) ------------------------------------------------------------------------------

TEST_F(DateTimeTest, TimeScreenShowsTheClockInTheStoredFormat)
{
    struct Case {
        std::uint8_t hour;
        std::uint32_t format;
        const char* shown;
        std::uint8_t mark;
    };
    // With a 12-hour format stored, the mark follows the clock's hour and not the stored half of
    // the day: 12 with AM stored is marked PM, and 9 with PM stored is marked AM. The unknown
    // format 7 is shown as 24-hour.
    const Case cases[] = {
        {0, TIME_FORMAT_24H, "00:30", TIME_FORMAT_24H}, {0, TIME_FORMAT_AM, "12:30", TIME_FORMAT_AM},
        {12, TIME_FORMAT_AM, "12:30", TIME_FORMAT_PM},  {15, TIME_FORMAT_PM, "03:30", TIME_FORMAT_PM},
        {15, 7, "15:30", TIME_FORMAT_24H},               {9, TIME_FORMAT_PM, "09:30", TIME_FORMAT_AM},
    };
    for (const Case& c : cases) {
        open_time(c.hour, 30, c.format);
        EXPECT_EQ(shown_time(), c.shown) << int(c.hour) << " format " << c.format;
        EXPECT_EQ(gTime_GetShownFormat(), c.mark);
        // Exactly one of the three formats is marked.
        for (std::uint8_t f = 0; f < 3; ++f) EXPECT_EQ(gTime_IsMarked(f), f == c.mark ? 1 : 0);
        EXPECT_TRUE(drawn(std::string(gTime_HoursText()))) << c.shown;
    }
}

// Each row: the clock's hour, the choices tapped in order, the hours then
// shown and the hour a save gives.
TEST_F(DateTimeTest, ChoicesConvertTheHoursAndEachFormatSavesItsHour)
{
    struct Case {
        std::uint8_t hour;
        std::vector<int> taps;
        const char* hours;
        std::uint8_t saved;
    };
    // Choosing AM or PM keeps the hour on the dial and changes the half of the day: 13 with AM
    // shows 01 and saves 1, and 11 with PM followed by 24HR shows 23. Twelve is the special case,
    // for 12 AM saves 0 and turns into 00 in the 24-hour form.
    const std::vector<Case> cases = {
        {0, {TIME_AM_ID}, "12", 0},
        {0, {TIME_PM_ID}, "12", 12},
        {12, {TIME_PM_ID}, "12", 12},
        {12, {TIME_AM_ID}, "12", 0},
        {13, {TIME_AM_ID}, "01", 1},
        {13, {TIME_PM_ID}, "01", 13},
        {1, {TIME_PM_ID}, "01", 13},
        {13, {TIME_PM_ID, TIME_AM_ID}, "01", 1},
        {13, {TIME_PM_ID, TIME_24HR_ID}, "13", 13},
        {0, {TIME_AM_ID, TIME_24HR_ID}, "00", 0},
        {12, {TIME_AM_ID, TIME_24HR_ID}, "00", 0},
        {11, {TIME_PM_ID, TIME_24HR_ID}, "23", 23},
        {23, {TIME_24HR_ID}, "23", 23},
    };
    for (const Case& c : cases) {
        // Each case starts in the 24-hour form, so the first tap is a real change of format,
        // except in the last row, where 24HR is chosen again.
        open_time(c.hour, 5, TIME_FORMAT_24H);
        for (int id : c.taps) tap_id(id);
        EXPECT_STREQ(gTime_HoursText(), c.hours) << int(c.hour);
        EXPECT_EQ(gTime_HourToSave(), c.saved) << int(c.hour);
        EXPECT_EQ(gTime_IsMarked(gTime_GetShownFormat()), 1);
    }
}

TEST_F(DateTimeTest, SavingAsAmSetsMidnightAndTellsTheOtherBoards)
{
    open_time(0, 30, TIME_FORMAT_24H);
    tap_id(TIME_AM_ID);
    EXPECT_EQ(shown_time(), "12:30");
    // Moves the clock while the screen is open, to show that the fields keep 12:30 and that the
    // notices take their old values from the clock at the time of saving.
    set_clock(10, 3, 24, 9, 41);  // the clock moved on meanwhile
    tap_id(TIME_SAVE_ID);
    EXPECT_EQ(clock().hour, 0);
    EXPECT_EQ(clock().minute, 30);
    // Saving starts the minute from its beginning.
    EXPECT_EQ(clock().second, 0);
    EXPECT_EQ(NVM_paramGetValue(TIME_FORMAT), TIME_FORMAT_AM);
    EXPECT_EQ(NVM_paramGetValue(DATE_MESSAGES_PENDING), 1u);
    // A notice holds its number, the new value and the old one. The hour goes from 9 to 0 and the
    // minute from 41 to 30; the old values are not the 0 and 30 read when the screen opened.
    EXPECT_EQ(notices(), (std::vector<Notice>{{3, 1, 0}, {4, 0, 9}, {5, 30, 41}}));
    EXPECT_EQ(popup(), 1);
    popup_ok();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_DATE_TIME);
}

TEST_F(DateTimeTest, UnchangedFieldsSendNoNotice)
{
    open_time(13, 0, TIME_FORMAT_PM);
    tap_id(TIME_SAVE_ID);
    // Nothing differs from the clock or the stored format, so no notice goes out, but the popup
    // still confirms the save.
    EXPECT_TRUE(notices().empty());
    EXPECT_EQ(clock().hour, 13);
    EXPECT_EQ(popup(), 1);
}

TEST_F(DateTimeTest, HoursAndMinutesChecks)
{
    struct Case {
        std::uint32_t format;
        int field;
        const char* entry;
        bool accepted;
        const char* text;  // the field's text afterwards
    };
    // The screen opens at 14:25 each time, so a refused entry leaves 14, or 02 in the 12-hour
    // forms, and 25 for the minutes. Hours run from 0 to 23 or from 1 to 12 by format. "005" is
    // refused for its length although its value is 5, and the last row names a field that is
    // neither hours nor minutes.
    const Case cases[] = {
        {TIME_FORMAT_24H, TIME_HOURS_ID, "0", true, "00"},
        {TIME_FORMAT_24H, TIME_HOURS_ID, "23", true, "23"},
        {TIME_FORMAT_24H, TIME_HOURS_ID, "24", false, "14"},
        {TIME_FORMAT_PM, TIME_HOURS_ID, "0", false, "02"},
        {TIME_FORMAT_PM, TIME_HOURS_ID, "00", false, "02"},
        {TIME_FORMAT_PM, TIME_HOURS_ID, "12", true, "12"},
        {TIME_FORMAT_PM, TIME_HOURS_ID, "13", false, "02"},
        {TIME_FORMAT_AM, TIME_HOURS_ID, "7", true, "07"},
        {TIME_FORMAT_24H, TIME_MINUTES_ID, "59", true, "59"},
        {TIME_FORMAT_24H, TIME_MINUTES_ID, "60", false, "25"},
        {TIME_FORMAT_24H, TIME_MINUTES_ID, "5", true, "05"},
        {TIME_FORMAT_24H, TIME_MINUTES_ID, "", false, "25"},
        {TIME_FORMAT_24H, TIME_MINUTES_ID, "005", false, "25"},
        {TIME_FORMAT_24H, TIME_MINUTES_ID, "-1", false, "25"},
        {TIME_FORMAT_24H, TIME_MINUTES_ID, "1a", false, "25"},
        {TIME_FORMAT_24H, 2234, "5", false, "14"},
    };
    for (const Case& c : cases) {
        open_time(14, 25, c.format);
        const std::uint8_t r = gTime_SetFieldFromKeypad(c.entry, 0, static_cast<std::uint32_t>(c.field));
        EXPECT_EQ(r, c.accepted ? 1 : 0) << c.entry << " field " << c.field << " format " << c.format;
        EXPECT_STREQ(c.field == TIME_MINUTES_ID ? gTime_MinutesText() : gTime_HoursText(), c.text) << c.entry;
    }
    // A null entry is refused like a wrong one.
    EXPECT_EQ(gTime_SetFieldFromKeypad(nullptr, 0, TIME_HOURS_ID), 0);
}

TEST_F(DateTimeTest, AFieldOpensTheKeypadAndAnAcceptedEntryStaysShown)
{
    open_time(14, 25, TIME_FORMAT_24H);
    tap_id(TIME_MINUTES_ID);
    // Purpose 11 is the one the time fields open the keypad with; which of the two is edited is
    // kept apart, in gTime_GetEditedField().
    EXPECT_EQ(UI_PasscodeRequest(0, 0), 11);
    EXPECT_EQ(gTime_GetEditedField(), static_cast<std::uint32_t>(TIME_MINUTES_ID));
    EXPECT_EQ(UI_IsKeypadActive(), 1);
    // Beyond the minutes the entry is refused and the keypad stays.
    keypad_enter("60");
    EXPECT_TRUE(keypad_open());
    // The refusal is shown in the keypad's own field, while the time behind it keeps its old
    // minutes.
    EXPECT_EQ(keypad_field(), "INVALID");
    EXPECT_EQ(shown_time(), "14:25");
    keypad_enter("7");
    EXPECT_FALSE(keypad_open());
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_SET_TIME);
    // The single digit is padded, so 7 is shown as 07.
    EXPECT_EQ(shown_time(), "14:07");
    EXPECT_TRUE(drawn("07"));
    tap_id(TIME_HOURS_ID);
    EXPECT_EQ(gTime_GetEditedField(), static_cast<std::uint32_t>(TIME_HOURS_ID));
    // The cancelled edit of the hours must not disturb the minutes accepted before it, which the
    // save then writes.
    keypad_cancelled();
    tap_id(TIME_SAVE_ID);
    EXPECT_EQ(clock().minute, 7);
    // Left and opened again, the screen reads the clock afresh.
    popup_ok();
    // The new time differs from the saved 14:07 in both parts, so neither field can pass with a
    // leftover value.
    set_clock(10, 3, 24, 8, 15);
    tap_id(DATE_SET_TIME_ID);
    EXPECT_EQ(shown_time(), "08:15");
}

TEST_F(DateTimeTest, TheGlueAppliesATimeFormat)
{
    open_time(18, 0, TIME_FORMAT_24H);
    gTime_SetAmPm(TIME_FORMAT_PM);
    // The format is set first and the hours are converted after it: 18 becomes 06 with PM marked.
    gTime_ConvertHourForFormat(TIME_FORMAT_PM);
    EXPECT_STREQ(gTime_HoursText(), "06");
    EXPECT_EQ(gTime_IsMarked(TIME_FORMAT_PM), 1);
    // A format from outside that means nothing changes nothing.
    gTime_SetAmPm(9);
    gTime_ConvertHourForFormat(9);
    EXPECT_STREQ(gTime_HoursText(), "06");
    EXPECT_EQ(gTime_IsMarked(TIME_FORMAT_PM), 1);
    EXPECT_EQ(gTime_GetShownFormat(), TIME_FORMAT_PM);
}

// ---- DATE (12) --------------------------------------------------------------------------------

// The grid of a month: the cell of every day.
std::vector<std::size_t> cells_of_days()
{
    // The index is the day, so entry 0 is unused. A day that is not found keeps DATE_GRID_CELLS,
    // which is one past the last cell and cannot be mistaken for a real one.
    std::vector<std::size_t> out(32, DATE_GRID_CELLS);
    for (std::size_t cell = 0; cell < DATE_GRID_CELLS; ++cell) {
        if (gDate_GridDay(cell) != 0) out[gDate_GridDay(cell)] = cell;
    }
    return out;
}

TEST_F(DateTimeTest, MonthGridsWithTheirWrap)
{
    struct Case {
        std::uint8_t month;
        std::uint8_t year;
        std::size_t first_cell;
        std::uint8_t days;
        std::vector<std::pair<std::uint8_t, std::size_t>> wrapped;  // day, cell
    };
    // The first day's cell is its weekday, with Sunday as 0, and the days follow one by one. What
    // runs past cell 34 continues at cell 0: March 2024 begins in cell 5, so the 31st would be in
    // 5 + 30 = 35 and goes to 0. August 2020 begins in 6, which puts the 30th in 0 and the 31st in
    // 1.
    const std::vector<Case> cases = {
        {2, 24, 4, 29, {}},
        {2, 23, 3, 28, {}},
        {3, 24, 5, 31, {{31, 0}}},
        {8, 20, 6, 31, {{30, 0}, {31, 1}}},
        {6, 24, 6, 30, {{30, 0}}},
        {3, 26, 0, 31, {}},
    };
    for (const Case& c : cases) {
        open_date(1, c.month, c.year);
        const std::vector<std::size_t> cells = cells_of_days();
        EXPECT_EQ(cells[1], c.first_cell) << int(c.month) << "/" << int(c.year);
        // Counting the filled cells shows that no day is lost or overwritten by the wrap.
        std::size_t filled = 0;
        for (std::size_t cell = 0; cell < DATE_GRID_CELLS; ++cell) filled += gDate_GridDay(cell) != 0 ? 1 : 0;
        EXPECT_EQ(filled, c.days) << int(c.month) << "/" << int(c.year);
        for (auto [day, cell] : c.wrapped) EXPECT_EQ(cells[day], cell) << "day " << int(day);
    }
}

TEST_F(DateTimeTest, TodaysCellIsSelectedAndChoosesTheHalf)
{
    struct Case {
        std::uint8_t day;
        std::size_t cell;
        std::uint8_t half;
    };
    // March 2024 begins in cell 5, so the 16th is in 5 + 15 = 20, the last cell of the upper half,
    // and the 17th in 21, the first of the lower. The 31st has wrapped to cell 0 and therefore
    // opens the upper half.
    for (const Case c : {Case{31, 0, 0}, Case{16, 20, 0}, Case{17, 21, 1}, Case{25, 29, 1}}) {
        open_date(c.day, 3, 24);
        EXPECT_EQ(gDate_SelectedCell(), c.cell) << int(c.day);
        EXPECT_EQ(gDate_ShownHalf(), c.half) << int(c.day);
        EXPECT_EQ(gDate_GetDay(), c.day);
        // The selected cell's button shows the day (of the half shown).
        const int id = DATE_FIRST_DAY_ID + static_cast<int>(c.cell - (c.half == 1 ? DATE_GRID_HALF : 0));
        char text[4] = "";
        // Both halves use the same buttons. The 25th in cell 29 is on button 29 - 21 = 8, so a
        // text from the wrong half would show here.
        BUTTON_GetText(WM_GetDialogItem(gDate_GetChildWindow(), id), text, sizeof text);
        EXPECT_EQ(std::string(text), std::to_string(c.day));
    }
}

TEST_F(DateTimeTest, DayButtonsByHalfAndEmptyCellsAreNotTaken)
{
    open_date(10, 3, 24);  // March 2024: cells 5..34, day 31 in cell 0
    EXPECT_EQ(gDate_ShownHalf(), 0);
    tap_child(DATE_FIRST_DAY_ID + 1);  // cell 1: empty
    // A tap on an empty cell leaves the selected day as it was.
    EXPECT_EQ(gDate_GetDay(), 10);
    tap_child(DATE_FIRST_DAY_ID);  // cell 0: the 31st
    EXPECT_EQ(gDate_GetDay(), 31);
    tap_child(DATE_LOWER_HALF_ID);
    EXPECT_EQ(gDate_ShownHalf(), 1);
    tap_child(DATE_FIRST_DAY_ID + 13);  // cell 34: the 30th
    EXPECT_EQ(gDate_GetDay(), 30);
    // In the lower half this button would be cell 21 + 14 = 35, one past the end of the grid, so
    // the 30th must stay selected.
    tap_child(DATE_FIRST_DAY_ID + 14);  // no cell in the lower half
    EXPECT_EQ(gDate_GetDay(), 30);
    EXPECT_EQ(gDate_SelectedCell(), 34u);
    tap_child(DATE_UPPER_HALF_ID);
    EXPECT_EQ(gDate_ShownHalf(), 0);
}

TEST_F(DateTimeTest, YearArrowsStopAtTheBounds)
{
    struct Case {
        std::uint32_t lowest_param;
        std::uint32_t highest_param;
        std::uint16_t lowest;
        std::uint16_t highest;
    };
    // The two parameters can narrow the range but not widen it: 1990 to 2050 is held to 2000 to
    // 2037, while 2020 to 2028 is taken as it is.
    for (const Case c : {Case{2000, 2037, 2000, 2037}, Case{1990, 2050, 2000, 2037}, Case{2020, 2028, 2020, 2028}}) {
        set_param(YEAR_BASE, c.lowest_param);
        set_param(YEAR_LIMIT, c.highest_param);
        open_date(10, 6, 24);
        EXPECT_EQ(gDate_LowestYear(), c.lowest);
        EXPECT_EQ(gDate_HighestYear(), c.highest);
        // Forty taps are more than the widest range needs, which is 37 steps from 2000 to 2037, so
        // the surplus ones test that the arrow stops.
        for (int i = 0; i < 40; ++i) tap_child(DATE_YEAR_PREVIOUS_ID);
        EXPECT_EQ(gDate_GetYear(), c.lowest);
        for (int i = 0; i < 40; ++i) tap_child(DATE_YEAR_NEXT_ID);
        EXPECT_EQ(gDate_GetYear(), c.highest);
        EXPECT_TRUE(drawn(std::to_string(c.highest)));
        // After an arrow the 1st is selected.
        EXPECT_EQ(gDate_GetDay(), 1);
        // The selected cell must really hold the 1st in the new month's grid, not just the day
        // number.
        EXPECT_EQ(gDate_GridDay(gDate_SelectedCell()), 1);
    }
}

TEST_F(DateTimeTest, MonthArrowsStopAtJanuaryAndDecember)
{
    open_date(20, 2, 25);
    EXPECT_TRUE(drawn("FEBRUARY"));
    tap_child(DATE_MONTH_PREVIOUS_ID);
    // January is reached with the first tap; this second one must do nothing.
    tap_child(DATE_MONTH_PREVIOUS_ID);
    EXPECT_EQ(gDate_GetMonth(), 1);
    EXPECT_TRUE(drawn("JANUARY"));
    // Eleven taps lead from January to December, and the other three must have no effect.
    for (int i = 0; i < 14; ++i) tap_child(DATE_MONTH_NEXT_ID);
    EXPECT_EQ(gDate_GetMonth(), 12);
    EXPECT_TRUE(drawn("DECEMBER"));
    // November 2025 begins on a Saturday: the 1st is in the upper half.
    tap_child(DATE_MONTH_PREVIOUS_ID);
    // The cell also shows that the year is still 2025. Had the surplus taps rolled over into 2026,
    // November would begin on a Sunday, in cell 0.
    EXPECT_EQ(gDate_SelectedCell(), 6u);
    EXPECT_EQ(gDate_ShownHalf(), 0);
}

TEST_F(DateTimeTest, SaveSetsTheDateWithNoticesOfWhatChanged)
{
    set_param(DATE_FORMAT, 1);
    open_date(10, 3, 24);
    EXPECT_TRUE(drawn("MM-DD-YY"));
    // The button switches from MM-DD-YY, stored as 1, to the other format, 0. The choice stays on
    // the screen until the save.
    tap_child(DATE_FORMAT_ID);
    EXPECT_EQ(gDate_GetFormatChoice(), 0);
    EXPECT_EQ(NVM_paramGetValue(DATE_FORMAT), 1u);  // only the save stores it
    // The arrow moves from March to April, whose grid begins one column after Sunday, in cell 1.
    tap_child(DATE_MONTH_NEXT_ID);
    tap_child(DATE_FIRST_DAY_ID + 15);  // April 2024 begins on a Monday: cell 15 is the 15th
    tap_child(DATE_SAVE_ID);
    EXPECT_EQ(NVM_paramGetValue(DATE_FORMAT), 0u);
    EXPECT_EQ(clock().day, 15);
    EXPECT_EQ(clock().month, 4);
    EXPECT_EQ(clock().year, 24);
    // Format, day and month, each with its new and old value. The year is the same, so it has no
    // notice.
    EXPECT_EQ(notices(), (std::vector<Notice>{{6, 0, 1}, {7, 15, 10}, {8, 4, 3}}));
    EXPECT_EQ(NVM_paramGetValue(DATE_MESSAGES_PENDING), 1u);
    EXPECT_EQ(popup(), 2);
    popup_ok();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_DATE_TIME);
}

TEST_F(DateTimeTest, AYearBeyondTheClocksRangeIsNotWritten)
{
    // The clock is set to 2040 directly, while the screen's highest year is 2037 at most.
    open_date(10, 3, 40);  // the clock's 2040 is beyond the highest year
    tap_child(DATE_FIRST_DAY_ID + 16);
    tap_child(DATE_FORMAT_ID);
    tap_child(DATE_SAVE_ID);
    EXPECT_EQ(clock().day, 10);
    EXPECT_EQ(clock().year, 40);
    EXPECT_EQ(NVM_paramGetValue(DATE_MESSAGES_PENDING), 0u);
    // The format is saved and reported even though the date is not, so a refused year does not
    // hold back the rest. The popup appears as usual.
    EXPECT_EQ(notices(), (std::vector<Notice>{{6, 1, 0}}));
    EXPECT_EQ(popup(), 2);
}

TEST_F(DateTimeTest, TheChildWindowExistsOnlyWhileTheDateIsShown)
{
    EXPECT_EQ(gDate_GetChildWindow(), 0);
    open_date(1, 1, 26);
    const WM_HWIN child = gDate_GetChildWindow();
    ASSERT_NE(child, 0);
    EXPECT_EQ(WM_GetParent(child), main_window());
    int buttons = 0;
    // Scans the whole range of ids and counts the widgets found. A control added to the child
    // window, or removed from it, within this range changes the expected number.
    for (int id = 2234; id <= 2803; ++id) buttons += WM_GetDialogItem(child, id) != 0 ? 1 : 0;
    EXPECT_EQ(buttons, 29);
    go(SCREEN_DATE_TIME);
    EXPECT_EQ(gDate_GetChildWindow(), 0);
    // The old handle must no longer name a window: leaving the screen destroys the child and does
    // not merely hide it.
    EXPECT_EQ(WM_IsWindow(child), 0);
    EXPECT_EQ(WM_GetDialogItem(main_window(), DATE_SAVE_ID), 0);
}

// The controls end as far from the screen's right edge as the month arrow
// begins from its left one.
TEST_F(DateTimeTest, TheDateControlsKeepTheSameMarginOnBothSides)
{
    open_date(1, 1, 26);
    const WM_HWIN child = gDate_GetChildWindow();
    ASSERT_NE(child, 0);
    // The limits start at the opposite edges, so the first control found replaces both.
    int left = LCD_GetXSize();
    int right = 0;
    for (int id = 2234; id <= 2803; ++id) {
        const WM_HWIN w = WM_GetDialogItem(child, id);
        // The ids have gaps, and an id without a widget would give no usable rectangle.
        if (w == 0) continue;
        GUI_RECT r{};
        WM_GetWindowRect(w, &r);
        left = std::min(left, static_cast<int>(r.x0));
        right = std::max(right, static_cast<int>(r.x1));
    }
    // The last pixel column is the width less 1. If the leftmost control began at 10 on a screen
    // 480 wide, the rightmost could end at 469 at most. A wider margin on the right passes too.
    EXPECT_LE(right, LCD_GetXSize() - 1 - left);
}

// ---- DST (75, 76) -------------------------------------------------------------------------

TEST_F(DateTimeTest, DstSettingsRowIsDisabledWhileDstIsOff)
{
    set_param(DST_ON_OFF, 0);
    go(SCREEN_DST_SETUP);
    tap_id(DST_SETTINGS_ROW_ID);
    // With DST off the tap is ignored and the setup screen stays.
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_DST_SETUP);
    tap_id(DST_ON_OFF_ROW_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_DST_ENABLE);
    // Both rows lead to the same screen, and the mode decides what it holds: 0 gives the on and
    // off choices, 1 the four month and Sunday rows. The item checks below make sure the two sets
    // do not mix.
    EXPECT_EQ(gDST_GetEnableMode(), 0);
    EXPECT_NE(item(DST_ON_ID), 0);
    EXPECT_EQ(item(DST_START_MONTH_ROW_ID), 0);

    tap_id(DST_ON_ID);
    EXPECT_EQ(NVM_paramGetValue(DST_ON_OFF), 1u);
    EXPECT_EQ(NVM_paramGetValue(DST_SEND_PENDING), 1u);
    // Switching on sends one notice, number 10 with 1 as the new value and 0 as the old.
    EXPECT_EQ(notices(), (std::vector<Notice>{{10, 1, 0}}));
    EXPECT_EQ(popup(), 22);
    popup_ok();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_DST_SETUP);
    // The row that was ignored before now opens the screen in its other mode.
    tap_id(DST_SETTINGS_ROW_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_DST_ENABLE);
    EXPECT_EQ(gDST_GetEnableMode(), 1);
    EXPECT_EQ(item(DST_ON_ID), 0);
    for (const char* row : {"DST START MONTH", "DST START SUNDAY", "DST END MONTH", "DST END SUNDAY"})
        EXPECT_TRUE(drawn(row)) << row;
}

TEST_F(DateTimeTest, ADstRowOpensTheKeypadForItsPurpose)
{
    set_param(DST_ON_OFF, 1);
    set_param(DST_START_MONTH, 3);
    set_param(DST_END_MONTH, 11);
    go(SCREEN_DST_SETUP);
    tap_id(DST_SETTINGS_ROW_ID);
    // The end month is drawn with its stored value after the caption; after the entry further down
    // the text changes to 10.
    EXPECT_TRUE(drawn(" - 11"));
    struct Case {
        int id;
        int purpose;
    };
    // The purposes run from 37 to 40 in the order of the rows. gDST_SetFromKeypad() later uses the
    // same number to tell which setting an entry is for.
    for (const Case c : {Case{DST_START_MONTH_ROW_ID, 37}, Case{DST_START_SUNDAY_ROW_ID, 38},
                         Case{DST_END_MONTH_ROW_ID, 39}, Case{DST_END_SUNDAY_ROW_ID, 40}}) {
        tap_id(c.id);
        EXPECT_EQ(UI_PasscodeRequest(0, 0), c.purpose);
        EXPECT_EQ(UI_IsKeypadActive(), 1);
        // The keypad is closed before the next row is tapped.
        keypad_cancelled();
    }
    tap_id(DST_END_MONTH_ROW_ID);
    // The start month is 3 as well, and the end must be later, so the entry is refused and the
    // keypad waits for another.
    keypad_enter("3");  // not after the start month
    EXPECT_TRUE(keypad_open());
    keypad_enter("10");
    EXPECT_FALSE(keypad_open());
    EXPECT_EQ(NVM_paramGetValue(DST_END_MONTH), 10u);
    EXPECT_EQ(popup(), 21);
    popup_ok();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_DST_ENABLE);
    EXPECT_TRUE(drawn(" - 10"));
}

// Each row: the stored start month, start Sunday, end month and end Sunday,
// the purpose and the entry, whether it is taken, the four settings after,
// and the notices in order.
TEST_F(DateTimeTest, DstChecksAgainstTheCalendarOfTheClocksYear)
{
    struct Case {
        std::array<std::uint8_t, 4> before;  // start month, start Sunday, end month, end Sunday
        std::uint8_t purpose;
        const char* entry;
        bool accepted;
        std::array<std::uint8_t, 4> after;
        std::vector<Notice> sent;
    };
    // The start month must come before the end month, and a Sunday is 1 to 4, or 5 if its month
    // has five. A new month lowers a stored fifth Sunday if need be: start March with Sunday 5,
    // changed to April 2024, becomes Sunday 4, and the notice of the Sunday goes out before that
    // of the month. A Sunday that still fits is left alone. Purpose 41 is none of the four and is
    // refused.
    const std::vector<Case> cases = {
        {{2, 2, 11, 1}, 37, "3", true, {3, 2, 11, 1}, {{11, 3, 2}}},
        {{2, 2, 11, 1}, 37, "11", false, {2, 2, 11, 1}, {}},   // equal to the end month
        {{2, 2, 11, 1}, 37, "12", false, {2, 2, 11, 1}, {}},
        {{2, 2, 11, 1}, 37, "0", false, {2, 2, 11, 1}, {}},
        {{2, 2, 11, 1}, 37, "", false, {2, 2, 11, 1}, {}},
        {{3, 5, 11, 1}, 37, "4", true, {4, 4, 11, 1}, {{12, 4, 5}, {11, 4, 3}}},  // April 2024: four Sundays
        {{4, 5, 11, 1}, 37, "3", true, {3, 5, 11, 1}, {{11, 3, 4}}},               // March 2024: five
        {{3, 2, 11, 1}, 38, "5", true, {3, 5, 11, 1}, {{12, 5, 2}}},
        {{4, 2, 11, 1}, 38, "5", false, {4, 2, 11, 1}, {}},
        {{4, 2, 11, 1}, 38, "4", true, {4, 4, 11, 1}, {{12, 4, 2}}},
        {{4, 2, 11, 1}, 38, "6", false, {4, 2, 11, 1}, {}},
        {{4, 2, 11, 1}, 38, "0", false, {4, 2, 11, 1}, {}},
        {{3, 2, 10, 5}, 39, "11", true, {3, 2, 11, 4}, {{14, 4, 5}, {13, 11, 10}}},  // November 2024: four
        {{3, 2, 10, 1}, 39, "3", false, {3, 2, 10, 1}, {}},
        {{3, 2, 10, 1}, 39, "13", false, {3, 2, 10, 1}, {}},
        {{3, 2, 6, 1}, 40, "5", true, {3, 2, 6, 5}, {{14, 5, 1}}},  // June 2024: five Sundays
        {{3, 2, 11, 1}, 40, "5", false, {3, 2, 11, 1}, {}},
        {{3, 2, 200, 1}, 40, "5", false, {3, 2, 200, 1}, {}},  // a month from outside: no fifth Sunday
        {{3, 2, 11, 1}, 41, "3", false, {3, 2, 11, 1}, {}},
    };
    const ParamId params[4] = {DST_START_MONTH, DST_START_SUNDAY, DST_END_MONTH, DST_END_SUNDAY};
    // The calendar of the clock's year decides how many Sundays a month has, so the expectations
    // below hold for 2024.
    set_clock(1, 1, 24);
    for (const Case& c : cases) {
        for (std::size_t i = 0; i < 4; ++i) set_param(params[i], c.before[i]);
        // Reset for each case, along with the captured frames, so that the flag and the notices
        // checked below come from this entry alone.
        set_param(DST_SEND_PENDING, 0);
        can_.clear();
        // The entry is handed over both as a number and as text, so an empty text can be told from
        // a typed value.
        const std::uint32_t value = UI_DecimalTextToInt(c.entry);
        EXPECT_EQ(gDST_SetFromKeypad(c.purpose, static_cast<std::uint8_t>(value), c.entry), c.accepted ? 1 : 0)
            << int(c.purpose) << " " << c.entry;
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(NVM_paramGetValue(params[i]), c.after[i]) << int(c.purpose) << " " << c.entry;
        EXPECT_EQ(notices(), c.sent) << int(c.purpose) << " " << c.entry;
        // The flag is expected for purposes 37 to 40 whether the entry was taken or not; purpose
        // 41 leaves it at 0.
        EXPECT_EQ(NVM_paramGetValue(DST_SEND_PENDING), c.purpose <= 40 ? 1u : 0u);
    }
}

}  // namespace
