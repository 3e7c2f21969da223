// Bitmaps: plain and streamed 16-bpp bitmaps, scaled drawing, LZF pictures
// and the key-colour recolouring of a picture's controls.

#include "gui/gui_private.h"

#include <algorithm>
#include <array>
#include <cstring>

extern "C" {
#include <lzf.h>
}

using namespace gui_detail;

namespace {

// Turns 16-bpp bitmaps, header-prefixed byte streams and LZF-packed pictures into pixels of the
// display frame. The stream and LZF entry points first build a GUI_BITMAP that points into the
// caller's memory, then meet the plain ones in draw, which adds the window origin and hands over
// to draw_scaled_s for clipping, sampling and blending. Magnifications are in thousandths, so 1000
// draws at natural size. The frame and the context are shared state, so a Guard is taken once the
// arguments have been checked and before any pixel is written.
constexpr std::uint8_t kMagic[4] = {'U', 'I', 'B', 'M'};
constexpr std::uint16_t kFlagAlpha = 1;

// Reading byte by byte gives the same value on any host byte order and works at odd addresses.
std::uint16_t get_le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
void put_le16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v & 0xFF);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

LCD_PIXELINDEX pixel_at(const GUI_BITMAP& bm, int x, int y)
{
    return get_le16(bm.pData + static_cast<std::ptrdiff_t>(y) * bm.BytesPerLine + 2 * x);
}

// The row arithmetic below relies on two bytes per pixel and on a line at least that wide. Padding
// at the end of a row is allowed.
bool valid(const GUI_BITMAP* bm)
{
    return bm != nullptr && bm->pData != nullptr && bm->BitsPerPixel == 16 && bm->BytesPerLine >= 2 * bm->XSize;
}

// Width of the stack table in draw_scaled_s; wider pictures are drawn in vertical strips of this
// many columns.
constexpr int kColumns = 256;

// Maps 0..255 to the 0..32 steps that blend works in: 128 gives (4096 + 127) / 255 = 16, while 1
// to 3 give 0 and leave the background as it is.
unsigned alpha32(std::uint8_t a) { return a >= 255 ? 32 : (a * 32u + 127) / 255; }

// Draws bm scaled to dw x dh with its top-left corner at (x0, y0), screen.
// Only the part inside the clip is touched, a row at a time, and its rows
// are marked once.
void draw_scaled_s(const GUI_BITMAP& bm, int x0, int y0, int dw, int dh)
{
    const Display& d = display();
    if (d.frame == nullptr || dw <= 0 || dh <= 0) return;
    const GUI_RECT r = intersect(GUI_RECT{x0, y0, x0 + dw - 1, y0 + dh - 1}, ctx().clip);
    if (empty(r)) return;
    // Source column of each drawn column, a table's width at a time.
    std::array<std::uint16_t, kColumns> column{};
    for (int cx = r.x0; cx <= r.x1; cx += kColumns) {
        const int width = std::min(r.x1 - cx + 1, kColumns);
        // Counting from x0 and not from the clip edge keeps the picture in place when its left
        // part is cut off. With XSize 10 drawn 20 wide, column 7 reads 7 * 10 / 20 = 3.
        for (int i = 0; i < width; ++i) column[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>((cx + i - x0) * bm.XSize / dw);
        for (int y = r.y0; y <= r.y1; ++y) {
            const int by = (y - y0) * bm.YSize / dh;
            const std::uint8_t* src = bm.pData + static_cast<std::ptrdiff_t>(by) * bm.BytesPerLine;
            LCD_PIXELINDEX* row = d.frame + static_cast<std::ptrdiff_t>(y) * d.xsize + cx;
            if (bm.pAlpha == nullptr) {
                for (int i = 0; i < width; ++i) row[i] = get_le16(src + 2 * column[static_cast<std::size_t>(i)]);
                continue;
            }
            // Alpha is one byte per pixel without row padding, so its rows lie XSize apart, not
            // BytesPerLine.
            const std::uint8_t* alpha = bm.pAlpha + static_cast<std::ptrdiff_t>(by) * bm.XSize;
            for (int i = 0; i < width; ++i) {
                const int bx = column[static_cast<std::size_t>(i)];
                const std::uint8_t a = alpha[bx];
                if (a == 0) continue;
                const LCD_PIXELINDEX v = get_le16(src + 2 * bx);
                row[i] = a >= 255 ? v : blend(v, row[i], alpha32(a));
            }
        }
    }
    mark_rows(r.y0, r.y1);
    // With an alpha plane some old pixels may show through, so the rectangle counts as covered
    // only without one.
    if (bm.pAlpha == nullptr) test_view_cover(r);
}

void draw(const GUI_BITMAP& bm, const GUI_BITMAP* record, int x, int y, int xMag, int yMag)
{
    const Context& c = ctx();
    const int dw = bm.XSize * xMag / 1000, dh = bm.YSize * yMag / 1000;
    draw_scaled_s(bm, x + c.org_x, y + c.org_y, dw, dh);
    if (test_view_on()) {
        test_view_bitmap(bm.pName, record, GUI_RECT{x + c.org_x, y + c.org_y, x + c.org_x + dw - 1, y + c.org_y + dh - 1});
    }
}

}  // namespace

void GUI_DrawBitmap(const GUI_BITMAP* bitmap, int x, int y)
{
    if (!valid(bitmap)) return;
    Guard g;
    draw(*bitmap, bitmap, x, y, 1000, 1000);
}

void GUI_DrawBitmapEx(const GUI_BITMAP* bitmap, int x, int y, int xCenter, int yCenter, int xMag, int yMag)
{
    if (!valid(bitmap) || xMag <= 0 || yMag <= 0) return;
    Guard g;
    // The centre is given in bitmap pixels and is scaled too, so it lands on (x, y): xCenter 20 at
    // xMag 1500 puts the left edge at x - 30.
    draw(*bitmap, bitmap, x - xCenter * xMag / 1000, y - yCenter * yMag / 1000, xMag, yMag);
}

// Copies no pixels: out points into stream, which must stay in place as long as out is used. On
// failure it returns 0 and leaves out untouched.
int GUI_BITMAP_FromStream(GUI_BITMAP* out, const void* stream, std::size_t size)
{
    if (out == nullptr || stream == nullptr || size < GUI_STREAM_HEADER_SIZE) return 0;
    const auto* p = static_cast<const std::uint8_t*>(stream);
    if (std::memcmp(p, kMagic, 4) != 0) return 0;
    const std::uint16_t xs = get_le16(p + 4), ys = get_le16(p + 6), bpl = get_le16(p + 8), bpp = get_le16(p + 10);
    const std::uint16_t flags = get_le16(p + 12);
    if (bpp != 16 || xs == 0 || ys == 0 || bpl < 2u * xs) return 0;
    const std::size_t pixels = static_cast<std::size_t>(bpl) * ys;
    const std::size_t alpha = (flags & kFlagAlpha) != 0 ? static_cast<std::size_t>(xs) * ys : 0;
    // Surplus bytes are accepted. A 4 x 2 picture with 8 bytes per line and alpha needs 16 + 8 =
    // 24 bytes after the header.
    if (size < GUI_STREAM_HEADER_SIZE + pixels + alpha) return 0;
    *out = GUI_BITMAP{xs, ys, bpl, 16, p + GUI_STREAM_HEADER_SIZE,
                      alpha != 0 ? p + GUI_STREAM_HEADER_SIZE + pixels : nullptr, "stream"};
    return 1;
}

// Inverse of GUI_BITMAP_FromStream; row padding is written along with the pixels. Returns the
// bytes written, or 0 with out untouched when it is too small.
std::size_t GUI_BITMAP_ToStream(const GUI_BITMAP* bitmap, std::span<std::uint8_t> out)
{
    if (!valid(bitmap)) return 0;
    const std::size_t pixels = static_cast<std::size_t>(bitmap->BytesPerLine) * bitmap->YSize;
    const std::size_t alpha = bitmap->pAlpha != nullptr ? static_cast<std::size_t>(bitmap->XSize) * bitmap->YSize : 0;
    const std::size_t total = GUI_STREAM_HEADER_SIZE + pixels + alpha;
    if (out.size() < total) return 0;
    std::uint8_t* p = out.data();
    std::memcpy(p, kMagic, 4);
    put_le16(p + 4, bitmap->XSize);
    put_le16(p + 6, bitmap->YSize);
    put_le16(p + 8, bitmap->BytesPerLine);
    put_le16(p + 10, 16);
    put_le16(p + 12, alpha != 0 ? kFlagAlpha : 0);
    put_le16(p + 14, 0);
    std::memcpy(p + GUI_STREAM_HEADER_SIZE, bitmap->pData, pixels);
    if (alpha != 0) std::memcpy(p + GUI_STREAM_HEADER_SIZE + pixels, bitmap->pAlpha, alpha);
    return total;
}

void GUI_DrawStreamedBitmap(const void* stream, std::size_t size, int x, int y)
{
    GUI_DrawStreamedBitmapEx(stream, size, x, y, 1000, 1000);
}

void GUI_DrawStreamedBitmapEx(const void* stream, std::size_t size, int x, int y, int xMag, int yMag)
{
    GUI_BITMAP bm{};
    if (GUI_BITMAP_FromStream(&bm, stream, size) == 0 || xMag <= 0 || yMag <= 0) return;
    Guard g;
    draw(bm, nullptr, x, y, xMag, yMag);
}

// The pixels are unpacked into work and out points there, so work must not be reused while out is
// in use.
int GUI_LZF_Decode(const GUI_LZF_PICTURE* picture, std::span<std::uint8_t> work, GUI_BITMAP* out)
{
    if (picture == nullptr || picture->pData == nullptr || out == nullptr) return 0;
    const std::size_t need = static_cast<std::size_t>(picture->XSize) * picture->YSize * 2;
    if (need == 0 || work.size() < need) return 0;
    const unsigned got = lzf_decompress(picture->pData, picture->NumBytes, work.data(), static_cast<unsigned>(need));
    // lzf_decompress returns 0 on an error. A shorter result is refused as well, since the rest of
    // work would hold stale bytes.
    if (got != need) return 0;
    *out = GUI_BITMAP{picture->XSize, picture->YSize, static_cast<std::uint16_t>(picture->XSize * 2), 16, work.data(),
                      nullptr, picture->pName};
    return 1;
}

int GUI_LZF_DrawPicture(const GUI_LZF_PICTURE* picture, std::span<std::uint8_t> work, int x, int y)
{
    GUI_BITMAP bm{};
    if (GUI_LZF_Decode(picture, work, &bm) == 0) return 0;
    Guard g;
    draw(bm, nullptr, x, y, 1000, 1000);
    return 1;
}

// Repaints in color the pixels whose index lies in lo..hi, both included, and leaves the others as
// they are. area is in bitmap coordinates, null meaning the whole bitmap.
void GUI_DrawBitmapKeyRange(const GUI_BITMAP* bitmap, int x, int y, const GUI_RECT* area, LCD_PIXELINDEX lo,
                            LCD_PIXELINDEX hi, GUI_COLOR color)
{
    if (!valid(bitmap)) return;
    Guard g;
    GUI_RECT a{0, 0, bitmap->XSize - 1, bitmap->YSize - 1};
    if (area != nullptr) a = intersect(a, *area);
    const LCD_PIXELINDEX index = GUI_Color2Index(color);
    const Context& c = ctx();
    for (int by = a.y0; by <= a.y1; ++by) {
        for (int bx = a.x0; bx <= a.x1; ++bx) {
            const LCD_PIXELINDEX v = pixel_at(*bitmap, bx, by);
            // The packed 16-bit number is compared, not each channel, so red in the top bits
            // decides first.
            if (v >= lo && v <= hi) pixel_s(x + bx + c.org_x, y + by + c.org_y, index);
        }
    }
}
