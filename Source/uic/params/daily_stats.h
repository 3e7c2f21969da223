#pragma once
// Daily statistics: the daily filter statistics (parameters 300 today .. 306
// six days ago) and the report-card days (449 today .. 479 thirty days ago),
// their moves when the date changes, single fields of today's report-card
// record, the report card the statistics screens show, the restore of
// statistics saved in the older layout and the full save's date stamps.
//
// Every write goes through the persistent setter: a record is copied only
// when its bytes change, then marked dirty. The settings-transfer lock only
// holds the writer back; day moves made meanwhile are kept and written when
// it is released. Read-modify-write of the report-card days (field writes
// from the clock, filtration and oil-quality threads, day moves, the reset)
// and the week's reads are serialised by one lock of this module.

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Bytes of one daily filter statistics record and of one report-card day.
inline constexpr std::size_t DAILY_FILTER_STATS_SIZE = 14;
inline constexpr std::size_t DAILY_STATS_SIZE = 36;

// The daily filter statistics: seven records, [0] today .. [6] six days ago.
// Bytes of a record: filtrations done left, right; filtrations skipped left,
// right; cooks left, right (16 bits each); the record's date (day, month,
// year since 2000; day 0 = empty record); 3 reserved bytes.
inline constexpr std::size_t DAILY_FILTER_DAYS = 7;
using DailyFilterRecord = std::array<std::uint8_t, DAILY_FILTER_STATS_SIZE>;
using DailyFilterDays = std::array<DailyFilterRecord, DAILY_FILTER_DAYS>;
inline constexpr std::size_t DAILY_FILTER_DONE_OFFSET = 0;     // + vat
inline constexpr std::size_t DAILY_FILTER_SKIPPED_OFFSET = 2;  // + vat
inline constexpr std::size_t DAILY_FILTER_COOKS_OFFSET = 4;    // + 2 x vat, 16 bits
inline constexpr std::size_t DAILY_FILTER_DATE_OFFSET = 8;

// Every read-modify-write of the seven records (the day roll-over of the
// clock object, the cook counts of the cook statistics, the filtration counts
// of the filtration machines, the resets) runs through this one function:
// `change` gets the seven records under the module's lock and may change
// them; the records it changed are written when it returns. Not to be called
// from inside `change`.
using DailyFilterChange = void (*)(DailyFilterDays& days, void* context);
void NVM_dailyFilterStatsUpdate(DailyFilterChange change, void* context);
template <typename F>
void NVM_dailyFilterStatsModify(F&& change)
{
    using Fn = std::remove_reference_t<F>;
    NVM_dailyFilterStatsUpdate([](DailyFilterDays& days, void* c) { (*static_cast<Fn*>(c))(days); },
                               const_cast<void*>(static_cast<const void*>(&change)));
}
// A copy of the seven records as they stand.
DailyFilterDays NVM_dailyFilterStatsRead();

// What a count adds to: a completed filtration, a skipped (cancelled) one, a
// finished cook. Today's record of vat 0 or 1 gets one more (vat above 1:
// nothing).
enum class DailyFilterCount : std::uint8_t { FiltrationDone, FiltrationSkipped, Cook };
void NVM_dailyFilterStatsCount(DailyFilterCount what, std::uint8_t vat);
// Moves the records in memory by `days`: 1..6 forward steps (today becomes
// yesterday and starts empty), -1..-6 backward steps (the oldest starts
// empty), anything beyond a week either way empties all seven; 0 nothing.
void NVM_dailyFilterDaysShift(DailyFilterDays& days, std::int32_t n);

// Today's date into the last-disposal dates of both vats, then the
// statistics record is written.
void NVM_statsDatesStamp();
// The current date and time into the oil-life reset stamps of both vats,
// then the commissioning record is written.
void NVM_commissionTimesStamp();

// The daily filter statistics one day forward (today becomes yesterday,
// today starts empty) or back (the oldest starts empty).
void NVM_dailyFilterStatsShiftForward();
void NVM_dailyFilterStatsShiftBack();
// Moves the report-card days by the number of days the date moved (beyond 30
// either way every day starts afresh), then clears the clock object's per-day
// counters. 0 does nothing.
void NVM_dailyStatsDayChange(std::int32_t days);

// Report-card field ids of a day record.
inline constexpr std::uint8_t DAILY_STATS_OQS_MEASURED_LEFT = 0;
inline constexpr std::uint8_t DAILY_STATS_OQS_MEASURED_RIGHT = 1;
inline constexpr std::uint8_t DAILY_STATS_OQS_ERROR_RIGHT = 2;  // ids 2 and 3 are swapped against their offsets
inline constexpr std::uint8_t DAILY_STATS_OQS_ERROR_LEFT = 3;
inline constexpr std::uint8_t DAILY_STATS_OIL_STATUS_LEFT = 4;
inline constexpr std::uint8_t DAILY_STATS_OIL_STATUS_RIGHT = 5;
inline constexpr std::uint8_t DAILY_STATS_PROMPTED_LEFT = 6;
inline constexpr std::uint8_t DAILY_STATS_PROMPTED_RIGHT = 7;
inline constexpr std::uint8_t DAILY_STATS_DONE_LEFT = 8;
inline constexpr std::uint8_t DAILY_STATS_DONE_RIGHT = 9;
inline constexpr std::uint8_t DAILY_STATS_USE_SECONDS_LEFT = 10;
inline constexpr std::uint8_t DAILY_STATS_ON_SECONDS_LEFT = 11;
inline constexpr std::uint8_t DAILY_STATS_USE_SECONDS_RIGHT = 12;
inline constexpr std::uint8_t DAILY_STATS_ON_SECONDS_RIGHT = 13;
inline constexpr std::uint8_t DAILY_STATS_LAST_READING_LEFT = 14;
inline constexpr std::uint8_t DAILY_STATS_LAST_READING_RIGHT = 15;
inline constexpr std::uint8_t DAILY_STATS_FIELD_COUNT = 16;

// Oil statuses of a day record.
inline constexpr std::uint8_t OIL_STATUS_GOOD = 0;
inline constexpr std::uint8_t OIL_STATUS_DISCARD_SOON = 1;
inline constexpr std::uint8_t OIL_STATUS_DISCARD_NOW = 2;
inline constexpr std::uint8_t OIL_STATUS_NO_READING = 3;

// Writes field 0..15 of today's record from `value`, which points to an
// unsigned integer of the field's width (8, 16 or 32 bits); a field above 15
// is ignored.
void NVM_dailyStatsSet(std::uint8_t field, const void* value);
// The same from a number (its low bytes as the field's width says).
void NVM_dailyStatsSetValue(std::uint8_t field, std::uint32_t value);
// Adds to field 0..15 of today's record, wrapping at its width, in one step
// with the day's move: a count never lands on the day before or twice.
void NVM_dailyStatsAddValue(std::uint8_t field, std::uint32_t delta);
// Copies field 0..15 of today's record into out, an unsigned integer of the
// field's width; a field above 15 leaves out unchanged.
void NVM_dailyStatsGet(std::uint8_t field, void* out);
// The same as a number (0 for a field above 15).
std::uint32_t NVM_dailyStatsGetValue(std::uint8_t field);

// The report card of a vat (0 or 1). Today reads record 449, yesterday 450,
// the week records 450 to 456 (today is not part of it).
// Grade: 1 best .. 5 worst (screens show A to D and F).
std::uint8_t NVM_reportCardGradeToday(std::uint8_t vat);
std::uint8_t NVM_reportCardGradeYesterday(std::uint8_t vat);
std::uint8_t NVM_reportCardGradeWeek(std::uint8_t vat);
// Oil-quality-sensor state: 0 not measured, 1 measured, 2 measurement error;
// the week's: 1 when measured on all seven days, else 0.
std::uint8_t NVM_reportCardOqsStateToday(std::uint8_t vat);
std::uint8_t NVM_reportCardOqsStateYesterday(std::uint8_t vat);
std::uint8_t NVM_reportCardOqsStateWeek(std::uint8_t vat);
// Oil status (0 good, 1 discard soon, 2 discard now, 3 no reading; a
// measurement error reads 3 unless the status is 2).
std::uint8_t NVM_reportCardOilStatusToday(std::uint8_t vat);
std::uint8_t NVM_reportCardOilStatusYesterday(std::uint8_t vat);
// Use seconds as a percentage of on seconds, 0..100 (100 without on time).
std::uint8_t NVM_reportCardUtilizationToday(std::uint8_t vat);
std::uint8_t NVM_reportCardUtilizationYesterday(std::uint8_t vat);
std::uint8_t NVM_reportCardUtilizationWeek(std::uint8_t vat);
// Prompted filtrations done as a percentage of those prompted, 0..100 (100
// when none were prompted).
std::uint8_t NVM_reportCardFilterPercentToday(std::uint8_t vat);
std::uint8_t NVM_reportCardFilterPercentYesterday(std::uint8_t vat);
std::uint8_t NVM_reportCardFilterPercentWeek(std::uint8_t vat);
// All 31 days := the default record (the service menu's report-card reset).
void NVM_reportCardReset();

// Reads the statistics record's 744 bytes from the EEPROM image into a
// buffer and traces its stored and computed sums; returns 1.
int NVM_statisticsOldCheck();
// Copies that buffer over the statistics parameters and marks the record
// for writing; nothing (traced) when no check has read the buffer.
void NVM_statisticsRestoreOld();
// Forgets the statistics record read by the last check (a fresh process).
void nvm_statistics_old_clear();
