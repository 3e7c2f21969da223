// Text: fonts, UTF-8, layout in a rectangle with alignment and line breaks,
// clipping, the recorded texts, where a changed text draws other pixels, and
// glyph coverage of the generated fonts.

#include "gui_fixture.h"

#include "gui/fonts.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>
#include <set>
#include <sstream>
#include <string>

namespace {

using Text = GuiTest;

TEST_F(Text, FontHeightsAreTheirNames)
{
    // Listed in the order of GUI_TEXT_FONTS, with one entry for each font, since the index runs
    // along with the loop below.
    const int heights[] = {12, 14, 16, 20, 22, 24, 26, 30, 32, 38, 40};
    int i = 0;
    for (const GUI_FONT* f : GUI_TEXT_FONTS) {
        GUI_SetFont(f);
        EXPECT_EQ(GUI_GetFontSizeY(), heights[i]);
        EXPECT_EQ(GUI_GetYSizeOfFont(f), heights[i]);
        ++i;
    }
    EXPECT_GE(GUI_FontCountdown.YSize, 80);
    // The countdown font is made for times, not for text: dash, colon and digits must be there,
    // and a letter must be reported as missing.
    EXPECT_EQ(GUI_IsStringInFont(&GUI_FontCountdown, "-:-"), 1);
    EXPECT_EQ(GUI_IsStringInFont(&GUI_FontCountdown, "100:00"), 1);
    EXPECT_EQ(GUI_IsStringInFont(&GUI_FontCountdown, "A"), 0);
}

TEST_F(Text, Utf8AndSingleByteDecoding)
{
    GUI_SetFont(&GUI_Font20);
    const int ascii = GUI_GetStringDistX("A");
    EXPECT_GT(ascii, 0);
    EXPECT_GT(GUI_GetStringDistX("Ж"), 0);
    EXPECT_EQ(GUI_GetStringDistX("ЖЖ"), 2 * GUI_GetStringDistX("Ж"));
    // Broken sequences are skipped, nothing is read beyond the NUL.
    EXPECT_EQ(GUI_GetStringDistX("A\xD0"), ascii);
    // E3 announces three bytes, but the NUL follows after two.
    EXPECT_EQ(GUI_GetStringDistX("A\xE3\x81"), ascii);
    GUI_UC_SetEncodeNone();
    // The two arguments may be evaluated in either order. The lambda therefore goes back to
    // single-byte decoding before it returns, so the width of the E9 byte is measured in that mode
    // either way and compared with the UTF-8 width of the same letter.
    EXPECT_EQ(GUI_GetStringDistX("\xE9"), [] {
        GUI_UC_SetEncodeUTF8();
        const int w = GUI_GetStringDistX("é");
        GUI_UC_SetEncodeNone();
        return w;
    }());
    GUI_UC_SetEncodeUTF8();
}

TEST_F(Text, StringInRectIsCentredPerLineAndVertically)
{
    GUI_SetFont(&GUI_Font20);
    GUI_SetColor(GUI_BLACK);
    GUI_SetTextMode(GUI_TM_TRANS);
    const GUI_RECT box{100, 100, 299, 199};
    GUI_DispStringInRect("HOLD\nEXPIRED", &box, GUI_TA_HCENTER | GUI_TA_VCENTER);
    GUI_DrawnText t;
    ASSERT_TRUE(GUI_TestView_FindText("HOLD\nEXPIRED", &t));
    // The width of a text with several lines is that of its widest line.
    const int w = std::max(GUI_GetStringDistX("HOLD"), GUI_GetStringDistX("EXPIRED"));
    EXPECT_EQ(GUI_GetStringDistX("HOLD\nEXPIRED"), w);
    // The box bounds are inclusive, so it is 200 wide and 100 high. Two lines of 20 make 40, which
    // leaves 30 above and below: the text covers rows 130 to 169.
    EXPECT_EQ(t.rect.y0, 100 + (100 - 40) / 2);
    EXPECT_EQ(t.rect.y1, t.rect.y0 + 39);
    EXPECT_EQ(t.rect.x0, 100 + (200 - w) / 2);
    EXPECT_EQ(t.rect.x1 - t.rect.x0 + 1, w);
    EXPECT_EQ(t.font_height, 20);
    EXPECT_EQ(t.color, GUI_BLACK);
    // Ink only inside the box.
    EXPECT_GT(count(GUI_BLACK, 100, 100, 299, 199), 50);
}

TEST_F(Text, AlignmentsInRect)
{
    GUI_SetFont(&GUI_Font16);
    GUI_SetTextMode(GUI_TM_TRANS);
    const GUI_RECT box{10, 10, 209, 109};
    const int w = GUI_GetStringDistX("TOP");
    struct Case {
        int align;
        int x0, y0;
    };
    // Bounds are inclusive: a text aligned to the right ends on column 209 and so starts at 210 -
    // w, and one aligned to the bottom ends on row 109 and starts at 94. Centred vertically it
    // starts at 10 + 84 / 2 = 52.
    const Case cases[] = {{GUI_TA_LEFT | GUI_TA_TOP, 10, 10},
                          {GUI_TA_RIGHT | GUI_TA_TOP, 210 - w, 10},
                          {GUI_TA_LEFT | GUI_TA_BOTTOM, 10, 110 - 16},
                          {GUI_TA_HCENTER | GUI_TA_VCENTER, 10 + (200 - w) / 2, 10 + (100 - 16) / 2}};
    for (const Case& c : cases) {
        // Drops the record of the case before, which has the same text and could otherwise be the
        // one found.
        GUI_TestView_Clear();
        GUI_DispStringInRect("TOP", &box, c.align);
        GUI_DrawnText t;
        ASSERT_TRUE(GUI_TestView_FindText("TOP", &t));
        EXPECT_EQ(t.rect.x0, c.x0) << c.align;
        EXPECT_EQ(t.rect.y0, c.y0) << c.align;
    }
}

TEST_F(Text, TextIsClippedToItsRectangle)
{
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    GUI_SetFont(&GUI_Font40);
    GUI_SetColor(GUI_BLACK);
    GUI_SetTextMode(GUI_TM_TRANS);
    const GUI_RECT box{100, 100, 139, 119};  // far too small
    GUI_DispStringInRect("WWWWWWWW", &box, GUI_TA_HCENTER | GUI_TA_VCENTER);
    // The frame was cleared to white, so black pixels come from the text alone. Equal counts for
    // the box and the whole screen mean that none fell outside; the check against 0 keeps an
    // undrawn text from passing.
    const int inside = count(GUI_BLACK, 100, 100, 139, 119);
    EXPECT_GT(inside, 0);
    EXPECT_EQ(count(GUI_BLACK, 0, 0, 799, 479), inside);
}

TEST_F(Text, NormalModeFillsTheCellsTransparentKeepsTheBackground)
{
    GUI_SetBkColor(GUI_RED);
    GUI_Clear();
    GUI_SetFont(&GUI_Font20);
    GUI_SetColor(GUI_BLACK);
    // The frame stays red while the background colour becomes white. A red pixel within the text
    // cells is thus one that the text did not touch.
    GUI_SetBkColor(GUI_WHITE);
    GUI_SetTextMode(GUI_TM_NORMAL);
    GUI_DispStringAt("a b", 10, 10);
    const int w = GUI_GetStringDistX("a b");
    // With the space in the middle this also covers a cell without ink: normal mode has to fill it
    // as well. The area is exactly w columns by the 20 rows of the font.
    EXPECT_EQ(count(GUI_RED, 10, 10, 10 + w - 1, 29), 0);
    GUI_SetTextMode(GUI_TM_TRANS);
    GUI_DispStringAt("a b", 10, 100);
    EXPECT_GT(count(GUI_RED, 10, 100, 10 + w - 1, 119), 0);
}

TEST_F(Text, DispStringAtUsesTheAlignmentAndMovesTheTextPosition)
{
    GUI_SetFont(&GUI_Font24);
    GUI_SetTextMode(GUI_TM_TRANS);
    const int w = GUI_GetStringDistX("10:00");
    GUI_SetTextAlign(GUI_TA_HCENTER | GUI_TA_TOP);
    GUI_DispStringAt("10:00", 400, 50);
    GUI_DrawnText t;
    ASSERT_TRUE(GUI_TestView_FindText("10:00", &t));
    EXPECT_EQ(t.rect.x0, 400 - w / 2);
    // With left alignment the given x is where the text starts, so the position afterwards is 10
    // plus the width of the text.
    GUI_SetTextAlign(GUI_TA_LEFT);
    GUI_DispStringAt("AB", 10, 300);
    const int after = GUI_GetDispPosX();
    EXPECT_EQ(after, 10 + GUI_GetStringDistX("AB"));
    // Has no coordinates of its own and goes on at the position the text before it left.
    GUI_DispString("C");
    EXPECT_EQ(GUI_GetDispPosX(), after + GUI_GetStringDistX("C"));
    GUI_DispStringAt("one\ntwo", 10, 400);
    ASSERT_TRUE(GUI_TestView_FindText("one\ntwo", &t));
    // Two lines of 24 from row 400 end on row 447.
    EXPECT_EQ(t.rect.y1, 400 + 2 * 24 - 1);
}

TEST_F(Text, RecordsDisappearWhenPaintedOver)
{
    GUI_SetFont(&GUI_Font16);
    GUI_DispStringAt("DROP", 10, 10);
    EXPECT_TRUE(GUI_TestView_FindText("DROP", nullptr));
    GUI_SetColor(GUI_WHITE);
    // The text starts at 10, 10, so a fill up to 5, 5 misses it and its record must survive.
    GUI_FillRect(0, 0, 5, 5);  // elsewhere
    EXPECT_TRUE(GUI_TestView_FindText("DROP", nullptr));
    // Covers the whole text, and the record has to go with the pixels. The check that follows
    // looks at the full screen, so no other record may be left either.
    GUI_FillRect(0, 0, 200, 50);
    EXPECT_FALSE(GUI_TestView_FindText("DROP", nullptr));
    EXPECT_TRUE(GUI_TestView_TextsIn(GUI_RECT{0, 0, 799, 479}).empty());
}

// Each case draws `before` and `now` alone in the same box and compares the
// frames: every pixel that differs lies in the change rectangle, which is no
// wider than the glyphs that change (`changed`, the differing tail, plus
// their ink's overhang; nullptr: anything in the box).
TEST_F(Text, ChangeRectangleHoldsEveryPixelAChangedTextDrawsOtherwise)
{
    struct Case {
        const GUI_FONT* before_font;
        const char* before;
        const GUI_FONT* now_font;
        const char* now;
        int align;
        // An empty string means that the change rectangle must be empty as well, with x1 below x0.
        const char* changed;
    };
    const GUI_FONT* big = &GUI_Font40;
    const GUI_FONT* small = &GUI_Font20;
    constexpr int kCentre = GUI_TA_HCENTER | GUI_TA_VCENTER;
    // A limit on the width is given only where the unchanged part stays in place. From "-:-" to
    // "10:00" the centred text changes its length and may shift as a whole, and another font
    // changes every glyph, so those cases ask only that no differing pixel is missed.
    const Case cases[] = {
        {big, "12:34", big, "12:34", kCentre, ""},
        {big, "12:34", big, "12:35", kCentre, "5"},
        {big, "12:39", big, "12:40", GUI_TA_LEFT, "40"},
        {big, "12:39", big, "12:40", GUI_TA_RIGHT | GUI_TA_BOTTOM, "40"},
        {big, "10:00", big, "09:59", kCentre, "09:59"},
        {big, "-:-", big, "10:00", kCentre, nullptr},
        {big, "546:06", big, "05:00", kCentre, nullptr},
        {big, "TIME\n12:34", big, "TIME\n12:33", kCentre, "3"},
        {big, "12:34", small, "12:34", kCentre, nullptr},
        {big, "WWWWWWWWWWWW1", big, "WWWWWWWWWWWW2", GUI_TA_LEFT, ""},  // the change lies past the box
        {big, "", big, "0", kCentre, "0"},
    };
    const GUI_RECT box{100, 100, 399, 219};
    // Clears the screen first, so a frame holds one text and nothing of the case before. The frame
    // is returned as a copy because the next call draws over the same memory.
    const auto drawn = [&](const GUI_FONT* font, const char* text, int align) {
        GUI_SetBkColor(GUI_WHITE);
        GUI_Clear();
        GUI_SetColor(GUI_BLACK);
        GUI_SetTextMode(GUI_TM_TRANS);
        GUI_SetFont(font);
        GUI_DispStringInRect(text, &box, align);
        const LCD_PIXELINDEX* f = GUI_GetDisplayFrame();
        return std::vector<LCD_PIXELINDEX>(f, f + static_cast<std::ptrdiff_t>(LCD_GetXSize()) * LCD_GetYSize());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.now);
        const std::vector<LCD_PIXELINDEX> a = drawn(c.before_font, c.before, c.align);
        const std::vector<LCD_PIXELINDEX> b = drawn(c.now_font, c.now, c.align);
        const GUI_RECT r = GUI_GetStringChangeRect(c.before_font, c.before, c.now_font, c.now, &box, c.align);
        int outside = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            // The frame is stored row by row: on a screen 800 pixels wide, index 80100 is x = 100,
            // y = 100.
            const int x = static_cast<int>(i) % LCD_GetXSize(), y = static_cast<int>(i) / LCD_GetXSize();
            // Only differences outside the rectangle count. A rectangle that is too large passes
            // here and is caught by the width check further down.
            if (a[i] != b[i] && !(x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1)) ++outside;
        }
        EXPECT_EQ(outside, 0);
        if (c.changed == nullptr) continue;
        // Identical texts, or a change wholly past the edge of the box, need no repaint.
        if (*c.changed == '\0') {
            EXPECT_LT(r.x1, r.x0) << "nothing changes";
            continue;
        }
        // Ink may reach a little beyond the advance width of a glyph. Four pixels are allowed on
        // each side, so for "5" the limit is the width of that digit plus 8.
        constexpr int kOverhang = 4;
        GUI_SetFont(c.now_font);
        EXPECT_LE(r.x1 - r.x0 + 1, GUI_GetStringDistX(c.changed) + 2 * kOverhang);
        EXPECT_TRUE(r.x0 >= box.x0 && r.x1 <= box.x1 && r.y0 >= box.y0 && r.y1 <= box.y1);
    }
    // Without both fonts nothing can be told apart: the whole box.
    const GUI_RECT whole = GUI_GetStringChangeRect(nullptr, "1", big, "2", &box, kCentre);
    EXPECT_TRUE(whole.x0 == box.x0 && whole.y0 == box.y0 && whole.x1 == box.x1 && whole.y1 == box.y1);
}

// ---- glyph coverage ----

// The code points a glyph-set file names, read as the font generator reads it.
std::set<std::uint32_t> glyph_set(const char* path)
{
    // A file that cannot be opened gives no lines and so an empty set; the caller's check of the
    // size turns that into a failure.
    std::ifstream f(path);
    std::set<std::uint32_t> out;
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        // Searching backwards from position 0 tests whether the line starts with U+. Such a line
        // names one code point or a range, and other lines are taken character by character.
        if (line.rfind("U+", 0) == 0) {
            // For U+0400..U+04FF strtoul stops at the first dot and gives 0x400; the end is read
            // after the four characters "..U+". Without them the range is the single code point.
            const unsigned long first = std::strtoul(line.c_str() + 2, nullptr, 16);
            unsigned long last = first;
            if (const auto dots = line.find("..U+"); dots != std::string::npos) last = std::strtoul(line.c_str() + dots + 4, nullptr, 16);
            for (unsigned long cp = first; cp <= last; ++cp) {
                // Ranges may run across control characters, which have no glyphs: U+0000..U+00FF
                // adds 0x20 to 0x7E and 0xA0 to 0xFF, 191 code points.
                if (cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0)) out.insert(static_cast<std::uint32_t>(cp));
            }
            continue;
        }
        const char* p = line.c_str();
        while (*p != '\0') {
            // Plain char may be signed, and bytes from 0x80 up would then be negative and pass the
            // ASCII test below.
            const auto* u = reinterpret_cast<const unsigned char*>(p);
            std::uint32_t cp = 0;
            int len = 1;
            // The first byte alone sets the length, so lines must be well-formed UTF-8. Each
            // further byte adds six bits: D0 96 gives 0x10, then 0x10 << 6 | 0x16 = 0x416.
            if (u[0] < 0x80) {
                cp = u[0];
            } else if ((u[0] & 0xE0) == 0xC0) {
                cp = u[0] & 0x1Fu;
                len = 2;
            } else if ((u[0] & 0xF0) == 0xE0) {
                cp = u[0] & 0x0Fu;
                len = 3;
            } else {
                cp = u[0] & 0x07u;
                len = 4;
            }
            for (int k = 1; k < len; ++k) cp = (cp << 6) | (u[k] & 0x3Fu);
            out.insert(cp);
            p += len;
        }
    }
    return out;
}

TEST(GlyphCoverage, EveryGlyphOfTheGlyphSetIsInEveryTextFont)
{
    const auto codes = glyph_set(UIC_GUI_GLYPH_SET);
    // Keeps the test from passing on an empty or badly read set, for which the loops below would
    // find nothing missing.
    ASSERT_GT(codes.size(), 800u);
    for (const GUI_FONT* f : GUI_TEXT_FONTS) {
        int missing = 0;
        for (std::uint32_t cp : codes) {
            if (GUI_FontHasGlyph(f, cp) == 0) {
                ++missing;
                // Reports the glyph and goes on, so one run lists every gap. The font height comes
                // before std::hex and is printed in decimal.
                ADD_FAILURE() << "font " << f->YSize << " lacks U+" << std::hex << cp;
            }
        }
        EXPECT_EQ(missing, 0);
        // The text table's characters come on top of the glyph set.
        EXPECT_GE(f->NumGlyphs, codes.size());
    }
}

TEST(GlyphCoverage, TextsOfTheThreeScriptsAndTheSymbolsAreCovered)
{
    // These tests run without the GuiTest fixture, so the encoding is set here for the literals
    // below.
    GUI_UC_SetEncodeUTF8();
    const char* texts[] = {"PREHEAT", "350 °F", "∞", "DRIVING VALVES…", "– “QUOTE” –", "12\u00A0h",
                           "ПОДОГРЕВ", "ФИЛЬТРАЦИЯ МАСЛА", "予熱中", "油をろ過してください", "設定を保存しました",
                           "préchauffage", "čištění", "łódź", "Größe"};
    for (const GUI_FONT* f : GUI_TEXT_FONTS) {
        for (const char* t : texts) EXPECT_EQ(GUI_IsStringInFont(f, t), 1) << t << " in " << f->YSize;
    }
}

}  // namespace
