#pragma once
// The wait-for-filter screen (127). Only what the screen framework and the
// clock object need so far; completed with the wait-for-filter screen.

#include <cstdint>

// Selects the "WAITING TO FILTER" page.
void gWaitForFilter_ShowWaiting();
// 1 while the screen is current and shows its waiting page, else 0.
std::uint8_t gWaitForFilter_IsWaitingShown();
