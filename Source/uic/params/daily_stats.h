#pragma once
// Daily statistics. Only the full save's stamps, the day moves the clock
// object makes and the reads of today's record the CAN messages send so far;
// the rest of the report card and the field writes are completed with the
// statistics work.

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

// Report-card field ids of today's record (parameter 449).
inline constexpr std::uint8_t DAILY_STATS_USE_SECONDS_LEFT = 10;
inline constexpr std::uint8_t DAILY_STATS_ON_SECONDS_LEFT = 11;
inline constexpr std::uint8_t DAILY_STATS_USE_SECONDS_RIGHT = 12;
inline constexpr std::uint8_t DAILY_STATS_ON_SECONDS_RIGHT = 13;
inline constexpr std::uint8_t DAILY_STATS_FIELD_COUNT = 16;

// Copies field 0..15 of today's record (1, 2 or 4 bytes) into out; a field
// above 15 leaves out unchanged.
void NVM_dailyStatsGet(std::uint8_t field, void* out);
// The same as a number (0 for a field above 15).
std::uint32_t NVM_dailyStatsGetValue(std::uint8_t field);

// Today's oil-quality-sensor state of a vat: 0 not measured, 1 measured, 2
// measurement error; 0 for a vat other than 0 and 1.
std::uint8_t NVM_reportCardOqsStateToday(std::uint8_t vat);
// Today's oil status of a vat (0 good, 1 discard soon, 2 discard now, 3 no
// reading; a measurement error reads 3 unless the status is 2); 0 for a vat
// other than 0 and 1.
std::uint8_t NVM_reportCardOilStatusToday(std::uint8_t vat);
