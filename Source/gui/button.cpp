// Button widget.

#include "gui/button.h"

#include "gui/fonts.h"
#include "gui/gui_private.h"

#include <algorithm>
#include <cstring>

using namespace gui_detail;

namespace {

// Paints push buttons and turns pointer samples into notifications for the parent window. Window
// messages enter through BUTTON_Callback, which finds the ButtonData behind the handle and hands
// it to paint or touch. Setters that affect the look change that same data and invalidate the
// window, so the result appears with a later WM_PAINT. The data lookup can give null, so its
// result is tested before use. Colours and bitmaps share one index, the state that state_of picks.
constexpr unsigned kStates = 3;

struct ButtonData {
    // Owned copy: made with dup_string, and passed to release before another replaces it. Null or
    // empty means that no text is drawn.
    char* text;
    const GUI_FONT* font;
    GUI_COLOR bk[kStates];
    GUI_COLOR fg[kStates];
    // Holds descriptors only. The pixels stay where pData and pAlpha point, so that memory must
    // outlive its use by the button. An entry counts only while has_bitmap is set for the same
    // index.
    GUI_BITMAP bitmap[kStates];
    bool has_bitmap[kStates];
    bool bitmap_at[kStates];  // drawn at (bitmap_x, bitmap_y) instead of centred
    int bitmap_x[kStates];
    int bitmap_y[kStates];
    int align;
    bool pressed;
    bool focussable;
};

ButtonData* data(BUTTON_Handle h) { return static_cast<ButtonData*>(wm_widget(h, WidgetKind::button)); }

// Disabled wins over pressed, so a button that is both gets the disabled colours and bitmap.
unsigned state_of(BUTTON_Handle h, const ButtonData& b)
{
    if ((wm_flags(h) & WM_CF_DISABLED) != 0) return BUTTON_CI_DISABLED;
    return b.pressed ? BUTTON_CI_PRESSED : BUTTON_CI_UNPRESSED;
}

void paint(BUTTON_Handle h, const ButtonData& b)
{
    const unsigned s = state_of(h, b);
    GUI_RECT client{};
    WM_GetClientRect(h, &client);
    // With WM_CF_HASTRANS the background is left alone, and whatever lies behind the button shows
    // around its bitmap and text.
    if ((wm_flags(h) & WM_CF_HASTRANS) == 0) {
        GUI_SetBkColor(b.bk[s]);
        GUI_Clear();
    }
    // A state without its own bitmap borrows the unpressed one; kStates stands for no bitmap at
    // all. Pressed (1) with only bitmap 0 set gives bi = 0.
    const unsigned bi = b.has_bitmap[s] ? s : (b.has_bitmap[BUTTON_BI_UNPRESSED] ? BUTTON_BI_UNPRESSED : kStates);
    if (bi < kStates) {
        const GUI_BITMAP& bm = b.bitmap[bi];
        // x1 is inclusive, hence the + 1. With x1 = 99 and a bitmap 40 wide, x is (100 - 40) / 2 =
        // 30; one 120 wide starts at -10 and overhangs both sides equally.
        const int x = b.bitmap_at[bi] ? b.bitmap_x[bi] : (client.x1 + 1 - bm.XSize) / 2;
        const int y = b.bitmap_at[bi] ? b.bitmap_y[bi] : (client.y1 + 1 - bm.YSize) / 2;
        GUI_DrawBitmap(&bm, x, y);
    }
    if (b.text != nullptr && b.text[0] != '\0') {
        GUI_SetColor(b.fg[s]);
        GUI_SetFont(b.font);
        GUI_SetTextMode(GUI_TM_TRANS);
        GUI_DispStringInRect(b.text, &client, b.align);
    }
}

// Acts on changes of the pressed flag only. A null sample means the pointer has left the button,
// which ends the press as MOVED_OUT instead of RELEASED.
void touch(BUTTON_Handle h, ButtonData& b, const GUI_PID_STATE* s)
{
    if ((wm_flags(h) & WM_CF_DISABLED) != 0) return;
    if (s != nullptr && s->Pressed != 0) {
        // A held pointer can deliver many pressed samples; just the first one takes the focus and
        // notifies the parent.
        if (b.pressed) return;
        b.pressed = true;
        if (b.focussable) WM_SetFocus(h);
        WM_InvalidateWindow(h);
        WM_NotifyParent(h, WM_NOTIFICATION_CLICKED);
        return;
    }
    // A release or a leaving pointer without a press before it is not reported.
    if (!b.pressed) return;
    b.pressed = false;
    WM_InvalidateWindow(h);
    // The parent may delete the button while handling this: nothing after it.
    WM_NotifyParent(h, s != nullptr ? WM_NOTIFICATION_RELEASED : WM_NOTIFICATION_MOVED_OUT);
}

// Shared by the four bitmap setters, which hold a Guard around the call. A null bm removes the
// bitmap of that state, and paint then falls back to the unpressed one if there is one.
void set_bitmap(BUTTON_Handle h, unsigned index, const GUI_BITMAP* bm, bool at, int x, int y)
{
    ButtonData* b = data(h);
    if (b == nullptr || index >= kStates) return;
    b->has_bitmap[index] = bm != nullptr;
    // Copying the descriptor lets callers pass a local GUI_BITMAP, as the streamed setters do.
    if (bm != nullptr) b->bitmap[index] = *bm;
    b->bitmap_at[index] = at;
    b->bitmap_x[index] = x;
    b->bitmap_y[index] = y;
    WM_InvalidateWindow(h);
}

}  // namespace

namespace gui_detail {
void button_free(void* p) { free_widget_text<ButtonData>(p); }
}  // namespace gui_detail

void BUTTON_Callback(WM_MESSAGE* msg)
{
    if (msg == nullptr) return;
    Guard g;
    ButtonData* b = data(msg->hWin);
    // Without button data there is nothing to paint or press, so the message gets the default
    // treatment.
    if (b == nullptr) {
        WM_DefaultProc(msg);
        return;
    }
    switch (msg->MsgId) {
    case WM_PAINT:
        paint(msg->hWin, *b);
        break;
    case WM_TOUCH:
        touch(msg->hWin, *b, static_cast<const GUI_PID_STATE*>(msg->Data.p));
        break;
    default:
        WM_DefaultProc(msg);
        break;
    }
}

BUTTON_Handle BUTTON_CreateUser(int x0, int y0, int xsize, int ysize, WM_HWIN parent, std::uint32_t winFlags,
                                int /*exFlags*/, int id, int numExtraBytes)
{
    Guard g;
    const BUTTON_Handle h = wm_create_widget(x0, y0, xsize, ysize, parent, winFlags, BUTTON_Callback, numExtraBytes,
                                             WidgetKind::button, sizeof(ButtonData));
    ButtonData* b = data(h);
    // Also covers a window that could not be created: the lookup then finds no data and the caller
    // gets 0.
    if (b == nullptr) return 0;
    b->font = &GUI_Font16;
    b->bk[BUTTON_CI_UNPRESSED] = 0xD0D1D5;
    b->bk[BUTTON_CI_PRESSED] = 0x009600;
    b->bk[BUTTON_CI_DISABLED] = 0xC0C0C0;
    b->fg[BUTTON_CI_UNPRESSED] = GUI_BLACK;
    b->fg[BUTTON_CI_PRESSED] = GUI_BLACK;
    b->fg[BUTTON_CI_DISABLED] = GUI_GRAY;
    b->align = GUI_TA_HCENTER | GUI_TA_VCENTER;
    // Only the initial value; BUTTON_SetFocussable can change it later without touching the window
    // flags.
    b->focussable = (winFlags & WM_CF_NOFOCUS) == 0;
    WM_SetId(h, id);
    return h;
}

BUTTON_Handle BUTTON_CreateEx(int x0, int y0, int xsize, int ysize, WM_HWIN parent, std::uint32_t winFlags,
                              int exFlags, int id)
{
    return BUTTON_CreateUser(x0, y0, xsize, ysize, parent, winFlags, exFlags, id, 0);
}

void BUTTON_SetText(BUTTON_Handle h, const char* s)
{
    Guard g;
    ButtonData* b = data(h);
    if (b == nullptr) return;
    // Setting the text already shown costs neither an allocation nor a repaint, so callers may
    // refresh a label repeatedly.
    if (b->text != nullptr && s != nullptr && std::strcmp(b->text, s) == 0) return;
    release(b->text);
    b->text = dup_string(s);
    WM_InvalidateWindow(h);
}

void BUTTON_GetText(BUTTON_Handle h, char* buffer, int maxLen)
{
    if (buffer == nullptr || maxLen <= 0) return;
    Guard g;
    ButtonData* b = data(h);
    buffer[0] = '\0';
    if (b == nullptr || b->text == nullptr) return;
    // One byte is kept for the NUL: with maxLen 4, "Start" comes back as "Sta".
    const std::size_t n = std::min(std::strlen(b->text), static_cast<std::size_t>(maxLen - 1));
    std::memcpy(buffer, b->text, n);
    buffer[n] = '\0';
}

void BUTTON_SetFont(BUTTON_Handle h, const GUI_FONT* font)
{
    Guard g;
    if (ButtonData* b = data(h); b != nullptr && b->font != font) {
        b->font = font;
        WM_InvalidateWindow(h);
    }
}

void BUTTON_SetTextColor(BUTTON_Handle h, unsigned index, GUI_COLOR color)
{
    Guard g;
    // An index past the last state is ignored, and an unchanged colour causes no repaint.
    if (ButtonData* b = data(h); b != nullptr && index < kStates && b->fg[index] != color) {
        b->fg[index] = color;
        WM_InvalidateWindow(h);
    }
}

void BUTTON_SetBkColor(BUTTON_Handle h, unsigned index, GUI_COLOR color)
{
    Guard g;
    if (ButtonData* b = data(h); b != nullptr && index < kStates && b->bk[index] != color) {
        b->bk[index] = color;
        WM_InvalidateWindow(h);
    }
}

GUI_COLOR BUTTON_GetBkColor(BUTTON_Handle h, unsigned index)
{
    Guard g;
    ButtonData* b = data(h);
    // A result of 0 is also the value of GUI_BLACK, so it does not prove that the handle or index
    // was wrong.
    return (b != nullptr && index < kStates) ? b->bk[index] : 0;
}

void BUTTON_SetTextAlign(BUTTON_Handle h, int align) { widget_set(h, data, &ButtonData::align, align); }

void BUTTON_SetBitmap(BUTTON_Handle h, unsigned index, const GUI_BITMAP* bitmap)
{
    Guard g;
    set_bitmap(h, index, bitmap, false, 0, 0);
}

void BUTTON_SetBitmapEx(BUTTON_Handle h, unsigned index, const GUI_BITMAP* bitmap, int x, int y)
{
    Guard g;
    set_bitmap(h, index, bitmap, true, x, y);
}

int BUTTON_SetStreamedBitmap(BUTTON_Handle h, unsigned index, const void* stream, std::size_t size)
{
    GUI_BITMAP bm{};
    // The stream is parsed before the widget is looked at, so a bad stream leaves the current
    // bitmap in place. The result reports on the stream alone: a bad index still gives 1.
    if (GUI_BITMAP_FromStream(&bm, stream, size) == 0) return 0;
    Guard g;
    set_bitmap(h, index, &bm, false, 0, 0);
    return 1;
}

int BUTTON_SetStreamedBitmapEx(BUTTON_Handle h, unsigned index, const void* stream, std::size_t size, int x, int y)
{
    GUI_BITMAP bm{};
    if (GUI_BITMAP_FromStream(&bm, stream, size) == 0) return 0;
    Guard g;
    set_bitmap(h, index, &bm, true, x, y);
    return 1;
}

void BUTTON_SetFocussable(BUTTON_Handle h, int state)
{
    Guard g;
    if (ButtonData* b = data(h)) b->focussable = state != 0;
}

// Changes the look and the flag without notifying the parent. After setting it to 1, a pressed
// sample sends no CLICKED, but the next release does send RELEASED.
void BUTTON_SetPressed(BUTTON_Handle h, int state)
{
    Guard g;
    if (ButtonData* b = data(h); b != nullptr && b->pressed != (state != 0)) {
        b->pressed = state != 0;
        WM_InvalidateWindow(h);
    }
}

int BUTTON_IsPressed(BUTTON_Handle h)
{
    Guard g;
    ButtonData* b = data(h);
    return (b != nullptr && b->pressed) ? 1 : 0;
}

int BUTTON_SetUserData(BUTTON_Handle h, const void* src, int size) { return WM_SetUserData(h, src, size); }

int BUTTON_GetUserData(BUTTON_Handle h, void* dest, int size) { return WM_GetUserData(h, dest, size); }
