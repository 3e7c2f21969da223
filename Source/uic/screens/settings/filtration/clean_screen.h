#pragma once
// The cleaning screens: CLEAN (91, boil-out or cold-soak cleaning), CLEANING
// DISPOSAL TYPE (92, hose or unit) and the crew's CLEAN SCREEN prompt (120)
// that locks the panel for 30 s so it can be wiped. The clock object counts
// the 30 s down and brings the home screen back; this module only chooses
// the prompt's arrangement and writes the countdown's text. GUI task only;
// the arrangement is read by the clock object too.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

inline constexpr int CLEAN_BOIL_OUT_ID = 2895;
inline constexpr int CLEAN_COLD_SOAK_ID = 2896;
inline constexpr int CLEAN_SCREEN_YES_ID = 3129;
inline constexpr int CLEAN_SCREEN_NO_ID = 3130;
inline constexpr int DISPOSAL_HOSE_ID = 3203;
inline constexpr int DISPOSAL_UNIT_ID = 3204;

// Arrangements of screen 120.
inline constexpr std::uint8_t CLEAN_SCREEN_PROMPT = 0;
inline constexpr std::uint8_t CLEAN_SCREEN_CLEANING = 1;
inline constexpr std::uint8_t CLEAN_SCREEN_OTHER = 2;

int gEvCleanHandler(std::size_t size, const UiEvent* event);
int gEvCleaningDisposalTypeHandler(std::size_t size, const UiEvent* event);
int gEvCleanScreenHandler(std::size_t size, const UiEvent* event);

// Marks BOIL OUT (0) or COLD SOAK (1) from CLEAN_TYPE; other values keep the marks.
void gCleanType_LoadSelection();
// Marks HOSE (1) or UNIT (0) from CLEANING_DISPOSAL_TYPE; other values keep
// the marks.
void gCleaningDisposalTypeSelect_Init();
// The marked button of each screen (its widget id, 0 none).
int gCleanType_Marked();
int gCleaningDisposalType_Marked();

// Selects the "CLEAN SCREEN NOW?" arrangement.
void gCleanScreen_ShowCleanNowPrompt();
// 0 prompt, 1 cleaning, 2 neither.
std::uint8_t gCleanScreen_GetMode();
// "00:ss" of the clock object's countdown.
const char* gCleanScreen_CountdownText();

void gCleanScreen_Reset();
