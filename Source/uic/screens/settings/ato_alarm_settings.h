#pragma once
// The auto top-off and alarm settings screens (70, 100). Only what the keypad
// needs so far; completed with those screens.

#include <cstdint>

// The keypad's accepted ATO delay (minutes) for the screen's text.
void gAtoDelayTime_SetValueText(std::uint32_t minutes);
// Keypad purposes 50 (shake) and 51 (hold): the alarm time 1..60; 1 when
// taken, else 0.
std::uint8_t gAlarmTime_SetFromKeypad(std::uint8_t purpose, std::uint32_t value, const char* entry);
// Loads the alarm settings list (97) from the stored settings. Stand-in
// until the screen is built: only traced.
void gAlarmSettings_Prepare();
