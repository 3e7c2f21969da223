#pragma once
// The manager settings list (5) and the skipped-filter-type screen (117).
// The list has seventeen rows on five pages of up to four, with page
// buttons; each row leads to one setting's screen, some after preparing it.
// The skipped-filter-type screen chooses how a skipped filtration is counted
// and opens the matching filter attribute. GUI task only.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

// Row widget ids of the manager settings list, page by page.
inline constexpr int MANAGER_SETTINGS_LANGUAGE_ID = 2108;
inline constexpr int MANAGER_SETTINGS_DATE_TIME_ID = 2109;
inline constexpr int MANAGER_SETTINGS_TEMP_UNIT_ID = 2110;
inline constexpr int MANAGER_SETTINGS_SOUND_ID = 2111;
inline constexpr int MANAGER_SETTINGS_FILTER_ATTRIBUTES_ID = 2112;
inline constexpr int MANAGER_SETTINGS_ENERGY_SAVINGS_ID = 2113;
inline constexpr int MANAGER_SETTINGS_LANE_ASSIGNMENTS_ID = 2114;
inline constexpr int MANAGER_SETTINGS_BRIGHTNESS_ID = 2115;
inline constexpr int MANAGER_SETTINGS_SCREEN_SAVER_ID = 2842;
inline constexpr int MANAGER_SETTINGS_ALARM_ATTRIBUTES_ID = 2987;
inline constexpr int MANAGER_SETTINGS_OIL_DRAGOUT_ID = 3001;
inline constexpr int MANAGER_SETTINGS_BASKET_LIFT_ID = 3007;
inline constexpr int MANAGER_SETTINGS_MENUBOOK_ID = 3040;
inline constexpr int MANAGER_SETTINGS_AUTO_MENU_CHANGE_ID = 3069;
inline constexpr int MANAGER_SETTINGS_CLEAN_SCREEN_ID = 3131;
inline constexpr int MANAGER_SETTINGS_COOK_CANCEL_ID = 3201;
inline constexpr int MANAGER_SETTINGS_COOKS_REMAINING_ID = 3205;
// The page buttons.
inline constexpr int MANAGER_SETTINGS_PREVIOUS_PAGE_ID = 2118;
inline constexpr int MANAGER_SETTINGS_NEXT_PAGE_ID = 2119;

// The manager passcode was accepted: the list back to page 0 and program
// mode entered at level 1.
void gManagerSettings_EnterPage0();

int gEvManagerSettingsHandler(std::size_t size, const UiEvent* event);

// The page shown (0..4).
std::uint32_t gManagerSettings_GetPage();

// Handler of the skipped-filter-type screen (117).
int gEvSkippedFilterTypeHandler(std::size_t size, const UiEvent* event);
// Highlights the row of the stored SKIPPED_FILTER_TYPE (1 cook count,
// 2 percentage, 3 delay time; other values change nothing).
void UI_SelectSkippedFilterTypeItem();
