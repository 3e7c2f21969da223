// Edit widget.

#include "gui/edit.h"

#include "gui/fonts.h"
#include "gui/gui_private.h"

#include <algorithm>
#include <cstring>

using namespace gui_detail;

namespace {

// Runs a one-line text field: it stores the text, edits it by key, and draws it with a cursor.
// EDIT_Callback routes window messages to paint and add_key, and EDIT_AddKey enters the same key
// path directly. The cursor and the maximum length count characters while the buffer is addressed
// in bytes, so byte_offset converts between them before memory is moved. Edits and cursor moves
// end in changed, which shows the cursor, restarts its blink period and requests a repaint. The
// blinking itself is driven from outside through edit_blink_due.
constexpr int kMaxCharBytes = 4;
constexpr int kMargin = 4;
constexpr int kCursorWidth = 2;

struct EditData {
    char* text;  // max_len characters at most
    int capacity;  // bytes of text, NUL included
    int max_len;
    // Runs from 0, before the first character, to the number of characters, behind the last one.
    int cursor;  // in characters
    const GUI_FONT* font;
    int align;
    GUI_COLOR bk[2];
    GUI_COLOR fg[2];
    // In milliseconds of GUI_GetTime; 0 or less means the cursor does not blink.
    int blink_period;
    int next_blink;
    bool cursor_on;
    bool focused;
};

EditData* data(EDIT_Handle h) { return static_cast<EditData*>(wm_widget(h, WidgetKind::edit)); }

// Steps with next_char, so it counts characters and not bytes; a two-byte UTF-8 character adds 1.
int count_chars(const char* s)
{
    int n = 0;
    for (const char* p = s; *p != '\0'; ++n) next_char(p);
    return n;
}

// Byte offset of character pos (clamped to the end).
int byte_offset(const char* s, int pos)
{
    const char* p = s;
    for (int i = 0; i < pos && *p != '\0'; ++i) next_char(p);
    return static_cast<int>(p - s);
}

// Writes the bytes of one character without a NUL and returns their number, or 0 if the code
// cannot be represented. out needs room for kMaxCharBytes.
int encode(std::uint32_t cp, char* out)
{
    // Without UTF-8 a character is a single byte, so codes above 0xFF have no form.
    if (!utf8_enabled()) {
        if (cp > 0xFF) return 0;
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    // The top 4 bits go into the lead byte and 6 into each following one: 0x20AC becomes E2 82 AC.
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    if (cp > 0x10FFFF) return 0;
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

// Keeps at most max_len whole characters that fit the buffer.
void set_text(EditData& e, const char* s)
{
    e.text[0] = '\0';
    if (s == nullptr) {
        e.cursor = 0;
        return;
    }
    const char* p = s;
    int chars = 0;
    while (*p != '\0' && chars < e.max_len) {
        const char* before = p;
        next_char(p);
        // Reaching capacity would leave no byte for the NUL, so the character just read is given
        // back whole.
        if (p - s >= e.capacity) {
            p = before;
            break;
        }
        ++chars;
    }
    const auto n = static_cast<std::size_t>(p - s);
    std::memcpy(e.text, s, n);
    e.text[n] = '\0';
    // The cursor keeps its place unless the new text is shorter; EDIT_SetText then moves it to the
    // end itself.
    e.cursor = std::min(e.cursor, chars);
}

// Replaces the buffer and carries the old bytes over. The new block is obtained before the old one
// is released, so on failure the widget keeps its text and limits. A max_len of 10 gives 41 bytes,
// and 500 is clamped to EDIT_MAX_LEN, giving 513.
bool allocate(EditData& e, int max_len)
{
    max_len = std::clamp(max_len, 1, EDIT_MAX_LEN);
    const int capacity = max_len * kMaxCharBytes + 1;
    auto* text = static_cast<char*>(alloc(static_cast<std::size_t>(capacity)));
    if (text == nullptr) return false;
    if (e.text != nullptr) std::memcpy(text, e.text, std::min(std::strlen(e.text) + 1, static_cast<std::size_t>(capacity)));
    // A shorter buffer may have received a cut-off copy, which this ends. EDIT_SetMaxLen
    // afterwards rewrites the text in whole characters.
    text[capacity - 1] = '\0';
    release(e.text);
    e.text = text;
    e.capacity = capacity;
    e.max_len = max_len;
    return true;
}

// Showing the cursor and pushing the next blink a full period away keeps it visible while the user
// types or moves.
void changed(EDIT_Handle h, EditData& e)
{
    e.cursor_on = true;
    if (e.blink_period > 0) e.next_blink = GUI_GetTime() + e.blink_period;
    WM_InvalidateWindow(h);
}

// 1 when the key was used.
int add_key(EDIT_Handle h, EditData& e, int key)
{
    const int n = count_chars(e.text);
    switch (key) {
    case GUI_KEY_LEFT:
        if (e.cursor > 0) --e.cursor;
        break;
    case GUI_KEY_RIGHT:
        if (e.cursor < n) ++e.cursor;
        break;
    case GUI_KEY_HOME:
        e.cursor = 0;
        break;
    case GUI_KEY_END:
        e.cursor = n;
        break;
    case GUI_KEY_BACKSPACE:
    case GUI_KEY_DELETE: {
        // Backspace removes the character before the cursor, Delete the one behind it. With "abc"
        // and the cursor at 2, Backspace gives at = 1, leaving "ac" and the cursor at 1.
        const int at = key == GUI_KEY_BACKSPACE ? e.cursor - 1 : e.cursor;
        // Nothing to remove at that end of the text: the key still counts as used, but the parent
        // is not notified.
        if (at < 0 || at >= n) return 1;
        const int b0 = byte_offset(e.text, at), b1 = byte_offset(e.text, at + 1);
        // The regions overlap, hence memmove; the + 1 moves the NUL along with the tail.
        std::memmove(e.text + b0, e.text + b1, std::strlen(e.text + b1) + 1);
        e.cursor = at;
        WM_NotifyParent(h, WM_NOTIFICATION_VALUE_CHANGED);
        break;
    }
    default: {
        // Control codes not handled above, such as Tab and Enter, are reported as unused so that
        // EDIT_Callback can pass them to WM_DefaultProc.
        if (key < 0x20 || key == GUI_KEY_DELETE) return 0;
        char enc[kMaxCharBytes];
        const int len = encode(static_cast<std::uint32_t>(key), enc);
        const auto used = static_cast<int>(std::strlen(e.text));
        // A full field or a character without an encoding swallows the key with no change and no
        // notification.
        if (len == 0 || n >= e.max_len || used + len >= e.capacity) return 1;
        const int at = byte_offset(e.text, e.cursor);
        std::memmove(e.text + at + len, e.text + at, static_cast<std::size_t>(used - at + 1));
        std::memcpy(e.text + at, enc, static_cast<std::size_t>(len));
        ++e.cursor;
        WM_NotifyParent(h, WM_NOTIFICATION_VALUE_CHANGED);
        break;
    }
    }
    // The parent may have deleted the widget while handling the notification, which would leave e
    // dangling. Looking the handle up again detects that before e is used.
    if (data(h) == &e) changed(h, e);
    return 1;
}

void paint(EDIT_Handle h, const EditData& e)
{
    const int s = (wm_flags(h) & WM_CF_DISABLED) != 0 ? EDIT_CI_DISABLED : EDIT_CI_ENABLED;
    GUI_RECT client{};
    WM_GetClientRect(h, &client);
    GUI_SetBkColor(e.bk[s]);
    GUI_Clear();
    GUI_SetColor(GUI_GRAY);
    GUI_SetPenSize(1);
    GUI_DrawRect(client.x0, client.y0, client.x1, client.y1);
    const GUI_RECT inner{client.x0 + kMargin, client.y0 + 1, client.x1 - kMargin, client.y1 - 1};
    GUI_SetFont(e.font);
    GUI_SetColor(e.fg[s]);
    GUI_SetTextMode(GUI_TM_TRANS);
    GUI_DispStringInRect(e.text, &inner, e.align);
    // Past this point only the cursor is drawn, which needs both the focus and the visible half of
    // the blink.
    if (!e.focused || !e.cursor_on) return;
    // Cursor: where the characters before it end, in the same layout.
    char before[EDIT_MAX_LEN * kMaxCharBytes + 1];
    const int b = byte_offset(e.text, e.cursor);
    std::memcpy(before, e.text, static_cast<std::size_t>(b));
    before[b] = '\0';
    // Both widths are measured in the font selected above. The left edge comes from the full text,
    // so the cursor also fits centred or right-aligned text. With left = 4 and 30 pixels before
    // the cursor, it covers x 34 to 35.
    const int w_all = GUI_GetStringDistX(e.text), w_before = GUI_GetStringDistX(before);
    const int left = align_left(inner, w_all, e.align);
    const int fh = e.font->YSize;
    const int top = align_top(inner, fh, e.align);
    GUI_SetColor(e.fg[s]);
    GUI_FillRect(left + w_before, top, left + w_before + kCursorWidth - 1, top + fh - 1);
}

}  // namespace

namespace gui_detail {

void edit_free(void* p) { free_widget_text<EditData>(p); }

// Flips the cursor when its time has come and returns true so that the caller knows it looks
// different; it does not invalidate the window itself.
bool edit_blink_due(void* p, int now)
{
    auto* e = static_cast<EditData*>(p);
    if (e == nullptr || e->blink_period <= 0 || !e->focused) return false;
    if (now - e->next_blink < 0) return false;
    e->cursor_on = !e->cursor_on;
    // Counted from now and not from the missed deadline, so a late call causes one flip instead of
    // a burst to catch up.
    e->next_blink = now + e->blink_period;
    return true;
}

}  // namespace gui_detail

void EDIT_Callback(WM_MESSAGE* msg)
{
    if (msg == nullptr) return;
    Guard g;
    const EDIT_Handle h = msg->hWin;
    EditData* e = data(h);
    if (e == nullptr) {
        WM_DefaultProc(msg);
        return;
    }
    switch (msg->MsgId) {
    case WM_PAINT:
        paint(h, *e);
        break;
    case WM_KEY: {
        const auto* k = static_cast<const WM_KEY_INFO*>(msg->Data.p);
        // Key releases are dropped here, so a key edits the text on its press only.
        if (k == nullptr || k->PressedCnt <= 0) break;
        if (add_key(h, *e, k->Key) == 0) WM_DefaultProc(msg);
        break;
    }
    case WM_TOUCH: {
        const auto* s = static_cast<const GUI_PID_STATE*>(msg->Data.p);
        // A touch takes the focus but leaves the cursor where it is.
        if (s != nullptr && s->Pressed != 0 && (wm_flags(h) & WM_CF_DISABLED) == 0) WM_SetFocus(h);
        break;
    }
    case WM_SET_FOCUS:
        e->focused = msg->Data.v != 0;
        changed(h, *e);
        break;
    default:
        WM_DefaultProc(msg);
        break;
    }
}

EDIT_Handle EDIT_CreateEx(int x0, int y0, int xsize, int ysize, WM_HWIN parent, std::uint32_t winFlags, int /*exFlags*/,
                          int id, int maxLen)
{
    Guard g;
    const EDIT_Handle h = wm_create_widget(x0, y0, xsize, ysize, parent, winFlags, EDIT_Callback, 0, WidgetKind::edit,
                                           sizeof(EditData));
    EditData* e = data(h);
    if (e == nullptr) return 0;
    // Without a text buffer the widget is unusable, so the window is deleted again and the caller
    // sees a plain failure.
    if (!allocate(*e, maxLen)) {
        WM_DeleteWindow(h);
        return 0;
    }
    e->font = &GUI_Font16;
    e->align = GUI_TA_LEFT | GUI_TA_VCENTER;
    e->bk[EDIT_CI_DISABLED] = 0xC0C0C0;
    e->bk[EDIT_CI_ENABLED] = GUI_WHITE;
    e->fg[EDIT_CI_DISABLED] = GUI_GRAY;
    e->fg[EDIT_CI_ENABLED] = GUI_BLACK;
    e->cursor_on = true;
    WM_SetId(h, id);
    return h;
}

// Cuts the text to the limits, puts the cursor behind it and does not notify the parent;
// VALUE_CHANGED comes from key edits alone.
void EDIT_SetText(EDIT_Handle h, const char* s)
{
    Guard g;
    EditData* e = data(h);
    if (e == nullptr) return;
    set_text(*e, s);
    e->cursor = count_chars(e->text);
    changed(h, *e);
}

void EDIT_GetText(EDIT_Handle h, char* buffer, int maxLen)
{
    if (buffer == nullptr || maxLen <= 0) return;
    Guard g;
    buffer[0] = '\0';
    EditData* e = data(h);
    if (e == nullptr) return;
    // Whole characters only.
    const char* p = e->text;
    while (*p != '\0') {
        const char* before = p;
        next_char(p);
        // With maxLen 4 and UTF-8 on, "aéé" takes 1 + 2 bytes; the second é would reach 5, over
        // the 3 available, so the result is "aé".
        if (p - e->text > maxLen - 1) {
            p = before;
            break;
        }
    }
    const auto n = static_cast<std::size_t>(p - e->text);
    std::memcpy(buffer, e->text, n);
    buffer[n] = '\0';
}

int EDIT_GetNumChars(EDIT_Handle h)
{
    Guard g;
    EditData* e = data(h);
    return e != nullptr ? count_chars(e->text) : 0;
}

// The last argument is false for a null font, which paint could not use because it reads the
// font's YSize.
void EDIT_SetFont(EDIT_Handle h, const GUI_FONT* font) { widget_set(h, data, &EditData::font, font, font != nullptr); }

void EDIT_SetTextAlign(EDIT_Handle h, int align) { widget_set(h, data, &EditData::align, align); }

void EDIT_SetTextColor(EDIT_Handle h, int index, GUI_COLOR color)
{
    Guard g;
    // Index 0 is the disabled state and 1 the enabled one, unlike the button's indices.
    if (EditData* e = data(h); e != nullptr && (index == 0 || index == 1)) {
        e->fg[index] = color;
        WM_InvalidateWindow(h);
    }
}

void EDIT_SetBkColor(EDIT_Handle h, int index, GUI_COLOR color)
{
    Guard g;
    if (EditData* e = data(h); e != nullptr && (index == 0 || index == 1)) {
        e->bk[index] = color;
        WM_InvalidateWindow(h);
    }
}

void EDIT_SetMaxLen(EDIT_Handle h, int maxLen)
{
    Guard g;
    EditData* e = data(h);
    if (e == nullptr) return;
    // allocate releases the old buffer, so the text is saved first; the array fits the largest
    // capacity allocate can choose.
    char copy[EDIT_MAX_LEN * kMaxCharBytes + 1];
    std::memcpy(copy, e->text, std::strlen(e->text) + 1);
    if (!allocate(*e, maxLen)) return;
    set_text(*e, copy);
    WM_InvalidateWindow(h);
}

void EDIT_SetCursorAtChar(EDIT_Handle h, int pos)
{
    Guard g;
    if (EditData* e = data(h)) {
        // Positions outside the text are pulled to its nearest end: 9 in a text of 5 characters
        // becomes 5.
        e->cursor = std::clamp(pos, 0, count_chars(e->text));
        changed(h, *e);
    }
}

int EDIT_GetCursorCharPos(EDIT_Handle h) { return widget_get(h, data, &EditData::cursor); }

void EDIT_EnableBlink(EDIT_Handle h, int period, int onOff)
{
    Guard g;
    EditData* e = data(h);
    if (e == nullptr) return;
    // A period below 1 is raised to 1 because 0 is the value for no blinking. Switching off leaves
    // the cursor steadily visible.
    e->blink_period = onOff != 0 ? std::max(period, 1) : 0;
    e->cursor_on = true;
    e->next_blink = GUI_GetTime() + e->blink_period;
    WM_InvalidateWindow(h);
}

// Unlike WM_KEY, this needs no focus, and a key that add_key does not use is dropped instead of
// going to WM_DefaultProc.
void EDIT_AddKey(EDIT_Handle h, int key)
{
    Guard g;
    if (EditData* e = data(h)) add_key(h, *e, key);
}
