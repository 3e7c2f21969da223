#pragma once
// What the kit drew, for tests and for people: with recording on, every text
// drawn is kept with its rectangle and colour and every bitmap with its name
// and rectangle; a record disappears when something opaque is drawn over all
// of it, so the records describe what the frame shows. Off by default: the
// program pays nothing for it.
//
// GUI_WritePNG writes the current frame as a PNG file.

#include "gui/gui.h"

#include <string>
#include <vector>

struct GUI_DrawnText {
    std::string text;
    GUI_RECT rect;  // screen coordinates, as laid out (before clipping)
    GUI_COLOR color;
    int font_height;
};

struct GUI_DrawnBitmap {
    std::string name;
    const GUI_BITMAP* bitmap;  // nullptr for streamed and unpacked bitmaps
    GUI_RECT rect;
};

void GUI_TestView_Enable(int onOff);
void GUI_TestView_Clear();
std::vector<GUI_DrawnText> GUI_TestView_Texts();
std::vector<GUI_DrawnBitmap> GUI_TestView_Bitmaps();
// The texts whose rectangle lies inside area (screen coordinates).
std::vector<GUI_DrawnText> GUI_TestView_TextsIn(const GUI_RECT& area);
// The first record showing exactly this text, or nullptr.
bool GUI_TestView_FindText(const char* text, GUI_DrawnText* out);
bool GUI_TestView_FindBitmap(const char* name, GUI_DrawnBitmap* out);

// Replaces the kit's clock (ms) while set; nullptr restores it. Tests use it
// to run the cursor blinking without waiting.
void GUI_TestView_SetTimeSource(int (*now_ms)());

// 1 when written, 0 on failure.
int GUI_WritePNG(const char* path);
// A part of the frame (screen coordinates), each pixel drawn scale x scale.
int GUI_WritePNGEx(const char* path, const GUI_RECT* area, int scale);
