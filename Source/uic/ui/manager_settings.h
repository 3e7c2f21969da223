#pragma once
// The manager settings screen (5). Stand-in until the manager settings and
// skipped-filter-type screens are built: only the rows that lead to the
// language, date and time, sound and brightness screens, at their places
// on pages 0 and 1, with the page buttons; the other rows, their
// preparations and the disables come with the screen.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

// Row widget ids.
inline constexpr int MANAGER_SETTINGS_LANGUAGE_ID = 2108;
inline constexpr int MANAGER_SETTINGS_DATE_TIME_ID = 2109;
inline constexpr int MANAGER_SETTINGS_SOUND_ID = 2111;
inline constexpr int MANAGER_SETTINGS_BRIGHTNESS_ID = 2115;

// The manager passcode was accepted: the list back to page 0 and program
// mode entered at level 1.
void gManagerSettings_EnterPage0();

int gEvManagerSettingsHandler(std::size_t size, const UiEvent* event);

// The page shown (0..4).
std::uint32_t gManagerSettings_GetPage();

// Stand-in until the skipped-filter-type screen (117) is built: marks the
// stored SKIPPED_FILTER_TYPE item selected (traced only here).
void UI_SelectSkippedFilterTypeItem();
