#pragma once
// The real-time clock. Only what the settings store needs so far (the
// synchronous read that stamps factory defaults); completed with the clock
// driver and its time helpers.

#include <cstdint>

// Date and time as the clock and the stored values hold it: second, minute,
// hour, day of month, month 1..12, year since 2000, weekday 1 = Sunday .. 7.
struct RtcTimeDate {
    std::uint8_t second = 0;
    std::uint8_t minute = 0;
    std::uint8_t hour = 0;
    std::uint8_t day = 0;
    std::uint8_t month = 0;
    std::uint8_t year = 0;
    std::uint8_t weekday = 0;
};

inline constexpr unsigned RTC_TIME_DATE_SIZE = 7;

// The 7 stored bytes in field order.
void rtc_to_bytes(const RtcTimeDate& t, std::uint8_t* out);

// Reads the clock now: 1 ok, 0 failed (out is left as it was).
int HAL_getTimeDate(RtcTimeDate* out);

// Tests: replaces the clock read (nullptr restores the device).
using RtcReadHook = int (*)(RtcTimeDate* out);
void rtc_set_read_hook(RtcReadHook hook);
