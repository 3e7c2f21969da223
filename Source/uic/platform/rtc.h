#pragma once
// The battery-backed real-time clock "/dev/rtc0" and the calendar helpers.
//
// The clock object asks this driver to read or set the clock; the request is
// carried out by a hook on the framework's next 10 ms tick, and a completed
// read is announced by publishing RTC_TIME_SIG. A few callers read the clock
// synchronously with HAL_getTimeDate. With the time-zone conversion enabled
// the chip keeps UTC and every read and write is converted to local time.
//
// On a host the root's "/dev/rtc0" may be a plain file standing in for the
// chip, one "key=value" per line:
//   offset=<seconds>   the clock runs as the host clock plus the offset;
//   time=<seconds>     the clock stands still at that time (seconds since
//                      1970, UTC): a write moves it there;
//   read=fail          every read is refused;
//   write=fail         every write is refused (a requested write stays pending).
// A character device is driven through its ioctls, as on the board.

#include <cstdint>

// Date and time as the clock and the stored values hold it: second, minute,
// hour, day of month, month 1..12, year since 2000, weekday 1 = Sunday .. 7.
inline constexpr unsigned RTC_YEAR_BASE = 2000;  // the year a stored year 0 stands for
struct RtcTimeDate {
    std::uint8_t second = 0;
    std::uint8_t minute = 0;
    std::uint8_t hour = 0;
    std::uint8_t day = 0;
    std::uint8_t month = 0;
    std::uint8_t year = 0;
    std::uint8_t weekday = 0;

    friend bool operator==(const RtcTimeDate&, const RtcTimeDate&) = default;
};

inline constexpr unsigned RTC_TIME_DATE_SIZE = 7;
inline constexpr const char* RTC_DEVICE_PATH = "/dev/rtc0";
// Year values accepted by the chip: below this (2038).
inline constexpr int RTC_YEAR_LIMIT = 38;

// Calendar units of the clock's arithmetic.
inline constexpr std::uint32_t SECONDS_PER_MINUTE = 60;
inline constexpr std::int64_t SECONDS_PER_DAY = 86400;
inline constexpr int DAYS_PER_WEEK = 7;

// The 7 stored bytes in field order.
void rtc_to_bytes(const RtcTimeDate& t, std::uint8_t* out);

// 1 when the clock device can be opened (no request pending), else 0.
int rtc_mcp_init();

// Asks for a read on the next tick: 0 while a write is pending, else 1.
int HAL_requestTimeDateRead();
// The record of the last completed read; 1.
int HAL_getLastTimeDate(RtcTimeDate* out);
// Keeps the record as the pending write, carried out on the next tick (no
// check here: the tick refuses a year HAL_isYearValid rejects).
void HAL_requestTimeDateWrite(const RtcTimeDate* in);
// 1 when the year is below 2038 and not before the year base (parameter 54).
int HAL_isYearValid(const RtcTimeDate* in);
// Reads the clock now: 1 ok, 0 failed (out is left as it was).
int HAL_getTimeDate(RtcTimeDate* out);

// The hooks the framework tick calls while a read or a write is pending.
void mcp_rtc_get_callback();
void mcp_rtc_set();

// Day of month of the n-th Sunday of a month (1..12, 0 counts as January) in
// the clock's current year.
std::uint8_t gDST_GetNthSundayOfMonth(std::uint8_t month, std::uint8_t n);
// Weekday (0 Sunday .. 6 Saturday) of the first of a month (a month outside
// 1..12 counts as January) of a full year.
std::uint8_t gDST_WeekdayOfFirst(std::uint8_t month, std::uint16_t year);
// Day of month of the first Sunday for each weekday of the first.
std::uint8_t rtc_first_sunday(std::uint8_t weekday_of_first);
// A date packed in one word (day | month << 8 | year since 2000 << 16), a
// time likewise (second | minute << 8 | hour << 16), and a packed date's
// parts.
constexpr std::uint32_t rtc_pack_date(std::uint32_t day, std::uint32_t month, std::uint32_t year)
{
    return day | month << 8 | year << 16;
}
constexpr std::uint32_t rtc_pack_date(const RtcTimeDate& t) { return rtc_pack_date(t.day, t.month, t.year); }
constexpr std::uint32_t rtc_pack_time(std::uint32_t second, std::uint32_t minute, std::uint32_t hour)
{
    return rtc_pack_date(second, minute, hour);
}
constexpr std::uint8_t rtc_packed_day(std::uint32_t date) { return static_cast<std::uint8_t>(date & 0xFF); }
constexpr std::uint8_t rtc_packed_month(std::uint32_t date) { return static_cast<std::uint8_t>((date >> 8) & 0xFF); }
constexpr std::uint8_t rtc_packed_year(std::uint32_t date) { return static_cast<std::uint8_t>((date >> 16) & 0xFF); }
// Seconds since 2000 of a packed date and a packed time. Days are counted from 1,
// so 1 January 2000 00:00:00 gives 86400.
std::int32_t gOilStats_SecondsSince2000(std::uint32_t packed_date, std::uint32_t packed_time);
// The same for a clock record or a stored 7-byte stamp (second, minute, hour,
// day, month, year since 2000, weekday).
std::int32_t rtc_seconds_since_2000(const RtcTimeDate& t);
std::int32_t rtc_stamp_seconds(const std::uint8_t* stamp);

// Calendar helpers shared by the clock object and the statistics. Years are
// years since 2000; leap years follow the Gregorian rule.
bool rtc_is_leap_year(unsigned year);
// Days of a month 1..12 (0 for any other month).
std::uint8_t rtc_month_length(std::uint8_t month, unsigned year);
// Days of the year before the first of the month (a month outside 1..12
// counts as January).
std::uint16_t rtc_days_before_month(std::uint8_t month, unsigned year);
// Day number of a date, 1 January 2000 being day 1.
std::int32_t rtc_day_number(std::uint8_t day, std::uint8_t month, unsigned year);

// Tests: replaces the synchronous read (nullptr restores the device).
using RtcReadHook = int (*)(RtcTimeDate* out);
void rtc_set_read_hook(RtcReadHook hook);
// Tests: forgets pending requests and the last reading.
void rtc_reset_state();
