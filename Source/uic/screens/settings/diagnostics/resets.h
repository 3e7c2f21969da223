#pragma once
// The technician's resets list (53): factory menu, bad CRC, recovery fault,
// factory defaults, report card, TPM value and the oil-quality sensor, on
// three pages, each confirmed on the shared confirmation screen. The three
// resets that restore stored settings (FACTORY MENU, BAD CRC, RESET FACTORY
// DEFAULTS) keep what a person would not want to lose: when their row is
// left the statistics, the cook counter and the lane products are saved,
// and after the reset they are put back. GUI task only.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

inline constexpr int RESETS_FACTORY_MENU_ID = 2594;
inline constexpr int RESETS_BAD_CRC_ID = 2595;
inline constexpr int RESETS_RECOVERY_FAULT_ID = 2596;
inline constexpr int RESETS_FACTORY_DEFAULTS_ID = 2597;
inline constexpr int RESETS_REPORT_CARD_ID = 2986;
inline constexpr int RESETS_TPM_VALUE_ID = 3022;
inline constexpr int RESETS_OQS_SENSOR_ID = 3023;

// The list on its first page (the technician menu's RESETS row).
void gResets_SelectFirstPage();
std::size_t gResets_GetPage();

// Saves the old-format statistics block (read from the EEPROM image), the
// cook counter and the products of the 192 lane positions.
void gResets_TakeSnapshot();
// Puts the saved statistics back, renames recipe group 0 ("ALL RECIPE",
// "TODA LA RECETA") and makes it active, restores the cook counter and the
// products of lanes 0 to 11 from their saved positions.
void gResets_RestoreSnapshot();

int gEvResetsHandler(std::size_t size, const UiEvent* event);
