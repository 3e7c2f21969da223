#pragma once
// The status bar of the screens. Only what the clock object and the CAN side
// need so far; completed with the screen framework.

#include <cstdint>

// Redraws the status bar's date and time from the clock.
void UI_DrawStatusBarDateTime(std::uint8_t redraw);

// The demo-mode icon and the 40 x 30 status icon of the status bar.
void UI_DemoModeIconShow();
void UI_DemoModeIconHide();
void UI_StatusIconShow();
void UI_StatusIconHide();

// Shows the oil-quality button once when a reading is due (21 hours after the
// last one, not in demo mode).
void UI_CheckOqsReadingDue();
