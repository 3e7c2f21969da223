#pragma once
// The auto menu change (113) and automatic upgrade time (129) screens. Only
// what the keypad needs so far; completed with those screens.

#include <cstdint>

// Keypad purposes 57..64 (hours 0..23) and 65..72 (minutes 0..59) of the
// recipe groups' change times; 1 when taken, else 0.
std::uint8_t gAutoMenuChange_SetTimeFromKeypad(std::uint8_t purpose, std::uint32_t value, const char* entry);
// The upgrade time screen's hours and minutes texts, written by the keypad
// and read back as numbers.
void gAutoSwUpgradeTime_SetHoursText(std::uint32_t hours);
void gAutoSwUpgradeTime_SetMinutesText(std::uint32_t minutes);
std::uint32_t gAutoSwUpgradeTime_GetHours();
std::uint32_t gAutoSwUpgradeTime_GetMinutes();
// Loads the auto menu change screen from the stored settings. Stand-in
// until the screen is built: only traced.
void gAutoMenuChange_Prepare();
