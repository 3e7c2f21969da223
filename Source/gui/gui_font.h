#pragma once
// Bitmap fonts of the kit, as the font generator (tools/fontgen) writes them.
//
// A glyph's pixels are 4-bit coverage values (0 clear .. 15 full), row by row
// over its ink box, coded as a byte stream:
//   0x00..0x3F  n + 1 clear pixels
//   0x40..0x7F  n + 1 full pixels
//   0x80..0x8F  one pixel of coverage (byte & 0x0F)
// Runs continue across rows.

#include <cstdint>

struct GUI_GLYPH {
    std::uint32_t Code;    // Unicode code point
    std::int16_t XOff;     // from the pen position to the ink box
    std::int16_t YOff;     // from the line top to the ink box
    std::uint16_t XSize;   // ink box
    std::uint16_t YSize;
    std::uint16_t XDist;   // advance
    std::uint32_t Offset;  // into the font's data
};

struct GUI_FONT {
    std::uint16_t YSize;     // line height in pixels
    std::uint16_t Baseline;  // from the line top
    std::uint32_t NumGlyphs;
    const GUI_GLYPH* pGlyphs;  // sorted by code point
    const std::uint8_t* pData;
};
