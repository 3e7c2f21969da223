#pragma once
// The energy savings settings (47): enable, set-back temperature and idle
// time, kept as pending values until SAVE stores the ones that changed. The
// screen's layout is not built yet; its values, texts and save are.
// GUI task only.

#include <cstdint>

// Loads the pending values and texts from the stored settings; every value
// is marked unchanged.
void gEnergySavings_Prepare();
// The toggle: "ON" <-> "OFF" and the pending enable with it.
void gEnergySavings_Toggle();
// The keypad's accepted SET BACK TEMP (in the display unit) and IDLE TIME.
void gEnergySavings_SetSetbackTempText(std::uint16_t value);
void gEnergySavings_SetIdleTimeText(std::uint32_t minutes);
// Stores what changed (the set-back converted to degrees F) and raises the
// popup.
void gEnergySavings_Save();

// The toggle's label, the set-back text, its unit label and the idle text.
std::uint32_t gEnergySavings_ToggleText();
const char* gEnergySavings_SetbackText();
std::uint32_t gEnergySavings_UnitText();
const char* gEnergySavings_IdleText();
