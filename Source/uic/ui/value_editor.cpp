// The value editor: its four types, the right-entry cursor, the limits and
// the level picture.

#include "ui/value_editor.h"

#include "gui/edit.h"
#include "gui/fonts.h"
#include "platform/rtc.h"
#include "screens/cook/recipes/recipe_edit.h"
#include "ui/element_kinds.h"
#include "ui/header_bar.h"
#include "ui/keyboard.h"
#include "ui/keypad_entry.h"
#include "ui/ui_common.h"
#include "ui/ui_images.h"
#include "ui/ui_text.h"

#include <array>
#include <cstring>

namespace {

constexpr std::int16_t kKeyW = 83;
constexpr std::int16_t kWideKeyW = 85;
constexpr std::int16_t kKeyH = 70;
constexpr std::int16_t kSideKey = 60;
// Positions are relative to the editor window. The faces of the last two keys are the bitmaps that
// paint draws at kTakeImageX, so moving a key means moving its image as well.
constexpr std::array<UiKeyDef, 14> kNumberKeys = {{
    {86, 105, kKeyW, kKeyH, "1", VALUE_KEY_DIGIT_0 + 1},
    {186, 105, kKeyW, kKeyH, "2", VALUE_KEY_DIGIT_0 + 2},
    {286, 105, kKeyW, kKeyH, "3", VALUE_KEY_DIGIT_0 + 3},
    {386, 105, kKeyW, kKeyH, "4", VALUE_KEY_DIGIT_0 + 4},
    {484, 105, kWideKeyW, kKeyH, "5", VALUE_KEY_DIGIT_0 + 5},
    {586, 105, kKeyW, kKeyH, "<---", VALUE_KEY_DELETE},
    {86, 195, kKeyW, kKeyH, "6", VALUE_KEY_DIGIT_0 + 6},
    {186, 195, kKeyW, kKeyH, "7", VALUE_KEY_DIGIT_0 + 7},
    {286, 195, kKeyW, kKeyH, "8", VALUE_KEY_DIGIT_0 + 8},
    {386, 195, kKeyW, kKeyH, "9", VALUE_KEY_DIGIT_0 + 9},
    {484, 195, kWideKeyW, kKeyH, "0", VALUE_KEY_DIGIT_0},
    {586, 195, kKeyW, kKeyH, "C", VALUE_KEY_CLEAR},
    {720, 60, kSideKey, kSideKey, "T", VALUE_KEY_TAKE},
    {720, 160, kSideKey, kSideKey, "X", VALUE_KEY_LEAVE},
}};

// The level picture's controls (window coordinates) and where their faces
// lie in the picture.
constexpr std::int16_t kArrowKey = 56;
constexpr std::int16_t kDecisionKey = 54;
constexpr std::array<UiKeyDef, 4> kLevelKeys = {{
    {470, 63, kArrowKey, kArrowKey, "", VALUE_KEY_UP},
    {470, 160, kArrowKey, kArrowKey, "", VALUE_KEY_DOWN},
    {375, 250, kDecisionKey, kDecisionKey, "", VALUE_KEY_ACCEPT},
    {475, 250, kDecisionKey, kDecisionKey, "", VALUE_KEY_CANCEL},
}};
struct Face {
    int id, x, y, size;
};
// Relative to the picture, which is drawn at kPictureX. The face of the up arrow therefore starts
// at 350 + 124 = 474 in the window, while its touch key starts at 470: the two tables are close
// but not equal, and have to be changed together.
constexpr std::array<Face, 4> kFaces = {{
    {VALUE_KEY_UP, 124, 64, kArrowKey},
    {VALUE_KEY_DOWN, 124, 164, kArrowKey},
    {VALUE_KEY_ACCEPT, 20, 250, kDecisionKey},
    {VALUE_KEY_CANCEL, 120, 250, kDecisionKey},
}};

constexpr std::int16_t kChoiceKey = 100;
constexpr std::array<UiKeyDef, 2> kOnOffKeys = {{
    {200, 90, kChoiceKey, kChoiceKey, "", VALUE_KEY_ON},
    {500, 90, kChoiceKey, kChoiceKey, "", VALUE_KEY_OFF},
}};

constexpr int kWindowY = 70;
constexpr int kWindowW = 800;
constexpr int kWindowH = 306;
constexpr int kFieldX = 200;
constexpr int kFieldY = 4;
constexpr int kFieldW = 400;
constexpr int kFieldH = 55;
constexpr int kFieldChars = 15;
constexpr int kTakeImageX = 710;
constexpr int kTakeImageY = 50;
constexpr int kLeaveImageY = 150;
constexpr int kPictureX = 350;
constexpr LCD_PIXELINDEX kKeyColourLo = 0x6B50;
constexpr LCD_PIXELINDEX kKeyColourHi = 0x6B5F;
constexpr GUI_COLOR kOnColour = 0x008000;
constexpr GUI_COLOR kOffColour = 0xD0D1D5;
constexpr int kChoiceRadius = 12;

constexpr std::uint16_t kTextErrorHigh = 189;
constexpr std::uint16_t kTextErrorLow = 190;
constexpr std::uint16_t kTextInvalidSeconds = 193;

constexpr std::uint32_t kLevelMax = 9;
constexpr std::uint32_t kSecondsMax = 59;
// Character positions of the time text "mm:ss".
constexpr int kMinTens = 0;
constexpr int kMinUnits = 1;
constexpr int kSecTens = 3;
constexpr int kSecUnits = 4;

struct EditorState {
    // Borrowed from the caller and still set after the editor closes, so the row must outlive
    // later calls such as UI_ValueEditorApply.
    ValueEditorRow* row = nullptr;
    bool open = false;
    int pressed_key = 0;
    bool highlight = false;
    GUI_RECT highlight_area{};  // picture coordinates
    const GUI_LZF_PICTURE* picture = &picLevelPicture;
    bool picture_ready = false;
    GUI_BITMAP unpacked{};
};
EditorState g;
// Room for 200 x 306 pixels of two bytes each. The unpacked bitmap is decoded into this buffer, so
// there is one level picture at a time.
std::array<std::uint8_t, 200 * 306 * 2> g_picture_pixels{};

UiKeyboardShared& kb() { return UI_KeyboardShared(); }

// Unpacks the picture at the first paint that needs it and reuses the result. A picture too large
// for the buffer is not decoded and gives nullptr; after a failed decode the next paint tries
// again.
const GUI_BITMAP* level_picture()
{
    if (!g.picture_ready && g.picture != nullptr && g.picture->XSize * g.picture->YSize * 2u <= g_picture_pixels.size())
        g.picture_ready = GUI_LZF_Decode(g.picture, g_picture_pixels, &g.unpacked) != 0;
    return g.picture_ready ? &g.unpacked : nullptr;
}

void show_text()
{
    if (kb().edit != 0 && g.row != nullptr) EDIT_SetText(kb().edit, g.row->text);
}

// Only the field is overwritten, not the row's text, so the digits typed so far come back with the
// next show_text.
void show_message(std::uint16_t text)
{
    if (kb().edit != 0) EDIT_SetText(kb().edit, UI_GetText(text));
    UI_KeypadSetFieldText(text);
}

int digit(char c) { return c - '0'; }

// The keys and the entry field go before the window that holds them, and each handle is zeroed so
// that the next open creates new ones. The setter is not called here.
void delete_editor()
{
    UI_KeyboardDeleteKeys();
    if (kb().edit != 0) WM_DeleteWindow(kb().edit);
    kb().edit = 0;
    if (kb().window != 0) WM_DeleteWindow(kb().window);
    kb().window = 0;
    g.open = false;
    g.pressed_key = 0;
    g.highlight = false;
}

// A close by a key: the row's setter gets the value once.
void close_editor()
{
    // The row is kept in a local and the window is deleted before the setter runs, so a setter
    // that opens another editor does not have it deleted on return.
    ValueEditorRow* row = g.row;
    if (row != nullptr) row->cursor = 0;
    delete_editor();
    if (row != nullptr && row->setter != nullptr) row->setter(row->value);
}

// ---- type 0: mm:ss, digits from the right ----

void shift_time(char* t, int from, char d)
{
    // The digits from position `from` on move one place left; d comes last.
    constexpr std::array<int, 4> kDigits = {kMinTens, kMinUnits, kSecTens, kSecUnits};
    // The index runs over digit positions, so the colon is stepped over. "12:34" with 5 from
    // kMinTens becomes "23:45"; from kMinUnits it becomes "13:45", with the first digit kept.
    for (std::size_t i = 0; i + 1 < kDigits.size(); ++i) {
        if (kDigits[i] < from) continue;
        t[kDigits[i]] = t[kDigits[i + 1]];
    }
    t[kSecUnits] = d;
}

// The cursor is a character position plus one: 5 and 4 are the seconds, 2 and 1 the minutes, and 3
// is left out because the colon is there. It runs 5, 4, 2, 1 and back to 5.
void time_key(ValueEditorRow& r, int id)
{
    char* t = r.text;
    if (id >= VALUE_KEY_DIGIT_0 && id <= VALUE_KEY_DIGIT_0 + 9) {
        const char d = static_cast<char>('0' + (id - VALUE_KEY_DIGIT_0));
        // From "00:00", the keys 1, 2, 3, 4 give "00:01", "00:12", "01:23" and "12:34". With the
        // cursor at 0, which a close leaves behind, the digit is dropped and only the cursor is
        // set.
        switch (r.cursor) {
        case 5: shift_time(t, kMinTens, d); r.cursor = 4; break;
        case 4: shift_time(t, kMinTens, d); r.cursor = 2; break;
        case 2: shift_time(t, kMinUnits, d); r.cursor = 1; break;
        case 1: shift_time(t, kMinTens, d); r.cursor = 5; break;
        default: r.cursor = 5; break;
        }
        show_text();
        return;
    }
    switch (id) {
    case VALUE_KEY_DELETE:
        switch (r.cursor) {
        case 5: t[kSecUnits] = '0'; r.cursor = 4; break;
        case 4: t[kSecTens] = '0'; r.cursor = 2; break;
        case 2: t[kMinUnits] = '0'; r.cursor = 1; break;
        case 1: t[kMinTens] = '0'; r.cursor = 5; break;
        default: break;
        }
        show_text();
        return;
    case VALUE_KEY_CLEAR:
        std::memcpy(t, "00:00", sizeof r.text);
        r.cursor = 5;
        show_text();
        return;
    case VALUE_KEY_TAKE: {
        const auto seconds = static_cast<std::uint32_t>(digit(t[kSecTens]) * 10 + digit(t[kSecUnits]));
        const auto minutes = static_cast<std::uint32_t>(digit(t[kMinTens]) * 10 + digit(t[kMinUnits]));
        const std::uint32_t time = minutes * SECONDS_PER_MINUTE + seconds;
        // A zero time is let through below the minimum for this one entry.
        const bool shake2_zero = time == 0 && gRecipeEdit_IsShake2TimeEntry() != 0;
        // Two typed digits can reach 99, so the seconds are checked on their own first: "01:75" is
        // refused and not read as 2:15. After a refusal the editor stays open.
        if (seconds > kSecondsMax) {
            show_message(kTextInvalidSeconds);
        } else if (time >= r.maximum) {
            show_message(kTextErrorHigh);
        } else if (time < r.minimum && !shake2_zero) {
            show_message(kTextErrorLow);
        } else {
            r.value = time;
            close_editor();
        }
        return;
    }
    case VALUE_KEY_LEAVE:
        // r.value is written only when an entry is taken, so the setter gets the value the row had
        // at opening.
        close_editor();
        return;
    default:
        return;
    }
}

// ---- type 1: three digits ----

void number_key(ValueEditorRow& r, int id)
{
    char* t = r.text;
    if (id >= VALUE_KEY_DIGIT_0 && id <= VALUE_KEY_DIGIT_0 + 9) {
        // As in time_key, a cursor of 0 takes no digit and only starts the entry. Otherwise the
        // digits shift left: from "000", the keys 4 and 5 give "004" and "045".
        if (r.cursor == 0) {
            r.cursor = 3;
        } else {
            t[0] = t[1];
            t[1] = t[2];
            t[2] = static_cast<char>('0' + (id - VALUE_KEY_DIGIT_0));
            r.cursor = r.cursor == 3 ? 2 : r.cursor == 2 ? 1 : 3;
        }
        show_text();
        return;
    }
    switch (id) {
    case VALUE_KEY_DELETE:
        if (r.cursor >= 1 && r.cursor <= 3) {
            // The cursor is the digit's index plus one, so 3 clears the last digit. It then moves
            // left, and from 1 back to 3.
            t[r.cursor - 1] = '0';
            r.cursor = r.cursor == 1 ? 3 : r.cursor == 2 ? 1 : 2;
        }
        show_text();
        return;
    case VALUE_KEY_CLEAR:
        std::memcpy(t, "000", 4);
        r.cursor = 3;
        show_text();
        return;
    case VALUE_KEY_TAKE: {
        const auto n = static_cast<std::uint32_t>(digit(t[0]) * 100 + digit(t[1]) * 10 + digit(t[2]));
        if (n > r.maximum) {
            show_message(kTextErrorHigh);
        } else if (n < r.minimum) {
            show_message(kTextErrorLow);
        } else {
            r.value = n;
            close_editor();
        }
        return;
    }
    case VALUE_KEY_LEAVE:
        r.value = r.saved;
        close_editor();
        return;
    default:
        return;
    }
}

// ---- type 2: the level ----

void level_key(ValueEditorRow& r, int id)
{
    switch (id) {
    case VALUE_KEY_UP:
        if (r.saved < kLevelMax) ++r.saved;
        break;
    case VALUE_KEY_DOWN:
        if (r.saved > 0) --r.saved;
        break;
    case VALUE_KEY_ACCEPT:
        r.value = r.saved;
        close_editor();
        return;
    case VALUE_KEY_CANCEL:
        close_editor();
        return;
    default:
        break;
    }
    if (kb().window != 0) WM_InvalidateWindow(kb().window);
}

void pressed(WM_HWIN window, int id)
{
    g.pressed_key = id;
    if (g.row == nullptr) return;
    for (const Face& f : kFaces) {
        if (f.id != id || g.row->type != VALUE_EDITOR_LEVEL) continue;
        g.highlight = true;
        // The picture starts at the window's top edge, so only x differs between the two
        // rectangles. Both include their last pixel, hence the - 1.
        g.highlight_area = GUI_RECT{f.x, f.y, f.x + f.size - 1, f.y + f.size - 1};
        const GUI_RECT r{kPictureX + f.x, f.y, kPictureX + f.x + f.size - 1, f.y + f.size - 1};
        WM_InvalidateRect(window, &r);
        return;
    }
    // The choice is stored on the press, so the repaint shows it while the key is held; the
    // release closes the editor and hands it to the setter.
    if (id == VALUE_KEY_ON) g.row->value = 1;
    if (id == VALUE_KEY_OFF) g.row->value = 0;
    WM_InvalidateWindow(window);
}

void released(WM_HWIN window, int id)
{
    if (kb().edit != 0) WM_SetFocus(kb().edit);
    g.pressed_key = 0;
    // This range test relies on the VALUE_KEY_ ids running from the digits to VALUE_KEY_OFF
    // without other ids between them.
    if (id < VALUE_KEY_DIGIT_0 || id > VALUE_KEY_OFF || g.row == nullptr) return;
    ValueEditorRow& r = *g.row;
    switch (r.type) {
    case VALUE_EDITOR_TIME:
        time_key(r, id);
        break;
    case VALUE_EDITOR_NUMBER:
        number_key(r, id);
        break;
    case VALUE_EDITOR_LEVEL:
        level_key(r, id);
        return;
    case VALUE_EDITOR_ON_OFF:
        close_editor();
        return;
    default:
        return;
    }
    // A key that closed the editor has set the shared handle to 0, so the deleted window is not
    // invalidated.
    if (kb().window == window) WM_InvalidateWindow(window);
}

// ---- painting ----

int keypad_id(int id)
{
    // gKeypad_DrawKeys uses the keypad's own key ids. 0 stands for no pressed key, and also for
    // take and leave, which paint draws as bitmaps.
    if (id >= VALUE_KEY_DIGIT_0 && id <= VALUE_KEY_DIGIT_0 + 9) return UI_KEY_DIGIT_0 + (id - VALUE_KEY_DIGIT_0);
    if (id == VALUE_KEY_CLEAR) return UI_KEY_CLEAR;
    if (id == VALUE_KEY_DELETE) return UI_KEY_DELETE;
    return 0;
}

void paint_level(std::uint32_t level)
{
    if (const GUI_BITMAP* picture = level_picture(); picture != nullptr) {
        GUI_DrawBitmap(picture, kPictureX, 0);
        if (g.highlight) {
            GUI_DrawBitmapKeyRange(picture, kPictureX, 0, &g.highlight_area, kKeyColourLo, kKeyColourHi,
                                   UI_COLOR_PRESSED);
            // One paint uses the highlight up, so the repaint after the release shows the plain
            // face again.
            g.highlight = false;
        }
    }
    GUI_SetColor(GUI_BLACK);
    GUI_FillRect(362, 60, 400, 218);
    GUI_SetColor(GUI_WHITE);
    GUI_FillRect(365, 63, 397, 215);
    // Each level adds 16 rows: level 0 puts the top at 208, level 9 at 64, just inside the white
    // area that starts at 63. The bar ends at 214, so level 0 still shows a thin strip.
    const int top = 208 - 16 * static_cast<int>(level);
    GUI_SetColor(GUI_GRAY);
    GUI_FillRect(366, top, 396, 214);
    // One character is enough only for levels 0 to 9.
    char text[2] = {static_cast<char>('0' + level), '\0'};
    GUI_SetColor(GUI_BLACK);
    GUI_SetFont(&GUI_Font24);
    GUI_SetTextMode(GUI_TM_TRANS);
    GUI_DispStringAt(text, 404, top);
}

void paint_on_off(std::uint32_t value)
{
    GUI_SetFont(&GUI_Font30);
    GUI_SetTextMode(GUI_TM_TRANS);
    const std::array<std::uint16_t, 2> texts = {UI_TEXT_ON, UI_TEXT_OFF};
    for (std::size_t i = 0; i < kOnOffKeys.size(); ++i) {
        const UiKeyDef& k = kOnOffKeys[i];
        // The first key is chosen for a value other than 0, the second for 0, so exactly one of
        // them is coloured as chosen.
        const bool chosen = (i == 0) == (value != 0);
        GUI_SetColor(chosen ? kOnColour : kOffColour);
        GUI_FillRoundedRect(k.x, k.y, k.x + k.width - 1, k.y + k.height - 1, kChoiceRadius);
        GUI_SetColor(chosen ? GUI_WHITE : GUI_BLACK);
        const GUI_RECT r{k.x, k.y, k.x + k.width - 1, k.y + k.height - 1};
        GUI_DispStringInRect(UI_GetText(texts[i]), &r, GUI_TA_CENTER);
    }
}

void paint()
{
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    if (g.row == nullptr) return;
    switch (g.row->type) {
    case VALUE_EDITOR_TIME:
    case VALUE_EDITOR_NUMBER:
        GUI_DrawBitmap(&bmKeypadOk, kTakeImageX, kTakeImageY);
        GUI_DrawBitmap(&bmKeypadCancel, kTakeImageX, kLeaveImageY);
        gKeypad_DrawKeys(keypad_id(g.pressed_key));
        break;
    case VALUE_EDITOR_LEVEL:
        paint_level(g.row->saved);
        break;
    case VALUE_EDITOR_ON_OFF:
        paint_on_off(g.row->value);
        break;
    default:
        break;
    }
}

void editor_window_cb(WM_MESSAGE* msg)
{
    UI_KeyWindowCb(msg, paint, [](WM_HWIN window, int id, bool down) {
        if (down)
            pressed(window, id);
        else
            released(window, id);
    });
}

// The editor's keys also keep the screen from timing out.
void editor_key_cb(WM_MESSAGE* msg)
{
    // A touch message without data reports that the touch has left the key, and does not count as
    // activity.
    if (msg->MsgId == WM_TOUCH && msg->Data.p != nullptr) gCommon_RestartInactivityTimer();
    UI_KeyButtonCb(msg);
}

}  // namespace

void UI_ValueEditorOpen(WM_HWIN parent, ValueEditorRow* row)
{
    if (row == nullptr) return;
    g.row = row;
    g.pressed_key = 0;
    g.highlight = false;
    // Gives number_key a value to go back to and level_key its starting level.
    row->saved = row->value;
    if (row->type == VALUE_EDITOR_TIME) {
        // The entry begins at zero rather than at the row's present value; leaving without taking
        // keeps that value.
        std::memcpy(row->text, "00:00", sizeof row->text);
        row->cursor = 5;
    } else if (row->type == VALUE_EDITOR_NUMBER) {
        std::memcpy(row->text, "000", 4);
        row->cursor = 3;
    }
    UiKeyboardShared& k = kb();
    // The window is shared with the keyboard. One that still exists is taken over by changing its
    // callback; a handle whose window is gone is replaced by a new window.
    if (k.window == 0 || WM_IsWindow(k.window) == 0) {
        k.window = WM_CreateWindowAsChild(0, kWindowY, kWindowW, kWindowH, parent, WM_CF_SHOW | WM_CF_STAYONTOP,
                                          editor_window_cb, 0);
    } else {
        WM_SetCallback(k.window, editor_window_cb);
    }
    if (k.window == 0) return;
    g.open = true;
    // A window taken over may still carry the keys of its last use, so they go before this type's
    // keys are built.
    UI_KeyboardDeleteKeys();
    switch (row->type) {
    case VALUE_EDITOR_LEVEL:
        UI_KeyboardBuildKeys(k.window, kLevelKeys, editor_key_cb);
        break;
    case VALUE_EDITOR_ON_OFF:
        UI_KeyboardBuildKeys(k.window, kOnOffKeys, editor_key_cb);
        break;
    default:
        if (k.edit == 0) {
            k.edit = EDIT_CreateEx(kFieldX, kFieldY, kFieldW, kFieldH, k.window, WM_CF_SHOW, 0, 0, kFieldChars);
            if (k.edit != 0) {
                EDIT_SetFont(k.edit, &GUI_Font32);
                EDIT_SetTextAlign(k.edit, GUI_TA_LEFT | GUI_TA_VCENTER);
            }
        }
        show_text();
        UI_KeyboardBuildKeys(k.window, kNumberKeys, editor_key_cb);
        break;
    }
    WM_InvalidateWindow(k.window);
    WM_InvalidateWindow(parent);
}

void UI_ValueEditorRedraw()
{
    if (g.open) WM_InvalidateWindow(kb().window);
}

// Every type's window goes, whether it has an entry field or not: a level or
// on/off editor left behind would lie over the next screen.
void UI_ValueEditorClose()
{
    // Closes without calling the setter, unlike a close by a key. A caller that wants the value
    // passed on uses UI_ValueEditorApply.
    if (g.open) delete_editor();
}

void UI_ValueEditorApply()
{
    // Does not depend on the editor being open: it passes on the last row's value and leaves the
    // window alone.
    if (g.row != nullptr && g.row->setter != nullptr) g.row->setter(g.row->value);
}

WM_HWIN UI_ValueEditorWindow() { return g.open ? kb().window : 0; }

void UI_ValueEditorSetLevelPicture(const GUI_LZF_PICTURE* picture)
{
    g.picture = picture != nullptr ? picture : &picLevelPicture;
    // Forces a new decode at the next paint; otherwise the old picture would still be drawn from
    // the buffer.
    g.picture_ready = false;
}

// Forgets the row and returns to the default picture, but deletes no window and calls no setter.
void UI_ValueEditorReset() { g = EditorState{}; }
