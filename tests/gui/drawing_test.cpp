// Drawing primitives: colours, pixels, lines, rectangles, rounded
// rectangles, polygons, circles, ellipses and clipping to the window.

#include "gui_fixture.h"

#include <cmath>
#include <numbers>

namespace {

using Drawing = GuiTest;

// Checks the drawing primitives by their effect on the 800 by 480 frame, mostly with exact pixel
// counts, and with a tolerance where curves make the count approximate. Colours go in as 24-bit
// values with red in the low byte and are read back as 16-bit indices. Colour, pen, clip and
// selected window are shared drawing state, so the tests set what they depend on before they draw.
// Rectangle corners are inclusive throughout, which explains most of the expected numbers.
TEST_F(Drawing, ColoursAreBgrAndTheFrameIsRgb565RedHigh)
{
    EXPECT_EQ(GUI_Color2Index(0x0000FF), 0xF800);  // red
    EXPECT_EQ(GUI_Color2Index(0x00FF00), 0x07E0);  // green
    EXPECT_EQ(GUI_Color2Index(0xFF0000), 0x001F);  // blue
    EXPECT_EQ(GUI_Color2Index(0xFFFFFF), 0xFFFF);
    EXPECT_EQ(GUI_Index2Color(0xF800), 0x0000FFu);
    // The 16-bit form keeps 5, 6 and 5 bits, so only the upper bits survive the round trip. Under
    // the mask both sides come to 0x704018.
    EXPECT_EQ(GUI_Index2Color(GUI_Color2Index(0x734218)) & 0xF8FCF8, 0x734218u & 0xF8FCF8);
}

TEST_F(Drawing, SettersReturnThePreviousValueForSaveAndRestore)
{
    // The first call of each pair sets a known value, so that the value returned by the second
    // does not depend on the defaults.
    GUI_SetColor(GUI_RED);
    EXPECT_EQ(GUI_SetColor(GUI_BLUE), GUI_RED);
    EXPECT_EQ(GUI_GetColor(), GUI_BLUE);
    GUI_SetBkColor(GUI_WHITE);
    EXPECT_EQ(GUI_SetBkColor(GUI_BLACK), GUI_WHITE);
    GUI_SetPenSize(1);
    EXPECT_EQ(GUI_SetPenSize(2), 1);
    EXPECT_EQ(GUI_GetPenSize(), 2);
    GUI_SetTextMode(GUI_TM_NORMAL);
    EXPECT_EQ(GUI_SetTextMode(GUI_TM_TRANS), GUI_TM_NORMAL);
    EXPECT_EQ(GUI_GetTextMode(), GUI_TM_TRANS);
    GUI_SetTextAlign(GUI_TA_LEFT);
    EXPECT_EQ(GUI_SetTextAlign(GUI_TA_HCENTER), GUI_TA_LEFT);
    EXPECT_EQ(GUI_GetTextAlign(), GUI_TA_HCENTER);
}

TEST_F(Drawing, PixelsAreWrittenAndReadBack)
{
    GUI_SetColor(GUI_RED);
    GUI_DrawPixel(10, 20);
    EXPECT_EQ(px(10, 20), idx(GUI_RED));
    EXPECT_EQ(GUI_GetPixelIndex(10, 20), idx(GUI_RED));
    GUI_SetPixelIndex(11, 20, 0x1234);
    EXPECT_EQ(GUI_GetPixelIndex(11, 20), 0x1234);
    // 0 is also the index of black, so the result alone does not tell a black pixel from one
    // outside the frame.
    EXPECT_EQ(GUI_GetPixelIndex(-1, 0), 0);  // outside: nothing
    GUI_DrawPixel(-5, 900);                  // clipped, no crash
}

TEST_F(Drawing, ClearAndFillRectCoverInclusiveCorners)
{
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    EXPECT_EQ(count(GUI_WHITE, 0, 0, 799, 479), 800 * 480);
    GUI_SetColor(GUI_BLACK);
    GUI_FillRect(10, 10, 19, 14);
    EXPECT_EQ(count(GUI_BLACK, 0, 0, 799, 479), 10 * 5);
    GUI_FillRect(0, 60, 800, 375);  // beyond the right edge: clipped
    // Rows 60 to 375 inclusive are 316. The earlier rectangle ends at row 14 and stays out of this
    // count.
    EXPECT_EQ(count(GUI_BLACK, 0, 60, 799, 375), 800 * 316);
    GUI_SetBkColor(GUI_RED);
    GUI_ClearRect(0, 0, 1, 1);
    EXPECT_EQ(count(GUI_RED, 0, 0, 799, 479), 4);
}

TEST_F(Drawing, LinesWithOneAndTwoPixelPens)
{
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    GUI_SetColor(GUI_BLACK);
    GUI_DrawLine(10, 10, 19, 10);
    EXPECT_EQ(count(GUI_BLACK, 0, 0, 799, 479), 10);
    GUI_SetPenSize(2);
    GUI_DrawLine(40, 100, 40, 109);
    // Ten rows of two pixels. The counted area is wider than the line, so it does not matter on
    // which side the second column falls.
    EXPECT_EQ(count(GUI_BLACK, 30, 90, 50, 120), 20);
    GUI_SetPenSize(1);
    GUI_DrawLine(100, 100, 109, 109);  // diagonal: one pixel per step
    EXPECT_EQ(count(GUI_BLACK, 100, 100, 109, 109), 10);
    EXPECT_EQ(px(105, 105), idx(GUI_BLACK));
}

TEST_F(Drawing, RectangleOutlineAndRoundedRectangles)
{
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    GUI_SetColor(GUI_BLACK);
    GUI_DrawRect(10, 10, 19, 19);
    // Four sides of 10 pixels share their corners: 4 * 10 - 4 = 36.
    EXPECT_EQ(count(GUI_BLACK, 0, 0, 799, 479), 36);
    GUI_Clear();
    GUI_FillRoundedRect(100, 100, 199, 199, 20);
    EXPECT_EQ(px(100, 100), idx(GUI_WHITE));  // corners cut
    EXPECT_EQ(px(199, 199), idx(GUI_WHITE));
    EXPECT_EQ(px(150, 100), idx(GUI_BLACK));  // edges full
    EXPECT_EQ(px(100, 150), idx(GUI_BLACK));
    EXPECT_EQ(px(150, 150), idx(GUI_BLACK));
    const int filled = count(GUI_BLACK, 100, 100, 199, 199);
    // Each corner loses a square of side 20 less a quarter circle, about 343 pixels for all four,
    // which leaves about 9657. The tolerance is for pixels on the arcs.
    const double expected = 100.0 * 100 - (4 - std::numbers::pi) * 20 * 20;
    EXPECT_NEAR(filled, expected, 120);
    // Outline: inside stays clear, radius 0 and 50 both draw.
    GUI_Clear();
    // The box has 101 rows, so with radius 50 the upper and lower arcs meet at row 150, the only
    // row where the left edge reaches x 100.
    GUI_DrawRoundedRect(100, 100, 300, 200, 50);
    EXPECT_EQ(px(200, 150), idx(GUI_WHITE));
    EXPECT_EQ(px(200, 100), idx(GUI_BLACK));
    EXPECT_EQ(px(100, 150), idx(GUI_BLACK));
    EXPECT_EQ(px(101, 101), idx(GUI_WHITE));
    GUI_Clear();
    GUI_DrawRoundedRect(10, 10, 20, 20, 0);
    EXPECT_EQ(count(GUI_BLACK, 0, 0, 799, 479), 40);
}

TEST_F(Drawing, PolygonsAndRotation)
{
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    GUI_SetColor(GUI_RED);
    const GUI_POINT square[4] = {{0, 0}, {9, 0}, {9, 9}, {0, 9}};
    GUI_FillPolygon(square, 4, 50, 50);
    // Both end coordinates are filled, so 0 to 9 gives ten pixels each way.
    EXPECT_EQ(count(GUI_RED, 40, 40, 70, 70), 100);
    GUI_Clear();
    GUI_DrawPolygon(square, 4, 50, 50);
    EXPECT_EQ(count(GUI_RED, 40, 40, 70, 70), 36);
    EXPECT_EQ(px(55, 55), idx(GUI_WHITE));

    // A bar on the positive x axis turned by 90 degrees stands at twelve o'clock.
    const GUI_POINT bar[4] = {{56, -3}, {74, -3}, {74, 3}, {56, 3}};
    GUI_POINT up[4];
    // As y grows downwards, a quarter turn takes (x, y) to (y, -x): (56, -3) becomes (-3, -56) and
    // (74, 3) becomes (3, -74).
    GUI_RotatePolygon(up, bar, 4, static_cast<float>(std::numbers::pi / 2));
    EXPECT_EQ(up[0].x, -3);
    EXPECT_EQ(up[0].y, -56);
    EXPECT_EQ(up[2].x, 3);
    EXPECT_EQ(up[2].y, -74);
    GUI_POINT right[4];
    GUI_RotatePolygon(right, bar, 4, 0.0f);
    EXPECT_EQ(right[1].x, 74);
    EXPECT_EQ(right[1].y, -3);
}

TEST_F(Drawing, CirclesAndEllipses)
{
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    GUI_SetColor(GUI_BLACK);
    GUI_FillCircle(200, 200, 53);
    // Radius 53 reaches from 147 to 253, which is 107 pixels across, hence the 53.5 in the area.
    EXPECT_NEAR(count(GUI_BLACK, 100, 100, 300, 300), std::numbers::pi * 53.5 * 53.5, 60);
    EXPECT_EQ(px(200, 147), idx(GUI_BLACK));
    EXPECT_EQ(px(200, 146), idx(GUI_WHITE));
    GUI_SetColor(GUI_WHITE);
    GUI_FillCircle(200, 200, 51);
    // What is left is a ring two pixels wide.
    EXPECT_EQ(px(200, 148), idx(GUI_BLACK));
    EXPECT_EQ(px(200, 149), idx(GUI_WHITE));
    GUI_Clear();
    GUI_SetColor(GUI_BLACK);
    GUI_DrawCircle(400, 240, 30);
    EXPECT_EQ(px(400, 240), idx(GUI_WHITE));
    EXPECT_EQ(px(430, 240), idx(GUI_BLACK));
    GUI_Clear();
    // The top is at 373 - 38 = 335. The ellipse spans x 0 to 800, one column past the frame, so
    // its right end is clipped.
    GUI_FillEllipse(400, 373, 400, 38);
    EXPECT_EQ(px(400, 335), idx(GUI_BLACK));
    EXPECT_EQ(px(400, 334), idx(GUI_WHITE));
    EXPECT_EQ(px(0, 373), idx(GUI_BLACK));
    // Inside the bounding box but outside the curve, so a filled box would fail here.
    EXPECT_EQ(px(5, 340), idx(GUI_WHITE));
}

TEST_F(Drawing, DrawingIsClippedToTheSelectedWindowAndItsOrigin)
{
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    // 40 by 30 pixels from 100,50 make 139,79 the last pixel inside.
    const WM_HWIN w = WM_CreateWindow(100, 50, 40, 30, WM_CF_SHOW, nullptr, 0);
    WM_SelectWindow(w);
    GUI_SetColor(GUI_RED);
    GUI_FillRect(-10, -10, 1000, 1000);
    EXPECT_EQ(count(GUI_RED, 0, 0, 799, 479), 40 * 30);
    EXPECT_EQ(px(100, 50), idx(GUI_RED));
    EXPECT_EQ(px(139, 79), idx(GUI_RED));
    EXPECT_EQ(px(140, 79), idx(GUI_WHITE));
    GUI_SetColor(GUI_BLUE);
    GUI_DrawPixel(0, 0);  // window coordinates
    EXPECT_EQ(px(100, 50), idx(GUI_BLUE));
    // The clip rectangle is in window coordinates and inclusive, so 5 * 5 = 25 pixels of the fill
    // remain.
    const GUI_RECT clip{0, 0, 4, 4};
    GUI_SetClipRect(&clip);
    GUI_SetColor(GUI_GREEN);
    GUI_FillRect(0, 0, 39, 29);
    EXPECT_EQ(count(GUI_GREEN, 0, 0, 799, 479), 25);
    // The clip and the selected window stay in force until changed, so both are put back after
    // use.
    GUI_SetClipRect(nullptr);
    WM_SelectWindow(WM_HBKWIN);
}

TEST_F(Drawing, RowsDrawnAreMarkedForTheDisplayCopy)
{
    std::array<std::uint8_t, 480> rows{};
    // Taking the rows also clears their marks. This first call drops those of earlier drawing, so
    // that the next one reports only what is drawn below.
    GUI_TakeChangedRows(rows);
    GUI_SetColor(GUI_RED);
    GUI_FillRect(0, 100, 10, 102);
    GUI_DrawPixel(5, 300);
    // Rows 100, 101 and 102 from the rectangle and row 300 from the pixel.
    EXPECT_EQ(GUI_TakeChangedRows(rows), 4);
    for (int y = 0; y < 480; ++y) EXPECT_EQ(rows[static_cast<std::size_t>(y)], (y >= 100 && y <= 102) || y == 300 ? 1 : 0);
    EXPECT_EQ(GUI_TakeChangedRows(rows), 0);
}

}  // namespace
