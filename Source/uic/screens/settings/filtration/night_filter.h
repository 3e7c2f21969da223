#pragma once
// MENUBOOK (109) and the night filter screens: NIGHT FILTER settings (124),
// NIGHT FILTER required (125) and NIGHT FILTER TIME (126). The nightly
// filtration itself is run by the filtration machines from these settings.
// GUI task only.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

inline constexpr int NIGHT_FILTER_REQUIRED_ID = 3142;
inline constexpr int NIGHT_FILTER_TIME_ID = 3143;
inline constexpr int NIGHT_FILTER_HOURS_ID = 3147;
inline constexpr int NIGHT_FILTER_MINUTES_ID = 3148;
inline constexpr int NIGHT_FILTER_SAVE_ID = 3149;

int gEvMenubookHandler(std::size_t size, const UiEvent* event);
int gEvNightFilterSettingsHandler(std::size_t size, const UiEvent* event);
int gEvNightFilterHandler(std::size_t size, const UiEvent* event);
int gEvNightFilterTimeHandler(std::size_t size, const UiEvent* event);

// Colour the ON/OFF pair of 109 / 125 from MENU_BOOK / NIGHTLY_FILTER_REQUIRED
// (0 or 1; other values change nothing).
void gMenubook_Prepare();
void gNightFilter_Prepare();
// The green button of each pair: 1 ON, 0 OFF, 2 none.
std::uint8_t gMenubook_Marked();
std::uint8_t gNightFilter_Marked();

// The time screen's hours and minutes texts ("0%d" below 10), loaded from
// the stored time, written by the keypad and read back as numbers.
void gNightFilterTime_Load();
void gNightFilterTime_SetHoursText(std::uint32_t hours);
void gNightFilterTime_SetMinutesText(std::uint32_t minutes);
std::uint32_t gNightFilterTime_GetHours();
std::uint32_t gNightFilterTime_GetMinutes();
const char* gNightFilterTime_HoursText();
const char* gNightFilterTime_MinutesText();

void gNightFilter_Reset();
