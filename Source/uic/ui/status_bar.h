#pragma once
// The status bar of the screens. Only what the clock object needs so far;
// completed with the screen framework.

#include <cstdint>

// Redraws the status bar's date and time from the clock.
void UI_DrawStatusBarDateTime(std::uint8_t redraw);
