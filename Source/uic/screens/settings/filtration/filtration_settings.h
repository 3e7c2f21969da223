#pragma once
// The manager's filtration settings: the list (50), the attribute editor
// (51) that edits one filtration attribute per page, the scrape-pad list
// (137) and the quick filter settings menu (110). The callers choose the
// editor's page and load it (gSubFilterAttrInit) before they switch to 51.
// GUI task only.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

// Row widget ids of list 50, in page order.
inline constexpr int FILTRATION_PROMPT_ID = 3104;
inline constexpr int FILTRATION_LOCKOUT_ID = 3105;
inline constexpr int FILTRATION_SKIPPED_COUNT_ID = 3111;
inline constexpr int FILTRATION_QUICK_FILTER_ID = 3041;
inline constexpr int FILTRATION_OFF_TIME_ID = 3106;
inline constexpr int FILTRATION_OFF_SETTINGS_ID = 2826;
inline constexpr int FILTRATION_CLEAN_ID = 2948;
inline constexpr int FILTRATION_DISPOSAL_ID = 3202;
inline constexpr int FILTRATION_NIGHT_FILTER_ID = 3144;
inline constexpr int FILTRATION_ROTATE_ID = 3169;
inline constexpr int FILTRATION_SCRAPE_PAD_ID = 3193;
inline constexpr int FILTRATION_WASH_DOWN_ID = 3200;
inline constexpr int FILTRATION_DOWN_ID = 2950;
inline constexpr int FILTRATION_UP_ID = 2949;
// Editor widgets.
inline constexpr int FILTER_ATTR_VALUE_ID = 2772;
inline constexpr int FILTER_ATTR_SAVE_ID = 2773;
inline constexpr int FILTER_ATTR_ON_ID = 2827;
inline constexpr int FILTER_ATTR_OFF_ID = 2828;
// Scrape-pad rows and quick-filter rows.
inline constexpr int SCRAPE_PAD_PROMPT_ID = 3194;
inline constexpr int SCRAPE_PAD_TIME_ID = 3195;
inline constexpr int QUICK_FILTER_DELAY_ID = 3042;
inline constexpr int QUICK_FILTER_SKIPPED_TYPE_ID = 3043;

// Editor pages.
enum FilterAttrPage : std::uint8_t {
    FILTER_ATTR_AFTER_COOK = 0,
    FILTER_ATTR_AFTER_TIME = 1,
    FILTER_ATTR_OFF_TIME = 2,
    FILTER_ATTR_INITIAL_DELAY = 3,
    FILTER_ATTR_SKIPPED_DELAY = 4,
    FILTER_ATTR_SKIPPED_COUNT = 5,
    FILTER_ATTR_SKIPPED_COOKS = 6,
    FILTER_ATTR_SKIPPED_PERCENT = 7,
    FILTER_ATTR_CLEAN_SCREEN = 8,
    FILTER_ATTR_SCRAPE_PAD = 11,
    FILTER_ATTR_SCRAPE_PAD_TIME = 12,
    FILTER_ATTR_WASH_DOWN = 13,
    FILTER_ATTR_NTP = 14,
};

int gEvFiltrationSettingsHandler(std::size_t size, const UiEvent* event);
int gEvSubFilterAttributesHandler(std::size_t size, const UiEvent* event);
int gEvScrapePadHandler(std::size_t size, const UiEvent* event);
int gEvQuickFilterSettingsHandler(std::size_t size, const UiEvent* event);

// Page 1 of the list is shown next.
void gFiltrationSettings_Prepare();
// The list's page shown (0-based).
std::size_t gFiltrationSettings_GetPage();
void gFiltrationSettings_SetAttributePage(std::uint8_t page);
std::uint8_t gFiltrationSettings_GetAttributePage();
// Loads the editor for its page: title, unit, the value text ("%d" of the
// stored value) or the ON/OFF mark, and the arrangement.
void gSubFilterAttrInit();
// 1 while the editor shows the ON/OFF arrangement.
std::uint8_t gFiltrationSettings_IsOnOffPage();
// The ON/OFF mark (1 ON, 0 OFF, 2 none).
std::uint8_t gFiltrationSettings_OnOffMark();
// The two row-state rules of the list, for callers outside it.
void gFiltrationSettings_LoadFilterOffRow();
void gFiltrationSettings_LoadSkippedCountRow();
// 1 while the list's row is disabled.
std::uint8_t gFiltrationSettings_IsRowDisabled(int button_id);

void gFiltrationSettings_Reset();
