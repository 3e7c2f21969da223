#pragma once
// The screen saver and the main screen window. Only what the touch reader,
// the screen framework and the CAN system settings need so far; completed
// with the screen-saver screens.

#include "gui/wm.h"

// Wakes the darkened display and restarts the screen-saver count-down.
void gScreenSaver_WakeAndRestart();
// 1 while the screen saver has dimmed the display.
int gScreenSaver_IsActive();
// Start-up: creates the main screen window (800x410 at the top left), on
// which every screen draws, and hands it to the router.
void gScreenSaver_Init();
// The main screen window's callback: paints and the touch notifications of
// its widgets become router events.
void UI_MainWindowCb(WM_MESSAGE* msg);

// Stand-in until the display settings land here: before the service settings
// list opens screen 134: the ON/OFF pair from BYPASSBUTTONENABLE_TYPE (0 ON,
// 1 OFF) and the header's temperature display mode; any other value changes
// nothing.
void gBypassButtonDisplay_Prepare();
