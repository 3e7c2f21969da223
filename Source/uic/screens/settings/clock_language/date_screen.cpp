// The DATE screen (12): a month grid of day buttons in a child window, month
// and year arrows, the date format, and the save that sets the clock.

#include "can/can_send.h"
#include "control/clock/clock_ao.h"
#include "gui/button.h"
#include "gui/fonts.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "screens/settings/clock_language/date_time.h"
#include "screens/settings/manager/screen_saver.h"
#include "screens/settings/setting_images.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "screens/settings/settings_images.h"
#include "ui/keypad_entry.h"
#include "ui/popups.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"
#include "ui/ui_utils.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

constexpr std::uint16_t kTextTitle = 89;  // "DATE"
constexpr std::uint16_t kTextDateFormat = 90;
constexpr std::uint16_t kTextMonthFirst = 384;  // "MM-DD-YY"
constexpr std::uint16_t kTextDayFirst = 102;    // "DD-MM-YY"
// Indexed by month - 1, so the order must stay January to December.
constexpr std::array<std::uint16_t, 12> kMonthText = {306, 207, 349, 18, 351, 312, 311, 25, 489, 398, 397, 103};
// Sunday first, as the grid's columns.
constexpr std::array<std::uint16_t, 7> kWeekdayText = {537, 386, 558, 603, 548, 1065, 472};
constexpr std::uint8_t kPopupDateSaved = 2;
constexpr std::uint8_t kSettingDateFormat = 6;
constexpr std::uint8_t kSettingDay = 7;
constexpr std::uint8_t kSettingMonth = 8;
constexpr std::uint8_t kSettingYear = 9;
constexpr std::uint8_t kLastMonth = 12;
// Three rows of seven. The month needs more cells than this, so the same buttons show either the
// upper or the lower half of the grid.
constexpr std::size_t kDayButtons = 21;
constexpr std::size_t kColumns = 7;
constexpr std::size_t kLowerHalfCells = DATE_GRID_CELLS - DATE_GRID_HALF;  // 14
constexpr std::uint8_t kUpper = 0;
constexpr std::uint8_t kLower = 1;

// The date being edited. Nothing here reaches the clock or the stored parameters until save()
// runs. A grid cell holds its day number, or 0 when it is empty; selected is a cell index, and
// half says which part of the grid the buttons show.
struct DateState {
    std::array<std::uint8_t, DATE_GRID_CELLS> grid{};
    std::size_t selected = 0;
    std::uint8_t half = kUpper;
    std::uint8_t day = 1;
    std::uint8_t month = 1;
    std::uint16_t year = DATE_YEAR_FIRST;
    std::uint8_t format = 0;
    std::uint16_t lowest = DATE_YEAR_FIRST;
    std::uint16_t highest = DATE_YEAR_LAST;
    WM_HWIN child = 0;
};
DateState g;

// The first cell of the lower half is DATE_GRID_HALF itself, hence the >=.
std::size_t half_of(std::size_t cell) { return cell >= DATE_GRID_HALF ? kLower : kUpper; }

// Days fill the cells from the weekday of the first on; the days past the
// last cell take the empty cells at the top left.
void build_grid()
{
    // Cells of the month shown before must go first, or their days would stay visible around a
    // shorter month.
    g.grid.fill(0);
    const std::uint8_t first = gDST_WeekdayOfFirst(g.month, g.year);
    const std::uint8_t days = rtc_month_length(g.month, static_cast<unsigned>(g.year) - 2000U);
    // The modulo does the wrapping. With 35 cells and a month of 31 days whose first falls on
    // column 6 (Saturday), day 29 takes cell 34, day 30 wraps to cell 0 and day 31 to cell 1. No
    // day overwrites another, since a month has fewer days than the grid has cells.
    for (std::uint8_t d = 1; d <= days; ++d) g.grid[(first + d - 1U) % DATE_GRID_CELLS] = d;
}

bool select_day(std::uint8_t day)
{
    // Searching the grid rather than computing the cell also finds the wrapped days. It needs
    // build_grid() to have run for the current month and year.
    const auto* at = std::find(g.grid.begin(), g.grid.end(), day);
    // Day 0 is refused apart, because the search would otherwise match an empty cell. On failure
    // the former selection stays untouched.
    if (day == 0 || at == g.grid.end()) return false;
    g.selected = static_cast<std::size_t>(at - g.grid.begin());
    g.day = day;
    // The half follows the day, so a day selected here is on view.
    g.half = static_cast<std::uint8_t>(half_of(g.selected));
    return true;
}

// Runs after each change of month or year. The selection goes back to day 1, so a 31 chosen
// earlier cannot survive into a month of 30 days, and the upper half comes into view with it.
void show_month()
{
    build_grid();
    select_day(1);
}

// ---- the child window ---------------------------------------------------------------

constexpr int kChildY = 68;
constexpr int kChildWidth = 800;
constexpr int kChildHeight = 300;
constexpr int kArrowY = 6;
constexpr int kArrowSize = 60;
constexpr int kMonthPreviousX = 20;
constexpr int kMonthNameX = 85;
constexpr int kMonthNameWidth = 200;
constexpr int kMonthNextX = 290;
constexpr int kYearPreviousX = 400;
constexpr int kYearX = 465;
constexpr int kYearWidth = 120;
constexpr int kYearNextX = 590;
constexpr int kWeekdayY = 70;
constexpr int kWeekdayHeight = 16;
constexpr int kGridX = 20;
constexpr int kGridY = 88;
constexpr int kCellPitchX = 70;
constexpr int kCellPitchY = 68;
constexpr int kCellWidth = 64;
constexpr int kCellHeight = 62;
// The half buttons stand right of the grid, level with its first and third rows: y 88 and 88 + 2 *
// 68 = 224.
constexpr int kHalfX = 520;
constexpr int kUpperHalfY = kGridY;
constexpr int kLowerHalfY = kGridY + 2 * kCellPitchY;
// The format button and the save button end the side margin of the month
// arrow short of the screen's right edge.
constexpr int kFormatX = 590;
constexpr int kFormatCaptionY = 86;
constexpr int kFormatY = 116;
constexpr int kFormatWidth = 190;
constexpr int kFormatHeight = 80;
constexpr int kSaveX = 715;
constexpr int kSaveY = 226;
constexpr GUI_COLOR kCellFace = 0xEFEBE8;
constexpr GUI_COLOR kGridLine = 0xC8C4C0;

// Declared ahead because the state tables below hold their addresses.
void day_pressed(std::uint32_t index, std::uintptr_t, std::uint32_t);
void step(std::uint32_t id, std::uintptr_t, std::uint32_t);
void save(std::uint32_t, std::uintptr_t, std::uint32_t);
// Reads the edited format, not the stored one, so the button shows a new choice before it is
// saved.
std::uint32_t format_text() { return g.format == DATE_FORMAT_MONTH_FIRST ? kTextMonthFirst : kTextDayFirst; }

UiButtonDesc day_button()
{
    UiButtonDesc d{};
    d.frame_width = kCellWidth;
    d.frame_height = kCellHeight;
    d.widget_width = kCellWidth;
    d.widget_height = kCellHeight;
    d.flags = UI_BTN_ALWAYS_CLICKABLE;
    return d;
}
// One description serves all day buttons; their texts and colours are set one by one in
// paint_day_buttons().
const UiButtonDesc kDayButton = day_button();
const UiButtonDesc kMonthPrevious = gSetting_PictureButton(&bmSettingArrowLeft, true);
const UiButtonDesc kMonthNext = gSetting_PictureButton(&bmSettingArrowRight, true);
const UiButtonDesc kUpperHalf = gSetting_PictureButton(&bmPageUp, true);
const UiButtonDesc kLowerHalf = gSetting_PictureButton(&bmPageDown, true);
const UiButtonDesc kSave = gSetting_PictureButton(&bmSettingSave, true);
UiButtonDesc format_button()
{
    UiButtonDesc d = gSetting_ChoiceButton(0, kFormatWidth, kFormatHeight, &GUI_Font26);
    d.flags |= UI_BTN_TEXT_FROM_CALLBACK;
    d.text_callback = format_text;
    return d;
}
const UiButtonDesc kFormat = format_button();
const UiTextDesc kFormatCaption{kFormatWidth, 28, &GUI_Font20, nullptr, nullptr, kTextDateFormat, GUI_BLACK,
                                GUI_TA_CENTER};

constexpr std::size_t kOtherButtons = 8;
// The extra element is the caption above the format button.
constexpr std::size_t kElementCount = kDayButtons + kOtherButtons + 1;
std::array<UiElementState, kDayButtons> g_day_states{};
// Same order as the `others` array in ChildLayout, since the two are paired by index. The fourth
// field is what the callback takes as its first argument: step() gets the button's id there and
// switches on it.
std::array<UiElementState, kOtherButtons> g_other_states = {{
    {0, step, SCREEN_SET_DATE, DATE_MONTH_PREVIOUS_ID, 0, DATE_MONTH_PREVIOUS_ID},
    {0, step, SCREEN_SET_DATE, DATE_MONTH_NEXT_ID, 0, DATE_MONTH_NEXT_ID},
    {0, step, SCREEN_SET_DATE, DATE_YEAR_PREVIOUS_ID, 0, DATE_YEAR_PREVIOUS_ID},
    {0, step, SCREEN_SET_DATE, DATE_YEAR_NEXT_ID, 0, DATE_YEAR_NEXT_ID},
    {0, step, SCREEN_SET_DATE, DATE_UPPER_HALF_ID, 0, DATE_UPPER_HALF_ID},
    {0, step, SCREEN_SET_DATE, DATE_LOWER_HALF_ID, 0, DATE_LOWER_HALF_ID},
    {0, step, SCREEN_SET_DATE, DATE_FORMAT_ID, 0, DATE_FORMAT_ID},
    {0, save, SCREEN_SET_DATE, SCREEN_SET_DATE, 0, DATE_SAVE_ID},
}};

// The child window's layout with the arrays it points to. The layout holds addresses inside this
// same object, so a copy would still point into the original. The global below is defined after
// the state tables, so they are initialised before the constructor writes to them.
struct ChildLayout {
    std::array<UiElement, kElementCount> elements{};
    std::array<void*, kElementCount> runtime{};
    UiScreenLayout layout{SCREEN_SET_DATE, kElementCount, nullptr, nullptr, nullptr};

    ChildLayout()
    {
        std::size_t n = 0;
        for (std::size_t i = 0; i < kDayButtons; ++i) {
            // Button 8 is column 1 of row 1: x = 20 + 70 = 90 and y = 88 + 68 = 156.
            const int x = kGridX + kCellPitchX * static_cast<int>(i % kColumns);
            const int y = kGridY + kCellPitchY * static_cast<int>(i / kColumns);
            g_day_states[i] = UiElementState{0, day_pressed, SCREEN_SET_DATE, static_cast<std::uint32_t>(i), 0,
                                             static_cast<std::uint32_t>(DATE_FIRST_DAY_ID + static_cast<int>(i))};
            elements[n] = UiElement{UI_ELEM_BUTTON, x, y, &kDayButton};
            // Elements and runtime entries advance together; an element must sit at the same index
            // as its state record.
            runtime[n++] = &g_day_states[i];
        }
        const std::array<UiElement, kOtherButtons> others = {{
            {UI_ELEM_BUTTON, kMonthPreviousX, kArrowY, &kMonthPrevious},
            {UI_ELEM_BUTTON, kMonthNextX, kArrowY, &kMonthNext},
            {UI_ELEM_BUTTON, kYearPreviousX, kArrowY, &kMonthPrevious},
            {UI_ELEM_BUTTON, kYearNextX, kArrowY, &kMonthNext},
            {UI_ELEM_BUTTON, kHalfX, kUpperHalfY, &kUpperHalf},
            {UI_ELEM_BUTTON, kHalfX, kLowerHalfY, &kLowerHalf},
            {UI_ELEM_BUTTON, kFormatX, kFormatY, &kFormat},
            {UI_ELEM_BUTTON, kSaveX, kSaveY, &kSave},
        }};
        for (std::size_t i = 0; i < kOtherButtons; ++i) {
            elements[n] = others[i];
            runtime[n++] = &g_other_states[i];
        }
        elements[n] = UiElement{UI_ELEM_STATIC_TEXT, kFormatX, kFormatCaptionY, &kFormatCaption};
        // A static text has no state record, but its slot must be filled to keep the two arrays in
        // step.
        runtime[n++] = nullptr;
        layout.elements = elements.data();
        layout.runtime = runtime.data();
    }
};
ChildLayout g_child;

// The cell a day button shows (DATE_GRID_CELLS for none).
std::size_t cell_of_button(std::size_t index)
{
    // In the upper half, button and cell numbers are the same.
    if (g.half == kUpper) return index;
    // In the lower half button 0 shows cell 21 and button 13 shows cell 34. Buttons 14 to 20, the
    // third row, have no cell and get the out-of-range value, which callers must test before
    // indexing the grid.
    return index < kLowerHalfCells ? DATE_GRID_HALF + index : DATE_GRID_CELLS;
}

// The first `chars` characters of a UTF-8 text.
void first_chars(char* out, std::size_t size, const char* text, std::size_t chars)
{
    std::size_t n = 0;
    std::size_t seen = 0;
    for (; text[n] != '\0'; ++n) {
        // Bytes of the form 10xxxxxx continue a character; any other byte starts one. Counting
        // only the starts keeps a two-byte accented letter whole.
        const bool lead = (static_cast<unsigned char>(text[n]) & 0xC0U) != 0x80U;
        // Stops at the start of the character after the wanted ones, so with chars = 3 the fourth
        // lead byte ends the loop and the third character keeps its trailing bytes.
        if (lead && seen++ == chars) break;
    }
    // A text longer than the buffer is cut by bytes. The weekday names stay clear of that: three
    // characters take at most 12 bytes of the 16.
    const std::size_t len = std::min(n, size - 1);
    std::copy_n(text, len, out);
    out[len] = '\0';
}

// Gives every existing day button the text and colours of the cell it shows now. Since the buttons
// are shared by both halves, each property is set on every pass, or one half's look would remain
// on the other.
void paint_day_buttons()
{
    for (std::size_t i = 0; i < kDayButtons; ++i) {
        const WM_HWIN w = g_day_states[i].widget;
        // A handle of 0 means the button has no widget at the moment.
        if (w == 0) continue;
        const std::size_t cell = cell_of_button(i);
        // A button without a cell is treated as an empty one: day 0, no text, white face.
        const std::uint8_t day = cell < DATE_GRID_CELLS ? g.grid[cell] : 0;
        char text[4] = "";
        if (day != 0) std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(day));
        // Compares cells, not button numbers, so the highlight disappears when the other half is
        // shown and returns with its own half.
        const bool selected = day != 0 && cell == g.selected;
        BUTTON_SetFont(w, &GUI_Font30);
        BUTTON_SetText(w, text);
        BUTTON_SetBkColor(w, BUTTON_CI_UNPRESSED, selected ? SETTING_CHOSEN : day != 0 ? kCellFace : GUI_WHITE);
        BUTTON_SetBkColor(w, BUTTON_CI_PRESSED, SETTING_CHOSEN);
        BUTTON_SetTextColor(w, BUTTON_CI_UNPRESSED, selected ? GUI_WHITE : GUI_BLACK);
        BUTTON_SetTextColor(w, BUTTON_CI_PRESSED, GUI_WHITE);
    }
}

void paint_child(WM_HWIN window)
{
    const UiSavedDrawState saved;
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    GUI_SetTextMode(GUI_TM_TRANS);
    GUI_SetColor(GUI_BLACK);
    // A month outside 1 to 12 takes the first name instead of reading past the table.
    const std::uint16_t month_text = g.month >= 1 && g.month <= kLastMonth ? kMonthText[g.month - 1] : kMonthText[0];
    // Rectangle edges are inclusive, hence the - 1 on the right and bottom.
    const GUI_RECT month_box{kMonthNameX, kArrowY, kMonthNameX + kMonthNameWidth - 1, kArrowY + kArrowSize - 1};
    GUI_SetFont(UI_FontToFit(UI_GetText(month_text), kMonthNameWidth, &GUI_Font32));
    GUI_DispStringInRect(UI_GetText(month_text), &month_box, GUI_TA_CENTER);
    char year[8];
    std::snprintf(year, sizeof year, "%d", static_cast<int>(g.year));
    const GUI_RECT year_box{kYearX, kArrowY, kYearX + kYearWidth - 1, kArrowY + kArrowSize - 1};
    GUI_SetFont(&GUI_Font32);
    GUI_DispStringInRect(year, &year_box, GUI_TA_CENTER);
    GUI_SetFont(&GUI_Font16);
    for (std::size_t c = 0; c < kColumns; ++c) {
        char name[16];
        first_chars(name, sizeof name, UI_GetText(kWeekdayText[c]), 3);
        const int x = kGridX + kCellPitchX * static_cast<int>(c);
        const GUI_RECT box{x, kWeekdayY, x + kCellWidth - 1, kWeekdayY + kWeekdayHeight - 1};
        GUI_DispStringInRect(name, &box, GUI_TA_CENTER);
    }
    GUI_SetColor(kGridLine);
    // The frame runs just outside the cells: from x 16 to 508, where the last column ends at 503,
    // and from y 84 to 290, where the third row ends at 285.
    GUI_DrawRect(kGridX - 4, kGridY - 4, kGridX + kCellPitchX * static_cast<int>(kColumns) - 2,
                 kGridY + 3 * kCellPitchY - 2);
    UI_DrawLayout(window, &g_child.layout, g_child.runtime.data());
    // Must follow UI_DrawLayout: paint_day_buttons() skips buttons without a widget, and its
    // colours are meant to be the last ones applied.
    paint_day_buttons();
}

// Window procedure of the calendar. It paints by itself and hands everything else to the screen's
// own callback.
void child_cb(WM_MESSAGE* msg)
{
    if (msg == nullptr) return;
    if (msg->MsgId == WM_PAINT) {
        paint_child(msg->hWin);
        return;
    }
    // The buttons' touches reach the screen as the main window's would.
    gScreenWindow_Callback(msg);
}

void day_pressed(std::uint32_t index, std::uintptr_t, std::uint32_t)
{
    // The same button means another day in each half: button 0 is cell 0 in the upper half and
    // cell 21 in the lower one. Blank buttons are ignored here, as they are clickable like the
    // others.
    const std::size_t cell = cell_of_button(index);
    if (cell >= DATE_GRID_CELLS || g.grid[cell] == 0) return;
    g.selected = cell;
    g.day = g.grid[cell];
    WM_InvalidateWindow(g.child);
}

// Handles the arrows, the half buttons and the format button. Each case changes only the edited
// state and then asks for a repaint of the child window.
void step(std::uint32_t id, std::uintptr_t, std::uint32_t)
{
    switch (id) {
    case DATE_YEAR_PREVIOUS_ID:
        // The year stops at its limits. Even at a limit show_month() runs, so the press still
        // returns the selection to day 1.
        if (g.year > g.lowest) --g.year;
        show_month();
        break;
    case DATE_YEAR_NEXT_ID:
        if (g.year < g.highest) ++g.year;
        show_month();
        break;
    case DATE_MONTH_PREVIOUS_ID:
        // Months do not roll over into the neighbouring year: January stays January here, and
        // December stays December below.
        if (g.month > 1) --g.month;
        show_month();
        break;
    case DATE_MONTH_NEXT_ID:
        if (g.month < kLastMonth) ++g.month;
        show_month();
        break;
    case DATE_UPPER_HALF_ID: g.half = kUpper; break;
    case DATE_LOWER_HALF_ID: g.half = kLower; break;
    case DATE_FORMAT_ID: g.format = g.format == DATE_FORMAT_MONTH_FIRST ? DATE_FORMAT_DAY_FIRST : DATE_FORMAT_MONTH_FIRST; break;
    default: return;
    }
    WM_InvalidateWindow(g.child);
}

void save(std::uint32_t, std::uintptr_t, std::uint32_t)
{
    // The format is stored on its own, whatever the check of the year decides.
    gSetting_Store8(DATE_FORMAT, g.format, kSettingDateFormat);
    // The clock counts years from DATE_YEAR_FIRST in one byte, so the offset is checked as an int
    // before it is narrowed.
    const int year = static_cast<int>(g.year) - DATE_YEAR_FIRST;
    if (year < RTC_YEAR_LIMIT && year >= static_cast<int>(g.lowest) - DATE_YEAR_FIRST) {
        const ClockDate date{g.day, g.month, static_cast<std::uint8_t>(year)};
        ClockDate old{};
        // The old date has to be read before the clock is set, because the notices carry both the
        // new and the old value.
        RTC_dateGet(RTC_getAO(), &old);
        // Only changed fields are announced. Going from 31 March to 1 April of one year sends a
        // day and a month notice but no year notice.
        if (date.day != old.day) CAN_Send_Setting_Changed(kSettingDay, date.day, old.day);
        if (date.month != old.month) CAN_Send_Setting_Changed(kSettingMonth, date.month, old.month);
        if (date.year != old.year) CAN_Send_Setting_Changed(kSettingYear, date.year, old.year);
        RTC_dateSet(RTC_getAO(), date);
        NVM_paramSetValue(DATE_MESSAGES_PENDING, 1);
    }
    UI_ShowPopup(SCREEN_SET_DATE, kPopupDateSaved);
}

// Loads the edited state from the parameters and the clock, so unsaved changes of an earlier visit
// are dropped.
void enter()
{
    // The stored limits can narrow the range of years but not widen it beyond DATE_YEAR_FIRST to
    // DATE_YEAR_LAST.
    g.lowest = static_cast<std::uint16_t>(std::max<std::uint32_t>(NVM_paramGetValue(YEAR_BASE), DATE_YEAR_FIRST));
    g.highest = static_cast<std::uint16_t>(std::min<std::uint32_t>(NVM_paramGetValue(YEAR_LIMIT), DATE_YEAR_LAST));
    // Any stored value other than month-first counts as day-first, so format holds one of the two
    // values the button toggles between.
    g.format = NVM_paramGetValue(DATE_FORMAT) == DATE_FORMAT_MONTH_FIRST ? DATE_FORMAT_MONTH_FIRST : DATE_FORMAT_DAY_FIRST;
    ClockDate today{};
    RTC_dateGet(RTC_getAO(), &today);
    g.month = today.month >= 1 && today.month <= kLastMonth ? today.month : 1;
    g.year = static_cast<std::uint16_t>(DATE_YEAR_FIRST + today.year);
    // The grid needs month and year set, and select_day() needs the grid. A clock day that the
    // month does not have falls back to day 1.
    build_grid();
    if (!select_day(today.day)) select_day(1);
}

// Removes the widgets before their parent window: deleting a window deletes its children too, so
// the other way round the layout would be left with handles of widgets already gone.
void delete_child(WM_HWIN window)
{
    UI_DeleteLayout(window, &g_child.layout, g_child.runtime.data());
    if (g.child != 0) WM_DeleteWindow(g.child);
    // Cleared so that paint() makes a new window on the next entry.
    g.child = 0;
}

}  // namespace

namespace {
// The page as gSetting_DispatchEvent takes it: the calendar is a child
// window of its own, made on entry once the title is drawn.
struct DateShape : SettingShape {
    // Lives for a single event, as the handler builds a new shape each time. It is true in paint()
    // only when entered() ran in the same dispatch, so later repaints do not create the child
    // again.
    bool entering = false;

    void entered(const UiEvent&)
    {
        // Has to come before the child window exists, since its first paint already reads the
        // month, the grid and the selection.
        enter();
        entering = true;
    }
    void paint(WM_HWIN window)
    {
        GUI_SetBkColor(GUI_WHITE);
        GUI_Clear();
        gCommon_DrawTitledLayout(window, kTextTitle, 0);
        if (entering && g.child == 0)
            g.child = WM_CreateWindowAsChild(0, kChildY, kChildWidth, kChildHeight, window, WM_CF_SHOW, child_cb, 0);
        entering = false;
    }
    static const UiScreenLayout* pressed(const UiEvent&) { return &g_child.layout; }
    static const UiScreenLayout* released(const UiEvent&) { return &g_child.layout; }
    // A keypad may still be open over the page, so it is closed along with the calendar.
    static void left(const UiEvent& event)
    {
        UI_PasscodeKeypadClose();
        delete_child(event.window);
    }
};
}  // namespace

int gEvSetDateHandler(std::size_t, const UiEvent* event)
{
    DateShape shape;
    return gSetting_DispatchEvent(shape, event);
}

// Returns 0 both for an empty cell and for an index past the grid.
std::uint8_t gDate_GridDay(std::size_t cell) { return cell < DATE_GRID_CELLS ? g.grid[cell] : 0; }
std::size_t gDate_SelectedCell() { return g.selected; }
std::uint8_t gDate_ShownHalf() { return g.half; }
std::uint8_t gDate_GetMonth() { return g.month; }
std::uint16_t gDate_GetYear() { return g.year; }
std::uint8_t gDate_GetDay() { return g.day; }
std::uint8_t gDate_GetFormatChoice() { return g.format; }
std::uint16_t gDate_LowestYear() { return g.lowest; }
std::uint16_t gDate_HighestYear() { return g.highest; }
WM_HWIN gDate_GetChildWindow() { return g.child; }

// Forgets state and handles without deleting any window, so it does not replace delete_child() for
// a calendar that is still open.
void gDate_Reset()
{
    g = DateState{};
    for (UiElementState& s : g_day_states) s.widget = 0;
    for (UiElementState& s : g_other_states) s.widget = 0;
}
