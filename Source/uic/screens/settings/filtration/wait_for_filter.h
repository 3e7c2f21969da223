#pragma once
// The wait-for-filter screen (127): asked when a vat is switched on while a
// filtration is due. YES keeps the right vat heating and waits (the clock
// object starts the filtration when it can), NO switches the vat off,
// CANCEL gives up waiting. The page is read by the clock object's thread.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

inline constexpr int WAIT_FOR_FILTER_CANCEL_ID = 3150;
inline constexpr int WAIT_FOR_FILTER_YES_ID = 3152;
inline constexpr int WAIT_FOR_FILTER_NO_ID = 3153;

int gWaitForFilter_Handler(std::size_t size, const UiEvent* event);

// Selects the question page ("POWER ON AND WAIT FOR FILTER?").
void gWaitForFilter_ShowQuestion();
// Selects the "WAITING TO FILTER" page.
void gWaitForFilter_ShowWaiting();
// 1 while the screen is current and shows its waiting page, else 0.
std::uint8_t gWaitForFilter_IsWaitingShown();
