#pragma once
// Temperatures as the heating-control and valve boards report them: signed
// 16-bit tenths of a degree F in a register. A cold probe or a probe fault
// reads below zero, so a reading is never taken as an unsigned number; every
// comparison, view and message reads it through these two helpers.

#include <cstdint>

inline constexpr std::int32_t BOARD_TEMP_TENTHS_PER_DEGREE = 10;

// The reading in tenths of a degree F, with its sign.
constexpr std::int32_t board_temp_tenths(std::uint16_t reading) { return static_cast<std::int16_t>(reading); }

// The reading in whole degrees F, truncated toward zero (-0.5 F reads 0 F).
constexpr std::int32_t board_temp_degrees(std::uint16_t reading)
{
    return board_temp_tenths(reading) / BOARD_TEMP_TENTHS_PER_DEGREE;
}
