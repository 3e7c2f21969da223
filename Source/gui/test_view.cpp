// Records of what the kit drew, and the frame as a PNG.

#include "gui/test_view.h"

#include "gui/gui_private.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

using namespace gui_detail;

namespace {

constexpr std::size_t kMaxRecords = 1024;
constexpr std::size_t kMaxPieces = 32;

// The parts of the frame where a record's pixels still show: what was drawn
// of it (its ink within the clip), less what was drawn over it since.
using Pieces = std::vector<GUI_RECT>;

template <typename T>
struct Record {
    T drawn;
    Pieces live;
};

bool g_on = false;
std::deque<Record<GUI_DrawnText>> g_texts;
std::deque<Record<GUI_DrawnBitmap>> g_bitmaps;
std::deque<Record<GUI_DrawnFrame>> g_frames;
int (*g_now)() = nullptr;

// FNV-1a over the frame's pixels in r (screen coordinates, inside the frame).
std::uint64_t frame_digest(const GUI_RECT& r)
{
    const Display& d = display();
    std::uint64_t h = 1469598103934665603ull;
    if (d.frame == nullptr) return h;
    const GUI_RECT in = intersect(r, GUI_RECT{0, 0, d.xsize - 1, d.ysize - 1});
    for (int y = in.y0; y <= in.y1; ++y) {
        for (int x = in.x0; x <= in.x1; ++x) {
            h = (h ^ d.frame[static_cast<std::size_t>(y) * static_cast<std::size_t>(d.xsize) + static_cast<std::size_t>(x)]) *
                1099511628211ull;
        }
    }
    return h;
}

bool same(const GUI_RECT& a, const GUI_RECT& b) { return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1; }

// What of a record covers pixels: a text's ink, a bitmap's or frame's rectangle.
const GUI_RECT& shape(const GUI_DrawnText& t) { return empty(t.ink) ? t.rect : t.ink; }
const GUI_RECT& shape(const GUI_DrawnBitmap& b) { return b.rect; }
const GUI_RECT& shape(const GUI_DrawnFrame& f) { return f.rect; }

// The parts of r that cut does not cover: at most four rectangles.
int subtract(const GUI_RECT& r, const GUI_RECT& cut, GUI_RECT* out)
{
    const GUI_RECT c = intersect(r, cut);
    if (empty(c)) {
        out[0] = r;
        return 1;
    }
    int n = 0;
    if (c.y0 > r.y0) out[n++] = GUI_RECT{r.x0, r.y0, r.x1, c.y0 - 1};
    if (c.y1 < r.y1) out[n++] = GUI_RECT{r.x0, c.y1 + 1, r.x1, r.y1};
    if (c.x0 > r.x0) out[n++] = GUI_RECT{r.x0, c.y0, c.x0 - 1, c.y1};
    if (c.x1 < r.x1) out[n++] = GUI_RECT{c.x1 + 1, c.y0, r.x1, c.y1};
    return n;
}

// Keeps the list short: past the limit the pieces become their bounding box.
void bound(Pieces& p)
{
    if (p.size() <= kMaxPieces) return;
    GUI_RECT all = p.front();
    for (const GUI_RECT& r : p) all = unite(all, r);
    p.assign(1, all);
}

// Removes cut from the pieces; true when something was removed.
bool cut_away(Pieces& p, const GUI_RECT& cut)
{
    Pieces out;
    bool changed = false;
    for (const GUI_RECT& r : p) {
        GUI_RECT parts[4];
        const int n = subtract(r, cut, parts);
        if (n != 1 || !same(parts[0], r)) changed = true;
        out.insert(out.end(), parts, parts + n);
    }
    p.swap(out);
    bound(p);
    return changed;
}

// Where something drawn into the selected window now can show: the window's
// visible area within the clip rectangle set by the caller.
GUI_RECT drawing_box()
{
    const Context& c = ctx();
    GUI_RECT box = wm_visible_area(c.selected);
    if (c.has_user_clip) box = intersect(box, c.user_clip);
    return box;
}

// A record drawn into the selected window, its pixels within the clip. The
// same thing drawn again at the same place adds to what shows of it.
template <typename T>
void add(std::deque<Record<T>>& d, T drawn)
{
    const GUI_RECT piece = intersect(shape(drawn), ctx().clip);
    Pieces live;
    if (!empty(piece)) live.push_back(piece);
    for (auto it = d.begin(); it != d.end(); ++it) {
        if (it->drawn.window == drawn.window && same(it->drawn.rect, drawn.rect)) {
            live.insert(live.end(), it->live.begin(), it->live.end());
            d.erase(it);
            break;
        }
    }
    if (live.empty()) return;
    bound(live);
    d.push_back(Record<T>{std::move(drawn), std::move(live)});
    while (d.size() > kMaxRecords) d.pop_front();
}

template <typename T, typename Pred>
void cut_records(std::deque<Record<T>>& d, const GUI_RECT& area, Pred applies)
{
    std::erase_if(d, [&](Record<T>& r) {
        if (!applies(r.drawn)) return false;
        cut_away(r.live, area);
        return r.live.empty();
    });
}

// How much of a record drawn into the window at position `at` of the shown
// windows shows, with the opaque windows above it taken away; `overlapped`
// when a window above hides part of it.
struct Visibility {
    bool shown;
    bool overlapped;
};

template <typename T>
Visibility visibility(const Record<T>& r, int at, const WmShown* shown, int count)
{
    const GUI_RECT& area = shown[at].area;
    Pieces live;
    for (const GUI_RECT& p : r.live) {
        const GUI_RECT q = intersect(p, area);
        if (!empty(q)) live.push_back(q);
    }
    const GUI_RECT whole = intersect(shape(r.drawn), area);
    bool overlapped = false;
    for (int j = at + 1; j < count && !live.empty(); ++j) {
        if (!shown[j].opaque) continue;
        cut_away(live, shown[j].area);
        if (!empty(intersect(whole, shown[j].area))) overlapped = true;
    }
    return {!live.empty(), overlapped};
}

// The records that the screen shows now, back to front, each once.
template <typename T>
std::vector<T> visible(const std::deque<Record<T>>& records)
{
    std::array<WmShown, kMaxShownWindows> shown{};
    const int count = wm_shown_windows(shown.data(), kMaxShownWindows);
    std::vector<T> out;
    for (int at = 0; at < count; ++at) {
        for (const Record<T>& r : records) {
            if (r.drawn.window != shown[static_cast<std::size_t>(at)].win) continue;
            const Visibility v = visibility(r, at, shown.data(), count);
            if (!v.shown) continue;
            out.push_back(r.drawn);
            out.back().overlapped = v.overlapped;
        }
    }
    return out;
}

// The first record whose `key` field reads `wanted`, copied to out when asked.
template <typename T>
bool find_by(const std::vector<T>& records, std::string T::*key, const char* wanted, T* out)
{
    if (wanted == nullptr) return false;
    for (const T& r : records) {
        if (r.*key == wanted) {
            if (out != nullptr) *out = r;
            return true;
        }
    }
    return false;
}

}  // namespace

namespace gui_detail {

bool test_view_on() { return g_on; }

void test_view_text(const char* s, const GUI_RECT& rect, const GUI_RECT& ink, const GUI_RECT* laid_in, GUI_COLOR color,
                    int font_height)
{
    if (!g_on) return;
    GUI_RECT box = drawing_box();
    if (laid_in != nullptr) box = intersect(box, *laid_in);
    const GUI_RECT drawn = intersect(ink, ctx().clip);
    add(g_texts, GUI_DrawnText{s, rect, color, font_height, ctx().selected, box, ink, false, drawn, frame_digest(drawn)});
}

void test_view_bitmap(const char* name, const GUI_BITMAP* bitmap, const GUI_RECT& rect)
{
    if (!g_on) return;
    add(g_bitmaps, GUI_DrawnBitmap{name != nullptr ? name : "", bitmap, rect, ctx().selected, drawing_box(), false});
}

void test_view_frame(const GUI_RECT& rect, int pen)
{
    if (!g_on) return;
    const GUI_RECT inner{rect.x0 + pen, rect.y0 + pen, rect.x1 - pen, rect.y1 - pen};
    add(g_frames, GUI_DrawnFrame{rect, inner, ctx().selected, false});
}

void test_view_cover(const GUI_RECT& rect)
{
    if (!g_on || empty(rect)) return;
    auto any = [](const auto&) { return true; };
    cut_records(g_texts, rect, any);
    cut_records(g_bitmaps, rect, any);
    cut_records(g_frames, rect, any);
}

void test_view_repaint(WM_HWIN win, const GUI_RECT& area)
{
    if (!g_on || empty(area)) return;
    auto own = [&](const auto& d) { return d.window == win; };
    cut_records(g_texts, area, own);
    cut_records(g_bitmaps, area, own);
    cut_records(g_frames, area, own);
}

void test_view_forget(WM_HWIN win)
{
    if (!g_on) return;
    auto of_window = [&](const auto& r) { return r.drawn.window == win; };
    std::erase_if(g_texts, of_window);
    std::erase_if(g_bitmaps, of_window);
    std::erase_if(g_frames, of_window);
}

int test_view_time(int* now)
{
    if (g_now == nullptr) return 0;
    *now = g_now();
    return 1;
}

}  // namespace gui_detail

void GUI_TestView_Enable(int onOff)
{
    Guard g;
    g_on = onOff != 0;
    if (!g_on) {
        g_texts.clear();
        g_bitmaps.clear();
        g_frames.clear();
    }
}

void GUI_TestView_Clear()
{
    Guard g;
    g_texts.clear();
    g_bitmaps.clear();
    g_frames.clear();
}

std::vector<GUI_DrawnText> GUI_TestView_Texts()
{
    Guard g;
    return visible(g_texts);
}

std::vector<GUI_DrawnBitmap> GUI_TestView_Bitmaps()
{
    Guard g;
    return visible(g_bitmaps);
}

std::vector<GUI_DrawnFrame> GUI_TestView_Frames()
{
    Guard g;
    return visible(g_frames);
}

std::vector<GUI_ShownWindow> GUI_TestView_Windows()
{
    std::array<WmShown, kMaxShownWindows> shown{};
    int count = 0;
    {
        Guard g;
        count = wm_shown_windows(shown.data(), kMaxShownWindows);
    }
    std::vector<GUI_ShownWindow> out;
    for (int i = 0; i < count; ++i) {
        const WmShown& w = shown[static_cast<std::size_t>(i)];
        GUI_RECT whole{};
        WM_GetWindowRect(w.win, &whole);
        out.push_back(GUI_ShownWindow{w.win, whole, w.area, w.opaque});
    }
    return out;
}

std::vector<GUI_DrawnText> GUI_TestView_TextsIn(const GUI_RECT& area)
{
    std::vector<GUI_DrawnText> out = GUI_TestView_Texts();
    std::erase_if(out, [&](const GUI_DrawnText& t) { return !contains(area, t.rect); });
    return out;
}

bool GUI_TestView_FindText(const char* text, GUI_DrawnText* out)
{
    return find_by(GUI_TestView_Texts(), &GUI_DrawnText::text, text, out);
}

bool GUI_TestView_TextShows(const GUI_DrawnText& text)
{
    Guard g;
    if (empty(text.ink_drawn)) return true;
    if (frame_digest(text.ink_drawn) != text.ink_digest) return false;
    // Ink of the colour of what lies under it leaves no mark: the ink and a
    // pixel round it all of one colour.
    const Display& d = display();
    const GUI_RECT around = intersect(GUI_RECT{text.ink_drawn.x0 - 1, text.ink_drawn.y0 - 1, text.ink_drawn.x1 + 1,
                                               text.ink_drawn.y1 + 1},
                                      intersect(text.box, GUI_RECT{0, 0, d.xsize - 1, d.ysize - 1}));
    const auto at = [&](int x, int y) {
        return d.frame[static_cast<std::size_t>(y) * static_cast<std::size_t>(d.xsize) + static_cast<std::size_t>(x)];
    };
    if (d.frame == nullptr || empty(around)) return true;
    const LCD_PIXELINDEX first = at(around.x0, around.y0);
    for (int y = around.y0; y <= around.y1; ++y) {
        for (int x = around.x0; x <= around.x1; ++x) {
            if (at(x, y) != first) return true;
        }
    }
    return false;
}

bool GUI_TestView_FindBitmap(const char* name, GUI_DrawnBitmap* out)
{
    return find_by(GUI_TestView_Bitmaps(), &GUI_DrawnBitmap::name, name, out);
}

void GUI_TestView_SetTimeSource(int (*now_ms)())
{
    Guard g;
    g_now = now_ms;
}

int GUI_WritePNG(const char* path) { return GUI_WritePNGEx(path, nullptr, 1); }

int GUI_WritePNGEx(const char* path, const GUI_RECT* area, int scale)
{
    if (path == nullptr || scale < 1 || scale > 16) return 0;
    Guard g;
    const Display& d = display();
    if (d.frame == nullptr) return 0;
    GUI_RECT a{0, 0, d.xsize - 1, d.ysize - 1};
    if (area != nullptr) a = intersect(a, *area);
    if (empty(a)) return 0;
    const int w = (a.x1 - a.x0 + 1) * scale, h = (a.y1 - a.y0 + 1) * scale;
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(f, std::fclose);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return 0;
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> row(static_cast<std::size_t>(w) * 3);
    // libpng reports errors by longjmp: nothing with a destructor lives
    // between here and the writes below.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return 0;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int fx = a.x0 + x / scale, fy = a.y0 + y / scale;
            const GUI_COLOR c = GUI_Index2Color(d.frame[static_cast<std::ptrdiff_t>(fy) * d.xsize + fx]);
            row[static_cast<std::size_t>(x) * 3] = static_cast<png_byte>(c & 0xFF);
            row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>((c >> 8) & 0xFF);
            row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>((c >> 16) & 0xFF);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return 1;
}
