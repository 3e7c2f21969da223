// Bitmaps: plain, with coverage, scaled, streamed, LZF pictures and the
// key-colour recolouring.

#include "gui_fixture.h"

extern "C" {
#include <lzf.h>
}

#include <vector>

namespace {

using Bitmaps = GuiTest;

// Draws small made-up pictures through the bitmap calls and checks the 800 by 480 frame by
// counting pixels of a colour and reading single ones. The pixel data is mostly built by solid,
// which stores each 16-bit colour low byte first, so 0xF800 becomes 00 F8. Every test first clears
// to a known background, since the counts would otherwise take in leftovers. The descriptors only
// point at the pixel vectors, which therefore have to outlive the draw calls.
std::vector<std::uint8_t> solid(int w, int h, LCD_PIXELINDEX v)
{
    std::vector<std::uint8_t> p(static_cast<std::size_t>(w * h * 2));
    for (std::size_t i = 0; i < p.size(); i += 2) {
        p[i] = static_cast<std::uint8_t>(v & 0xFF);
        p[i + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    return p;
}

TEST_F(Bitmaps, PlainBitmapIsDrawnAtItsSizeAndRecordedByName)
{
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    const auto pixels = solid(4, 3, 0xF800);
    // The third number is the row length in bytes: 4 pixels of two bytes make 8.
    const GUI_BITMAP bm{4, 3, 8, 16, pixels.data(), nullptr, "shake"};
    GUI_DrawBitmap(&bm, 10, 20);
    EXPECT_EQ(count(GUI_RED, 0, 0, 799, 479), 12);
    EXPECT_EQ(px(13, 22), idx(GUI_RED));
    GUI_DrawnBitmap rec;
    ASSERT_TRUE(GUI_TestView_FindBitmap("shake", &rec));
    EXPECT_EQ(rec.bitmap, &bm);
    EXPECT_EQ(rec.rect.x0, 10);
    // The recorded rectangle includes its last row: 20 + 3 - 1 = 22.
    EXPECT_EQ(rec.rect.y1, 22);
}

TEST_F(Bitmaps, CoveragePlaneBlends)
{
    GUI_SetBkColor(GUI_BLACK);
    GUI_Clear();
    const auto pixels = solid(3, 1, 0xFFFF);
    const std::uint8_t alpha[3] = {0, 128, 255};
    const GUI_BITMAP bm{3, 1, 6, 16, pixels.data(), alpha, "tick"};
    GUI_DrawBitmap(&bm, 0, 0);
    // Coverage 0 must leave the background and 255 the full picture colour. For 128 only some
    // mixture is asked for, so the rounding of the blend is left open.
    EXPECT_EQ(px(0, 0), 0);
    EXPECT_EQ(px(2, 0), 0xFFFF);
    EXPECT_NE(px(1, 0), 0);
    EXPECT_NE(px(1, 0), 0xFFFF);
}

TEST_F(Bitmaps, ProductIconIsScaledTo932And853Thousandths)
{
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    const auto pixels = solid(70, 70, 0x001F);
    const GUI_BITMAP bm{70, 70, 140, 16, pixels.data(), nullptr, "icon"};
    std::vector<std::uint8_t> stream(GUI_STREAM_HEADER_SIZE + pixels.size());
    // 70 * 70 pixels of two bytes are 9800, and the stream header adds 16.
    ASSERT_EQ(GUI_BITMAP_ToStream(&bm, stream), 9816u);  // the product library's icon size
    GUI_DrawStreamedBitmapEx(stream.data(), stream.size(), 5, 5, 932, 853);
    // The scaled size is cut, not rounded: 65.24 gives 65 and 59.71 gives 59. Rounding the height
    // to 60 would fail here.
    EXPECT_EQ(count(GUI_BLUE, 0, 0, 799, 479), (70 * 932 / 1000) * (70 * 853 / 1000));
    EXPECT_EQ(px(5, 5), idx(GUI_BLUE));
    EXPECT_EQ(px(5 + 65 - 1, 5 + 59 - 1), idx(GUI_BLUE));
    EXPECT_EQ(px(5 + 65, 5), idx(GUI_WHITE));
    GUI_Clear();
    // The picture's point 35,35 lands on 100,100, and half scale leaves 17 pixels to the left of
    // it and above it.
    GUI_DrawBitmapEx(&bm, 100, 100, 35, 35, 500, 500);  // centre kept
    EXPECT_EQ(count(GUI_BLUE, 0, 0, 799, 479), 35 * 35);
    EXPECT_EQ(px(100 - 17, 100 - 17), idx(GUI_BLUE));
}

TEST_F(Bitmaps, BrokenStreamsDrawNothing)
{
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    const auto pixels = solid(10, 10, 0);
    const GUI_BITMAP bm{10, 10, 20, 16, pixels.data(), nullptr, "x"};
    std::vector<std::uint8_t> stream(GUI_STREAM_HEADER_SIZE + pixels.size());
    GUI_BITMAP_ToStream(&bm, stream);
    GUI_DrawStreamedBitmap(stream.data(), stream.size() - 1, 0, 0);  // short
    auto bad = stream;
    bad[0] = 'X';  // not a bitmap
    GUI_DrawStreamedBitmap(bad.data(), bad.size(), 0, 0);
    bad = stream;
    bad[4] = 0xFF;  // claims to be wider than the data
    GUI_DrawStreamedBitmap(bad.data(), bad.size(), 0, 0);
    GUI_DrawStreamedBitmap(nullptr, 100, 0, 0);
    // One count covers all four refused calls: the picture is black, so anything drawn would break
    // the white.
    EXPECT_EQ(count(GUI_WHITE, 0, 0, 799, 479), 800 * 480);
    GUI_BITMAP out{};
    // The undamaged stream still parses, which shows that the refusals came from the damage.
    EXPECT_EQ(GUI_BITMAP_FromStream(&out, stream.data(), stream.size()), 1);
    EXPECT_EQ(out.XSize, 10);
}

TEST_F(Bitmaps, LzfPictureIsUnpackedAndDrawn)
{
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    const auto pixels = solid(20, 10, 0x07E0);
    // The spare bytes leave room for the packed form, as lzf_compress returns 0 when its output
    // does not fit.
    std::vector<std::uint8_t> packed(pixels.size() + 64);
    const unsigned n = lzf_compress(pixels.data(), static_cast<unsigned>(pixels.size()), packed.data(),
                                    static_cast<unsigned>(packed.size()));
    ASSERT_GT(n, 0u);
    const GUI_LZF_PICTURE pic{20, 10, packed.data(), n, "popup"};
    // Exactly the unpacked size, 20 * 10 * 2 bytes; the 399 used further down is one too few.
    std::vector<std::uint8_t> work(400);
    EXPECT_EQ(GUI_LZF_DrawPicture(&pic, work, 50, 50), 1);
    EXPECT_EQ(count(GUI_GREEN, 0, 0, 799, 479), 200);
    EXPECT_TRUE(GUI_TestView_FindBitmap("popup", nullptr));
    // Corrupt data and a small work buffer are refused.
    std::vector<std::uint8_t> small(399);
    EXPECT_EQ(GUI_LZF_DrawPicture(&pic, small, 0, 0), 0);
    const GUI_LZF_PICTURE broken{20, 10, packed.data(), n / 2, "broken"};
    EXPECT_EQ(GUI_LZF_DrawPicture(&broken, work, 0, 0), 0);
}

TEST_F(Bitmaps, KeyColourRangeIsRecolouredInsideTheArea)
{
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    // Left half key colour 0x6B55, right half 0x6B60 (outside the range).
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            const std::uint16_t v = x < 4 ? 0x6B55 : 0x6B60;
            pixels.push_back(static_cast<std::uint8_t>(v & 0xFF));
            pixels.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    }
    const GUI_BITMAP bm{8, 4, 16, 16, pixels.data(), nullptr, "editor"};
    GUI_DrawBitmap(&bm, 0, 0);
    // Corners are inclusive, so this is rows 0 and 1 at full width. Four key-coloured pixels in
    // each give the 8 expected.
    const GUI_RECT area{0, 0, 7, 1};
    GUI_DrawBitmapKeyRange(&bm, 0, 0, &area, 0x6B50, 0x6B5F, 0x009600);
    EXPECT_EQ(count(0x009600, 0, 0, 7, 3), 8);  // left half, top two rows
    EXPECT_EQ(px(0, 2), 0x6B55);
    // This pixel lies inside the area, but its colour is one above the range's upper end, 0x6B5F.
    EXPECT_EQ(px(5, 0), 0x6B60);
}

}  // namespace
