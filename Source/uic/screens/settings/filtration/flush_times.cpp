/*
 * Shows five stored filtration times on two pages and stores the values that come back from the
 * keypad. The handler changes the page and build() turns it into one static layout in which the
 * rows of the other page are marked hidden. A clicked row opens the keypad with its purpose from
 * kRows, and gFlushTimes_SetFromKeypad finds the table entry again by that purpose. The scrape-pad
 * time uses the same limits and storing code but has no row on this screen.
 */
#include "screens/settings/filtration/flush_times.h"

#include "can/can_send.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "ui/element_kinds.h"
#include "ui/keypad_entry.h"
#include "ui/layout.h"
#include "ui/screen_convention.h"
#include "ui/screen_router.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

// Also keeps a value within 16 bits, which the cast in gFlushTimes_SetFromKeypad relies on.
constexpr std::uint32_t kMost = 5999;
constexpr std::uint32_t kLeastOneValve = 5;
constexpr std::uint32_t kLeastMoreValves = 100;
constexpr std::uint32_t kLeastScrapePad = 15;
constexpr std::uint8_t kPurposeScrapePad = 84;

struct FlushRow {
    std::uint8_t purpose;
    ParamId parameter;
    std::uint8_t setting;
    // Counts the characters typed, not the value: with 4, "00300" is refused although 300 itself
    // may be within the limits.
    std::size_t max_chars;
    bool part2;  // also sent with the second filter-time message
};
// The first five entries stand in the same order as kRowIds and FlushScreen::texts, because one
// row index is used for all three. The scrape-pad entry has to stay behind them, outside
// kScreenRows.
constexpr std::array<FlushRow, 6> kRows = {{
    {41, POLISH_TIME, 144, 4, false},
    {42, BOILOUT_TIME, 145, 5, false},
    {43, AUTO_FILTER_FLUSH_TIME, 146, 4, false},
    {44, CLEAN_FILTER_FLUSH_TIME, 147, 4, false},
    {73, OQS_FILTER_FLUSH_TIME, 148, 4, true},
    {kPurposeScrapePad, SCRAPE_PAD_TIME, 101, 4, true},
}};

// 0 or 1. Entering the screen does not reset it, so a caller that wants the first page calls
// gFlushTimes_ShowFirstPage() beforehand.
std::uint8_t g_page = 0;

// ---- the screen (80): a spacer and the rows of the page -----------------------------------

constexpr int kRowX = 100;
// Four rows of a page fit between the title bar and the navigation bar.
constexpr int kRowY = 85;
constexpr int kRowPitch = 75;
constexpr std::int16_t kRowWidth = 600;
constexpr std::int16_t kRowHeight = 60;
constexpr int kArrowX = 715;
constexpr std::size_t kScreenRows = FLUSH_TIMES_ROWS;
constexpr std::size_t kFirstPageRows = 4;

constexpr std::array<int, kScreenRows> kRowIds = {FLUSH_POLISH_ID, FLUSH_BOIL_OUT_ID, FLUSH_AUTO_ID, FLUSH_CLEAN_ID,
                                                  FLUSH_OQS_ID};

const char* row_value(std::uintptr_t row, std::uintptr_t);

// The layout points into the arrays beside it, so the object must stay in place and must not be
// copied. Elements, runtime and hidden run in parallel: 0 is the spacer, 1 to 5 the rows, 6 and 7
// the arrows, 8 to 12 the values.
struct FlushScreen {
    std::array<UiRowDesc, kScreenRows> rows{};
    std::array<UiElementState, kScreenRows> states{};
    std::array<UiTextArgs, kScreenRows> value_args{};
    std::array<UiElementState, 2> arrows{};
    std::array<std::uint32_t, kScreenRows> texts = {615, 616, 617, 620, 1192};
    // One buffer per row, so the text of one row survives formatting another.
    std::array<std::array<char, 12>, kScreenRows> values{};
    static constexpr std::size_t kElements = 2 * kScreenRows + 3;
    std::array<UiElement, kElements> elements{};
    std::array<void*, kElements> runtime{};
    std::array<std::uint32_t, kElements> hidden{};
    UiScreenLayout layout{};
};
FlushScreen g_screen;
const UiTextDesc kSpacer{kRowWidth, kRowHeight, nullptr, "", nullptr, 0, GUI_BLACK, GUI_TA_LEFT};
const UiButtonDesc kDown = gSetting_PageButton(true);
const UiButtonDesc kUp = gSetting_PageButton(false);

const char* row_value(std::uintptr_t row, std::uintptr_t) { return gFlushTimes_ValueText(row); }
const UiTextDesc kValue{100, kRowHeight, nullptr, nullptr, row_value, 0, GUI_BLACK, GUI_TA_RIGHT | GUI_TA_VCENTER};

void open_keypad(std::uint32_t, std::uintptr_t widget, std::uint32_t)
{
    const int id = WM_GetId(static_cast<WM_HWIN>(widget));
    for (std::size_t i = 0; i < kScreenRows; ++i) {
        if (kRowIds[i] == id) gFlushTimes_OpenKeypad(i);
    }
}

// Safe to repeat: it refills the same static arrays from g_page and texts, hidden rows included.
void build()
{
    FlushScreen& s = g_screen;
    s.elements[0] = UiElement{UI_ELEM_TEXT, kRowX, kRowY, &kSpacer};
    for (std::size_t i = 0; i < kScreenRows; ++i) {
        s.rows[i].text_id = s.texts[i];
        s.rows[i].width = kRowWidth;
        s.rows[i].height = kRowHeight;
        // The widget handle is carried over from the old record, so a rebuild does not lose it.
        s.states[i] = UiElementState{s.states[i].widget, open_keypad, SCREEN_FLUSH_TIMES, SCREEN_FLUSH_TIMES,
                                     UI_FLAG_CALLBACK, static_cast<std::uint32_t>(kRowIds[i])};
        // The second page starts again at the top: row 3 lies at 85 + 3 * 75 = 310, row 4 at 85.
        const int place = static_cast<int>(i < kFirstPageRows ? i : i - kFirstPageRows);
        const int y = kRowY + kRowPitch * place;
        const bool on_page = (i < kFirstPageRows) == (g_page == 0);
        s.elements[i + 1] = UiElement{UI_ELEM_LIST_ROW, kRowX, y, &s.rows[i]};
        s.runtime[i + 1] = &s.states[i];
        s.hidden[i + 1] = on_page ? 0 : 1;
        s.value_args[i] = UiTextArgs{i, 0};
        // The value field begins at x 580 and ends at 680, 20 pixels inside the right edge of the
        // row.
        s.elements[kScreenRows + 3 + i] = UiElement{UI_ELEM_CALLBACK_TEXT, kRowX + kRowWidth - 120, y, &kValue};
        s.runtime[kScreenRows + 3 + i] = &s.value_args[i];
        s.hidden[kScreenRows + 3 + i] = on_page ? 0 : 1;
    }
    s.arrows[0] = UiElementState{s.arrows[0].widget, nullptr, SCREEN_FLUSH_TIMES, SCREEN_FLUSH_TIMES, 0,
                                 FLUSH_DOWN_ID};
    s.arrows[1] = UiElementState{s.arrows[1].widget, nullptr, SCREEN_FLUSH_TIMES, SCREEN_FLUSH_TIMES, 0, FLUSH_UP_ID};
    s.elements[kScreenRows + 1] = UiElement{UI_ELEM_BUTTON, kArrowX, 335, &kDown};
    s.elements[kScreenRows + 2] = UiElement{UI_ELEM_BUTTON, kArrowX, 80, &kUp};
    s.runtime[kScreenRows + 1] = &s.arrows[0];
    s.runtime[kScreenRows + 2] = &s.arrows[1];
    s.hidden[kScreenRows + 1] = g_page == 0 ? 0 : 1;
    s.hidden[kScreenRows + 2] = g_page == 0 ? 1 : 0;
    s.layout = UiScreenLayout{SCREEN_FLUSH_TIMES, static_cast<std::uint32_t>(s.elements.size()), s.elements.data(),
                              s.runtime.data(), s.hidden.data()};
}

// The labels follow the cleaning and customer types.
void enter()
{
    gSetting_KeypadDone();
    const bool express = NVM_paramGetValue(CUSTOMER_TYPE) == 1;
    g_screen.texts[1] = NVM_paramGetValue(CLEAN_TYPE) == 1 ? 1124 : 616;
    g_screen.texts[2] = express ? 1125 : 617;
    g_screen.texts[3] = express ? 1126 : 620;
    // Must come after the labels are chosen, since build() copies texts into the row descriptors.
    build();
}

}  // namespace

// A page change is applied and built before the event is passed on, so the shared handler already
// finds the new page in the layout.
int gFlushTimes_Handler(std::size_t, const UiEvent* event)
{
    static const SettingScreen screen{614, &g_screen.layout, enter, nullptr, UI_PasscodeKeypadClose};
    if (event != nullptr && event->code == UI_EVT_RELEASED) {
        const int id = UI_EventWidgetId(event);
        if (id == FLUSH_DOWN_ID && g_page == 0) g_page = 1;
        if (id == FLUSH_UP_ID && g_page == 1) g_page = 0;
        build();
    }
    return gSetting_ScreenEvent(screen, event);
}

void gFlushTimes_OpenKeypad(std::size_t row)
{
    if (row < kScreenRows) gSetting_OpenKeypad(static_cast<std::int8_t>(kRows[row].purpose), SCREEN_FLUSH_TIMES);
}

// Formats the stored parameter anew on each call. The pointer stays valid, but the next call for
// the same row overwrites its text.
const char* gFlushTimes_ValueText(std::size_t row)
{
    if (row >= kScreenRows) return "";
    std::snprintf(g_screen.values[row].data(), g_screen.values[row].size(), "%u",
                  static_cast<unsigned>(NVM_paramGetValue(kRows[row].parameter)));
    return g_screen.values[row].data();
}

std::uint32_t gFlushTimes_RowText(std::size_t row) { return row < kScreenRows ? g_screen.texts[row] : 0; }

void gFlushTimes_ShowFirstPage() { g_page = 0; }
std::uint8_t gFlushTimes_Page() { return g_page; }

// All checks come before the first write, so a refused entry changes nothing.
std::uint8_t gFlushTimes_SetFromKeypad(std::uint8_t purpose, std::uint32_t value, const char* entry)
{
    const FlushRow* row = nullptr;
    for (const FlushRow& r : kRows) {
        if (r.purpose == purpose) row = &r;
    }
    if (row == nullptr) return 0;
    std::uint32_t least = kLeastScrapePad;
    if (purpose != kPurposeScrapePad) {
        // With one return valve 5 is enough; with two, 99 is refused and 100 accepted. The scrape
        // pad keeps its 15 whatever the valve count.
        least = NVM_paramGetValue(RETURN_VALVES_NUMBER) == 1 ? kLeastOneValve : kLeastMoreValves;
    }
    if (value < least || value > kMost) return 0;
    // A value within the limits is still refused when its text is missing, empty or "INVALID".
    if (entry == nullptr || entry[0] == '\0' || std::strcmp(entry, "INVALID") == 0) return 0;
    if (std::strlen(entry) > row->max_chars) return 0;
    const auto v = static_cast<std::uint16_t>(value);
    NVM_paramSetNotify16(row->parameter, &v, row->setting);
    if (row->part2) CAN_Send_FilterTimePart2Param_Cmd();
    // Set after any accepted entry, even one equal to the value already stored.
    NVM_paramSetValue(FILTER_TIMES_SEND_PENDING, 1);
    return 1;
}
