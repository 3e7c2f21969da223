#pragma once
// The filter statistics screens. Only the day arithmetic the clock object
// needs so far; completed with the statistics screens.

#include <cstdint>

// Signed number of calendar days from packed date a to packed date b
// (day + month << 8 + year since 2000 << 16).
std::int16_t gFilterStats_DaysBetween(std::uint32_t a, std::uint32_t b);
// Moves the daily filter statistics by a number of days: 1..6 (or -1..-6)
// single days, anything larger clears all seven; 0 does nothing.
void gFilterStats_ShiftDays(std::int32_t days);
