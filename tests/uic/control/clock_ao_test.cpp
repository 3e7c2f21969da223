// The clock object: the one-second advance across days, months and years,
// weekdays of set dates, daylight saving both ways, the resynchronisation with
// the hardware clock, bounded waits, refused dates and the statistics moves.
#include "clock_fixture.h"
#include "params/daily_stats.h"
#include "testkit/trace_capture.h"

#include <gtest/gtest.h>

#include <array>
#include <ctime>
#include <memory>
#include <string>

namespace {

// A static event: pool number 0 tells the framework not to recycle it, so it can be published
// again and again.
constexpr QEvt kTick{TICK_1S_SIG, 0, 0};

// second, minute, hour, day, month, year, weekday
ClockRecord at(int year, int month, int day, int hour, int minute, int second, int weekday)
{
    // Takes the parts in reading order and stores them seconds first. The year is kept as an
    // offset from 2000, so 2024 becomes 24.
    return ClockRecord{static_cast<std::uint8_t>(second), static_cast<std::uint8_t>(minute),
                       static_cast<std::uint8_t>(hour),   static_cast<std::uint8_t>(day),
                       static_cast<std::uint8_t>(month),  static_cast<std::uint8_t>(year - 2000),
                       static_cast<std::uint8_t>(weekday)};
}

class ClockTest : public ClockFixture {
protected:
    // The fixture only prepares the clock; starting it here means a test body begins with the
    // hardware reading already taken.
    ClockTest() { startClock(); }

    // One day's filter record. As the tests below use it, byte 0 counts the filtrations and bytes
    // 8, 9 and 10 hold the day, month and year.
    std::array<std::uint8_t, 14> filter_day(ParamId id) const
    {
        std::array<std::uint8_t, 14> d{};
        NVM_paramGet(id, d.data());
        return d;
    }
};

TEST_F(ClockTest, TakesTheHardwareReadingAndRecordsThePowerOnTime)
{
    // Weekdays run from 1 for Sunday to 7 for Saturday; 10 March 2024 was a Sunday.
    EXPECT_EQ(now(), at(2024, 3, 10, 14, 25, 36, 1));
    EXPECT_EQ(NVM_paramGetValue(POWER_ON_FLAG), 1U);
    std::array<std::uint8_t, 7> stamp{};
    NVM_paramGet(POWER_ON_TIME, stamp.data());
    // The stored stamp has the same order as the clock record: second, minute, hour, day, month,
    // year, weekday.
    EXPECT_EQ(stamp, (std::array<std::uint8_t, 7>{36, 25, 14, 10, 3, 24, 1}));
    ClockDate d{};
    ClockTime t{};
    RTC_dateGet(clock, &d);
    RTC_timeGet(clock, &t);
    EXPECT_EQ(d.day, 10);
    EXPECT_EQ(d.year, 24);
    EXPECT_EQ(t.hour, 14);
    EXPECT_EQ(t.second, 36);
}

TEST_F(ClockTest, TheSecondAdvanceRollsDaysMonthsAndYears)
{
    struct Case {
        ClockRecord from;
        ClockRecord to;
    };
    // February has 29 days in 2024 and 28 in 2023. The weekday stays the same even where the date
    // moves on.
    const Case cases[] = {
        {at(2024, 2, 28, 23, 59, 59, 4), at(2024, 2, 29, 0, 0, 0, 4)},  // the weekday waits for the resync
        {at(2023, 2, 28, 23, 59, 59, 3), at(2023, 3, 1, 0, 0, 0, 3)},
        {at(2025, 12, 31, 23, 59, 59, 4), at(2026, 1, 1, 0, 0, 0, 4)},
        {at(2024, 4, 30, 23, 59, 59, 3), at(2024, 5, 1, 0, 0, 0, 3)},
        {at(2024, 3, 10, 10, 59, 59, 1), at(2024, 3, 10, 11, 0, 0, 1)},
    };
    for (const Case& c : cases) {
        clock->setClock(c.from);
        seconds(1);
        EXPECT_EQ(now(), c.to) << int(c.from.day) << "." << int(c.from.month) << "." << int(c.from.year);
    }
}

TEST(ClockWeekday, OfSetDates)
{
    struct Case {
        int day, month, year, weekday;
    };
    // Includes year offset 0, a leap day and the last day of a year. 1 January 2000 was a
    // Saturday, hence 7.
    const Case cases[] = {
        {10, 3, 2024, 1}, {1, 3, 2023, 4}, {1, 1, 2024, 2}, {29, 2, 2024, 5},
        {31, 12, 2025, 4}, {1, 1, 2000, 7}, {28, 2, 2023, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RTC_weekdayOf(static_cast<std::uint8_t>(c.day), static_cast<std::uint8_t>(c.month),
                                static_cast<std::uint8_t>(c.year - 2000)),
                  c.weekday)
            << c.day << "." << c.month << "." << c.year;
}

TEST_F(ClockTest, SettingTheDateComputesTheWeekdayAndTheHardwareFollows)
{
    ASSERT_EQ(RTC_dateSet(clock, ClockDate{1, 3, 23}), 1);
    // The weekday is right as soon as the call returns, without a tick or a resync in between.
    EXPECT_EQ(now().weekday, 4);
    ASSERT_EQ(RTC_dateSet(clock, ClockDate{10, 3, 24}), 1);
    EXPECT_EQ(now().weekday, 1);
    // The fields are second, minute, hour, so this is 09:00:00.
    ASSERT_EQ(RTC_timeSet(clock, ClockTime{0, 0, 9}), 1);
    fw->settle();
    framework_ticks(2);  // the write, then the read-back
    EXPECT_EQ(root.read(RTC_DEVICE_PATH), "time=" + std::to_string(utc_seconds(2024, 3, 10, 9, 0, 0)) + "\n");
    seconds(1);
    EXPECT_EQ(now(), at(2024, 3, 10, 9, 0, 1, 1));
}

TEST_F(ClockTest, DatesAndTimesOutOfRangeAreRefused)
{
    TraceCapture trace;
    const ClockRecord before = now();
    // Month 0 and 13, day 0, days beyond the end of a month with and without a leap year, and the
    // year 2038, which is past the accepted range.
    const ClockDate dates[] = {{10, 0, 24}, {10, 13, 24}, {0, 3, 24}, {30, 2, 24}, {29, 2, 23}, {31, 4, 24},
                               {1, 1, 38}};
    for (const ClockDate& d : dates)
        EXPECT_EQ(RTC_dateSet(clock, d), 0) << int(d.day) << "." << int(d.month) << "." << int(d.year);
    const ClockTime times[] = {{60, 0, 0}, {0, 60, 0}, {0, 0, 24}};
    for (const ClockTime& t : times)
        EXPECT_EQ(RTC_timeSet(clock, t), 0);
    // The year base is the lower limit, so 2019 is refused once it is set to 2020.
    NVM_paramSetValue(YEAR_BASE, 2020);
    EXPECT_EQ(RTC_dateSet(clock, ClockDate{1, 1, 19}), 0);
    EXPECT_EQ(now(), before);
    EXPECT_EQ(HAL_requestTimeDateRead(), 1);  // no write was requested
    EXPECT_EQ(clock->queueLength(), 0U);
    // Seven dates, three times and the year below the base: one message for each refusal.
    EXPECT_EQ(trace.count("refused"), 11);
    // The same 29 February that was refused for 2023 is accepted for 2024.
    EXPECT_EQ(RTC_dateSet(clock, ClockDate{29, 2, 24}), 1);
}

TEST_F(ClockTest, TheThreeHundredthTickAdoptsTheHardwareReading)
{
    chip(utc_seconds(2024, 3, 10, 15, 0, 0));
    // 299 software seconds after 14:25:36 give 14:30:35. The hardware's 15:00:00 must not show
    // before the next tick.
    seconds(299);
    EXPECT_EQ(now(), at(2024, 3, 10, 14, 30, 35, 1));
    seconds(1);
    // The resync tick takes the reading as it is and does not add its own second to it.
    EXPECT_EQ(now(), at(2024, 3, 10, 15, 0, 0, 1));
    // The count starts again from the resync.
    chip(utc_seconds(2024, 3, 10, 16, 0, 0));
    seconds(299);
    EXPECT_EQ(now(), at(2024, 3, 10, 15, 4, 59, 1));
    seconds(1);
    EXPECT_EQ(now(), at(2024, 3, 10, 16, 0, 0, 1));
}

TEST_F(ClockTest, AWriteThatNeverCompletesDoesNotFreezeTheClock)
{
    chip(utc_seconds(2024, 3, 10, 14, 25, 36), "write=fail\n");
    ASSERT_EQ(RTC_timeSet(clock, ClockTime{0, 0, 8}), 1);
    fw->settle();
    framework_ticks(ClockAo::HARDWARE_WAIT_TICKS);  // the bounded wait for the read-back
    // The time set in software stands although the hardware did not take it, and counts on from
    // 08:00:00.
    seconds(10);
    EXPECT_EQ(now(), at(2024, 3, 10, 8, 0, 10, 1));
    // At the resync the hardware is still busy: five tries, then the second goes on in software.
    seconds(289);
    // 10 + 289 = 299 ticks since the start, so the next one is the resync tick.
    EXPECT_EQ(now(), at(2024, 3, 10, 8, 4, 59, 1));
    // Published directly, so that the test itself steps the framework through the retries.
    QF_publish_(&kTick);
    fw->settle();
    framework_ticks(ClockAo::RESYNC_TRIES * ClockAo::RESYNC_RETRY_TICKS);
    // All the retries together still add a single second, the one that the resync tick stood for.
    EXPECT_EQ(now(), at(2024, 3, 10, 8, 5, 0, 1));
    seconds(1);
    EXPECT_EQ(now(), at(2024, 3, 10, 8, 5, 1, 1));
}

TEST_F(ClockTest, AReadingThatNeverComesDoesNotFreezeTheClock)
{
    seconds(299);
    chip(utc_seconds(2024, 3, 10, 15, 0, 0), "read=fail\n");
    QF_publish_(&kTick);
    fw->settle();
    framework_ticks(ClockAo::RESYNC_TRIES * ClockAo::RESYNC_RETRY_TICKS);
    // Neither the hardware's 15:00:00 nor a lost second: the tick is counted in software, from
    // 14:30:35 to 14:30:36.
    EXPECT_EQ(now(), at(2024, 3, 10, 14, 30, 36, 1));
    seconds(1);
    EXPECT_EQ(now(), at(2024, 3, 10, 14, 30, 37, 1));
}

class DaylightSaving : public ClockTest {
protected:
    // The second Sunday of March and the first of November, which in 2024 are 10 March and 3
    // November.
    DaylightSaving()
    {
        NVM_paramSetValue(DST_ON_OFF, 1);
        NVM_paramSetValue(DST_START_MONTH, 3);
        NVM_paramSetValue(DST_START_SUNDAY, 2);
        NVM_paramSetValue(DST_END_MONTH, 11);
        NVM_paramSetValue(DST_END_SUNDAY, 1);
    }
};

TEST_F(DaylightSaving, MovesForwardAtTwoOnTheStartSunday)
{
    clock->setClock(at(2024, 3, 10, 1, 59, 58, 1));
    seconds(2);
    // Reaching two o'clock does not move the clock yet; the following tick does, so 02:00:01
    // becomes 03:00:01.
    EXPECT_EQ(now(), at(2024, 3, 10, 2, 0, 0, 1));
    EXPECT_EQ(NVM_paramGetValue(DST_APPLIED), 0U);
    seconds(1);
    EXPECT_EQ(now(), at(2024, 3, 10, 3, 0, 1, 1));
    EXPECT_EQ(NVM_paramGetValue(DST_APPLIED), 1U);
    EXPECT_EQ(NVM_paramGetValue(DATE_MESSAGES_PENDING), 1U);
    // DST_APPLIED is set by now, which keeps the hour from being added again.
    seconds(5);
    EXPECT_EQ(now(), at(2024, 3, 10, 3, 0, 6, 1));
}

TEST_F(DaylightSaving, MovesBackAtTwoOnTheEndSundayAndStaysBack)
{
    NVM_paramSetValue(DST_APPLIED, 1);
    clock->setClock(at(2024, 11, 3, 1, 59, 59, 1));
    seconds(1);
    // The first tick reaches 02:00:00, and this one moves 02:00:01 back to 01:00:01.
    seconds(1);
    EXPECT_EQ(now(), at(2024, 11, 3, 1, 0, 1, 1));
    EXPECT_EQ(NVM_paramGetValue(DST_APPLIED), 0U);
    // Two o'clock comes a second time on this day. With DST_APPLIED already cleared, the clock
    // must simply run through it.
    clock->setClock(at(2024, 11, 3, 2, 0, 0, 1));
    seconds(1);
    EXPECT_EQ(now(), at(2024, 11, 3, 2, 0, 1, 1));
}

TEST_F(DaylightSaving, SwitchedOffWhileAppliedMovesBackOnce)
{
    NVM_paramSetValue(DST_APPLIED, 1);
    NVM_paramSetValue(DST_ON_OFF, 0);
    clock->setClock(at(2024, 6, 1, 12, 0, 0, 7));
    // No change Sunday is needed: with the setting off and the hour still applied, the next tick
    // takes it back, so 12:00:01 becomes 11:00:01.
    seconds(1);
    EXPECT_EQ(now(), at(2024, 6, 1, 11, 0, 1, 7));
    EXPECT_EQ(NVM_paramGetValue(DST_APPLIED), 0U);
    seconds(1);
    EXPECT_EQ(now(), at(2024, 6, 1, 11, 0, 2, 7));
}

TEST_F(DaylightSaving, AnHourAcrossMidnightMovesTheDate)
{
    struct Case {
        ClockRecord from;
        std::uint8_t direction;
        ClockRecord to;
    };
    // Unlike the plain advance over midnight, the adjustment moves the weekday along with the
    // date, in both directions.
    const Case cases[] = {
        {at(2024, 2, 28, 23, 30, 0, 4), 1, at(2024, 2, 29, 0, 30, 0, 5)},
        {at(2024, 3, 1, 0, 30, 0, 6), 0, at(2024, 2, 29, 23, 30, 0, 5)},
        {at(2026, 1, 1, 0, 30, 0, 5), 0, at(2025, 12, 31, 23, 30, 0, 4)},
        {at(2025, 12, 31, 23, 30, 0, 4), 1, at(2026, 1, 1, 0, 30, 0, 5)},
    };
    for (const Case& c : cases) {
        clock->setClock(c.from);
        // Direction 1 adds an hour and 0 takes one away; DST_APPLIED ends up equal to the
        // direction.
        RTC_dstAdjust(clock, c.direction);
        EXPECT_EQ(now(), c.to);
        EXPECT_EQ(NVM_paramGetValue(DST_APPLIED), c.direction);
        fw->settle();
        // Lets the hardware write and its read-back finish before the next case sets the clock.
        framework_ticks(2);
    }
}

TEST_F(ClockTest, ADateSetMovesTheStatisticsByTheDaysBetween)
{
    seconds(1);  // today's statistics now belong to 10 March 2024
    std::array<std::uint8_t, 14> today = filter_day(DAILY_FILTER_STATS_TODAY);
    EXPECT_EQ(today[8], 10);
    EXPECT_EQ(today[9], 3);
    EXPECT_EQ(today[10], 24);
    today[0] = 5;  // five filtrations today
    NVM_paramSet(DAILY_FILTER_STATS_TODAY, today.data());

    ASSERT_EQ(RTC_dateSet(clock, ClockDate{13, 3, 24}), 1);
    // Record TODAY + n holds the day n days back, so setting the date three days ahead moves
    // today's figures to record 3 and leaves an empty record for the 13th.
    EXPECT_EQ(filter_day(DAILY_FILTER_STATS_TODAY + 3)[0], 5);
    EXPECT_EQ(filter_day(DAILY_FILTER_STATS_TODAY)[0], 0);
    EXPECT_EQ(filter_day(DAILY_FILTER_STATS_TODAY)[8], 13);
    ASSERT_EQ(RTC_dateSet(clock, ClockDate{10, 3, 24}), 1);
    // Setting the date back shifts the records the other way, so the five filtrations return to
    // today.
    EXPECT_EQ(filter_day(DAILY_FILTER_STATS_TODAY)[0], 5);
    EXPECT_EQ(filter_day(DAILY_FILTER_STATS_TODAY)[8], 10);
}

TEST_F(ClockTest, MidnightIsAChangeOfDay)
{
    NVM_paramSetValue(AUTO_UPGRADE_SKIPPED, 1);
    clock->setClock(at(2024, 3, 10, 23, 59, 59, 1));
    seconds(1);  // the statistics take 10 March, then the clock passes midnight
    // Set again after the first tick, so that the check below depends on the second tick alone.
    NVM_paramSetValue(AUTO_UPGRADE_SKIPPED, 1);
    std::array<std::uint8_t, 14> today = filter_day(DAILY_FILTER_STATS_TODAY);
    today[1] = 7;
    NVM_paramSet(DAILY_FILTER_STATS_TODAY, today.data());
    TraceCapture trace;
    // The clock already shows 11 March while the record still carries the 10th. This tick notices
    // the difference, moves the record to yesterday and clears the flag.
    seconds(1);
    EXPECT_TRUE(trace.contains("autoUpgradeState Day Reset"));
    EXPECT_EQ(NVM_paramGetValue(AUTO_UPGRADE_SKIPPED), 0U);
    EXPECT_EQ(filter_day(DAILY_FILTER_STATS_TODAY + 1)[1], 7);
    EXPECT_EQ(filter_day(DAILY_FILTER_STATS_TODAY)[8], 11);
    seconds(1);
    // Still one after a further second, so the reset happens once per change of day.
    EXPECT_EQ(trace.count("autoUpgradeState Day Reset"), 1);
}

TEST_F(ClockTest, AnEmptyTodaysRecordTakesTheDateAndLeavesTheReportCardAndDailyCounters)
{
    // A new board: no date in record 300; the report-card days hold data.
    std::array<std::uint8_t, DAILY_STATS_SIZE> card{};
    // A marker in the report-card days; a shift or a clearing would make them differ from card.
    card[32] = 0x5A;
    for (ParamId id = DAILY_STATS_TODAY; id <= DAILY_STATS_LAST; ++id) NVM_paramSet(id, card.data());
    seconds(1);
    EXPECT_EQ(filter_day(DAILY_FILTER_STATS_TODAY)[8], 10);
    for (ParamId id = DAILY_STATS_TODAY; id <= DAILY_STATS_LAST; ++id) {
        std::array<std::uint8_t, DAILY_STATS_SIZE> now{};
        NVM_paramGet(id, now.data());
        EXPECT_EQ(now, card) << id;
    }
}

TEST_F(ClockTest, ARestartWithoutAReadingGoesOnAfterTheBoundedWait)
{
    RTC_start(clock);
    fw->settle();
    seconds(1);  // ignored while waiting
    framework_ticks(ClockAo::HARDWARE_WAIT_TICKS);
    // Only this second counts, so the time goes from 14:25:36 to 14:25:37.
    seconds(1);
    EXPECT_EQ(now(), at(2024, 3, 10, 14, 25, 37, 1));
}

}  // namespace
