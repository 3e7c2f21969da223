#pragma once
// The small notice and information screens: RECIPES NOT AVAILABLE (79),
// RECOVERY STATISTICS (30), SELECT VAT TO RESET (44), the reset-done message
// (45) and OQS COMMISSIONED (68). GUI task only.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

inline constexpr int RECIPES_NOT_AVAILABLE_YES_ID = 2853;
inline constexpr int RESET_VAT_LEFT_ID = 2684;
inline constexpr int RESET_VAT_RIGHT_ID = 2685;
inline constexpr int RESET_DONE_OK_ID = 2680;

int gEvRecipesNotAvailableHandler(std::size_t size, const UiEvent* event);  // 79
int gEvRecoveryStatsHandler(std::size_t size, const UiEvent* event);        // 30
int gEvResetVatSelectHandler(std::size_t size, const UiEvent* event);       // 44
int gEvUsageResetDoneHandler(std::size_t size, const UiEvent* event);       // 45
int gEvOqsCommissionedHandler(std::size_t size, const UiEvent* event);      // 68

// The last recovery time of the left / right vat as "mm:ss".
const char* gRecoveryStats_LeftText();
const char* gRecoveryStats_RightText();
// The right column's heading: "RIGHT VAT" on a split fryer, else
// "TIME ( MM:SS )".
const char* gRecoveryStats_RightHeader();
// The reset-done message's text id (0 before any).
std::uint16_t gUsageResetDone_TextId();

void gInfoNotices_Reset();
