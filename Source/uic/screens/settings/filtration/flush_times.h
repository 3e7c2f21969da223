#pragma once
// The filtration time settings (80): the flush and cleaning times in
// seconds, entered through the keypad and stored at once (no save button);
// four rows on the first page, the OQS flush on the second. GUI task only.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

inline constexpr int FLUSH_POLISH_ID = 2855;
inline constexpr int FLUSH_BOIL_OUT_ID = 2856;
inline constexpr int FLUSH_AUTO_ID = 2857;
inline constexpr int FLUSH_CLEAN_ID = 2867;
inline constexpr int FLUSH_OQS_ID = 3181;
inline constexpr int FLUSH_UP_ID = 2118;
inline constexpr int FLUSH_DOWN_ID = 2119;
// POLISH, BOIL OUT, AUTO FLUSH, CLEAN FLUSH, OQS FLUSH.
inline constexpr std::size_t FLUSH_TIMES_ROWS = 5;

int gFlushTimes_Handler(std::size_t size, const UiEvent* event);
// A row's click: the keypad for its purpose (41..44, 73) over the screen.
void gFlushTimes_OpenKeypad(std::size_t row);
// A row's stored time as "%d".
const char* gFlushTimes_ValueText(std::size_t row);
// A row's label as chosen on entry.
std::uint32_t gFlushTimes_RowText(std::size_t row);

// Page 1 of the flush-time screen is shown next.
void gFlushTimes_ShowFirstPage();
std::uint8_t gFlushTimes_Page();
// Keypad purposes 41..44, 73 and 84: a flush time within its limits (the
// least 5 s with one return valve, else 100 s; the most 5999 s; the text no
// longer than the row allows); 1 when stored, else 0.
std::uint8_t gFlushTimes_SetFromKeypad(std::uint8_t purpose, std::uint32_t value, const char* entry);
