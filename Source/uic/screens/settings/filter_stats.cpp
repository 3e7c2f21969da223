/*
 * Turns packed dates into day numbers, whose difference counts calendar days across month and year
 * ends, and moves the daily filter records by a given number of days, one shift at a time.
 */
#include "screens/settings/filter_stats.h"

#include "params/daily_stats.h"
#include "params/histories.h"
#include "platform/rtc.h"

namespace {

// Beyond this many days none of the seven records stays.
constexpr std::int32_t MAX_SHIFT_DAYS = 6;

std::int32_t day_number(std::uint32_t packed)
{
    return rtc_day_number(static_cast<std::uint8_t>(packed & 0xFF), static_cast<std::uint8_t>((packed >> 8) & 0xFF),
                          (packed >> 16) & 0xFF);
}

}  // namespace

std::int16_t gFilterStats_DaysBetween(std::uint32_t a, std::uint32_t b)
{
    return static_cast<std::int16_t>(day_number(b) - day_number(a));
}

void gFilterStats_ShiftDays(std::int32_t days)
{
    if (days == 0)
        return;
    // A shift of 7 would push out all seven records, so one clear replaces the loop.
    if (days > MAX_SHIFT_DAYS || days < -MAX_SHIFT_DAYS) {
        NVM_clearDailyFilterStats();
        return;
    }
    for (std::int32_t n = days > 0 ? days : -days; n > 0; --n) {
        if (days > 0)
            NVM_dailyFilterStatsShiftForward();
        else
            NVM_dailyFilterStatsShiftBack();
    }
}
