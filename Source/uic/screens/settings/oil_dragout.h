#pragma once
// The oil dragout screen (102). Only what the keypad needs so far; completed
// with the oil statistics screens.

#include <cstdint>

// Keypad purposes 52 (OIL_DRAGOUT_FLOW, 100..4000) and 53
// (OIL_DRAGOUT_FLOW_ADJUST, 10..200); 1 when taken, else 0.
std::uint8_t gOilDragout_SetFromKeypad(std::uint8_t purpose, std::uint32_t value, const char* entry);
