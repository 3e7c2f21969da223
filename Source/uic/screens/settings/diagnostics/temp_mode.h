#pragma once
// The two small tech-mode screens of units and intervals: the temperature
// unit (54), whose row leads to the shared confirmation with caller code 9,
// and the filter-pad change interval in hours (62), entered on the keypad
// (purpose 15). GUI task only.

#include "gui/wm.h"
#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

inline constexpr int TEMP_MODE_ROW_ID = 2594;
inline constexpr int FILTER_PAD_BOX_ID = 2750;

int gTempMode_Handler(std::size_t size, const UiEvent* event);
int gFilterPadTime_Handler(std::size_t size, const UiEvent* event);

// TEMPERATURE_MODE 0 <-> 1 (told to the other boards); any other value is
// kept. In every case the system settings are sent again.
void gTempMode_Toggle();
// The row text of screen 54 from TEMPERATURE_MODE: "C° TO F°" at 0, else
// "F° TO C°".
void gTempMode_RefreshRowText();
std::uint32_t gTempMode_RowText();
// The window callback of screen 62's value box: draws CHANGE_FILTER_PAD as
// "%.2d" and opens the keypad on a release.
void gFilterPadTime_ValueBox(WM_MESSAGE* msg);
