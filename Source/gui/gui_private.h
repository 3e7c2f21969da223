#pragma once
// Shared internals of the kit's own files; nothing outside Source/gui uses it.

#include "gui/gui.h"
#include "gui/wm.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace gui_detail {

// ---- lock ----
void lock();
void unlock();
// GUI_Lock and GUI_Unlock are lock and unlock.
using Guard = GUI_ScopedLock;

// ---- memory from the block the hooks assign ----
void* alloc(std::size_t size);  // zeroed; nullptr when the block is full
void release(void* p);

// ---- the frame ----
inline constexpr int kMaxRows = 1024;
struct Display {
    LCD_PIXELINDEX* frame = nullptr;
    int xsize = 0;
    int ysize = 0;
    std::array<std::uint8_t, kMaxRows> changed{};
    int changed_count = 0;
    unsigned generation = 0;  // counts frame changes; contexts follow it
};
Display& display();
void mark_rows(int y0, int y1);

// ---- drawing context of the calling thread ----
struct Context {
    GUI_COLOR color = GUI_WHITE;
    LCD_PIXELINDEX color_index = 0xFFFF;
    GUI_COLOR bk_color = GUI_BLACK;
    LCD_PIXELINDEX bk_index = 0;
    int pen = 1;
    int text_mode = GUI_TM_NORMAL;
    int text_align = GUI_TA_LEFT | GUI_TA_TOP;
    const GUI_FONT* font = nullptr;  // nullptr: the default font
    WM_HWIN selected = WM_HBKWIN;
    int org_x = 0;                   // screen position of the selected window
    int org_y = 0;
    GUI_RECT win_clip{0, 0, -1, -1};  // where the window may draw (screen)
    bool has_user_clip = false;
    GUI_RECT user_clip{0, 0, -1, -1};  // screen
    GUI_RECT clip{0, 0, -1, -1};       // effective (screen)
    int disp_x = 0;
    int disp_y = 0;
    bool initialised = false;
    unsigned generation = 0;
};
Context& ctx();
// One setting of the calling thread's context, read or replaced (the old
// value returned) under the kit's lock.
template <class T>
T context_get(T Context::*setting)
{
    Guard g;
    return ctx().*setting;
}
template <class T>
T context_set(T Context::*setting, T value)
{
    Guard g;
    return std::exchange(ctx().*setting, value);
}
const GUI_FONT* current_font();
// Recomputes the effective clip from the window clip and the user clip.
void update_clip();
// Sets origin and window clip (screen coordinates).
void set_draw_window(WM_HWIN win, int org_x, int org_y, const GUI_RECT& clip);

// ---- rectangles ----
inline bool empty(const GUI_RECT& r) { return r.x1 < r.x0 || r.y1 < r.y0; }
GUI_RECT intersect(const GUI_RECT& a, const GUI_RECT& b);
GUI_RECT unite(const GUI_RECT& a, const GUI_RECT& b);
inline bool contains(const GUI_RECT& outer, const GUI_RECT& inner)
{
    return inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1;
}
inline bool contains_point(const GUI_RECT& r, int x, int y) { return x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1; }
// Where a run `size` long starts between lo and hi: centred, flush with hi,
// or at lo.
inline int align_span(int lo, int hi, int size, bool centred, bool at_end)
{
    if (centred) return lo + (hi - lo + 1 - size) / 2;
    if (at_end) return hi + 1 - size;
    return lo;
}
// The left end of something `width` wide in r, by the horizontal part of
// `align`; the top of something `height` high, by its vertical part.
inline int align_left(const GUI_RECT& r, int width, int align)
{
    const int h = align & GUI_TA_HORIZONTAL;
    return align_span(r.x0, r.x1, width, h == GUI_TA_HCENTER, h == GUI_TA_RIGHT);
}
inline int align_top(const GUI_RECT& r, int height, int align)
{
    const int v = align & GUI_TA_VERTICAL;
    return align_span(r.y0, r.y1, height, v == GUI_TA_VCENTER, v == GUI_TA_BOTTOM);
}

// ---- pixel primitives in screen coordinates, clipped ----
void fill_s(int x0, int y0, int x1, int y1, LCD_PIXELINDEX index);
void hline_s(int y, int x0, int x1, LCD_PIXELINDEX index);
void pixel_s(int x, int y, LCD_PIXELINDEX index);
// Blends index over the frame pixel with coverage alpha 0..32.
void blend_s(int x, int y, LCD_PIXELINDEX index, unsigned alpha32);
LCD_PIXELINDEX blend(LCD_PIXELINDEX fg, LCD_PIXELINDEX bg, unsigned alpha32);

// ---- text ----
// Decodes the next character of s (UTF-8 or one byte, as selected); advances s.
std::uint32_t next_char(const char*& s);
std::uint32_t next_utf8(const char*& s);
bool utf8_enabled();

// ---- window manager services for the widgets and the kit ----
void wm_init();
int wm_exec();
int wm_deliver_key(int key, int pressed);
void wm_reset_contexts();
// Widget data of a window (nullptr for another kind).
enum class WidgetKind : std::uint8_t { none, button, edit, progbar };
void* wm_widget(WM_HWIN win, WidgetKind kind);
// A field of a widget's data under the kit's lock; 0 for a handle that is no
// widget of the kind.
template <class Data, class T>
T widget_get(WM_HWIN h, Data* (*data)(WM_HWIN), T Data::*field)
{
    Guard g;
    const Data* d = data(h);
    return d != nullptr ? d->*field : T{};
}
// Sets a field of a widget's data under the kit's lock and repaints the
// widget; nothing for a handle that is no widget of the kind, or a value the
// caller found unfit.
template <class Data, class T>
void widget_set(WM_HWIN h, Data* (*data)(WM_HWIN), T Data::*field, T value, bool fit = true)
{
    Guard g;
    if (Data* d = data(h); d != nullptr && fit) {
        d->*field = value;
        WM_InvalidateWindow(h);
    }
}
// Creates a window with widget data of `size` bytes.
WM_HWIN wm_create_widget(int x0, int y0, int xsize, int ysize, WM_HWIN parent, std::uint32_t style,
                         WM_CALLBACK* cb, int numExtraBytes, WidgetKind kind, std::size_t size);
// Called by the WM for widgets before their memory goes.
void button_free(void* data);
void edit_free(void* data);
// What both do: the text the widget's data owns goes back to the block.
template <class Data>
void free_widget_text(void* p)
{
    auto* d = static_cast<Data*>(p);
    if (d == nullptr) return;
    release(d->text);
    d->text = nullptr;
}
// The window's create flags (WM_CF_*), 0 for no window.
std::uint32_t wm_flags(WM_HWIN win);
// Edit cursors: true when the blink phase changed (the WM then repaints it).
bool edit_blink_due(void* data, int now);

// The part of a window that its ancestors and the display leave visible
// (screen; empty for no window).
GUI_RECT wm_visible_area(WM_HWIN win);
// The windows shown, back to front, with their visible areas and whether
// they hide what lies under them.
struct WmShown {
    WM_HWIN win;
    GUI_RECT area;
    bool opaque;
};
int wm_shown_windows(WmShown* out, int max);
inline constexpr int kMaxShownWindows = 256;

// ---- test view hooks ----
bool test_view_on();
// A text drawn into the selected window: its lines' cells, its glyphs' ink
// and the rectangle it was laid out in, if any (screen).
void test_view_text(const char* s, const GUI_RECT& rect, const GUI_RECT& ink, const GUI_RECT* laid_in, GUI_COLOR color,
                    int font_height);
void test_view_bitmap(const char* name, const GUI_BITMAP* bitmap, const GUI_RECT& rect);
// An outlined rectangle (screen) drawn with a pen of that width.
void test_view_frame(const GUI_RECT& rect, int pen);
// Something opaque now covers rect (screen): records inside it go.
void test_view_cover(const GUI_RECT& rect);
// The window paints area (screen) again: its records there go.
void test_view_repaint(WM_HWIN win, const GUI_RECT& area);
// The window moved or went: its records go.
void test_view_forget(WM_HWIN win);
int test_view_time(int* now);

// Kit-owned copy of a string from the block; nullptr for nullptr or when full.
char* dup_string(const char* s);

}  // namespace gui_detail
