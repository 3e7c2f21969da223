#pragma once
// The technician's menu (43): resets, the temperature unit, the filter-pad
// time, clearing statistics, the software upgrade, vat tuning, the component
// check, the blower, demo mode and the board number, on four pages. Its rows
// hand their presses to the screen (COMPONENT CHECK runs its callback); which
// rows are usable is decided when the service menu's TECH MODES row is left.
// GUI task only.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

inline constexpr int TECH_RESETS_ID = 2594;
inline constexpr int TECH_TEMP_MODE_ID = 2595;
inline constexpr int TECH_FILTER_PAD_ID = 2596;
inline constexpr int TECH_CLEAR_STATISTICS_ID = 2597;
inline constexpr int TECH_SOFTWARE_UPGRADE_ID = 2598;
inline constexpr int TECH_VAT_TUNING_ID = 2599;
inline constexpr int TECH_COMPONENT_CHECK_ID = 2600;
inline constexpr int TECH_BLOWER_ID = 2601;
inline constexpr int TECH_DEMO_MODE_ID = 3014;
inline constexpr int TECH_SELECT_VAT_ID = 2603;

// Greys the rows that may not be used now (software upgrade, vat tuning,
// component check, blower) and puts the list back on its first page.
void gTechModes_PrepareRows();
// The row element's callback for a row that opens the passcode keypad: for
// the technician menu's passcode row it asks for purpose 23. No row of the
// list carries that flag today.
void gTechModes_OnPasscodeButton();
std::size_t gTechModes_GetPage();
std::uint8_t gTechModes_IsRowDisabled(int button_id);

int gEvTechModesHandler(std::size_t size, const UiEvent* event);
