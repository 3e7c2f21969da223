#pragma once
// The flush times screen (80). Only what the keypad needs so far; completed
// with the flush times screen.

#include <cstdint>

// Keypad purposes 41..44, 73 and 84: a flush time with its limits; 1 when
// stored, else 0.
std::uint8_t gFlushTimes_SetFromKeypad(std::uint8_t purpose, std::uint32_t value, const char* entry);
