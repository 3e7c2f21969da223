#pragma once
// The kit's fonts, generated at build time from the glyph set in
// fonts/glyphs.txt: the number is the line height in pixels.
// GUI_FontCountdown holds only the digits, ':', '-' and the space.

#include "gui/gui_font.h"

extern const GUI_FONT GUI_Font12;
extern const GUI_FONT GUI_Font14;
extern const GUI_FONT GUI_Font16;
extern const GUI_FONT GUI_Font20;
extern const GUI_FONT GUI_Font22;
extern const GUI_FONT GUI_Font24;
extern const GUI_FONT GUI_Font26;
extern const GUI_FONT GUI_Font30;
extern const GUI_FONT GUI_Font32;
extern const GUI_FONT GUI_Font38;
extern const GUI_FONT GUI_Font40;
extern const GUI_FONT GUI_FontCountdown;

// Every text font, smallest first (the count-down font aside).
inline constexpr const GUI_FONT* GUI_TEXT_FONTS[] = {&GUI_Font12, &GUI_Font14, &GUI_Font16, &GUI_Font20,
                                                     &GUI_Font22, &GUI_Font24, &GUI_Font26, &GUI_Font30,
                                                     &GUI_Font32, &GUI_Font38, &GUI_Font40};
