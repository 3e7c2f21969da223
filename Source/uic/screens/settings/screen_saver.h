#pragma once
// The screen saver. Only what the touch reader and the CAN system settings
// need so far; completed with the screen-saver screens.

// Wakes the darkened display and restarts the screen-saver count-down.
void gScreenSaver_WakeAndRestart();
// 1 while the screen saver has dimmed the display.
int gScreenSaver_IsActive();
