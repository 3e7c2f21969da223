#pragma once
// The fry home screen. Only what the screen framework needs so far;
// completed with the fry home screen.

// Clears the cook screen's pending low-temperature alarm.
void gCook_ClearLowTempAlarmPending();
