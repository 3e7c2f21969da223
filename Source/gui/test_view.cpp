// Records of what the kit drew, and the frame as a PNG.

#include "gui/test_view.h"

#include "gui/gui_private.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>

using namespace gui_detail;

namespace {

constexpr std::size_t kMaxRecords = 1024;

bool g_on = false;
std::deque<GUI_DrawnText> g_texts;
std::deque<GUI_DrawnBitmap> g_bitmaps;
int (*g_now)() = nullptr;

template <typename T>
void trim(std::deque<T>& d)
{
    while (d.size() > kMaxRecords) d.pop_front();
}

}  // namespace

namespace gui_detail {

bool test_view_on() { return g_on; }

void test_view_text(const char* s, const GUI_RECT& rect, GUI_COLOR color, int font_height)
{
    if (!g_on) return;
    g_texts.push_back(GUI_DrawnText{s, rect, color, font_height});
    trim(g_texts);
}

void test_view_bitmap(const char* name, const GUI_BITMAP* bitmap, const GUI_RECT& rect)
{
    if (!g_on) return;
    g_bitmaps.push_back(GUI_DrawnBitmap{name != nullptr ? name : "", bitmap, rect});
    trim(g_bitmaps);
}

void test_view_cover(const GUI_RECT& rect)
{
    if (!g_on || empty(rect)) return;
    std::erase_if(g_texts, [&](const GUI_DrawnText& t) { return contains(rect, t.rect); });
    std::erase_if(g_bitmaps, [&](const GUI_DrawnBitmap& b) { return contains(rect, b.rect); });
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
    }
}

void GUI_TestView_Clear()
{
    Guard g;
    g_texts.clear();
    g_bitmaps.clear();
}

std::vector<GUI_DrawnText> GUI_TestView_Texts()
{
    Guard g;
    return {g_texts.begin(), g_texts.end()};
}

std::vector<GUI_DrawnBitmap> GUI_TestView_Bitmaps()
{
    Guard g;
    return {g_bitmaps.begin(), g_bitmaps.end()};
}

std::vector<GUI_DrawnText> GUI_TestView_TextsIn(const GUI_RECT& area)
{
    Guard g;
    std::vector<GUI_DrawnText> out;
    for (const auto& t : g_texts) {
        if (contains(area, t.rect)) out.push_back(t);
    }
    return out;
}

bool GUI_TestView_FindText(const char* text, GUI_DrawnText* out)
{
    if (text == nullptr) return false;
    Guard g;
    for (const auto& t : g_texts) {
        if (t.text == text) {
            if (out != nullptr) *out = t;
            return true;
        }
    }
    return false;
}

bool GUI_TestView_FindBitmap(const char* name, GUI_DrawnBitmap* out)
{
    if (name == nullptr) return false;
    Guard g;
    for (const auto& b : g_bitmaps) {
        if (b.name == name) {
            if (out != nullptr) *out = b;
            return true;
        }
    }
    return false;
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
