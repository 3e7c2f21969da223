/*
 * Drives the paged manager settings list and the skipped filter type screen. The list is one table
 * of rows from which descriptors, elements and touch records are built; paging hides and shows
 * elements of a single layout instead of switching screens. On entry the records are rebuilt from
 * the table and then adjusted to the current settings. Selecting a row first prepares the state of
 * the target screen and then switches to it. The skipped filter type screen works in two steps:
 * the release only remembers the row, and leaving the screen stores the type.
 */
#include "screens/settings/manager/manager_settings.h"

#include "can/can_send.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/fryer_config.h"
#include "screens/settings/manager/ato_alarm_settings.h"
#include "screens/settings/upgrade/auto_menu_upgrade.h"
#include "screens/settings/manager/basic_auto_filter.h"
#include "screens/settings/service/connectivity.h"
#include "screens/settings/manager/energy_savings.h"
#include "screens/settings/filtration/filtration_settings.h"
#include "screens/settings/manager/on_off_settings.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "screens/settings/manager/sound.h"
#include "ui/app_flags.h"
#include "ui/element_kinds.h"
#include "ui/layout.h"
#include "ui/screen_convention.h"
#include "ui/screen_router.h"
#include "platform/trace.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"

#include <array>

namespace {

constexpr std::uint8_t kProgramEnter = 0;
constexpr std::uint8_t kManagerLevel = 1;
constexpr std::uint16_t kTextSkippedFilterType = 976;
constexpr std::uint32_t kTextFahrenheitToCelsius = 204;
constexpr std::uint32_t kTextCelsiusToFahrenheit = 44;
// Follows from the table: the last row has index 16, and 16 / 4 = 4. It must be raised when added
// rows spill onto another page, or they could not be reached.
constexpr std::uint32_t kLastPage = 4;
constexpr std::uint32_t kCallerTempUnit = 26;
constexpr std::uint32_t kCleanScreenAttributePage = 8;

constexpr int kRowX = 80;
// The number of entries here is also the number of rows per page, used by page_of and
// make_elements.
constexpr std::array<int, 4> kRowY = {100, 175, 250, 325};
constexpr std::int16_t kRowWidth = 560;
constexpr std::int16_t kRowHeight = 60;
constexpr int kPageButtonX = 60;
constexpr int kPreviousY = 152;
constexpr int kNextY = 252;

// The list as data: one row per line, in page order, four places a page.
struct Row {
    int id;
    std::uint32_t text;
    std::uint32_t target;
    std::uint32_t source;  // the switch's source (0: none)
    bool row_event;        // false: the row switches by itself
};
constexpr std::size_t kRowCount = 17;
// A row's position decides its page and its place on it, and the index constants below point into
// this table. Inserting or moving a row therefore means updating those constants too.
constexpr std::array<Row, kRowCount> kRows = {{
    {MANAGER_SETTINGS_LANGUAGE_ID, 318, SCREEN_LANGUAGE, 0, true},
    {MANAGER_SETTINGS_DATE_TIME_ID, 550, SCREEN_DATE_TIME, 0, true},
    {MANAGER_SETTINGS_TEMP_UNIT_ID, kTextCelsiusToFahrenheit, SCREEN_TEMP_MODE_CONFIRM, 0, true},
    {MANAGER_SETTINGS_SOUND_ID, 520, SCREEN_SOUND, 0, true},
    {MANAGER_SETTINGS_FILTER_ATTRIBUTES_ID, 1193, SCREEN_FILTRATION_SETTINGS, 0, true},
    {MANAGER_SETTINGS_ENERGY_SAVINGS_ID, 183, SCREEN_ENERGY_SAVINGS, 0, true},
    {MANAGER_SETTINGS_LANE_ASSIGNMENTS_ID, 1195, SCREEN_LANE_CONFIGURATION, 0, true},
    {MANAGER_SETTINGS_BRIGHTNESS_ID, 38, SCREEN_BRIGHTNESS, 0, true},
    {MANAGER_SETTINGS_SCREEN_SAVER_ID, 474, SCREEN_SCREEN_SAVER, 0, true},
    {MANAGER_SETTINGS_ALARM_ATTRIBUTES_ID, 1196, SCREEN_ALARM_SETTINGS, 0, true},
    {MANAGER_SETTINGS_OIL_DRAGOUT_ID, 781, SCREEN_OIL_DRAGOUT, 0, true},
    {MANAGER_SETTINGS_BASKET_LIFT_ID, 794, SCREEN_BASKET_LIFT, 0, true},
    {MANAGER_SETTINGS_MENUBOOK_ID, 936, SCREEN_MENUBOOK, 0, true},
    {MANAGER_SETTINGS_AUTO_MENU_CHANGE_ID, 964, SCREEN_AUTO_MENU_CHANGE, SCREEN_SERVICE_SETTINGS, true},
    {MANAGER_SETTINGS_CLEAN_SCREEN_ID, 1143, SCREEN_FILTER_ATTRIBUTES, 0, false},
    {MANAGER_SETTINGS_COOK_CANCEL_ID, 1252, SCREEN_COOK_CANCEL_EXTENDED, 0, true},
    {MANAGER_SETTINGS_COOKS_REMAINING_ID, 1262, SCREEN_DISPLAY_COOKS_REMAINING, 0, true},
}};
constexpr std::size_t kTempUnitRow = 2;
constexpr std::size_t kDateTimeRow = 1;
constexpr std::size_t kLaneRow = 6;
constexpr std::size_t kCleanScreenRow = 14;
constexpr std::size_t kCooksRemainingRow = 16;
// The two page buttons follow the rows, so one index addresses the same item in the element,
// record, runtime and hidden arrays.
constexpr std::size_t kPrevious = kRowCount;
constexpr std::size_t kNext = kRowCount + 1;
constexpr std::size_t kElementCount = kRowCount + 2;

// Row 14, for example, is on page 14 / 4 = 3, and 14 % 4 = 2 places it at y 250.
constexpr std::uint32_t page_of(std::size_t row) { return static_cast<std::uint32_t>(row / kRowY.size()); }

// Descriptors are live: the enter code sets texts and disables.
std::array<UiRowDesc, kRowCount> make_descs()
{
    std::array<UiRowDesc, kRowCount> d{};
    for (std::size_t i = 0; i < kRowCount; ++i) {
        d[i].text_id = kRows[i].text;
        d[i].width = kRowWidth;
        d[i].height = kRowHeight;
    }
    return d;
}
// Not const, because enter rewrites some texts and disabled marks. The elements hold pointers to
// these entries, so a change here needs no rebuild of kElements.
std::array<UiRowDesc, kRowCount> g_descs = make_descs();
const UiButtonDesc kPreviousButton = gSetting_PageButton(false);
const UiButtonDesc kNextButton = gSetting_PageButton(true);

std::array<UiElement, kElementCount> make_elements()
{
    std::array<UiElement, kElementCount> e{};
    for (std::size_t i = 0; i < kRowCount; ++i)
        e[i] = UiElement{UI_ELEM_MENU_ROW, kRowX, kRowY[i % kRowY.size()], &g_descs[i]};
    e[kPrevious] = UiElement{UI_ELEM_BUTTON, kPageButtonX, kPreviousY, &kPreviousButton};
    e[kNext] = UiElement{UI_ELEM_BUTTON, kPageButtonX, kNextY, &kNextButton};
    return e;
}
const std::array<UiElement, kElementCount> kElements = make_elements();

// The layout keeps pointers to the runtime and hidden arrays, so they are updated in place and
// must live as long as the layout does.
std::array<UiElementState, kElementCount> g_records{};
std::array<void*, kElementCount> g_runtime{};
std::array<std::uint32_t, kElementCount> g_hidden{};
const UiScreenLayout kLayout{SCREEN_MANAGER_SETTINGS, kElementCount, kElements.data(), g_runtime.data(),
                             g_hidden.data()};

// Survives leaving the screen: enter does not reset it, so coming back from a setting shows the
// same page. Only gManagerSettings_EnterPage0 returns to the first one.
std::uint32_t g_page = 0;

void reset_records()
{
    for (std::size_t i = 0; i < kRowCount; ++i) {
        UiElementState& r = g_records[i];
        // Everything but the widget handle is taken from the table again, which also undoes the
        // lane target set by an earlier enter. The handle is kept because show_page needs it to
        // erase a row that becomes hidden.
        r = UiElementState{r.widget, nullptr, kRows[i].source, kRows[i].target,
                           kRows[i].row_event ? UI_FLAG_ROW_EVENT : std::uint8_t{0},
                           static_cast<std::uint32_t>(kRows[i].id)};
    }
    g_records[kPrevious] = UiElementState{g_records[kPrevious].widget, nullptr, SCREEN_MANAGER_SETTINGS,
                                          SCREEN_MANAGER_SETTINGS, 0, MANAGER_SETTINGS_PREVIOUS_PAGE_ID};
    g_records[kNext] = UiElementState{g_records[kNext].widget, nullptr, SCREEN_MANAGER_SETTINGS,
                                      SCREEN_MANAGER_SETTINGS, 0, MANAGER_SETTINGS_NEXT_PAGE_ID};
    for (std::size_t i = 0; i < kElementCount; ++i) g_runtime[i] = &g_records[i];
}

// The page's hidden flags. A row that becomes hidden loses its widget and
// its row-table entry, so only the shown page's rows take touches.
void show_page(WM_HWIN window)
{
    // With g_page at 1, rows 4 to 7 are shown and all other rows are hidden.
    for (std::size_t i = 0; i < kRowCount; ++i) g_hidden[i] = page_of(i) == g_page ? UI_SHOWN : UI_HIDDEN;
    g_hidden[kPrevious] = g_page == 0 ? UI_HIDDEN : UI_SHOWN;
    g_hidden[kNext] = g_page >= kLastPage ? UI_HIDDEN : UI_SHOWN;
    for (std::size_t i = 0; i < kElementCount; ++i) {
        // Only hidden elements that still have a widget need erasing; a zero handle means there is
        // nothing to remove.
        if (g_hidden[i] == UI_SHOWN || g_records[i].widget == 0) continue;
        const UiElementKindOps& ops = UI_ElementKindOps(kElements[i].kind);
        // An element kind may have no erase operation, so the pointer is checked first.
        if (ops.erase != nullptr) ops.erase(&g_records[i]);
    }
    // enter passes 0 and so only sets the flags; a page change passes the real window and gets a
    // repaint.
    if (window != 0) WM_InvalidateWindow(window);
}

// The records are reset first, since a later reset would overwrite the lane target chosen here.
// The descriptor changes have to be set both ways on each entry, because they persist from the
// last visit.
void enter()
{
    reset_records();
    // The row offers the change away from the current unit: any mode but 0 shows the Fahrenheit to
    // Celsius text.
    g_descs[kTempUnitRow].text_id =
        NVM_paramGetValue(TEMPERATURE_MODE) != 0 ? kTextFahrenheitToCelsius : kTextCelsiusToFahrenheit;
    // Records that lane configuration would now be entered from the manager settings.
    gBackButton_LaneConfigFromService(0, 1);
    // While the basket lift is on, lanes cannot be chosen by hand; switching the lift on has
    // already set LANE_ASSIGNMENT to 1.
    g_descs[kLaneRow].disabled = NVM_paramGetValue(BASKET_LIFT) == 1 ? 1 : 0;
    g_descs[kCooksRemainingRow].disabled = isFilterPromptTypeTwo() != 0 ? 0 : 1;
    // GUI_App_IsMenuLoaded answers 1 while no menu is loaded.
    g_records[kLaneRow].target =
        GUI_App_IsMenuLoaded() == 1 ? SCREEN_RECIPES_NOT_AVAILABLE : SCREEN_LANE_CONFIGURATION;
    // The date and time row is disabled only when the NTP status and the network mode are both
    // non-zero; either one being 0 leaves it open for manual setting.
    g_descs[kDateTimeRow].disabled = gConnectivity_GetNtpStatus() != 0 && getNetworkMode() != 0 ? 1 : 0;
    show_page(0);
}

// CLEAN SCREEN switches by itself: it was the row clicked last when the
// menu row clicked last is its widget.
void leave()
{
    const WM_HWIN clean = g_records[kCleanScreenRow].widget;
    // The zero test matters: without it, a row that has no widget would match a clicked row of 0.
    if (clean != 0 && UI_GetClickedMenuRow() == clean) {
        gFiltrationSettings_SetAttributePage(kCleanScreenAttributePage);
        gSubFilterAttrInit();
    }
}

// Searches the rows and both page buttons by id and returns null for an unknown id, which the
// caller must handle.
const UiElementState* record_of(std::uint32_t id)
{
    for (const UiElementState& r : g_records)
        if (r.id == id) return &r;
    return nullptr;
}

// Loads the target screen's state ahead of the switch. Rows missing from the switch need no
// preparation from here; CLEAN SCREEN is dealt with in leave instead, as it sends no row event.
void prepare(int row)
{
    switch (row) {
    case MANAGER_SETTINGS_TEMP_UNIT_ID: gCommon_DiagnosticsCaller(kCallerTempUnit, 1); break;
    case MANAGER_SETTINGS_SOUND_ID: gSound_Prepare(); break;
    case MANAGER_SETTINGS_FILTER_ATTRIBUTES_ID: gFiltrationSettings_Prepare(); break;
    case MANAGER_SETTINGS_ENERGY_SAVINGS_ID: gEnergySavings_Prepare(); break;
    case MANAGER_SETTINGS_ALARM_ATTRIBUTES_ID: gAlarmSettings_Prepare(); break;
    case MANAGER_SETTINGS_BASKET_LIFT_ID: gBasketLift_Prepare(); break;
    case MANAGER_SETTINGS_MENUBOOK_ID: gCommon_ShowOnOffSetting(MENU_BOOK); break;
    case MANAGER_SETTINGS_AUTO_MENU_CHANGE_ID: gAutoMenuChange_Prepare(); break;
    case MANAGER_SETTINGS_COOK_CANCEL_ID: gCommon_ShowOnOffSetting(COOK_CANCEL); break;
    case MANAGER_SETTINGS_COOKS_REMAINING_ID: gCommon_ShowOnOffSetting(DISPLAY_COOKS_REMAINING); break;
    default: break;
    }
}

}  // namespace

void gManagerSettings_EnterPage0()
{
    // The page is reset before the program mode message goes out; the list itself is drawn by the
    // handler later.
    g_page = 0;
    CAN_Send_ProgramMode(kProgramEnter, kManagerLevel);
}

std::uint32_t gManagerSettings_GetPage() { return g_page; }

int gEvManagerSettingsHandler(std::size_t, const UiEvent* event)
{
    static const SettingScreen screen{UI_TEXT_SETTINGS, &kLayout, enter, nullptr, leave};
    // Must come before the code is read, as the event is dereferenced right below.
    if (event == nullptr) return -1;
    if (event->code == UI_EVT_ROW_SELECTED) {
        const auto* row = UI_EventArgAs<const UiRowSelection>(*event);
        if (row == nullptr) return 0;
        // Runs before the switch, so the new screen finds its values and colours ready when it
        // opens.
        prepare(static_cast<int>(row->id));
        const UiElementState* rec = record_of(row->id);
        // The table's source is passed on, which is 0 for most rows. AUTO MENU CHANGE names
        // SCREEN_SERVICE_SETTINGS instead, so that screen is entered as if from there. An id
        // without a record also gives 0.
        UI_SwitchScreenFrom(rec != nullptr ? rec->source : 0, row->value);
        return 0;
    }
    if (event->code == UI_EVT_RELEASED) {
        const int id = UI_EventWidgetId(event);
        // Kept so that the end of this branch can tell a real page change from any other release.
        const std::uint32_t page = g_page;
        // At the last page NEXT does nothing, and at page 0 PREVIOUS does nothing, so g_page stays
        // within 0 to 4.
        if (id == MANAGER_SETTINGS_NEXT_PAGE_ID && g_page < kLastPage) ++g_page;
        if (id == MANAGER_SETTINGS_PREVIOUS_PAGE_ID && g_page > 0) --g_page;
        const int result = gSetting_ScreenEvent(screen, event);
        // The page is rebuilt only after the shared handler has finished with the release, because
        // show_page may erase the widget of a page button that has just been pressed.
        if (page != g_page) show_page(event->window);
        return result;
    }
    return gSetting_ScreenEvent(screen, event);
}

// ---- skipped filter type (117) ------------------------------------------------------------------

namespace {

// Ties a row to its two effects: attribute_page selects the page of the filter attributes screen,
// and type is the value stored in SKIPPED_FILTER_TYPE.
struct SkippedRow {
    int id;
    std::uint32_t text;
    int y;
    std::uint32_t attribute_page;
    std::int8_t type;
};
constexpr std::array<SkippedRow, 3> kSkippedRows = {{
    {2976, 977, 100, 6, 1},  // SKIPPED COOK COUNT
    {2977, 978, 175, 7, 2},  // SKIPPED PERCENTAGE
    {2978, 954, 250, 4, 3},  // SKIPPED DELAY TIME
}};
constexpr int kSkippedRowX = 170;
constexpr std::uint8_t kSettingSkippedFilterType = 41;

constexpr UiRowDesc skipped_desc(const SkippedRow& r)
{
    UiRowDesc d{};
    d.text_id = r.text;
    d.width = kRowWidth;
    d.height = kRowHeight;
    return d;
}
const std::array<UiRowDesc, 3> kSkippedDescs = {skipped_desc(kSkippedRows[0]), skipped_desc(kSkippedRows[1]),
                                                skipped_desc(kSkippedRows[2])};
const std::array<UiElement, 3> kSkippedElements = {{
    {UI_ELEM_LIST_ROW, kSkippedRowX, kSkippedRows[0].y, &kSkippedDescs[0]},
    {UI_ELEM_LIST_ROW, kSkippedRowX, kSkippedRows[1].y, &kSkippedDescs[1]},
    {UI_ELEM_LIST_ROW, kSkippedRowX, kSkippedRows[2].y, &kSkippedDescs[2]},
}};
std::array<UiElementState, 3> g_skipped_records{};
std::array<void*, 3> g_skipped_runtime = {&g_skipped_records[0], &g_skipped_records[1], &g_skipped_records[2]};
const UiScreenLayout kSkippedLayout{SCREEN_SKIPPED_FILTER_TYPE, 3, kSkippedElements.data(), g_skipped_runtime.data(),
                                    nullptr};
// The id of the row released during this visit; 0 means none, which works because no row has that
// id.
int g_skipped_clicked = 0;

// Changes just the highlight bit, so the callback flag and others in the record survive. Exactly
// one row ends up highlighted as long as chosen is a valid index.
void highlight_only(std::size_t chosen)
{
    for (std::size_t i = 0; i < g_skipped_records.size(); ++i) {
        UiElementState& r = g_skipped_records[i];
        if (i == chosen)
            r.flags |= UI_FLAG_HIGHLIGHT;
        else
            r.flags &= static_cast<std::uint8_t>(~UI_FLAG_HIGHLIGHT);
    }
}

// The row's release: remembered for the exit, then the attribute screen.
void skipped_row_chosen(std::uint32_t target, std::uintptr_t widget, std::uint32_t)
{
    // The callback gets a widget handle, not an id, so the row is found by comparing handles. The
    // id must be noted before the switch, since skipped_leave relies on it.
    for (const UiElementState& r : g_skipped_records)
        if (r.widget == static_cast<WM_HWIN>(widget)) g_skipped_clicked = static_cast<int>(r.id);
    UI_SwitchScreenFrom(SCREEN_SKIPPED_FILTER_TYPE, target);
}

void skipped_enter()
{
    g_skipped_clicked = 0;
    for (std::size_t i = 0; i < kSkippedRows.size(); ++i) {
        UiElementState& r = g_skipped_records[i];
        // The highlight is saved across the rebuild: it may have been set before entry by
        // UI_SelectSkippedFilterTypeItem, and nothing in this function would restore it.
        const std::uint8_t highlight = r.flags & UI_FLAG_HIGHLIGHT;
        r = UiElementState{r.widget, skipped_row_chosen, SCREEN_SKIPPED_FILTER_TYPE, SCREEN_FILTER_ATTRIBUTES,
                           static_cast<std::uint8_t>(UI_FLAG_CALLBACK | highlight),
                           static_cast<std::uint32_t>(kSkippedRows[i].id)};
    }
}

// Only a chosen row stores the type (with its change notice to the other
// boards); leaving otherwise stores nothing.
void skipped_leave()
{
    for (std::size_t i = 0; i < kSkippedRows.size(); ++i) {
        const SkippedRow& row = kSkippedRows[i];
        // Row ids are unique, so at most one row gets past this test. Choosing 2977, for example,
        // selects attribute page 7, stores type 2 and highlights index 1.
        if (row.id != g_skipped_clicked) continue;
        gFiltrationSettings_SetAttributePage(row.attribute_page);
        gSubFilterAttrInit();
        NVM_paramSetNotify8(SKIPPED_FILTER_TYPE, &row.type, kSettingSkippedFilterType);
        highlight_only(i);
    }
    // Forgets the choice once it is handled, so a later exit cannot store it again.
    g_skipped_clicked = 0;
}

}  // namespace

// Marks the row of the stored type, 1 to 3 for the rows from top to bottom. Any other stored value
// matches no row and leaves the highlight where it was.
void UI_SelectSkippedFilterTypeItem()
{
    const std::uint32_t type = NVM_paramGetValue(SKIPPED_FILTER_TYPE);
    for (std::size_t i = 0; i < kSkippedRows.size(); ++i)
        if (static_cast<std::uint32_t>(kSkippedRows[i].type) == type) highlight_only(i);
}

int gEvSkippedFilterTypeHandler(std::size_t, const UiEvent* event)
{
    // No draw hook is needed, so null is passed between the enter and leave hooks.
    static const SettingScreen screen{kTextSkippedFilterType, &kSkippedLayout, skipped_enter, nullptr, skipped_leave};
    return gSetting_ScreenEvent(screen, event);
}
