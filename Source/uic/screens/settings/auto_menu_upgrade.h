#pragma once
// The auto menu change (113) and automatic upgrade time (129) screens. Only
// what the keypad needs so far; completed with those screens.

#include <cstdint>

// Keypad purposes 57..64 (hours 0..23) and 65..72 (minutes 0..59) of the
// recipe groups' change times: stored (parameter purpose + 460, setting
// purpose + 54) and the field text updated; 1 when stored, else 0.
std::uint8_t gAutoMenuChange_SetTimeFromKeypad(std::uint8_t purpose, std::uint32_t value, const char* entry);
// The upgrade time screen's hours and minutes texts, written by the keypad
// and read back as numbers.
void gAutoSwUpgradeTime_SetHoursText(std::uint32_t hours);
void gAutoSwUpgradeTime_SetMinutesText(std::uint32_t minutes);
std::uint32_t gAutoSwUpgradeTime_GetHours();
std::uint32_t gAutoSwUpgradeTime_GetMinutes();
// The time field text of a group 1..8 (hours or minutes); "" outside.
const char* gAutoMenuChange_FieldText(std::uint8_t group, bool minutes);
// SAVE of the time page: 0:00 is stored as 255/255 (no time set), then the
// automatic-upgrade settings are sent.
void gAutoSwUpgradeTime_Save();
