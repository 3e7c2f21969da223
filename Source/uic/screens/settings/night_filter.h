#pragma once
// The night filter screens (124..126). Only what the keypad needs so far;
// completed with the night filter screens.

#include <cstdint>

// The time screen's hours and minutes texts ("0%d" below 10), written by the
// keypad and read back as numbers.
void gNightFilterTime_SetHoursText(std::uint32_t hours);
void gNightFilterTime_SetMinutesText(std::uint32_t minutes);
std::uint32_t gNightFilterTime_GetHours();
std::uint32_t gNightFilterTime_GetMinutes();
