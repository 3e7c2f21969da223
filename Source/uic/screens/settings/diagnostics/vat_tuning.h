#pragma once
// The vat tuning list (65): the heating-control tuning values of the current
// vat tuning record and the exit-melt temperature, four pages of three rows,
// each entered on the numeric keypad and checked here; and the idle and cook
// offset screen (112) with its plus and minus buttons. GUI task only.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

// Widget ids of the rows, in list order (four pages of three).
inline constexpr int VAT_TUNING_ROW_IDS[] = {2594, 2595, 2596, 2597, 2598, 2599, 2600, 2601, 2602, 2603, 2830, 2872};
inline constexpr std::size_t VAT_TUNING_ROWS = 12;
inline constexpr std::uint8_t VAT_TUNING_PAGES = 4;
inline constexpr int VAT_TUNING_PLUS_ID = 3059;
inline constexpr int VAT_TUNING_MINUS_ID = 3060;
inline constexpr int VAT_TUNING_SAVE_ID = 3061;
// The offset selector: which offset screen 112 edits.
inline constexpr std::uint8_t VAT_TUNING_IDLE_OFFSET = 19;  // field 13
inline constexpr std::uint8_t VAT_TUNING_COOK_OFFSET = 20;  // field 14

int gEvVatTuningHandler(std::size_t size, const UiEvent* event);          // 65
int gEvVatTuningIdleCookHandler(std::size_t size, const UiEvent* event);  // 112

// A keypad row of the list was touched: its keypad purpose for the entry.
void gVatTuning_OnParamButton();
// The list back to page 0.
void gVatTuning_ResetView();
// Keypad purposes 17, 18, 21, 22 and 31..36: checks the value against the
// row's range (some by ENERGY_TYPE, the exit-melt temperature in the display
// unit) and stores it; 1 when stored, 0 when refused (also for an empty entry).
std::uint8_t gVatTuning_SetFromKeypad(std::uint8_t purpose, std::uint16_t value, const char* entry);
// The value a row shows ("%d"); "" outside the list.
const char* gVatTuning_ValueText(std::size_t row);
// The page shown (0..3).
std::uint8_t gVatTuning_GetPage();
std::uint8_t gVatTuning_OffsetSelector();
void gVatTuning_SetOffsetSelector(std::uint8_t selector);
// The offset screen's working copy.
std::int16_t gVatTuning_GetOffsetCopy();

void gVatTuning_Reset();
