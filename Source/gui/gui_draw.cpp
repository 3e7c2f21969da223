// Drawing primitives: pixels, lines, rectangles, rounded rectangles,
// polygons, circles and ellipses, clipped to the drawing window.

#include "gui/gui_private.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace gui_detail {

// Draws shapes by breaking them into horizontal spans, filled boxes and single pixels. The public
// functions take a Guard, turn window coordinates into screen coordinates with sx and sy, and pass
// them to helpers ending in _s. The frame is written in fill_s, pixel_s and blend_s, which clip,
// do nothing without a frame and mark the rows they changed. Bounds are inclusive, so a span whose
// end lies before its start draws nothing. Curved shapes take a half width for each row from a
// radius enlarged by half a pixel.
void fill_s(int x0, int y0, int x1, int y1, LCD_PIXELINDEX index)
{
    const Display& d = display();
    if (d.frame == nullptr) return;
    const GUI_RECT r = intersect(GUI_RECT{x0, y0, x1, y1}, ctx().clip);
    if (empty(r)) return;
    for (int y = r.y0; y <= r.y1; ++y) {
        LCD_PIXELINDEX* row = d.frame + static_cast<std::ptrdiff_t>(y) * d.xsize;
        std::fill(row + r.x0, row + r.x1 + 1, index);
    }
    mark_rows(r.y0, r.y1);
}

void hline_s(int y, int x0, int x1, LCD_PIXELINDEX index) { fill_s(x0, y, x1, y, index); }

// The clip test is the only bounds check, so it relies on the clip lying inside the frame.
void pixel_s(int x, int y, LCD_PIXELINDEX index)
{
    const Display& d = display();
    if (d.frame == nullptr || !contains_point(ctx().clip, x, y)) return;
    d.frame[static_cast<std::ptrdiff_t>(y) * d.xsize + x] = index;
    mark_rows(y, y);
}

// Mixes two indexes, with alpha32 from 0 for bg to 32 for fg. White over black at 16 gives 0x7BEF:
// red 15, green 31, blue 15.
LCD_PIXELINDEX blend(LCD_PIXELINDEX fg, LCD_PIXELINDEX bg, unsigned alpha32)
{
    // Green apart from red and blue, so one multiply scales all three.
    std::uint32_t f = (fg | (static_cast<std::uint32_t>(fg) << 16)) & 0x07E0F81Fu;
    // Spreading the channels leaves at least five free bits above each one, room for the product
    // with a factor of up to 32.
    std::uint32_t b = (bg | (static_cast<std::uint32_t>(bg) << 16)) & 0x07E0F81Fu;
    // f - b may wrap when a background channel is the larger; adding b back and masking removes
    // the borrowed bits.
    std::uint32_t r = ((((f - b) * alpha32) >> 5) + b) & 0x07E0F81Fu;
    return static_cast<LCD_PIXELINDEX>((r >> 16) | r);
}

// Zero leaves the pixel and its row mark alone; 32 and above overwrite without reading the old
// colour.
void blend_s(int x, int y, LCD_PIXELINDEX index, unsigned alpha32)
{
    const Display& d = display();
    if (d.frame == nullptr || alpha32 == 0 || !contains_point(ctx().clip, x, y)) return;
    LCD_PIXELINDEX& p = d.frame[static_cast<std::ptrdiff_t>(y) * d.xsize + x];
    p = alpha32 >= 32 ? index : blend(index, p, alpha32);
    mark_rows(y, y);
}

}  // namespace gui_detail

using namespace gui_detail;

namespace {

int sx(int x) { return x + ctx().org_x; }
int sy(int y) { return y + ctx().org_y; }

// The rows y0..y1 of a shape that the clip lets through; first > last when
// the shape's box x0..x1, y0..y1 misses the clip.
struct Rows {
    int first;
    int last;
};
Rows rows_in_clip(int x0, int y0, int x1, int y1)
{
    const GUI_RECT& clip = ctx().clip;
    // A miss to the side must be caught here, since the row limits alone would still look valid.
    if (x1 < clip.x0 || x0 > clip.x1) return Rows{0, -1};
    return Rows{std::max(y0, clip.y0), std::min(y1, clip.y1)};
}

// Half extents of a filled circle of radius r, row by row from the centre.
int circle_dx(int r, int dy)
{
    // This is the square of r + 0.5 without its quarter, which gives rounder ends than r * r. For
    // r = 5, row 0 gives sqrt(30) = 5, row 5 gives sqrt(5) = 2, and row 6 is negative, so -1.
    const int v = r * r + r - dy * dy;
    return v < 0 ? -1 : static_cast<int>(std::sqrt(static_cast<double>(v)));
}

// Fills the rounded rectangle (screen coordinates) with corner radius r.
void fill_rounded_s(int x0, int y0, int x1, int y1, int r, LCD_PIXELINDEX index)
{
    if (x1 < x0 || y1 < y0) return;
    // At most half the shorter side, so the top and bottom corner rows do not overlap.
    r = std::clamp(r, 0, std::min((x1 - x0) / 2, (y1 - y0) / 2));
    if (r == 0) {
        fill_s(x0, y0, x1, y1, index);
        return;
    }
    for (int i = 0; i < r; ++i) {
        // i counts from the outer edge, circle_dx from the corner's centre. With r = 5 the
        // outermost row has dx 2 and is drawn 3 pixels in on both sides.
        const int dx = circle_dx(r, r - i);
        const int inset = r - std::max(dx, 0);
        hline_s(y0 + i, x0 + inset, x1 - inset, index);
        hline_s(y1 - i, x0 + inset, x1 - inset, index);
    }
    fill_s(x0, y0 + r, x1, y1 - r, index);
}

// Outline: the pixels of the outer shape that are not in the inner one.
void ring_rounded_s(int x0, int y0, int x1, int y1, int r, int pen, LCD_PIXELINDEX index)
{
    if (x1 < x0 || y1 < y0) return;
    r = std::clamp(r, 0, std::min((x1 - x0) / 2, (y1 - y0) / 2));
    // Taking the pen off the radius keeps both arcs on the same centre. A pen as wide as the
    // radius leaves square inner corners.
    const int ri = std::max(r - pen, 0);
    const int ix0 = x0 + pen, iy0 = y0 + pen, ix1 = x1 - pen, iy1 = y1 - pen;
    const Rows rows = rows_in_clip(x0, y0, x1, y1);
    for (int y = rows.first; y <= rows.last; ++y) {
        // Outer span.
        int inset = 0;
        if (r > 0 && y < y0 + r) inset = r - std::max(circle_dx(r, y0 + r - y), 0);
        if (r > 0 && y > y1 - r) inset = r - std::max(circle_dx(r, y - (y1 - r)), 0);
        const int ox0 = x0 + inset, ox1 = x1 - inset;
        // Rows within the pen of the top or bottom edge, or a box too narrow for a hole, are drawn
        // in one piece.
        if (y < iy0 || y > iy1 || ix1 < ix0) {
            hline_s(y, ox0, ox1, index);
            continue;
        }
        int iinset = 0;
        if (ri > 0 && y < iy0 + ri) iinset = ri - std::max(circle_dx(ri, iy0 + ri - y), 0);
        if (ri > 0 && y > iy1 - ri) iinset = ri - std::max(circle_dx(ri, y - (iy1 - ri)), 0);
        const int in0 = ix0 + iinset, in1 = ix1 - iinset;
        if (in1 < in0) {
            hline_s(y, ox0, ox1, index);
        } else {
            // Left and right parts around the hole: a box 0..9 with pen 2 and no radius has its
            // hole at 2..7, so 0..1 and 8..9 are drawn.
            hline_s(y, ox0, in0 - 1, index);
            hline_s(y, in1 + 1, ox1, index);
        }
    }
}

void fill_ellipse_s(int cx, int cy, int rx, int ry, LCD_PIXELINDEX index)
{
    if (rx < 0 || ry < 0) return;
    // A flat ellipse is a plain line; the half-pixel radius would otherwise shorten it by its
    // formula only at larger dy, so the single row is drawn at full rx.
    if (ry == 0) {
        hline_s(cy, cx - rx, cx + rx, index);
        return;
    }
    const double a = rx + 0.5, b = ry + 0.5;
    const Rows rows = rows_in_clip(cx - rx, cy - ry, cx + rx, cy + ry);
    for (int dy = rows.first - cy; dy <= rows.last - cy; ++dy) {
        const double t = 1.0 - (dy * dy) / (b * b);
        if (t < 0) continue;
        // For rx 10, ry 5 and dy 3, t is 1 - 9 / 30.25 = 0.70, and 10.5 * sqrt(t) = 8.8 gives 8
        // pixels on either side of the centre.
        const int dx = static_cast<int>(a * std::sqrt(t));
        hline_s(cy + dy, cx - dx, cx + dx, index);
    }
}

// Half width of the row dy away from the centre, or -1 where the ellipse has no pixels.
// ring_ellipse_s relies on -1 to tell a missing inner row from one that is a single pixel wide,
// which gives 0.
int ellipse_dx(int rx, int ry, int dy)
{
    if (rx < 0 || ry < 0 || std::abs(dy) > ry) return -1;
    if (ry == 0) return rx;
    const double a = rx + 0.5, b = ry + 0.5;
    const double t = 1.0 - (dy * dy) / (b * b);
    return t < 0 ? -1 : static_cast<int>(a * std::sqrt(t));
}

void ring_ellipse_s(int cx, int cy, int rx, int ry, int pen, LCD_PIXELINDEX index)
{
    const int irx = rx - pen, iry = ry - pen;
    const Rows rows = rows_in_clip(cx - rx, cy - ry, cx + rx, cy + ry);
    for (int dy = rows.first - cy; dy <= rows.last - cy; ++dy) {
        const int ox = ellipse_dx(rx, ry, dy);
        if (ox < 0) continue;
        // A pen wider than a radius leaves no inner ellipse, so the shape comes out solid.
        const int ix = (irx >= 0 && iry >= 0) ? ellipse_dx(irx, iry, dy) : -1;
        if (ix < 0) {
            hline_s(cy + dy, cx - ox, cx + ox, index);
        } else {
            // The inner row itself stays free: radius 10 with pen 3 has ox 10 and ix 7 in the
            // middle row, so 10 to 8 pixels left and 8 to 10 right of the centre are drawn.
            hline_s(cy + dy, cx - ox, cx - ix - 1, index);
            hline_s(cy + dy, cx + ix + 1, cx + ox, index);
        }
    }
}

// A line of the pen's width: squares of pen size stamped along it.
void line_s(int x0, int y0, int x1, int y1, int pen, LCD_PIXELINDEX index)
{
    // Together with the centre pixel these make up the pen: 3 gives 1 and 1, 4 gives 1 and 2, the
    // extra pixel going right and down.
    const int lo = (pen - 1) / 2, hi = pen / 2;
    // A line that cannot reach the clip draws nothing, pixel by pixel.
    const GUI_RECT reach{std::min(x0, x1) - lo - pen, std::min(y0, y1) - lo - pen, std::max(x0, x1) + hi + pen,
                         std::max(y0, y1) + hi + pen};
    if (empty(intersect(reach, ctx().clip))) return;
    // Straight lines are one fill and end exactly at their end points, whereas the stamped squares
    // of a slanted line reach past them.
    if (y0 == y1) {
        fill_s(std::min(x0, x1), y0 - lo, std::max(x0, x1), y0 + hi, index);
        return;
    }
    if (x0 == x1) {
        fill_s(x0 - lo, std::min(y0, y1), x0 + hi, std::max(y0, y1), index);
        return;
    }
    const int dx = std::abs(x1 - x0), sxs = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sys = y0 < y1 ? 1 : -1;
    // Integer error stepping with dy held negative. From (0,0) to (4,2), err starts at 4 - 2 = 2
    // and the pixels are (0,0), (1,1), (2,1), (3,2), (4,2).
    int err = dx + dy;
    for (;;) {
        if (pen == 1) {
            pixel_s(x0, y0, index);
        } else {
            fill_s(x0 - lo, y0 - lo, x0 + hi, y0 + hi, index);
        }
        if (x0 == x1 && y0 == y1) break;
        // e2 is taken once for both tests, because the first one changes err. Both may pass, which
        // makes a diagonal step.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sxs;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sys;
        }
    }
}

}  // namespace

void GUI_Clear()
{
    Guard g;
    const Context& c = ctx();
    fill_s(c.clip.x0, c.clip.y0, c.clip.x1, c.clip.y1, c.bk_index);
    test_view_cover(c.clip);
}

// The corners are used in the order given, so x1 below x0 clears nothing.
void GUI_ClearRect(int x0, int y0, int x1, int y1)
{
    Guard g;
    fill_s(sx(x0), sy(y0), sx(x1), sy(y1), ctx().bk_index);
    // The clipped rectangle is reported, because only that part was overwritten.
    test_view_cover(intersect(GUI_RECT{sx(x0), sy(y0), sx(x1), sy(y1)}, ctx().clip));
}

void GUI_DrawPixel(int x, int y)
{
    Guard g;
    const int pen = ctx().pen;
    if (pen == 1) {
        pixel_s(sx(x), sy(y), ctx().color_index);
    } else {
        fill_s(sx(x) - (pen - 1) / 2, sy(y) - (pen - 1) / 2, sx(x) + pen / 2, sy(y) + pen / 2, ctx().color_index);
    }
}

// Reads regardless of the clip, needing just a position inside the frame. Outside it the result is
// 0, which is also the index of black.
LCD_PIXELINDEX GUI_GetPixelIndex(int x, int y)
{
    Guard g;
    const Display& d = display();
    const int px = sx(x), py = sy(y);
    if (d.frame == nullptr || px < 0 || py < 0 || px >= d.xsize || py >= d.ysize) return 0;
    return d.frame[static_cast<std::ptrdiff_t>(py) * d.xsize + px];
}

void GUI_SetPixelIndex(int x, int y, LCD_PIXELINDEX index)
{
    Guard g;
    pixel_s(sx(x), sy(y), index);
}

void GUI_DrawHLine(int y, int x0, int x1)
{
    Guard g;
    line_s(sx(x0), sy(y), sx(x1), sy(y), ctx().pen, ctx().color_index);
}

void GUI_DrawVLine(int x, int y0, int y1)
{
    Guard g;
    line_s(sx(x), sy(y0), sx(x), sy(y1), ctx().pen, ctx().color_index);
}

void GUI_DrawLine(int x0, int y0, int x1, int y1)
{
    Guard g;
    line_s(sx(x0), sy(y0), sx(x1), sy(y1), ctx().pen, ctx().color_index);
}

void GUI_DrawRect(int x0, int y0, int x1, int y1)
{
    Guard g;
    const GUI_RECT r{sx(std::min(x0, x1)), sy(std::min(y0, y1)), sx(std::max(x0, x1)), sy(std::max(y0, y1))};
    // Radius 0 makes the rounded outline a plain one, with the pen growing inwards from the given
    // corners.
    ring_rounded_s(r.x0, r.y0, r.x1, r.y1, 0, ctx().pen, ctx().color_index);
    test_view_frame(r, ctx().pen);
}

void GUI_FillRect(int x0, int y0, int x1, int y1)
{
    Guard g;
    // Sorting accepts the corners in any order, where fill_s would draw nothing.
    const GUI_RECT r{sx(std::min(x0, x1)), sy(std::min(y0, y1)), sx(std::max(x0, x1)), sy(std::max(y0, y1))};
    fill_s(r.x0, r.y0, r.x1, r.y1, ctx().color_index);
    test_view_cover(intersect(r, ctx().clip));
}

void GUI_FillRectEx(const GUI_RECT* rect)
{
    if (rect != nullptr) GUI_FillRect(rect->x0, rect->y0, rect->x1, rect->y1);
}

void GUI_DrawRoundedRect(int x0, int y0, int x1, int y1, int r)
{
    Guard g;
    const GUI_RECT outer{sx(std::min(x0, x1)), sy(std::min(y0, y1)), sx(std::max(x0, x1)), sy(std::max(y0, y1))};
    ring_rounded_s(outer.x0, outer.y0, outer.x1, outer.y1, r, ctx().pen, ctx().color_index);
    test_view_frame(outer, ctx().pen);
}

void GUI_FillRoundedRect(int x0, int y0, int x1, int y1, int r)
{
    Guard g;
    fill_rounded_s(sx(std::min(x0, x1)), sy(std::min(y0, y1)), sx(std::max(x0, x1)), sy(std::max(y0, y1)), r,
                   ctx().color_index);
}

void GUI_DrawPolygon(const GUI_POINT* points, int count, int x0, int y0)
{
    if (points == nullptr || count < 1) return;
    Guard g;
    for (int i = 0; i < count; ++i) {
        const GUI_POINT& a = points[i];
        // The remainder joins the last point to the first. A single point is joined to itself and
        // drawn as one dot or short bar.
        const GUI_POINT& b = points[(i + 1) % count];
        line_s(sx(a.x + x0), sy(a.y + y0), sx(b.x + x0), sy(b.y + y0), ctx().pen, ctx().color_index);
    }
}

void GUI_FillPolygon(const GUI_POINT* points, int count, int x0, int y0)
{
    if (points == nullptr || count < 1) return;
    Guard g;
    constexpr int kMaxEdges = 64;
    // Points past the limit are ignored and the last one kept is joined to the first. An edge
    // crosses a scan line at most once, so xs cannot overflow.
    count = std::min(count, kMaxEdges);
    const int ox = sx(x0), oy = sy(y0);
    int ymin = points[0].y, ymax = points[0].y;
    for (int i = 1; i < count; ++i) {
        ymin = std::min(ymin, points[i].y);
        ymax = std::max(ymax, points[i].y);
    }
    const GUI_RECT& clip = ctx().clip;
    // Cutting to the clip here, in the polygon's own coordinates, saves scanning rows that would
    // not be seen.
    ymin = std::max(ymin, clip.y0 - oy);
    ymax = std::min(ymax, clip.y1 - oy);
    const LCD_PIXELINDEX index = ctx().color_index;
    // Scan lines through pixel centres fill the inside; the outline then
    // adds the edge pixels, so a filled shape covers its outline.
    for (int y = ymin; y <= ymax; ++y) {
        std::array<double, kMaxEdges> xs{};
        int n = 0;
        const double yc = y + 0.5;
        for (int i = 0; i < count; ++i) {
            const GUI_POINT& a = points[i];
            const GUI_POINT& b = points[(i + 1) % count];
            // An edge counts when its ends lie on different sides of the row centre. Horizontal
            // edges never do, so the division below cannot be by zero.
            if ((a.y <= yc && b.y > yc) || (b.y <= yc && a.y > yc)) {
                // For (0,0), (10,0), (0,10) at y 4 the slanted edge is met at 10 + 4.5 * -10 / 10
                // = 5.5 and the left edge at 0, so the row is filled from 0 to 6.
                xs[static_cast<std::size_t>(n++)] = a.x + (yc - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y);
            }
        }
        std::sort(xs.begin(), xs.begin() + n);
        // Sorted crossings are taken in pairs, entry and exit, so areas that the outline encloses
        // twice stay unfilled.
        for (int k = 0; k + 1 < n; k += 2) {
            const int xa = static_cast<int>(std::lround(xs[static_cast<std::size_t>(k)]));
            const int xb = static_cast<int>(std::lround(xs[static_cast<std::size_t>(k + 1)]));
            hline_s(y + oy, xa + ox, xb + ox, index);
        }
    }
    for (int i = 0; i < count; ++i) {
        const GUI_POINT& a = points[i];
        const GUI_POINT& b = points[(i + 1) % count];
        line_s(a.x + ox, a.y + oy, b.x + ox, b.y + oy, 1, index);
    }
}

// angle is in radians, and with y pointing down a positive one turns counter-clockwise on screen:
// (10, 0) at a quarter turn becomes (0, -10). Both results are worked out before dest is written,
// so dest may be src.
void GUI_RotatePolygon(GUI_POINT* dest, const GUI_POINT* src, int count, float angle)
{
    if (dest == nullptr || src == nullptr) return;
    const double c = std::cos(static_cast<double>(angle));
    const double s = std::sin(static_cast<double>(angle));
    for (int i = 0; i < count; ++i) {
        const double x = src[i].x, y = src[i].y;
        const int nx = static_cast<int>(std::lround(x * c + y * s));
        const int ny = static_cast<int>(std::lround(-x * s + y * c));
        dest[i] = GUI_POINT{nx, ny};
    }
}

// With equal radii the ellipse rows have the same widths as those of circle_dx, so the outline
// fits the shape GUI_FillCircle draws.
void GUI_DrawCircle(int x0, int y0, int r)
{
    Guard g;
    ring_ellipse_s(sx(x0), sy(y0), r, r, ctx().pen, ctx().color_index);
}

void GUI_FillCircle(int x0, int y0, int r)
{
    Guard g;
    if (r < 0) return;
    for (int dy = -r; dy <= r; ++dy) {
        const int dx = circle_dx(r, dy);
        if (dx >= 0) hline_s(sy(y0 + dy), sx(x0 - dx), sx(x0 + dx), ctx().color_index);
    }
}

void GUI_DrawEllipse(int x0, int y0, int rx, int ry)
{
    Guard g;
    ring_ellipse_s(sx(x0), sy(y0), rx, ry, ctx().pen, ctx().color_index);
}

void GUI_FillEllipse(int x0, int y0, int rx, int ry)
{
    Guard g;
    fill_ellipse_s(sx(x0), sy(y0), rx, ry, ctx().color_index);
}
