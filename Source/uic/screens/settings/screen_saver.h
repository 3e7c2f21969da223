#pragma once
// The screen saver. Only what the touch reader needs so far; completed with
// the screen-saver screens.

// Wakes the darkened display and restarts the screen-saver count-down.
void gScreenSaver_WakeAndRestart();
