#pragma once
// The energy savings settings (47): enable, set-back temperature and idle
// time, kept as pending values until SAVE stores the ones that changed; and
// the temperature-unit confirmation (46) behind the manager settings.
// GUI task only.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

inline constexpr int ENERGY_SAVINGS_TOGGLE_ID = 2212;
inline constexpr int ENERGY_SAVINGS_SAVE_ID = 2213;
inline constexpr int ENERGY_SAVINGS_SETBACK_ID = 2214;
inline constexpr int ENERGY_SAVINGS_IDLE_ID = 2215;
inline constexpr int TEMP_CONFIRM_YES_ID = 2840;
inline constexpr int TEMP_CONFIRM_NO_ID = 2841;

int gEnergySavings_Handler(std::size_t size, const UiEvent* event);
// YES toggles the unit and leads to the completion screen, NO back to the
// manager settings.
int gTempModeConfirm_Handler(std::size_t size, const UiEvent* event);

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
