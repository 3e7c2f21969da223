#pragma once
// The screen saver and the main screen window. Only what the touch reader,
// the screen framework and the CAN system settings need so far; completed
// with the screen-saver screens.

#include "gui/wm.h"

#include <cstdint>

// Wakes the darkened display and restarts the screen-saver count-down.
void gScreenSaver_WakeAndRestart();
// 1 while the screen saver has dimmed the display.
int gScreenSaver_IsActive();
// The screen-saver minutes (the CAN settings message). A stand-in that only
// keeps the minutes, to be completed with the screen-saver screens, which
// restart the saver's timer with them.
void gScreenSaver_SetTimeout(std::uint8_t minutes);
// Start-up: creates the main screen window (800x410 at the top left), on
// which every screen draws, and hands it to the router.
void gScreenSaver_Init();
// The main screen window's callback: paints and the touch notifications of
// its widgets become router events.
void UI_MainWindowCb(WM_MESSAGE* msg);
