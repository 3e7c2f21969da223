#pragma once
// The information hub (SCREEN_INFORMATION, 23): three pages of picture
// buttons that open the statistics and information screens and the three
// passcode-protected resets; the FILTER RESET confirmation (121); LAST LOAD
// (26), LIFE STATISTICS (27) and USAGE COUNTER (24); and the shared texts of
// the statistics screens: minutes and seconds, the board-support version.
// GUI task only.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

int gEvInformationHandler(std::size_t size, const UiEvent* event);    // 23
int gEvResetConfirmHandler(std::size_t size, const UiEvent* event);   // 121
int gEvLastLoadHandler(std::size_t size, const UiEvent* event);       // 26
int gEvLifeStatsHandler(std::size_t size, const UiEvent* event);      // 27
int gEvUsageCounterHandler(std::size_t size, const UiEvent* event);   // 24

// Back to page 1 of SCREEN_INFORMATION, SCREEN_LAST_LOAD, SCREEN_LIFE_STATISTICS.
void gInfo_ResetPage();
void gLastLoad_Init();
void gLifeStats_Init();
// The pages shown now (0 = page 1).
std::size_t gInfo_Page();
std::size_t gLastLoad_Page();
std::size_t gLifeStats_Page();

// "mm:ss" of a number of seconds (minutes kept to 8 bits). The text is held
// until the next call.
const char* gInfo_FormatMinSec(std::uint32_t seconds);
// The first line of "/etc/version", at most 14 characters and without its
// line end; empty when the file cannot be read.
const char* gInfo_ReadBspVersion();

// The value texts: row 1.. of LAST LOAD (26), LIFE (27), USAGE (24), vat 0 or 1.
const char* gLastLoad_ValueText(std::uint32_t row, std::uint8_t vat);
const char* gLifeStats_ValueText(std::uint32_t row, std::uint8_t vat);
const char* gUsage_ValueText(std::uint32_t row, std::uint8_t vat);

// Every screen back to its start (tests and start-up).
void gInformation_Reset();
