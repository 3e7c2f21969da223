#pragma once
// Daily statistics. Only the full save's stamps and the day moves the clock
// object makes so far; the report card and the field access are completed
// with the statistics work.

#include <cstddef>
#include <cstdint>

// Bytes of one daily filter statistics record.
inline constexpr std::size_t DAILY_FILTER_STATS_SIZE = 14;

// Today's date into the last-disposal dates of both vats, then the
// statistics record is written.
void NVM_statsDatesStamp();
// The current date and time into the oil-life reset stamps of both vats,
// then the commissioning record is written.
void NVM_commissionTimesStamp();

// The daily filter statistics (parameters 300 today .. 306 six days ago) one
// day forward (today becomes yesterday, today starts empty) or back.
void NVM_dailyFilterStatsShiftForward();
void NVM_dailyFilterStatsShiftBack();
// Moves the report-card days (parameters 449 today .. 479) by the number of
// days the date moved, then clears the clock object's per-day counters.
void NVM_dailyStatsDayChange(std::int32_t days);
