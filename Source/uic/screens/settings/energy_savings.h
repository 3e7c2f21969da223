#pragma once
// The energy savings screen (47). Only what the keypad needs so far;
// completed with the energy savings screen.

#include <cstdint>

// The keypad's accepted SET BACK TEMP and IDLE TIME values for the screen,
// which stores them with its save button.
void gEnergySavings_SetSetbackTempText(std::uint16_t value);
void gEnergySavings_SetIdleTimeText(std::uint32_t minutes);
// Loads the screen from the stored settings. Stand-in until the screen is
// built: only traced.
void gEnergySavings_Prepare();
