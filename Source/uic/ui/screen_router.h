#pragma once
// The screen router. Only what the CAN language message needs so far;
// completed with the screen framework.

// Marks the whole 800x480 screen for redraw; returns 0.
int UI_InvalidateScreen(int = 0, int = 0);
