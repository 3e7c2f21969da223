#pragma once
// The clean screen (120). Only what the screen framework and the header bar
// need so far; completed with the clean screen.

#include <cstdint>

// Selects the "CLEAN SCREEN NOW?" variant.
void gCleanScreen_ShowCleanNowPrompt();
// The variant shown: 1 while the second variant shows.
std::uint8_t gCleanScreen_GetMode();
