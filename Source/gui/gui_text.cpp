// Text: glyph look-up, line layout, alignment and anti-aliased glyph drawing.

#include "gui/gui_private.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace gui_detail;

namespace {

// Draws and measures text in bitmap fonts. The display calls take the lock, turn window
// coordinates into screen coordinates with the context's origin and hand over to layout(), which
// measures each line, finds its left end and draws it glyph by glyph into the frame. Measuring and
// drawing both skip characters the font lacks, so a line's width matches the pen's travel.
// PlacedGlyphs repeats the same placement without drawing, which lets GUI_GetStringChangeRect
// compare two texts. Look-up is a binary search, so a font's glyph table must be sorted by code
// point.
const GUI_GLYPH* find_glyph(const GUI_FONT* font, std::uint32_t code)
{
    if (font == nullptr || font->NumGlyphs == 0) return nullptr;
    const GUI_GLYPH* first = font->pGlyphs;
    const GUI_GLYPH* last = first + font->NumGlyphs;
    const GUI_GLYPH* it =
        std::lower_bound(first, last, code, [](const GUI_GLYPH& g, std::uint32_t c) { return g.Code < c; });
    // The search stops at the first glyph not below the code, which may be a later one: with
    // glyphs 0x41 and 0x43, code 0x42 lands on 0x43 and has to be refused.
    return (it != last && it->Code == code) ? it : nullptr;
}

// Width of the characters from s up to end (or the line break / NUL).
int line_width(const GUI_FONT* font, const char* s, const char** line_end)
{
    int w = 0;
    const char* p = s;
    while (*p != '\0' && *p != '\n') {
        const std::uint32_t cp = next_char(p);
        if (const GUI_GLYPH* g = find_glyph(font, cp)) w += g->XDist;
    }
    // The end is the line break or NUL itself, not the character after it, so callers can tell
    // whether another line follows.
    if (line_end != nullptr) *line_end = p;
    return w;
}

// Draws one glyph with its pen at (x, top) in screen coordinates.
void draw_glyph(const GUI_FONT* font, const GUI_GLYPH& g, int x, int top, LCD_PIXELINDEX index)
{
    const int w = g.XSize, h = g.YSize;
    // A glyph without ink, such as a space, only moves the pen.
    if (w == 0 || h == 0) return;
    const int gx = x + g.XOff, gy = top + g.YOff;
    const GUI_RECT& clip = ctx().clip;
    if (gx > clip.x1 || gy > clip.y1 || gx + w - 1 < clip.x0 || gy + h - 1 < clip.y0) return;
    const Display& d = display();
    if (d.frame == nullptr) return;
    const std::uint8_t* p = font->pData + g.Offset;
    const int total = w * h;
    int i = 0;
    // The coded stream has no end mark: decoding stops once the runs have accounted for all w * h
    // pixels.
    while (i < total) {
        const std::uint8_t b = *p++;
        int n = 1;
        unsigned alpha = 0;
        if (b < 0x40) {
            n = b + 1;
        } else if (b < 0x80) {
            n = (b & 0x3F) + 1;
            alpha = 15;
        } else {
            alpha = b & 0x0Fu;
        }
        if (alpha != 0) {
            // Scales coverage 1..14 to the 0..32 that blend() takes, rounded: 8 gives (256 + 7) /
            // 15 = 17. Full coverage gives 32, which is written below without blending.
            const unsigned a32 = alpha == 15 ? 32 : (alpha * 32 + 7) / 15;
            for (int k = 0; k < n && i + k < total; ++k) {
                // The run is counted over the whole box, so it may wrap: in a box 5 wide, pixel 7
                // is column 2 of row 1.
                const int px = gx + (i + k) % w, py = gy + (i + k) / w;
                // The frame is written directly here, so this test is what bounds the write; the
                // context's clip must lie inside the frame.
                if (!contains_point(clip, px, py)) continue;
                LCD_PIXELINDEX& q = d.frame[static_cast<std::ptrdiff_t>(py) * d.xsize + px];
                q = a32 >= 32 ? index : blend(index, q, a32);
            }
        }
        // Clear runs come here too: they leave the frame alone but still take up their pixels.
        i += n;
    }
    mark_rows(std::max(gy, clip.y0), std::min(gy + h - 1, clip.y1));
}

// The box a glyph inks with its pen at (x, top); empty for a glyph without ink.
GUI_RECT ink_of(const GUI_GLYPH& g, int x, int top)
{
    return GUI_RECT{x + g.XOff, top + g.YOff, x + g.XOff + g.XSize - 1, top + g.YOff + g.YSize - 1};
}

// Draws one line (up to the line break) with its left end at (x, top),
// screen coordinates; returns the pen position after it. The glyphs' ink is
// added to `ink`.
int draw_line_s(const GUI_FONT* font, const char* s, int x, int top, GUI_RECT& ink)
{
    const Context& c = ctx();
    const bool normal = c.text_mode != GUI_TM_TRANS;
    const char* p = s;
    while (*p != '\0' && *p != '\n') {
        const std::uint32_t cp = next_char(p);
        const GUI_GLYPH* g = find_glyph(font, cp);
        if (g == nullptr) continue;
        // Outside transparent mode the glyph's cell, its advance by the line height, is filled
        // first; filling after the glyph would wipe its ink.
        if (normal) fill_s(x, top, x + g->XDist - 1, top + font->YSize - 1, c.bk_index);
        draw_glyph(font, *g, x, top, c.color_index);
        if (g->XSize > 0 && g->YSize > 0) ink = unite(ink, ink_of(*g, x, top));
        x += g->XDist;
    }
    return x;
}

// An empty text counts as one line, and a trailing line break adds an empty one. Bytes can be
// scanned without decoding because UTF-8 never uses the line break's byte inside a longer
// character.
int count_lines(const char* s)
{
    int n = 1;
    for (; *s != '\0'; ++s) {
        if (*s == '\n') ++n;
    }
    return n;
}

// The top of the first of `lines` lines: aligned in `rect` when given, else
// at the anchor y.
int text_top(const GUI_FONT* font, int lines, const GUI_RECT* rect, int y, int align)
{
    const int fh = font->YSize;
    const int total = lines * fh;
    const int valign = align & GUI_TA_VERTICAL;
    // In a rectangle the whole block is aligned: two lines of 16 in rows 0..39 start at (40 - 32)
    // / 2 = 4.
    if (rect != nullptr) return align_top(*rect, total, align);
    // At an anchor only the first line is aligned and further lines run down from it. With a
    // height of 16 and y = 100, centred starts at 92 and bottom at 85, so that row 100 is the
    // line's last.
    if (valign == GUI_TA_VCENTER) return y - fh / 2;
    if (valign == GUI_TA_BOTTOM) return y - fh + 1;
    if (valign == GUI_TA_BASELINE) return y - font->Baseline;
    return y;
}

// The left end of a line `width` wide: aligned in `rect` when given, else at
// the anchor x.
int line_left(int width, const GUI_RECT* rect, int x, int align)
{
    const int halign = align & GUI_TA_HORIZONTAL;
    if (rect != nullptr) return align_left(*rect, width, align);
    if (halign == GUI_TA_HCENTER) return x - width / 2;
    // The anchor column itself stays free: width 30 at x = 100 covers 70..99.
    if (halign == GUI_TA_RIGHT) return x - width;
    return x;
}

// Lays out the lines of s in screen coordinates and draws them; `rect`
// (screen) bounds the alignment when given, else (x, y) is the anchor.
void layout(const char* s, const GUI_RECT* rect, int x, int y, int align, bool move_cursor)
{
    const GUI_FONT* font = current_font();
    const int lines = count_lines(s);
    const int fh = font->YSize;
    const int top = text_top(font, lines, rect, y, align);
    GUI_RECT bounds{0, 0, -1, -1};
    GUI_RECT ink{0, 0, -1, -1};
    const char* p = s;
    int pen_x = x;
    for (int line = 0; line < lines; ++line) {
        const char* end = nullptr;
        // Each line is measured on its own, so lines of different widths are centred or
        // right-aligned separately.
        const int w = line_width(font, p, &end);
        const int left = line_left(w, rect, x, align);
        const int line_top = top + line * fh;
        pen_x = draw_line_s(font, p, left, line_top, ink);
        if (w > 0) bounds = unite(bounds, GUI_RECT{left, line_top, left + w - 1, line_top + fh - 1});
        // Steps over the line break but stays on the NUL, so the next pass never starts beyond the
        // text.
        p = (*end == '\n') ? end + 1 : end;
    }
    if (move_cursor) {
        Context& c = ctx();
        // The cursor is kept relative to the window, at the end of the last line and at its top.
        c.disp_x = pen_x - c.org_x;
        c.disp_y = top + (lines - 1) * fh - c.org_y;
    }
    if (test_view_on() && !empty(bounds) && !empty(intersect(bounds, ctx().clip))) {
        test_view_text(s, bounds, ink, rect, ctx().color, fh);
    }
}

// The glyphs with ink of a text placed in a rectangle as layout() places
// them, one after another in drawing order.
class PlacedGlyphs {
public:
    struct Glyph {
        const GUI_GLYPH* glyph = nullptr;
        int x = 0;
        int top = 0;
    };

    // The line count must come from the start of the text, as it decides the top of the block;
    // start_line() then needs the other members already set.
    PlacedGlyphs(const GUI_FONT* font, const char* s, const GUI_RECT& rect, int align)
        : font_(font), p_(s), rect_(rect), align_(align), top_(text_top(font, count_lines(s), &rect, rect.y0, align))
    {
        start_line();
    }

    // The next glyph; false after the last.
    bool next(Glyph& out)
    {
        while (*p_ != '\0') {
            if (*p_ == '\n') {
                ++p_;
                top_ += font_->YSize;
                start_line();
                continue;
            }
            const GUI_GLYPH* g = find_glyph(font_, next_char(p_));
            if (g == nullptr) continue;
            // The pen moves before the ink test, so that a space shifts the glyphs after it
            // although it is not returned.
            const int x = x_;
            x_ += g->XDist;
            if (g->XSize == 0 || g->YSize == 0) continue;
            out = Glyph{g, x, top_};
            return true;
        }
        return false;
    }

private:
    // Expects p_ at the first character of a line, as the width is measured from there.
    void start_line() { x_ = line_left(line_width(font_, p_, nullptr), &rect_, rect_.x0, align_); }

    const GUI_FONT* font_;
    const char* p_;
    GUI_RECT rect_;
    int align_;
    int top_;
    int x_ = 0;
};

}  // namespace

void GUI_DispString(const char* s)
{
    if (s == nullptr) return;
    Guard g;
    const Context& c = ctx();
    // The vertical alignment is dropped because the cursor holds a line's top. If centring were
    // kept, each call with a 16-pixel font would move the text up by 8.
    layout(s, nullptr, c.disp_x + c.org_x, c.disp_y + c.org_y, c.text_align & GUI_TA_HORIZONTAL, true);
}

void GUI_DispStringAt(const char* s, int x, int y)
{
    if (s == nullptr) return;
    Guard g;
    const Context& c = ctx();
    layout(s, nullptr, x + c.org_x, y + c.org_y, c.text_align, true);
}

void GUI_DispStringHCenterAt(const char* s, int x, int y)
{
    if (s == nullptr) return;
    Guard g;
    const Context& c = ctx();
    layout(s, nullptr, x + c.org_x, y + c.org_y, GUI_TA_HCENTER | (c.text_align & GUI_TA_VERTICAL), true);
}

void GUI_DispStringInRect(const char* s, const GUI_RECT* rect, int align)
{
    if (s == nullptr) return;
    Guard g;
    Context& c = ctx();
    if (rect == nullptr) {
        layout(s, nullptr, c.disp_x + c.org_x, c.disp_y + c.org_y, align, true);
        return;
    }
    const GUI_RECT r{rect->x0 + c.org_x, rect->y0 + c.org_y, rect->x1 + c.org_x, rect->y1 + c.org_y};
    const GUI_RECT saved = c.clip;
    // Narrows the effective clip for this text alone, so overlong text is cut at the rectangle. It
    // is put back below, and the cursor stays where it was.
    c.clip = intersect(c.clip, r);
    if (!empty(c.clip)) layout(s, &r, r.x0, r.y0, align, false);
    c.clip = saved;
}

// Encodes the character as a short UTF-8 string: 0x20AC becomes E2 82 AC. Zero gives an empty
// string, which draws nothing.
void GUI_DispCharAt(std::uint16_t ch, int x, int y)
{
    char buf[5] = {};
    if (ch < 0x80) {
        buf[0] = static_cast<char>(ch);
    } else if (ch < 0x800) {
        buf[0] = static_cast<char>(0xC0 | (ch >> 6));
        buf[1] = static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        buf[0] = static_cast<char>(0xE0 | (ch >> 12));
        buf[1] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        buf[2] = static_cast<char>(0x80 | (ch & 0x3F));
    }
    Guard g;
    // With UTF-8 off, a code below 0x100 has to be passed as its single byte. The lock is held
    // here and taken again in GUI_DispStringAt, so it must nest.
    if (!utf8_enabled() && ch < 0x100) {
        buf[0] = static_cast<char>(ch);
        buf[1] = '\0';
    }
    GUI_DispStringAt(buf, x, y);
}

void GUI_DispDecAt(std::int32_t value, int x, int y, int digits)
{
    char buf[16];
    // The width is a minimum and includes the sign: -5 with 3 digits gives "-05", 1234 with 2
    // stays "1234". The longest result, "-2147483648", fits the buffer.
    std::snprintf(buf, sizeof buf, "%0*ld", std::clamp(digits, 1, 10), static_cast<long>(value));
    GUI_DispStringAt(buf, x, y);
}

void GUI_GotoXY(int x, int y)
{
    Guard g;
    ctx().disp_x = x;
    ctx().disp_y = y;
}

int GUI_GetDispPosX() { return context_get(&Context::disp_x); }

int GUI_GetDispPosY() { return context_get(&Context::disp_y); }

int GUI_GetFontSizeY()
{
    Guard g;
    return current_font()->YSize;
}

int GUI_GetFontDistY() { return GUI_GetFontSizeY(); }

int GUI_GetYSizeOfFont(const GUI_FONT* font) { return font != nullptr ? font->YSize : 0; }

int GUI_GetCharDistX(std::uint16_t c)
{
    Guard g;
    const GUI_GLYPH* gl = find_glyph(current_font(), c);
    return gl != nullptr ? gl->XDist : 0;
}

int GUI_GetStringDistX(const char* s)
{
    if (s == nullptr) return 0;
    Guard g;
    const GUI_FONT* font = current_font();
    int widest = 0;
    const char* p = s;
    for (;;) {
        const char* end = nullptr;
        widest = std::max(widest, line_width(font, p, &end));
        if (*end != '\n') break;
        p = end + 1;
    }
    return widest;
}

// Works like a merge of two sorted lists and returns the box round the ink that differs. Colours
// and text mode are not compared, so a change of those needs its own repaint. Without a rectangle
// the result is empty; without a font or text it is the whole rectangle.
GUI_RECT GUI_GetStringChangeRect(const GUI_FONT* before_font, const char* before, const GUI_FONT* now_font,
                                 const char* now, const GUI_RECT* rect, int align)
{
    if (rect == nullptr) return GUI_RECT{0, 0, -1, -1};
    if (before_font == nullptr || now_font == nullptr || before == nullptr || now == nullptr) return *rect;
    Guard g;
    // Both texts' glyphs come in drawing order, by line and then pen
    // position: a glyph the other text draws alike at the same place leaves
    // the pixels it touches as they were, any other glyph's ink changes.
    PlacedGlyphs a(before_font, before, *rect, align);
    PlacedGlyphs b(now_font, now, *rect, align);
    PlacedGlyphs::Glyph ga, gb;
    bool more_a = a.next(ga);
    bool more_b = b.next(gb);
    GUI_RECT changed{0, 0, -1, -1};
    while (more_a || more_b) {
        // The glyph that comes first by top, then x, has no partner in the other text. This relies
        // on the pen never moving left within a line, which holds as advances are unsigned.
        const bool a_first = more_a && (!more_b || ga.top < gb.top || (ga.top == gb.top && ga.x < gb.x));
        const bool b_first = more_b && (!more_a || gb.top < ga.top || (gb.top == ga.top && gb.x < ga.x));
        if (a_first) {
            changed = unite(changed, ink_of(*ga.glyph, ga.x, ga.top));
            more_a = a.next(ga);
        } else if (b_first) {
            changed = unite(changed, ink_of(*gb.glyph, gb.x, gb.top));
            more_b = b.next(gb);
        } else {
            // Within one font the same character gives the same table entry, so comparing pointers
            // is enough. From "41%" to "42%", with digits of equal advance, only the last digit
            // counts.
            if (ga.glyph != gb.glyph || before_font != now_font) {
                changed = unite(changed, ink_of(*ga.glyph, ga.x, ga.top));
                changed = unite(changed, ink_of(*gb.glyph, gb.x, gb.top));
            }
            more_a = a.next(ga);
            more_b = b.next(gb);
        }
    }
    // Ink outside the rectangle is clipped when drawn there, so it needs no repaint.
    return empty(changed) ? changed : intersect(changed, *rect);
}

int GUI_FontHasGlyph(const GUI_FONT* font, std::uint32_t code) { return find_glyph(font, code) != nullptr ? 1 : 0; }

int GUI_IsStringInFont(const GUI_FONT* font, const char* s)
{
    if (font == nullptr || s == nullptr) return 0;
    const char* p = s;
    while (*p != '\0') {
        const std::uint32_t cp = next_char(p);
        // Line breaks and carriage returns need no glyph; an empty text passes.
        if (cp == '\n' || cp == '\r') continue;
        if (find_glyph(font, cp) == nullptr) return 0;
    }
    return 1;
}
