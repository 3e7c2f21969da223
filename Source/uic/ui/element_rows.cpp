// Touchable list rows: kinds 7 and 22 (list rows) and 19 and 25 (menu rows),
// their widget callbacks and the small table through which they find
// themselves.

#include "ui/element_kinds.h"

#include "control/audio/audio_ao.h"
#include "gui/button.h"
#include "gui/fonts.h"
#include "params/param_ids.h"
#include "screens/settings/diagnostics/blower_type.h"
#include "screens/settings/clock_language/language.h"
#include "screens/settings/diagnostics/tech_modes.h"
#include "screens/settings/diagnostics/vat_tuning.h"
#include "ui/screen_router.h"
#include "ui/screen_table.h"
#include "ui/ui_common.h"
#include "ui/ui_images.h"
#include "ui/ui_text.h"
#include "ui/ui_utils.h"

#include <array>
#include <cstdio>

namespace {

// Positions inside the row widget.
constexpr int kListRowIndent = 20;   // kinds 7, 22: widget at x + 20, width - 20
// Unlike list rows, menu rows become wider than their descriptor says: x 10 and width 300 give a
// widget at 90 that is 330 wide, while a list row gets one at 30 that is 280 wide.
constexpr int kMenuRowIndent = 80;   // kinds 19, 25: widget at x + 80, width + 30
constexpr int kMenuRowExtra = 30;
constexpr int kBulletX = 10;
constexpr int kListBulletY = 10;
constexpr int kMenuBulletY = 5;
constexpr int kLanguageBulletX = 0;
constexpr int kSeparatorX = 40;
constexpr int kTextX = 50;
constexpr int kSuffixX = 535;
constexpr int kSuffixGap = 5;

// Recommended filtration rows of the filtration menu (screen 61).
constexpr std::uint16_t kTextDisposeOil = 1001;
constexpr std::uint16_t kTextExpressFilter = 1118;
constexpr std::uint16_t kTextQuickFilter = 29;
constexpr std::uint32_t kCustomerExpress = 1;

enum class RowKind : std::uint8_t { list, list2, menu, menu2 };

// Ties a widget handle to the row's descriptor and record, because a window callback receives only
// the handle. A zero widget marks a free entry. The pointers are borrowed and must outlive the
// row.
struct RowEntry {
    WM_HWIN widget = 0;
    const UiRowDesc* desc = nullptr;
    UiElementState* record = nullptr;
    int y = 0;
    int x = 0;
    RowKind kind = RowKind::list;
};

std::array<RowEntry, UI_ROW_TABLE_SIZE> g_rows{};
std::size_t g_row_count = 0;
// Set on release, before the row's action runs, so the action can already ask which row was
// touched.
WM_HWIN g_clicked_row = 0;
WM_HWIN g_clicked_menu_row = 0;

bool is_menu(RowKind k) { return k == RowKind::menu || k == RowKind::menu2; }

// First free entry, so a row registered after a deletion never takes the
// place of a live one.
void register_row(const RowEntry& row)
{
    for (RowEntry& e : g_rows) {
        if (e.widget == 0) {
            e = row;
            ++g_row_count;
            return;
        }
    }
}

RowEntry* find_row(WM_HWIN widget)
{
    // Free entries hold handle 0, so without this test a zero handle would match the first free
    // one.
    if (widget == 0) return nullptr;
    for (RowEntry& e : g_rows) {
        if (e.widget == widget) return &e;
    }
    return nullptr;
}

// The index of a registered row among the registered rows, in table order.
int registered_index(WM_HWIN widget)
{
    int n = 0;
    for (const RowEntry& e : g_rows) {
        // Free entries are skipped without being counted: with entries used, free, used, the third
        // one has index 1.
        if (e.widget == 0) continue;
        if (e.widget == widget) return n;
        ++n;
    }
    return -1;
}

WM_CALLBACK* callback_of(RowKind k)
{
    switch (k) {
    case RowKind::list: return UI_ListRowCb;
    case RowKind::list2: return UI_ListRow2Cb;
    case RowKind::menu: return UI_MenuRowCb;
    case RowKind::menu2: return UI_MenuRow2Cb;
    }
    // Reached only by a value outside the enumerators.
    return UI_ListRowCb;
}

// Common draw path of the four row kinds. The first draw creates the button, installs the kind's
// callback and registers the row; later draws only invalidate the widget. The visible content is
// painted by paint_row when the paint message arrives.
int draw_row(WM_HWIN window, const void* desc, void* record, int x, int y, RowKind kind)
{
    const auto* d = static_cast<const UiRowDesc*>(desc);
    auto* rec = static_cast<UiElementState*>(record);
    if (d == nullptr || rec == nullptr) return -1;
    if (rec->widget == 0) {
        const bool menu = is_menu(kind);
        const int wx = x + (menu ? kMenuRowIndent : kListRowIndent);
        const int ww = menu ? d->width + kMenuRowExtra : d->width - kListRowIndent;
        rec->widget = BUTTON_CreateEx(wx, y, ww, d->height, window, WM_CF_SHOW, 0, static_cast<int>(rec->id));
        if (rec->widget == 0) return -1;
        if (kind != RowKind::list2) BUTTON_SetBkColor(rec->widget, BUTTON_CI_PRESSED, UI_COLOR_ROW_PRESSED);
        WM_SetCallback(rec->widget, callback_of(kind));
        register_row(RowEntry{rec->widget, d, rec, y, x, kind});
    } else {
        WM_InvalidateWindow(rec->widget);
    }
    return static_cast<int>(d->result);
}

// The dispose row depends on its own pending value alone. For the others the filter state must be
// above 1, and the customer type decides which single row qualifies: type 1 marks text 1118, other
// types mark text 29.
bool recommended_filtration(std::uint32_t text_id)
{
    if (text_id == kTextDisposeOil) return NVM_paramGetValue(OQS_DISPOSE_PENDING) == 1;
    const bool smart_due = NVM_paramGetValue(SYS_KT2600_SMART_FILTER_STATE) > 1;
    if (NVM_paramGetValue(CUSTOMER_TYPE) == kCustomerExpress) return text_id == kTextExpressFilter && smart_due;
    return text_id == kTextQuickFilter && smart_due;
}

const GUI_BITMAP* bullet(const UiElementState& rec)
{
    // Highlight is tested before grey, so a row with both flags shows the pressed bullet.
    if ((rec.flags & UI_FLAG_HIGHLIGHT) != 0) return &bmBulletPressed;
    if ((rec.flags & UI_FLAG_GREYED) != 0) return &bmBulletGreyed;
    return &bmBulletNormal;
}

// The language list marks the row of the language being edited.
void draw_language_bullet(const RowEntry& row)
{
    // The place counts registered rows in table order, whatever their kind, so it matches the
    // language list only while the rows are registered in list order.
    const int place = registered_index(row.widget);
    if (place < 0) return;
    const bool mine = gLanguage_IsPlaceMarked(static_cast<std::size_t>(place)) != 0;
    GUI_DrawBitmap(mine ? &bmBulletSelected : &bmBulletNormal, kBulletX, kListBulletY);
}

// Paints the whole widget in its own coordinates, in the order background, bullet, separator,
// text. The entry's descriptor and record are read at each paint, so a flag change shows after an
// invalidate.
void paint_row(const RowEntry& row)
{
    const UiRowDesc& d = *row.desc;
    const UiElementState& rec = *row.record;
    const bool menu = is_menu(row.kind);
    const bool greyed = (rec.flags & UI_FLAG_GREYED) != 0;
    const bool disabled = menu && d.disabled != 0;

    GUI_COLOR background = GUI_WHITE;
    if (row.kind == RowKind::list && UI_GetCurrentScreen() == SCREEN_FILTRATION_MENU && recommended_filtration(d.text_id)) {
        background = UI_COLOR_YELLOW;
    }
    GUI_SetBkColor(background);
    GUI_Clear();

    // Only the second menu style carries its own string; the other kinds look theirs up by text
    // id.
    const char* text = row.kind == RowKind::menu2 ? d.text : UI_GetText(static_cast<std::uint16_t>(d.text_id));
    const bool has_text = text != nullptr && text[0] != '\0';
    GUI_SetColor(GUI_BLACK);
    switch (row.kind) {
    case RowKind::list:
        GUI_DrawBitmap(bullet(rec), kBulletX, kListBulletY);
        break;
    case RowKind::list2:
        draw_language_bullet(row);
        // The pressed bullet is drawn in addition to the language mark and further left, so the
        // mark is still drawn during a touch.
        if ((rec.flags & UI_FLAG_HIGHLIGHT) != 0) GUI_DrawBitmap(&bmBulletPressed, kLanguageBulletX, kListBulletY);
        break;
    case RowKind::menu:
    case RowKind::menu2:
        if (has_text) GUI_DrawBitmap(bullet(rec), kBulletX, kMenuBulletY);
        if (disabled) {
            // This colour stays set for the separator below, so a disabled menu row also gets a
            // grey line.
            GUI_SetColor(UI_COLOR_GREYED);
            GUI_DrawBitmap(&bmBulletDisabled, kBulletX, kMenuBulletY);
        }
        break;
    }

    // Menu rows have a one-pixel line at the bottom edge. List rows have a bar at the top that
    // covers pixel rows 0 and 1, since GUI_FillRect includes both corners.
    if (menu) {
        GUI_DrawHLine(d.height - 1, kSeparatorX, d.width + 20);
    } else {
        GUI_SetColor(GUI_BLACK);
        GUI_FillRect(kSeparatorX, 0, d.width + 1, 1);
    }

    // A row without text still has its background and separator by now.
    if (!has_text) return;
    GUI_SetFont(UI_RowFont());
    GUI_SetTextMode(GUI_TM_TRANS);
    GUI_SetTextAlign(GUI_TA_LEFT | GUI_TA_TOP);
    GUI_SetColor(greyed || disabled ? UI_COLOR_GREYED : GUI_BLACK);
    if (menu) {
        // A long label (some languages) shrinks rather than run into the value.
        const int label_end = d.text_callback != nullptr ? kSuffixX - kSuffixGap : d.width + kMenuRowExtra;
        // With a value the label must end at 535 - 5 = 530, which leaves 480 pixels from x 50.
        // Without one it may use the whole widget: a descriptor width of 600 leaves 630 - 50 =
        // 580.
        const GUI_FONT* label_font = UI_FontToFit(text, label_end - kTextX, UI_RowFont());
        GUI_SetFont(label_font);
        // Centres a shrunken label within the height of the normal row font, so it stays level
        // with the value: heights of 26 and 20 would put it at y 3.
        GUI_DispStringAt(text, kTextX, (GUI_GetYSizeOfFont(UI_RowFont()) - GUI_GetYSizeOfFont(label_font)) / 2);
        GUI_SetFont(UI_RowFont());
        if (d.text_callback != nullptr) {
            const char* suffix = d.text_callback(0, d.text_id, 0);
            char line[96];
            // snprintf cuts a long value to fit the buffer, and a null value leaves just the dash.
            std::snprintf(line, sizeof line, " - %s", suffix != nullptr ? suffix : "");
            GUI_DispStringAt(line, kSuffixX, 0);
        }
    } else {
        // The fitted font is selected before the height is read, because GUI_GetFontSizeY reports
        // the current font. A width of 400 leaves 400 - 20 - 50 = 330 pixels for the text.
        GUI_SetFont(UI_FontToFit(text, d.width - kListRowIndent - kTextX, UI_RowFont()));
        GUI_DispStringAt(text, kTextX, (d.height - GUI_GetFontSizeY()) / 2);
    }
}

void open_keypad_for(const UiElementState& rec)
{
    // These screens get their own call first; the keypad event then follows on every screen.
    switch (UI_GetCurrentScreen()) {
    case SCREEN_VAT_TUNING: gVatTuning_OnParamButton(); break;
    case SCREEN_TECH_MODES: gTechModes_OnPasscodeButton(); break;
    case SCREEN_BLOWER_TYPE: gBlowerType_Show(); break;
    default: break;
    }
    UiEvent e{UI_EVT_OPEN_KEYPAD, 0, rec.target, 0, UI_GetScreenWindow()};
    UI_DispatchScreenEvent(UI_EVENT_SIZE, &e);
}

// Nothing of the row may be touched after the action: a switch deletes it.
void act(const RowEntry& row)
{
    // The first matching case wins: keypad, callback, row event, then screen switch. The keypad
    // option and the row event count for menu rows only, so a list row either calls its callback
    // or switches.
    UiElementState& rec = *row.record;
    const bool menu = is_menu(row.kind);
    if (menu && (row.desc->options & UI_OPT_KEYPAD) != 0) {
        open_keypad_for(rec);
    } else if ((rec.flags & UI_FLAG_CALLBACK) != 0) {
        // With the callback flag set but no function, the release does nothing; it does not fall
        // through to a switch.
        if (rec.callback != nullptr) rec.callback(rec.target, static_cast<std::uintptr_t>(rec.widget), rec.flags);
    } else if (menu && (rec.flags & UI_FLAG_ROW_EVENT) != 0) {
        // The selection lives on this stack frame and the event carries its address, so a handler
        // must copy what it wants to keep.
        const UiRowSelection selection{rec.id, rec.target};
        const std::int32_t current = UI_GetCurrentScreen();
        UiEvent e{UI_EVT_ROW_SELECTED, static_cast<std::uint32_t>(current), static_cast<std::uint32_t>(current),
                  UI_EventArg(&selection), UI_GetScreenWindow()};
        UI_GetScreenHandler(static_cast<std::uint32_t>(current))(UI_EVENT_SIZE, &e);
    } else {
        UiEvent e{UI_EVT_SWITCH, 0, rec.target, 0, UI_GetScreenWindow()};
        UI_DispatchScreenEvent(UI_EVENT_SIZE, &e);
    }
}

void touch_row(WM_MESSAGE* msg, RowEntry& row)
{
    const auto* state = static_cast<const GUI_PID_STATE*>(msg->Data.p);
    UiElementState& rec = *row.record;
    // Greyed and disabled rows leave here, before any highlight, beep or action.
    if ((rec.flags & UI_FLAG_GREYED) != 0) return;
    if (is_menu(row.kind) && row.desc->disabled != 0) return;
    if (state->Pressed != 0) {
        rec.flags |= UI_FLAG_HIGHLIGHT;
        WM_InvalidateWindow(row.widget);
        return;
    }
    // The highlight is cleared and the repaint requested before the action, since the widget may
    // be gone afterwards.
    rec.flags &= static_cast<std::uint8_t>(~UI_FLAG_HIGHLIGHT);
    WM_InvalidateWindow(row.widget);
    AUDIO_keyBeep(AUDIO_getAO(), 1);
    g_clicked_row = row.widget;
    if (is_menu(row.kind)) g_clicked_menu_row = row.widget;
    const RowEntry copy = row;  // the action may delete the row and its entry
    act(copy);
}

// Shared by all four row kinds; the table entry tells them apart. A widget without an entry is
// handled as a plain button, as are messages other than touch and paint.
void row_callback(WM_MESSAGE* msg)
{
    if (msg == nullptr) return;
    RowEntry* row = find_row(msg->hWin);
    if (msg->MsgId == WM_TOUCH && msg->Data.p != nullptr) {
        // Runs before the row is examined, so touching a greyed or disabled row also counts as
        // activity.
        gCommon_RestartInactivityTimer();
        if (row == nullptr) {
            BUTTON_Callback(msg);
            return;
        }
        touch_row(msg, *row);
        return;
    }
    if (msg->MsgId == WM_PAINT && row != nullptr) {
        paint_row(*row);
        return;
    }
    BUTTON_Callback(msg);
}

}  // namespace

int UI_DrawListRowElement(WM_HWIN w, const void* d, void* r, int x, int y) { return draw_row(w, d, r, x, y, RowKind::list); }
int UI_DrawListRow2Element(WM_HWIN w, const void* d, void* r, int x, int y) { return draw_row(w, d, r, x, y, RowKind::list2); }
int UI_DrawMenuRowElement(WM_HWIN w, const void* d, void* r, int x, int y) { return draw_row(w, d, r, x, y, RowKind::menu); }
int UI_DrawMenuRow2Element(WM_HWIN w, const void* d, void* r, int x, int y) { return draw_row(w, d, r, x, y, RowKind::menu2); }

void UI_DeleteListRowElement(void* record)
{
    auto* rec = static_cast<UiElementState*>(record);
    if (rec == nullptr) return;
    // Deleting any row forgets the clicked row, even if a different one was clicked.
    g_clicked_row = 0;
    // The entry is released while the record still holds the handle, which find_row needs. The
    // count drops only if an entry was found, and the widget is deleted either way.
    if (RowEntry* e = find_row(rec->widget); e != nullptr) {
        *e = RowEntry{};
        --g_row_count;
    }
    if (rec->widget != 0) WM_DeleteWindow(rec->widget);
    rec->widget = 0;
}

void UI_ListRowCb(WM_MESSAGE* msg) { row_callback(msg); }
void UI_ListRow2Cb(WM_MESSAGE* msg) { row_callback(msg); }
void UI_MenuRowCb(WM_MESSAGE* msg) { row_callback(msg); }
void UI_MenuRow2Cb(WM_MESSAGE* msg) { row_callback(msg); }

WM_HWIN UI_GetClickedRow() { return g_clicked_row; }
WM_HWIN UI_GetClickedMenuRow() { return g_clicked_menu_row; }
std::size_t UI_RowCount() { return g_row_count; }

// Clears the bookkeeping only. No widget is deleted and no record is changed, so a row that still
// exists would lose its entry and act as a plain button.
void UI_ElementKindsReset()
{
    g_rows.fill(RowEntry{});
    g_row_count = 0;
    g_clicked_row = 0;
    g_clicked_menu_row = 0;
    UI_ResetLaneTable();
    UI_ResetDotPhase();
}

// Besides drawing the text, this font is the starting point for UI_FontToFit and the height
// against which shrunken menu labels are centred.
const GUI_FONT* UI_RowFont() { return &GUI_Font26; }
const GUI_FONT* UI_ValueFont() { return &GUI_Font24; }
