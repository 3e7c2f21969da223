#pragma once
// Time arithmetic the filtration machines share. Clock readings are seconds
// since 2000 (rtc_seconds_since_2000, rtc_stamp_seconds); the clock may be
// set back between two readings, so an age is never taken as a plain
// subtraction.

#include <cstdint>

// The seconds from `earlier` to `later`; 0 when `later` lies before
// `earlier` (the clock was set back since), saturated at the 32-bit range.
constexpr std::uint32_t FILTER_secondsBetween(std::int64_t earlier, std::int64_t later)
{
    if (later <= earlier)
        return 0;
    const std::int64_t d = later - earlier;
    return d > INT64_C(0xFFFFFFFF) ? UINT32_C(0xFFFFFFFF) : static_cast<std::uint32_t>(d);
}
