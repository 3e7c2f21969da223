#pragma once
// The filtration time settings (80): the flush and cleaning times in
// seconds, entered through the keypad and stored at once. The screen itself
// is not built yet; its keypad checks and its page are. GUI task only.

#include <cstdint>

// Page 1 of the flush-time screen is shown next.
void gFlushTimes_ShowFirstPage();
std::uint8_t gFlushTimes_Page();
// Keypad purposes 41..44, 73 and 84: a flush time within its limits (the
// least 5 s with one return valve, else 100 s; the most 5999 s; the text no
// longer than the row allows); 1 when stored, else 0.
std::uint8_t gFlushTimes_SetFromKeypad(std::uint8_t purpose, std::uint32_t value, const char* entry);
