/*
 * Chooses and stores the display languages through two screens that share the state g. Releasing
 * one of the two slot buttons calls gLanguage_PrepareList, which fixes the slot, returns to page 1
 * and marks the stored language before the common screen code handles the event. The list handler
 * steps g.page on its page buttons, and build_list refills the row arrays for that page. Leaving
 * the list with a row touched runs list_exit, which hands the row's language to gLanguage_Apply to
 * store it and reload the texts. The list thus relies on gLanguage_PrepareList having run for the
 * slot wanted.
 */
#include "screens/settings/clock_language/language.h"

#include "can/can_send.h"
#include "gui/fonts.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "screens/settings/widgets/button_pair.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "screens/settings/settings_images.h"
#include "screens/settings/information/stats_screen.h"
#include "ui/element_kinds.h"
#include "ui/header_bar.h"
#include "ui/screen_convention.h"
#include "ui/screen_router.h"
#include "ui/ui_text.h"

#include <array>

namespace {

constexpr std::uint16_t kTextLanguage = 318;
constexpr std::uint8_t kSettingPrimary = 1;
constexpr std::uint8_t kSettingSecondary = 2;
constexpr std::uint8_t kSlotPrimary = 0;
constexpr std::uint8_t kSlotSecondary = 1;
// Ten rows at four a page fill three pages, so this value, LANGUAGE_ROWS and LANGUAGE_PAGES have
// to change together.
constexpr std::size_t kRowsPerPage = 4;

struct ListRow {
    std::uint16_t text;
    std::uint8_t language;
};
// In the list's order, four a page.
constexpr std::array<ListRow, LANGUAGE_ROWS> kRows = {{
    {1017, LANG_ENGLISH},
    {1032, LANG_JAPANESE},
    {639, LANG_SPANISH},
    {641, LANG_FRENCH},
    {642, LANG_CANADIAN_FRENCH},
    {643, LANG_PORTUGUESE},
    {646, LANG_GERMAN},
    {647, LANG_SWEDISH},
    {648, LANG_RUSSIAN},
    {650, LANG_ITALIAN},
}};

struct LanguageState {
    std::uint8_t slot = kSlotPrimary;
    std::uint8_t page = 1;
    // Only the first element is given: the ENGLISH row starts marked and the others start at 0.
    std::array<std::uint8_t, LANGUAGE_ROWS> marks{1};
};
LanguageState g;

// Pages count from 1, so page 3 starts at row (3 - 1) x 4 = 8. Page 0 would wrap to a huge index;
// the handler keeps g.page within 1..LANGUAGE_PAGES.
std::size_t first_row(std::uint8_t page) { return (page - 1U) * kRowsPerPage; }

// Any slot other than the secondary one reads as the primary; gLanguage_Apply checks the slot
// itself before it stores.
ParamId slot_parameter(std::uint8_t slot) { return slot == kSlotSecondary ? SECONDARY_LANGUAGE : PRIMARY_LANGUAGE; }

// ---- LANGUAGE (20) ----------------------------------------------------------------------

constexpr int kSlotY = 150;
constexpr int kSlotWidth = 270;
constexpr int kSlotHeight = 130;
UiButtonDesc slot_button(std::uint32_t text)
{
    UiButtonDesc d = gSetting_ChoiceButton(text, kSlotWidth, kSlotHeight, &GUI_Font30);
    d.flags = static_cast<std::uint16_t>(d.flags & ~UI_BTN_ALWAYS_CLICKABLE);
    return d;
}
ButtonPair g_slots{SCREEN_LANGUAGE,
                   {{{0, nullptr, SCREEN_LANGUAGE, SCREEN_LANGUAGE_LIST, 0, LANGUAGE_PRIMARY_ID},
                     {0, nullptr, SCREEN_LANGUAGE, SCREEN_LANGUAGE_LIST, 0, LANGUAGE_SECONDARY_ID}}},
                   {{{110, kSlotY}, {420, kSlotY}}},
                   {slot_button(430), slot_button(479)}};

// ---- the list (21) -------------------------------------------------------------------------

constexpr int kRowX = 60;
constexpr int kFirstRowY = 90;
constexpr int kRowPitch = 72;
constexpr std::int16_t kRowWidth = 600;
constexpr std::int16_t kRowHeight = 60;

// The layout below keeps the addresses of these arrays, so build_list refills them in place and
// they must live as long as the layout.
std::array<UiRowDesc, kRowsPerPage> g_row_descs{};
std::array<UiElementState, kRowsPerPage> g_row_states{};
const UiButtonDesc kPrevious = gSetting_PictureButton(&bmPageUp, false);
const UiButtonDesc kNext = gSetting_PictureButton(&bmPageDown, false);
std::array<UiElementState, 2> g_page_states = {{
    {0, nullptr, SCREEN_LANGUAGE_LIST, SCREEN_LANGUAGE_LIST, 0, STATS_PREVIOUS_PAGE_ID},
    {0, nullptr, SCREEN_LANGUAGE_LIST, SCREEN_LANGUAGE_LIST, 0, STATS_NEXT_PAGE_ID},
}};
constexpr std::size_t kListElements = kRowsPerPage + 2;
std::array<UiElement, kListElements> g_list_elements{};
std::array<void*, kListElements> g_list_runtime{};
std::array<std::uint32_t, kListElements> g_list_hidden{};
UiScreenLayout g_list_layout{SCREEN_LANGUAGE_LIST, kListElements, g_list_elements.data(), g_list_runtime.data(),
                             g_list_hidden.data()};

// The rows of the page shown, then its page buttons (page 1 down only, page
// 3 up only).
void build_list()
{
    const std::size_t first = first_row(g.page);
    for (std::size_t place = 0; place < kRowsPerPage; ++place) {
        const std::size_t row = first + place;
        // On page 3 the first row is 8: places 0 and 1 show rows 8 and 9, while places 2 and 3 lie
        // past the table and are hidden without reading kRows.
        const bool shown = row < kRows.size();
        UiRowDesc& d = g_row_descs[place];
        d = UiRowDesc{};
        d.text_id = shown ? kRows[row].text : 0;
        d.width = kRowWidth;
        d.height = kRowHeight;
        // The widget handle is carried over while the rest is rewritten, because list_exit finds
        // the touched row by it. The id follows the row, not the place: page 2, place 1 is row 5,
        // id 2546.
        g_row_states[place] = UiElementState{g_row_states[place].widget, nullptr, SCREEN_LANGUAGE_LIST, SCREEN_LANGUAGE,
                                             0, static_cast<std::uint32_t>(LANGUAGE_FIRST_ROW_ID + row)};
        g_list_elements[place] = UiElement{UI_ELEM_LIST_ROW_2, kRowX, kFirstRowY + kRowPitch * static_cast<int>(place), &d};
        g_list_runtime[place] = &g_row_states[place];
        g_list_hidden[place] = shown ? 0 : 1;
    }
    g_list_elements[kRowsPerPage] = UiElement{UI_ELEM_BUTTON, SETTING_PAGE_X, SETTING_PREVIOUS_Y, &kPrevious};
    g_list_runtime[kRowsPerPage] = &g_page_states[0];
    g_list_hidden[kRowsPerPage] = g.page > 1 ? 0 : 1;
    g_list_elements[kRowsPerPage + 1] = UiElement{UI_ELEM_BUTTON, SETTING_PAGE_X, SETTING_NEXT_Y, &kNext};
    g_list_runtime[kRowsPerPage + 1] = &g_page_states[1];
    g_list_hidden[kRowsPerPage + 1] = g.page < LANGUAGE_PAGES ? 0 : 1;
}

// A row touched on the way out applies its language.
void list_exit()
{
    const WM_HWIN clicked = UI_GetClickedRow();
    if (clicked == 0) return;
    const std::size_t first = first_row(g.page);
    for (std::size_t place = 0; place < kRowsPerPage; ++place) {
        // The handle yields only a place on the page; the page turns it into a row. The range
        // check keeps the empty places of the last page from indexing past kRows.
        if (g_row_states[place].widget == clicked && first + place < kRows.size()) {
            gLanguage_Apply(kRows[first + place].language);
            return;
        }
    }
}

}  // namespace

void gLanguage_PrepareList(std::uint8_t slot)
{
    g.slot = slot;
    g.page = 1;
    std::uint32_t stored = NVM_paramGetValue(slot_parameter(slot));
    if (stored < 1 || stored >= UI_LANGUAGE_COUNT) stored = LANG_ENGLISH;
    // Every mark is rewritten, so the one left by the other slot disappears. gLanguage_Apply does
    // not touch the marks; they follow a new choice at the next call here.
    for (std::size_t row = 0; row < kRows.size(); ++row) g.marks[row] = kRows[row].language == stored ? 1 : 0;
}

void gLanguage_Apply(std::uint8_t language)
{
    if (g.slot == kSlotPrimary || g.slot == kSlotSecondary) {
        if (language >= UI_LANGUAGE_COUNT) language = LANG_ENGLISH;
        const ParamId param = slot_parameter(g.slot);
        // Read before the store below, since the message carries both the new and the old value.
        // Choosing the stored language again sends no message.
        const std::uint32_t old = NVM_paramGetValue(param);
        if (language != old) {
            CAN_Send_Setting_Changed(g.slot == kSlotPrimary ? kSettingPrimary : kSettingSecondary, language,
                                     static_cast<std::uint16_t>(old));
        }
        NVM_paramSetValue(param, language);
        const bool secondary_shown = UI_IsSecondaryLanguageShown() != 0;
        // The display follows only when the edited slot is the one shown. Editing the secondary
        // slot while the primary is shown compares true with false, so CURRENT_LANGUAGE keeps its
        // value.
        if ((g.slot == kSlotSecondary) == secondary_shown) NVM_paramSetValue(CURRENT_LANGUAGE, language);
        // The load takes no language argument, so it comes after the parameters are stored, and
        // the redraw comes after the load so that it can use the new texts.
        UI_LoadLanguage();
        UI_InvalidateScreen();
    }
    NVM_paramSetValue(LANGUAGE_SEND_PENDING, 1);
}

std::uint8_t gLanguage_GetEditedSlot() { return g.slot; }
std::uint8_t gLanguage_GetPage() { return g.page; }
std::uint8_t gLanguage_RowLanguage(std::size_t row)
{
    return row < kRows.size() ? kRows[row].language : static_cast<std::uint8_t>(LANG_ENGLISH);
}
std::uint8_t gLanguage_IsRowMarked(std::size_t row) { return row < kRows.size() ? g.marks[row] : 0; }
std::uint8_t gLanguage_IsPlaceMarked(std::size_t place)
{
    // Places past the last row need no check here: page 3, place 2 becomes row 10, for which
    // gLanguage_IsRowMarked returns 0.
    return place < kRowsPerPage ? gLanguage_IsRowMarked(first_row(g.page) + place) : 0;
}

int gEvLanguageHandler(std::size_t, const UiEvent* event)
{
    static const SettingScreen screen{kTextLanguage, &g_slots.layout};
    if (event != nullptr && event->code == UI_EVT_RELEASED) {
        const int id = UI_EventWidgetId(event);
        // Done before the common handler sees the release, so that the slot, page and marks are
        // set before the list can be built.
        if (id == LANGUAGE_PRIMARY_ID) gLanguage_PrepareList(kSlotPrimary);
        if (id == LANGUAGE_SECONDARY_ID) gLanguage_PrepareList(kSlotSecondary);
    }
    return gSetting_ScreenEvent(screen, event);
}

int gEvLanguageListHandler(std::size_t, const UiEvent* event)
{
    static const SettingScreen screen{kTextLanguage, &g_list_layout, build_list, nullptr, list_exit};
    if (event != nullptr && event->code == UI_EVT_RELEASED) {
        const int id = UI_EventWidgetId(event);
        // The page steps first, then the event is passed on; the page buttons lead back to this
        // same screen, whose build_list reads the new page. The bounds hold even if a hidden
        // button's id arrives.
        if (id == STATS_NEXT_PAGE_ID && g.page < LANGUAGE_PAGES) ++g.page;
        if (id == STATS_PREVIOUS_PAGE_ID && g.page > 1) --g.page;
    }
    return gSetting_ScreenEvent(screen, event);
}

void gLanguage_Reset()
{
    g = LanguageState{};
    // Only the window handles are cleared; ids and target screens in the records stay as they were
    // set up.
    for (UiElementState& s : g_slots.record) s.widget = 0;
    for (UiElementState& s : g_row_states) s.widget = 0;
    for (UiElementState& s : g_page_states) s.widget = 0;
}
