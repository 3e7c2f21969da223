#pragma once
// The oil-quality sensor set-up and its value screens (84..90, 119). Only
// what the cook statistics (the sensor's installation date) and the keypad
// need so far; completed with the sensor set-up screens.

#include <cstdint>

// The clock's current date and time become the sensor's installation record
// (parameter 509), and the sensor's age starts at its first stage.
void gOqsSetup_StoreSensorInstalledDate();

// The keypad's accepted values for the value screens' texts.
void gOqsDiscardNow_SetValueText(std::uint32_t value);
void gOqsDiscardSoon_SetValueText(std::uint32_t value);
void gAdvanceOilNotice_SetDaysText(std::uint32_t days);
// The dispose delay screen's hours and minutes texts, written by the keypad
// and read back as numbers.
void gOqsDisposeDelay_SetHoursText(std::uint32_t hours);
void gOqsDisposeDelay_SetMinutesText(std::uint32_t minutes);
std::uint32_t gOqsDisposeDelay_GetHours();
std::uint32_t gOqsDisposeDelay_GetMinutes();

// Stand-in until the sensor set-up screens are built: the service settings
// list calls these before it opens screen 84. UpdateRows returns the first
// page to show; ShowFirstPage selects it.
std::uint8_t gOqsSetup_UpdateRows();
void gOqsSetup_ShowFirstPage(std::uint8_t page);
