#pragma once
// What the kit drew, for tests and for people: with recording on, every text
// drawn is kept with its rectangle, colour and the window it was drawn into,
// and every bitmap with its name, rectangle and window. A window's records
// go when it paints that part again, moves or is deleted, and when
// something opaque is drawn over them; what is reported as shown is read
// from the window tree: the records of the windows shown, less what opaque
// windows above them cover. Off by default: the program pays nothing for it.
//
// GUI_WritePNG writes the current frame as a PNG file.

#include "gui/gui.h"
#include "gui/wm.h"

#include <cstdint>
#include <string>
#include <vector>

struct GUI_DrawnText {
    std::string text;
    GUI_RECT rect;  // screen coordinates, as laid out (before clipping)
    GUI_COLOR color;
    int font_height;
    WM_HWIN window;  // the window it was drawn into (the desktop outside any)
    // Where it had to fit: the window's visible area, narrowed by the clip
    // rectangle and by the rectangle the text was laid out in, if any.
    GUI_RECT box;
    GUI_RECT ink;     // the pixels its glyphs cover (screen), within rect
    bool overlapped;  // part of its ink lies under an opaque window above its own
    // The part of the ink drawn (within the clip) and a digest of its pixels
    // just after drawing: what GUI_TestView_TextShows compares the frame with.
    GUI_RECT ink_drawn;
    std::uint64_t ink_digest;
};

struct GUI_DrawnBitmap {
    std::string name;
    const GUI_BITMAP* bitmap;  // nullptr for streamed and unpacked bitmaps
    GUI_RECT rect;
    WM_HWIN window;
    GUI_RECT box;  // the window's visible area, narrowed by the clip rectangle
    bool overlapped;
};

// An outlined rectangle (a frame around a value, a button's edge).
struct GUI_DrawnFrame {
    GUI_RECT rect;   // the outline's outer edge
    GUI_RECT inner;  // what lies inside the outline
    WM_HWIN window;
    bool overlapped;
};

// A window shown, with the part of it that can show (within its parents).
struct GUI_ShownWindow {
    WM_HWIN window;
    GUI_RECT rect;  // the whole window
    GUI_RECT area;  // what can show of it
    bool opaque;
};

void GUI_TestView_Enable(int onOff);
void GUI_TestView_Clear();
// What the screen shows now, back to front: one record per text or bitmap
// drawn that is not wholly covered.
std::vector<GUI_DrawnText> GUI_TestView_Texts();
std::vector<GUI_DrawnBitmap> GUI_TestView_Bitmaps();
std::vector<GUI_DrawnFrame> GUI_TestView_Frames();
// The windows shown, back to front.
std::vector<GUI_ShownWindow> GUI_TestView_Windows();
// The texts whose rectangle lies inside area (screen coordinates).
std::vector<GUI_DrawnText> GUI_TestView_TextsIn(const GUI_RECT& area);
// The first record showing exactly this text, or nullptr.
bool GUI_TestView_FindText(const char* text, GUI_DrawnText* out);
bool GUI_TestView_FindBitmap(const char* name, GUI_DrawnBitmap* out);
// Whether the frame shows a text: false when something painted over it that
// the records did not see (a fill of a window that is not opaque, a direct
// write to the frame), or when it was drawn in the colour it lies on.
bool GUI_TestView_TextShows(const GUI_DrawnText& text);

// Replaces the kit's clock (ms) while set; nullptr restores it. Tests use it
// to run the cursor blinking without waiting.
void GUI_TestView_SetTimeSource(int (*now_ms)());

// 1 when written, 0 on failure.
int GUI_WritePNG(const char* path);
// A part of the frame (screen coordinates), each pixel drawn scale x scale.
int GUI_WritePNGEx(const char* path, const GUI_RECT* area, int scale);
