#pragma once
// The on/off settings screens: AIF/ATO TEMP DISPLAY (108), TEMPERATURE
// SETTINGS (101), LOW TEMP ALARM (105), DEMO MODE (104) and DISPLAY COOKS
// REMAINING (139); and the temperature unit toggle. GUI task only.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

int gAifAtoTempDisplay_Handler(std::size_t size, const UiEvent* event);
int gTemperatureSettings_Handler(std::size_t size, const UiEvent* event);
int gLowTempAlarm_Handler(std::size_t size, const UiEvent* event);
int gDemoMode_Handler(std::size_t size, const UiEvent* event);
int gDisplayCooksRemaining_Handler(std::size_t size, const UiEvent* event);

// Highlight from parameter 511 / 122 (values other than 0 and 1 change
// nothing) and set the header's temperature display mode to the value.
void gAifAtoTempDisplay_LoadSelection();
void gTemperatureSettings_LoadSelection();
// Highlight from LOW_TEMP_ALARM.
void gLowTempAlarm_LoadSelection();
// 1 when FILTER_PROMPT_TYPE is 2, else 0.
std::uint8_t isFilterPromptTypeTwo();

// The colour of ON (0) or OFF (1) of the screen (tests).
std::uint32_t gOnOffSettings_ButtonColour(std::uint32_t screen, std::size_t index);
