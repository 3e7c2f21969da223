/*
 * Shows the manager's list of setting rows over two pages and turns its touches into screen
 * switches. The page number is the one piece of state: the page buttons and the passcode entry
 * change it, and show_page turns it into the hidden flags that the layout engine reads when
 * drawing. The event handler takes row selections itself, and on a release it updates the page
 * before handing the event to the common settings-screen code. Rows, descriptors, records,
 * elements and hidden flags are parallel arrays, so their order must stay the same.
 */
#include "ui/manager_settings.h"

#include "can/can_send.h"
#include "screens/settings/setting_widgets.h"
#include "screens/settings/sound.h"
#include "screens/settings/stats_screen.h"
#include "ui/element_kinds.h"
#include "ui/layout.h"
#include "ui/screen_convention.h"
#include "ui/screen_router.h"
#include "platform/trace.h"

#include <array>

namespace {

constexpr std::uint8_t kProgramEnter = 0;
constexpr std::uint8_t kManagerLevel = 1;
constexpr std::uint16_t kTextSettings = 540;
constexpr std::uint32_t kLastPage = 4;
// The stand-in's rows lie on the first two pages only.
constexpr std::uint32_t kLastStandInPage = 1;

constexpr int kRowX = 80;
// Rows are 75 apart and 60 high, which leaves a gap of 15.
constexpr std::array<int, 4> kRowY = {100, 175, 250, 325};
constexpr std::int16_t kRowWidth = 560;
constexpr std::int16_t kRowHeight = 60;
constexpr int kPageButtonX = 60;
constexpr int kPreviousY = 152;
constexpr int kNextY = 252;

// One row of the list: the text id of its label, the screen it opens, and where it stands; place
// indexes kRowY, so place 3 means y = 325.
struct Row {
    int id;
    std::uint32_t text;
    ScreenId target;
    std::uint32_t page;
    std::size_t place;  // 0..3 on the page
};
constexpr std::array<Row, 4> kRows = {{
    {MANAGER_SETTINGS_LANGUAGE_ID, 318, SCREEN_LANGUAGE, 0, 0},
    {MANAGER_SETTINGS_DATE_TIME_ID, 550, SCREEN_DATE_TIME, 0, 1},
    {MANAGER_SETTINGS_SOUND_ID, 520, SCREEN_SOUND, 0, 3},
    {MANAGER_SETTINGS_BRIGHTNESS_ID, 38, SCREEN_BRIGHTNESS, 1, 3},
}};

constexpr UiRowDesc row_desc(const Row& r)
{
    UiRowDesc d{};
    d.text_id = r.text;
    d.width = kRowWidth;
    d.height = kRowHeight;
    return d;
}
const std::array<UiRowDesc, kRows.size()> kRowDescs = {row_desc(kRows[0]), row_desc(kRows[1]), row_desc(kRows[2]),
                                                       row_desc(kRows[3])};
// The row-event flag makes a release report the row instead of switching, so the handler can
// prepare the target screen first.
std::array<UiElementState, kRows.size()> g_rows = {{
    {0, nullptr, SCREEN_MANAGER_SETTINGS, kRows[0].target, UI_FLAG_ROW_EVENT, MANAGER_SETTINGS_LANGUAGE_ID},
    {0, nullptr, SCREEN_MANAGER_SETTINGS, kRows[1].target, UI_FLAG_ROW_EVENT, MANAGER_SETTINGS_DATE_TIME_ID},
    {0, nullptr, SCREEN_MANAGER_SETTINGS, kRows[2].target, UI_FLAG_ROW_EVENT, MANAGER_SETTINGS_SOUND_ID},
    {0, nullptr, SCREEN_MANAGER_SETTINGS, kRows[3].target, UI_FLAG_ROW_EVENT, MANAGER_SETTINGS_BRIGHTNESS_ID},
}};
const UiButtonDesc kPrevious = gSetting_PageButton(false);
const UiButtonDesc kNext = gSetting_PageButton(true);
std::array<UiElementState, 2> g_page_buttons = {{
    {0, nullptr, SCREEN_MANAGER_SETTINGS, SCREEN_MANAGER_SETTINGS, 0, STATS_PREVIOUS_PAGE_ID},
    {0, nullptr, SCREEN_MANAGER_SETTINGS, SCREEN_MANAGER_SETTINGS, 0, STATS_NEXT_PAGE_ID},
}};

// The two page buttons follow the rows, at indexes 4 and 5; show_page relies on that.
constexpr std::size_t kElementCount = kRows.size() + 2;
const std::array<UiElement, kElementCount> kElements = {{
    {UI_ELEM_MENU_ROW, kRowX, kRowY[kRows[0].place], &kRowDescs[0]},
    {UI_ELEM_MENU_ROW, kRowX, kRowY[kRows[1].place], &kRowDescs[1]},
    {UI_ELEM_MENU_ROW, kRowX, kRowY[kRows[2].place], &kRowDescs[2]},
    {UI_ELEM_MENU_ROW, kRowX, kRowY[kRows[3].place], &kRowDescs[3]},
    {UI_ELEM_BUTTON, kPageButtonX, kPreviousY, &kPrevious},
    {UI_ELEM_BUTTON, kPageButtonX, kNextY, &kNext},
}};
std::array<void*, kElementCount> g_runtime = {&g_rows[0], &g_rows[1], &g_rows[2], &g_rows[3], &g_page_buttons[0],
                                              &g_page_buttons[1]};
std::array<std::uint32_t, kElementCount> g_hidden{};
const UiScreenLayout kLayout{SCREEN_MANAGER_SETTINGS, kElementCount, kElements.data(), g_runtime.data(),
                             g_hidden.data()};

// Kept while other screens are shown, so coming back from a setting returns to the page it was
// opened from.
std::uint32_t g_page = 0;

void show_page()
{
    // The handler lets the page count up to kLastPage, so it is cut back here: next on page 1
    // gives 2, which becomes 1 again.
    if (g_page > kLastStandInPage) g_page = kLastStandInPage;
    // On page 1 only the brightness row and the previous button stay visible; on page 0 the other
    // three rows and the next button do.
    for (std::size_t i = 0; i < kRows.size(); ++i) g_hidden[i] = kRows[i].page == g_page ? 0 : 1;
    g_hidden[kRows.size()] = g_page == 0 ? 1 : 0;
    g_hidden[kRows.size() + 1] = g_page >= kLastStandInPage ? 1 : 0;
}

}  // namespace

// The hidden flags are not touched here; they follow the new page when show_page next runs.
void gManagerSettings_EnterPage0()
{
    g_page = 0;
    CAN_Send_ProgramMode(kProgramEnter, kManagerLevel);
}

std::uint32_t gManagerSettings_GetPage() { return g_page; }

int gEvManagerSettingsHandler(std::size_t, const UiEvent* event)
{
    static const SettingScreen screen{kTextSettings, &kLayout, show_page};
    if (event == nullptr) return -1;
    if (event->code == UI_EVT_ROW_SELECTED) {
        const auto* row = UI_EventArgAs<const UiRowSelection>(*event);
        if (row == nullptr) return 0;
        // The sound screen's preparation has to run before the switch that opens it.
        if (static_cast<int>(row->id) == MANAGER_SETTINGS_SOUND_ID) gSound_Prepare();
        UI_SwitchScreen(row->value);
        return 0;
    }
    if (event->code == UI_EVT_RELEASED) {
        const int id = UI_EventWidgetId(event);
        if (id == STATS_NEXT_PAGE_ID && g_page < kLastPage) ++g_page;
        if (id == STATS_PREVIOUS_PAGE_ID && g_page > 0) --g_page;
        // Runs before the common code below gets the event, so the flags already match the new
        // page if that code redraws the layout.
        show_page();
    }
    return gSetting_ScreenEvent(screen, event);
}

void UI_SelectSkippedFilterTypeItem() { UIC_TRACE("select skipped filter type item"); }
