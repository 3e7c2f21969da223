#pragma once
// The blower-type screen (78). Only what the screen framework needs so far;
// completed with the settings screens.

#include "gui/wm.h"

// Prepares the keypad entry of the row touched last.
void gBlowerType_Show();
// Stores the blower type of a menu row (BLOWER_TYPE and parameter 712).
void gBlowerType_SetFromButton(WM_HWIN row);
