// The seven daily filter records: the calendar arithmetic, the roll-over the
// clock object runs (forward, back, beyond a week, from an empty record),
// the one lock of their read-modify-writes, and the four screens that show
// them on a full and a split fryer.

#include "stats_fixture.h"

#include "params/daily_stats.h"
#include "params/histories.h"
#include "params/param_ids.h"
#include "platform/byte_order.h"
#include "screens/settings/information/filter_stats.h"
#include "screens/settings/information/stats_screen.h"
#include "ui/screen_router.h"
#include "ui/ui_text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

// The day sits in the low byte, the month in the next and the year, counted from 2000, from bit 16
// up. So 10 March 2026 is pack(10, 3, 26) = 0x1A030A, and a year of 100 (2100) still fits.
constexpr std::uint32_t pack(unsigned d, unsigned m, unsigned y) { return d | m << 8 | y << 16; }

// A record with its counts and date.
DailyFilterRecord record(std::uint8_t done_l, std::uint8_t done_r, std::uint8_t skip_l, std::uint8_t skip_r,
                         std::uint16_t cooks_l, std::uint16_t cooks_r, std::uint8_t d, std::uint8_t m, std::uint8_t y)
{
    // Zeroed first, so that a byte not assigned below compares equal when a test checks whole
    // records with ==.
    DailyFilterRecord r{};
    r[0] = done_l;
    r[1] = done_r;
    r[2] = skip_l;
    r[3] = skip_r;
    // The cooks are 16-bit, low byte first: 300 is stored as 0x2C, 0x01 in bytes 4 and 5. The
    // filter counts above are single bytes and stop at 255.
    put_le16(&r[4], cooks_l);
    put_le16(&r[6], cooks_r);
    r[8] = d;
    r[9] = m;
    r[10] = y;
    return r;
}

// Relies on the seven records having consecutive parameter ids from DAILY_FILTER_STATS_TODAY:
// index 0 is today, index 6 is six days ago. All seven are overwritten, so nothing of an earlier
// case remains.
void store(const DailyFilterDays& days)
{
    for (std::size_t i = 0; i < days.size(); ++i) NVM_paramSet(static_cast<ParamId>(DAILY_FILTER_STATS_TODAY + i), days[i].data());
}

// Seven records told apart by their right-vat cooks (100 + the day).
DailyFilterDays marked_week()
{
    DailyFilterDays days{};
    // All seven get the same date, so only the right-vat cooks, 100 for record 0 to 106 for record
    // 6, tell where a record went. Record 0 is then redated to 10 March 2026, the day the
    // roll-over cases are measured from.
    for (std::size_t i = 0; i < days.size(); ++i) days[i] = record(1, 2, 0, 1, 10, static_cast<std::uint16_t>(100 + i), 1, 1, 26);
    days[0][8] = 10;
    days[0][9] = 3;
    return days;
}

using FilterCalendar = StatsTest;

// Day 1 is 1 January 2000 and the all-zero date is day 0. For 1 March 2024, 24 years with 6 leap
// days give 8766, and 31 + 29 + 1 more make 8827. The 337 used for month 13 is the length of the
// eleven months other than February, so a month above 12 adds a whole year.
TEST_F(FilterCalendar, DayNumbersAcrossMonthYearCenturyAndLeapBoundaries)
{
    struct Case {
        std::uint32_t date;
        std::int32_t day;
    };
    for (const Case& c : {
             Case{pack(0, 0, 0), 0},
             Case{pack(1, 1, 0), 1},
             Case{pack(29, 2, 0), 60},      // 2000 is a leap year
             Case{pack(1, 3, 0), 61},
             Case{pack(31, 12, 0), 366},
             Case{pack(1, 1, 1), 367},
             Case{pack(1, 3, 1), 367 + 59},  // 2001 is not
             Case{pack(1, 3, 24), 8827},     // after 29 February 2024
             Case{pack(31, 12, 99), 36525},
             Case{pack(1, 1, 100), 36526},   // 2100 is not a leap year...
             Case{pack(1, 3, 100), 36526 + 59},
             Case{pack(5, 0, 1), 366 + 5},   // month 0 adds nothing
             Case{pack(5, 13, 1), 366 + 337 + 28 + 5},  // above 12: 337 + February
             Case{pack(5, 13, 0), 337 + 29 + 5},
         }) {
        EXPECT_EQ(gFilterStats_DayNumber(c.date), c.day) << std::hex << c.date;
    }
    // The result is the second date minus the first, so swapping them only changes the sign. The 2
    // counts 29 February 2024 on the way to 1 March.
    EXPECT_EQ(gFilterStats_DaysBetween(pack(28, 2, 24), pack(1, 3, 24)), 2);
    EXPECT_EQ(gFilterStats_DaysBetween(pack(1, 3, 24), pack(28, 2, 24)), -2);
    EXPECT_EQ(gFilterStats_DaysBetween(pack(31, 12, 25), pack(1, 1, 26)), 1);
}

TEST_F(FilterCalendar, ThePreviousDayAcrossMonthYearAndLeapBoundaries)
{
    // Each pair is a date and the day before it. 1 March is tried in 2000, 2024, 2025 and 2100,
    // because the answer is the 29th in the first two and the 28th in the others.
    for (const auto& [from, to] : std::initializer_list<std::pair<std::uint32_t, std::uint32_t>>{
             {pack(2, 5, 26), pack(1, 5, 26)},
             {pack(1, 5, 26), pack(30, 4, 26)},
             {pack(1, 3, 24), pack(29, 2, 24)},
             {pack(1, 3, 25), pack(28, 2, 25)},
             {pack(1, 3, 0), pack(29, 2, 0)},
             {pack(1, 3, 100), pack(28, 2, 100)},
             {pack(1, 1, 26), pack(31, 12, 25)},
             {pack(1, 8, 26), pack(31, 7, 26)},
         }) {
        EXPECT_EQ(gInfo_PreviousDay(from), to) << std::hex << from;
    }
    FilterStatsWeek week{};
    // Place 0 is the date given and each later place is one day earlier, the same order as the
    // stored records. Starting on 3 March 2024 makes the list pass through 29 February.
    gFilterStats_LastSevenDates(pack(3, 3, 24), week);
    const FilterStatsWeek expected = {{{3, 3, 24}, {2, 3, 24}, {1, 3, 24}, {29, 2, 24}, {28, 2, 24}, {27, 2, 24}, {26, 2, 24}}};
    for (std::size_t i = 0; i < week.size(); ++i) {
        EXPECT_EQ(week[i].day, expected[i].day) << i;
        EXPECT_EQ(week[i].month, expected[i].month) << i;
        EXPECT_EQ(week[i].year, expected[i].year) << i;
    }
}

TEST_F(FilterCalendar, WeekdayNames)
{
    struct Case {
        unsigned y, m, d;
        const char* name;
    };
    // This function takes the full year, then month, then day, the reverse of pack(). 1 March 2100
    // is a Monday only if 2100 has no 29 February; counting one would give Tuesday.
    for (const Case& c : {Case{2026, 3, 9, "MONDAY"}, Case{2026, 3, 10, "TUESDAY"}, Case{2026, 3, 11, "WEDNESDAY"},
                          Case{2026, 3, 12, "THURSDAY"}, Case{2026, 3, 13, "FRIDAY"}, Case{2026, 3, 14, "SATURDAY"},
                          Case{2026, 3, 15, "SUNDAY"}, Case{2000, 1, 1, "SATURDAY"}, Case{2024, 2, 29, "THURSDAY"},
                          Case{2100, 3, 1, "MONDAY"}, Case{2025, 12, 31, "WEDNESDAY"}}) {
        EXPECT_STREQ(UI_GetText(gInfo_WeekdayTextId(c.y, c.m, c.d)), c.name) << c.y << "-" << c.m << "-" << c.d;
    }
    // The packed form counts its year from 2000, so year 0 here is the same Saturday as Case{2000,
    // 1, 1} above.
    EXPECT_STREQ(gInfo_WeekdayText(pack(1, 1, 0)), "SATURDAY");
}

TEST_F(FilterCalendar, TheTitleOf123HoldsTheLongestWeekdayOfEveryLanguage)
{
    for (std::uint8_t language = 0; language < UI_LANGUAGE_COUNT; ++language) {
        for (std::uint16_t id : {386, 558, 603, 548, 1065, 472, 537}) {
            const std::size_t length = std::strlen(UI_GetTextIn(language, id));
            // The suffix takes 6 bytes and the terminator 1, which leaves at most 57 bytes for the
            // weekday in a 64-byte title. strlen counts bytes, so an accented letter that is
            // encoded in several bytes uses up more than one.
            EXPECT_LE(length + std::strlen(" STATS") + 1, 64u) << int(language) << " " << id;
        }
    }
}

using FilterRollOver = StatsTest;

TEST_F(FilterRollOver, ForwardBackAndBeyondAWeek)
{
    struct Case {
        std::uint32_t today;
        std::int32_t moved;
    };
    // Every case starts from 10 March. Moves of 6 and -6 are the largest that keep one old record;
    // 7 and -9 push all seven out, leaving only the new date in record 0.
    for (const Case& c : {Case{pack(13, 3, 26), 3}, Case{pack(9, 3, 26), -1}, Case{pack(17, 3, 26), 7},
                          Case{pack(1, 3, 26), -9}, Case{pack(16, 3, 26), 6}, Case{pack(4, 3, 26), -6}}) {
        // Stored afresh for each case, because the roll-over before it rewrote the records.
        const DailyFilterDays before = marked_week();
        store(before);
        // 99 is no case's answer, so a roll-over that left moved unwritten would fail the check.
        std::int32_t moved = 99;
        EXPECT_TRUE(gFilterStats_RollOver(c.today, moved));
        EXPECT_EQ(moved, c.moved);
        const DailyFilterDays after = NVM_dailyFilterStatsRead();
        for (int k = 0; k < 7; ++k) {
            // A move of 3 puts old record 0 in place 3 and leaves places 0 to 2 empty. A move of
            // -1 puts old record 1 in place 0, drops old record 0 and leaves place 6 empty.
            const int from = k - c.moved;  // the record that moved into place k
            DailyFilterRecord expected = from >= 0 && from < 7 ? before[static_cast<std::size_t>(from)] : DailyFilterRecord{};
            // Record 0 takes the new date even when it inherits counts. After a move of -1 it
            // holds the cooks of old record 1 (101 on the right) under 9 March instead of 1
            // January.
            if (k == 0) {
                expected[8] = static_cast<std::uint8_t>(c.today & 0xFF);
                expected[9] = static_cast<std::uint8_t>((c.today >> 8) & 0xFF);
                expected[10] = static_cast<std::uint8_t>(c.today >> 16);
            }
            EXPECT_EQ(after[static_cast<std::size_t>(k)], expected) << "moved " << c.moved << " record " << k;
        }
    }
    // The same date: nothing.
    std::int32_t moved = 99;
    // Depends on the last case of the loop, which left record 0 dated 4 March 2026. Changing the
    // order of the cases means changing this date too.
    EXPECT_FALSE(gFilterStats_RollOver(pack(4, 3, 26), moved));
    EXPECT_EQ(moved, 0);
}

TEST_F(FilterRollOver, AnEmptyTodayTakesTheDateAndLeavesTheReportCardDays)
{
    NVM_clearDailyFilterStats();  // FILTER RESET, CLEAR STATISTICS or a new board
    std::int32_t moved = 99;
    // True although moved is 0: the date was written, but no record shifted. Subtracting the empty
    // date's day 0 would give 9566 days for 10 March 2026, which is why an empty record needs its
    // own case.
    EXPECT_TRUE(gFilterStats_RollOver(pack(10, 3, 26), moved));
    EXPECT_EQ(moved, 0) << "day 0 is not thousands of days ago";
    const DailyFilterDays after = NVM_dailyFilterStatsRead();
    EXPECT_EQ(after[0], record(0, 0, 0, 0, 0, 0, 10, 3, 26));
    for (std::size_t k = 1; k < 7; ++k) EXPECT_EQ(after[k], DailyFilterRecord{});

}

// Both vats count into the same record while it is being shifted to the next place. If a count's
// read, change and write could interleave with the other thread or with a roll-over, one of them
// would write back old bytes and the sums at the end would come out wrong.
TEST_F(FilterRollOver, CountsFromTwoThreadsRacingRollOversAreNeverLost)
{
    store(DailyFilterDays{});
    std::int32_t moved = 0;
    // Dates record 0 before the threads start, so that the first roll-over in the loop moves by
    // exactly 1 instead of meeting an empty record.
    gFilterStats_RollOver(pack(1, 3, 26), moved);
    constexpr int kCounts = 3000;
    std::atomic<bool> go{false};
    auto counter = [&go](std::uint8_t vat) {
        while (!go.load()) std::this_thread::yield();
        for (int i = 0; i < kCounts; ++i) {
            NVM_dailyFilterStatsCount(DailyFilterCount::Cook, vat);
            // True for i = 0, 100, ... 2900, so each vat gets 30 filtrations. That stays well
            // within the one-byte count, as 3000 cooks do within 16 bits.
            if (i % 100 == 0) NVM_dailyFilterStatsCount(DailyFilterCount::FiltrationDone, vat);
        }
    };
    std::thread left(counter, 0);
    std::thread right(counter, 1);
    go.store(true);
    // Six days on, one at a time, while the counts run: nothing leaves the week.
    for (std::uint8_t day = 2; day <= 7; ++day) {
        std::this_thread::yield();
        gFilterStats_RollOver(pack(day, 3, 26), moved);
        EXPECT_EQ(moved, 1);
    }
    // Both threads must have finished before the records are read, or the sums would miss counts
    // still to come.
    left.join();
    right.join();
    unsigned cooks[2] = {0, 0};
    unsigned filters[2] = {0, 0};
    // How the counts spread over the days depends on thread timing, so only the totals over the
    // seven records can be checked.
    for (const DailyFilterRecord& r : NVM_dailyFilterStatsRead()) {
        cooks[0] += get_le16(&r[4]);
        cooks[1] += get_le16(&r[6]);
        filters[0] += r[0];
        filters[1] += r[1];
    }
    EXPECT_EQ(cooks[0], static_cast<unsigned>(kCounts));
    EXPECT_EQ(cooks[1], static_cast<unsigned>(kCounts));
    EXPECT_EQ(filters[0], static_cast<unsigned>(kCounts / 100));
    EXPECT_EQ(filters[1], static_cast<unsigned>(kCounts / 100));
}

TEST_F(FilterRollOver, TheCountsGoToTodaysRecordOfTheirVat)
{
    store(DailyFilterDays{});
    NVM_dailyFilterStatsCount(DailyFilterCount::FiltrationDone, 0);
    NVM_dailyFilterStatsCount(DailyFilterCount::FiltrationSkipped, 1);
    NVM_dailyFilterStatsCount(DailyFilterCount::Cook, 1);
    NVM_dailyFilterStatsCount(DailyFilterCount::Cook, 2);  // no such vat
    // The left filtration lands in byte 0, the right skip in byte 3 and the right cook in bytes 6
    // and 7. Vat 2 changes nothing, and the date stays zero because counting does not set it; the
    // roll-over does.
    EXPECT_EQ(NVM_dailyFilterStatsRead()[0], record(1, 0, 0, 1, 0, 1, 0, 0, 0));
}

// ---- screen 25 --------------------------------------------------------------------

class FilterScreens : public StatsTest {
protected:
    void SetUp() override
    {
        StatsTest::SetUp();
        // Today 10 March 2026 (a Tuesday); yesterday empty (the fryer was off).
        DailyFilterDays days{};
        // These three records give the weekly sums the tests expect: filtrations 2 + 0 + 10 = 12
        // left and 1 + 250 + 10 = 261 right, skips 1 + 3 + 200 = 204 left and 0 + 4 + 200 = 204
        // right. 261 does not fit in a byte, so a sum kept in eight bits would show.
        days[0] = record(2, 1, 1, 0, 300, 45, 10, 3, 26);
        days[2] = record(0, 250, 3, 4, 12, 80, 8, 3, 26);
        days[6] = record(10, 10, 200, 200, 0, 0, 4, 3, 26);
        store(days);
        set_param(COOKS_TO_FILTER_LEFT, 7);
        set_param(COOKS_TO_FILTER_RIGHT, 9);
        set_param(DATE_FORMAT, 0);
    }
    // Chooses DAY n on screen 71 and opens screen 25.
    void choose_day(int n)
    {
        gFilterStatsDay_Init();
        go(SCREEN_FILTER_STATISTICS_DAY);
        // The first page lists four days, so days 5 to 7 need the page key before their row can be
        // pressed. Row ids run on over both pages: day 5 is 2823 + 4 = 2827.
        if (n > 4) {
            tap_id(2822);
            ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_FILTER_STATISTICS_DAY);
        }
        tap_id(2823 + n - 1);
        ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_FILTER_STATISTICS);
        ASSERT_EQ(gFilterStats_ChosenDay(), n - 1);
    }
    // Asks for the text directly, so a row can be checked whichever page is showing. Returning
    // std::string makes EXPECT_EQ compare characters, not pointers.
    static std::string value(std::uint32_t row, std::uint8_t vat) { return gFilterStats_ValueText(row, vat); }
};

TEST_F(FilterScreens, EveryRowOfAFilledAndAnEmptyDay)
{
    set_param(588, 2);  // prompts by cooks
    set_param(679, 0);
    choose_day(1);
    // One pair per row, left then right, with row 1 at index 0. Row 6 is cooks divided by
    // filtrations: 300 / 2 = 150 and 45 / 1 = 45. Rows 7 and 8 are the weekly sums of the records
    // from SetUp.
    const std::vector<std::vector<std::string>> today = {
        {"", "TUESDAY 10-03-2026"}, {"7", "9"}, {"300", "45"}, {"2", "1"}, {"1", "0"},
        {"150", "45"}, {"12", "261"}, {"204", "204"}, {"ENABLED", "ENABLED"}};
    for (std::uint32_t row = 1; row <= 9; ++row) {
        // Row 1 is the date, checked in the right column only.
        if (row > 1) {
            EXPECT_EQ(value(row, 0), today[row - 1][0]) << row;
        }
        EXPECT_EQ(value(row, 1), today[row - 1][1]) << row;
    }
    UI_SwitchScreen(SCREEN_HOME);
    exec();
    choose_day(2);  // the empty yesterday
    EXPECT_EQ(value(1, 1), "MONDAY 09-03-2026");
    for (std::uint32_t row : {2u, 3u, 4u, 5u, 6u}) EXPECT_EQ(value(row, 1), "---") << row;
    EXPECT_EQ(value(7, 1), "261") << "the weekly sums still count";
    UI_SwitchScreen(SCREEN_HOME);
    exec();
    choose_day(3);
    // Day 3 has 12 left cooks but no left filtration, so there is nothing to divide by. The spaced
    // dashes differ from the plain "---" of a day with an empty record.
    EXPECT_EQ(value(6, 0), "- - - - - - - -") << "no filter that day... ";
}

TEST_F(FilterScreens, AverageAndWeeklySumsArePlainIntegers)
{
    // 300 cooks and 1 filter: 300, not 300 modulo 256.
    DailyFilterDays days = NVM_dailyFilterStatsRead();
    days[0] = record(1, 1, 0, 0, 300, 600, 10, 3, 26);
    store(days);
    choose_day(1);
    EXPECT_EQ(value(6, 0), "300");
    EXPECT_EQ(value(6, 1), "600");
    // Day 0 now holds 1 filtration instead of 2, so the left sum falls from 12 to 11. The other
    // records are still those of SetUp, since only index 0 was replaced before storing.
    EXPECT_EQ(value(7, 0), std::to_string(1 + 0 + 10));
    EXPECT_EQ(value(8, 1), std::to_string(0 + 4 + 200));
}

TEST_F(FilterScreens, RowTwoAndNineByTheirSettings)
{
    set_param(588, 1);
    set_param(679, 1);
    choose_day(1);
    EXPECT_EQ(value(2, 1), "---") << "not prompting by cooks";
    EXPECT_EQ(value(9, 1), "DISABLED");
    // The text is built from the setting at each call, so the new value counts without opening the
    // screen again. 2 is neither enabled (0) nor disabled (1) and gives an empty text.
    set_param(679, 2);
    EXPECT_EQ(value(9, 1), "");
    set_param(DATE_FORMAT, 1);
    EXPECT_EQ(value(1, 1), "TUESDAY 03-10-2026");
    // With a format other than 0 (day first) and 1 (month first) the whole row is empty, the
    // weekday included.
    set_param(DATE_FORMAT, 2);
    EXPECT_EQ(value(1, 1), "");
}

// Four rows go on a page, so today's nine rows make pages 1-4, 5-8 and 9, and an earlier day's six
// rows make 1-4 and 5-6. 2118 goes back and 2119 goes on; each is missing where there is no page
// to go to.
TEST_F(FilterScreens, TodayOffersThreePagesAndAnEarlierDayTwo)
{
    choose_day(1);
    EXPECT_TRUE(drawn("1.") && drawn("4.") && !drawn("5."));
    EXPECT_EQ(item(2118), 0);
    tap_id(2119);
    EXPECT_TRUE(drawn("5.") && drawn("8.") && !drawn("4.") && !drawn("9."));
    EXPECT_NE(item(2118), 0);
    tap_id(2119);
    EXPECT_TRUE(drawn("9.") && !drawn("8."));
    EXPECT_EQ(item(2119), 0);
    tap_id(2118);
    EXPECT_TRUE(drawn("5.") && drawn("8."));
    tap_id(2118);
    EXPECT_TRUE(drawn("1."));
    // Moves to page 2 first, because leaving from page 1 would not show whether the page is reset.
    tap_id(2119);
    // Leaving any other way: page 1 next time.
    UI_SwitchScreen(SCREEN_FILTER_STATISTICS_DAY);
    exec();
    tap_id(2823);
    EXPECT_TRUE(drawn("1.") && !drawn("5."));

    UI_SwitchScreen(SCREEN_HOME);
    exec();
    choose_day(3);
    tap_id(2119);
    EXPECT_TRUE(drawn("5.") && drawn("6.") && !drawn("7.") && !drawn("9."));
    EXPECT_EQ(item(2119), 0) << "the weekly rows and row 9 are not offered";
    tap_id(2118);
    EXPECT_TRUE(drawn("1.") && !drawn("5."));
}

TEST_F(FilterScreens, AFullFryerShowsOnlyTheRightColumnUnderLastOccurrence)
{
    set_param(588, 2);
    choose_day(1);
    EXPECT_TRUE(drawn("LAST OCCURRENCE"));
    EXPECT_FALSE(drawn("LEFT VAT"));
    // 9 and 7 are the cooks remaining that SetUp stored for the right and left vat. Row 2 shows
    // them only because parameter 588 is 2.
    EXPECT_TRUE(drawn("9")) << "right cooks remaining";
    EXPECT_FALSE(drawn("7")) << "left value hidden";
    fryer(true);
    UI_SwitchScreen(SCREEN_HOME);
    exec();
    choose_day(1);
    EXPECT_TRUE(drawn("LEFT VAT") && drawn("RIGHT VAT"));
    EXPECT_TRUE(drawn("7") && drawn("9"));
}

TEST_F(FilterScreens, TheDailyListNamesTheDaysAndOpensTheChosenOne)
{
    // Today is Tuesday 10 March, so the first page runs back to Saturday and the second holds the
    // other three days. 3140 turns to the second page and 3139 back to the first.
    gFilterStatsDaily_Init();
    go(SCREEN_DAILY_STATISTICS);
    for (const char* name : {"TUESDAY", "MONDAY", "SUNDAY", "SATURDAY"}) EXPECT_TRUE(drawn(name)) << name;
    EXPECT_FALSE(drawn("FRIDAY"));
    tap_id(3140);
    for (const char* name : {"FRIDAY", "THURSDAY", "WEDNESDAY"}) EXPECT_TRUE(drawn(name)) << name;
    // Index 4 counts back from today: 10 - 4 = 6 March. SetUp stored nothing for that day, hence
    // the three dashes.
    tap_id(3142 + 4);  // Friday, 6 March: six days ago is Wednesday
    ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_DAILY_FILTER_STATS);
    EXPECT_STREQ(gDailyFilterStats_Title(), "FRIDAY STATS");
    EXPECT_TRUE(drawn("FRIDAY STATS"));
    EXPECT_EQ(texts_at(265), (std::vector<std::string>{"---", "---", "---"})) << "nothing that day";
    UI_SwitchScreen(SCREEN_DAILY_STATISTICS);
    exec();
    EXPECT_TRUE(drawn("FRIDAY")) << "the page stays until the information menu resets it";
    tap_id(3139);
    tap_id(3142);
    EXPECT_TRUE(drawn("TUESDAY STATS"));
    // Filtrations, skips and cooks of today's record, in that order. The left vat's 2, 1 and 300
    // must not appear on this full fryer.
    EXPECT_EQ(texts_at(265), (std::vector<std::string>{"1", "0", "45"})) << "the right vat's counts";
}

TEST_F(FilterScreens, PicturesOfTheFourScreens)
{
    for (bool split : {false, true}) {
        fryer(split);
        set_param(588, 2);
        // Goes into every picture name, so the split round does not reuse the names of the full
        // one.
        const std::string kind = split ? "_split" : "_full";
        UI_SwitchScreen(SCREEN_HOME);
        exec();
        // Both day lists are set to their start in each round, since the daily list otherwise
        // keeps the page it was left on. Today is the day chosen because it alone has the third
        // page.
        gFilterStatsDay_Init();
        go(SCREEN_FILTER_STATISTICS_DAY);
        picture("filter_days" + kind);
        tap_id(2823);
        picture("filter_stats_p1" + kind);
        tap_id(2119);
        picture("filter_stats_p2" + kind);
        tap_id(2119);
        picture("filter_stats_p3" + kind);
        gFilterStatsDaily_Init();
        go(SCREEN_DAILY_STATISTICS);
        picture("daily_days" + kind);
        tap_id(3142);
        picture("daily_stats" + kind);
    }
}

}  // namespace
