#pragma once
// The clean screen (120). Only what the screen framework needs so far;
// completed with the clean screen.

// Selects the "CLEAN SCREEN NOW?" variant.
void gCleanScreen_ShowCleanNowPrompt();
