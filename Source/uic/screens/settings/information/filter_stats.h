#pragma once
// The filter statistics: the calendar arithmetic of the seven daily filter
// statistics records (day numbers, the day before, the last seven dates,
// weekday names), the day roll-over the clock object runs, and the four
// screens that show the records: FILTER STATISTICS days (71) and values
// (25), DAILY STATISTICS days (122) and one day's counts (123).
//
// Dates are packed: day | month << 8 | (year - 2000) << 16. The screens run
// in the GUI task; the roll-over in the clock object's thread, through the
// daily statistics' one update function.

#include "ui/ui_event.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The day number of a packed date: the days of the years 2000 .. year - 1,
// the days of the months before (month 0 adds nothing, months above 12 add a
// whole year), the day. The empty date 0/0/0 is day 0.
std::int32_t gFilterStats_DayNumber(std::uint32_t packed);
// Day number of b minus day number of a, cut to 16 bits.
std::int16_t gFilterStats_DaysBetween(std::uint32_t a, std::uint32_t b);
// Moves the seven records by a number of days: 1..6 (or -1..-6) single days,
// anything larger clears all seven; 0 does nothing.
void gFilterStats_ShiftDays(std::int32_t days);
// The day roll-over for the clock's date (packed): when today's record
// carries another date the records move by the days between and today's
// record takes the date. An empty today's record (day 0: a new board, after
// a reset) has no date to count from: it takes the date and nothing moves.
// Returns true when the date differed; `moved` gets the days the records
// moved, the number the report-card days must move too (0 when none).
bool gFilterStats_RollOver(std::uint32_t today, std::int32_t& moved);

// The day before a packed date (1 January: 31 December of the year before).
std::uint32_t gInfo_PreviousDay(std::uint32_t packed);
struct FilterStatsDate {
    std::uint8_t day;
    std::uint8_t month;
    std::uint8_t year;  // since 2000
};
// Today and the six days before it.
using FilterStatsWeek = std::array<FilterStatsDate, 7>;
void gFilterStats_LastSevenDates(std::uint32_t today, FilterStatsWeek& out);
// The text id of the weekday name of a date (full year): MONDAY 386 ..
// SUNDAY 537; and the name itself in the current language for a packed date.
std::uint16_t gInfo_WeekdayTextId(unsigned year, unsigned month, unsigned day);
const char* gInfo_WeekdayText(std::uint32_t packed);

// The screens.
int gEvFilterStatsDayHandler(std::size_t size, const UiEvent* event);        // 71
int gEvFilterStatsHandler(std::size_t size, const UiEvent* event);           // 25
int gEvFilterStatsDailyListHandler(std::size_t size, const UiEvent* event);  // 122
int gEvDailyFilterStatsHandler(std::size_t size, const UiEvent* event);      // 123
// Screens 122 and 71 back to their first page.
void gFilterStatsDaily_Init();
void gFilterStatsDay_Init();
// The day chosen on screen 71 (0 DAY 1 = today .. 6) and on screen 122.
std::uint8_t gFilterStats_ChosenDay();
std::uint8_t gFilterStatsDaily_ChosenDay();
// The value texts of screen 25 for its chosen day: row 1..9, vat 0 or 1.
const char* gFilterStats_ValueText(std::uint32_t row, std::uint8_t vat);
// The title of screen 123 ("MONDAY STATS").
const char* gDailyFilterStats_Title();
// Every screen back to its start (tests and start-up).
void gFilterStats_Reset();
