#pragma once
// The GUI kit: drawing into the 800x480 RGB565 frame, UTF-8 text in the
// generated bitmap fonts, bitmaps, pointer and key input, and the kit's start
// and execution step. Windows and widgets are in wm.h, button.h, edit.h and
// progbar.h. Every function takes the kit's recursive lock, so any thread may
// call it.
//
// Coordinates are pixels relative to the window selected for drawing
// (WM_SelectWindow; the desktop when none is); rectangles include both
// corners. Colours are 0xBBGGRR.

#include "gui/gui_font.h"

#include <cstddef>
#include <cstdint>
#include <span>

using GUI_COLOR = std::uint32_t;
using LCD_PIXELINDEX = std::uint16_t;  // RGB565, red in the high bits

struct GUI_RECT {
    int x0, y0, x1, y1;
};

struct GUI_POINT {
    int x, y;
};

// A pointer sample: position on the screen, pressed (0 released), layer.
struct GUI_PID_STATE {
    int x = 0;
    int y = 0;
    std::uint8_t Pressed = 0;
    std::uint8_t Layer = 0;
};

// A 16-bpp bitmap: little-endian RGB565 pixels, BytesPerLine apart; an
// optional 8-bit coverage plane (XSize bytes per row) makes it blend.
struct GUI_BITMAP {
    std::uint16_t XSize;
    std::uint16_t YSize;
    std::uint16_t BytesPerLine;
    std::uint16_t BitsPerPixel;  // 16
    const std::uint8_t* pData;
    const std::uint8_t* pAlpha;
    const char* pName;  // what the test view reports
};

// An LZF-compressed picture: XSize x YSize little-endian RGB565 pixels.
struct GUI_LZF_PICTURE {
    std::uint16_t XSize;
    std::uint16_t YSize;
    const std::uint8_t* pData;
    std::uint32_t NumBytes;
    const char* pName;
};

inline constexpr GUI_COLOR GUI_BLACK = 0x000000;
inline constexpr GUI_COLOR GUI_WHITE = 0xFFFFFF;
inline constexpr GUI_COLOR GUI_RED = 0x0000FF;
inline constexpr GUI_COLOR GUI_GREEN = 0x00FF00;
inline constexpr GUI_COLOR GUI_BLUE = 0xFF0000;
inline constexpr GUI_COLOR GUI_YELLOW = 0x00FFFF;
inline constexpr GUI_COLOR GUI_GRAY = 0x808080;
inline constexpr GUI_COLOR GUI_DARKGREEN = 0x008000;
inline constexpr GUI_COLOR GUI_ORANGE = 0x00A5FF;
inline constexpr GUI_COLOR GUI_LIGHTGRAY = 0xD3D3D3;

// Text modes.
inline constexpr int GUI_TM_NORMAL = 0;  // glyph cells filled with the background colour
inline constexpr int GUI_TM_TRANS = 2;   // only the glyphs are drawn
inline constexpr int GUI_TEXTMODE_NORMAL = GUI_TM_NORMAL;
inline constexpr int GUI_TEXTMODE_TRANS = GUI_TM_TRANS;

// Text alignment: one horizontal and one vertical value.
inline constexpr int GUI_TA_LEFT = 0x00;
inline constexpr int GUI_TA_RIGHT = 0x01;
inline constexpr int GUI_TA_HCENTER = 0x02;
inline constexpr int GUI_TA_HORIZONTAL = 0x03;
inline constexpr int GUI_TA_TOP = 0x00;
inline constexpr int GUI_TA_BOTTOM = 0x04;
inline constexpr int GUI_TA_VCENTER = 0x08;
inline constexpr int GUI_TA_BASELINE = 0x0C;
inline constexpr int GUI_TA_VERTICAL = 0x0C;
inline constexpr int GUI_TA_CENTER = GUI_TA_HCENTER | GUI_TA_VCENTER;

// Keys that are not characters (characters are their Unicode code points).
inline constexpr int GUI_KEY_BACKSPACE = 8;
inline constexpr int GUI_KEY_TAB = 9;
inline constexpr int GUI_KEY_ENTER = 13;
inline constexpr int GUI_KEY_LEFT = 16;
inline constexpr int GUI_KEY_UP = 17;
inline constexpr int GUI_KEY_RIGHT = 18;
inline constexpr int GUI_KEY_DOWN = 19;
inline constexpr int GUI_KEY_HOME = 23;
inline constexpr int GUI_KEY_END = 24;
inline constexpr int GUI_KEY_ESCAPE = 27;
inline constexpr int GUI_KEY_DELETE = 127;

// Size of the frame the kit draws into.
inline constexpr int GUI_XSIZE = 800;
inline constexpr int GUI_YSIZE = 480;

// ---- start and execution -------------------------------------------------
// Runs the hooks (GUI_X_Config, LCD_X_Config, GUI_X_InitOS, the display
// driver's initialise command), then starts the window manager. Calling it
// again starts the kit afresh (all windows gone). 0 on success.
int GUI_Init();
// Delivers queued pointer states, runs the edit cursors' blinking and paints
// the invalid parts of the windows. 1 when it did any of that, else 0.
int GUI_Exec();
int GUI_Exec1();
// Milliseconds of the kit's clock.
int GUI_GetTime();
void GUI_Delay(int ms);
// Text of every later call is UTF-8 (before: one byte per character, Latin-1).
void GUI_UC_SetEncodeUTF8();
void GUI_UC_SetEncodeNone();

// The kit's recursive lock (every kit function takes it itself; hold it to
// make several calls one step).
void GUI_Lock();
void GUI_Unlock();
// Holds the kit's lock for a scope.
class GUI_ScopedLock {
public:
    GUI_ScopedLock() { GUI_Lock(); }
    ~GUI_ScopedLock() { GUI_Unlock(); }
    GUI_ScopedLock(const GUI_ScopedLock&) = delete;
    GUI_ScopedLock& operator=(const GUI_ScopedLock&) = delete;
};

// ---- memory and display configuration (called by the hooks) --------------
// The block the kit takes its windows' data from.
void GUI_ALLOC_AssignMemory(void* p, std::size_t size);
void GUI_ALLOC_SetAvBlockSize(std::size_t size);
std::size_t GUI_ALLOC_GetNumFreeBytes();
// The frame the kit draws into: xsize x ysize RGB565 pixels, rows packed.
void GUI_SetDisplayFrame(LCD_PIXELINDEX* frame, int xsize, int ysize);
LCD_PIXELINDEX* GUI_GetDisplayFrame();
// Whether the display driver swaps X and Y (never for the linear frame).
int GUI_DisplaySwapsXY();
// Copies into rows[y] 1 for every frame row drawn since the last call and
// clears the marks; the result is the number of marked rows. rows holds the
// frame's height in entries.
int GUI_TakeChangedRows(std::span<std::uint8_t> rows);
// Marks frame rows y0..y1 as drawn (for code that writes the frame itself).
void GUI_MarkChangedRows(int y0, int y1);

// ---- drawing context -----------------------------------------------------
GUI_COLOR GUI_SetColor(GUI_COLOR color);
GUI_COLOR GUI_GetColor();
GUI_COLOR GUI_SetBkColor(GUI_COLOR color);
GUI_COLOR GUI_GetBkColor();
int GUI_SetPenSize(int size);
int GUI_GetPenSize();
int GUI_SetTextMode(int mode);
int GUI_GetTextMode();
int GUI_SetTextAlign(int align);
int GUI_GetTextAlign();
const GUI_FONT* GUI_SetFont(const GUI_FONT* font);
const GUI_FONT* GUI_GetFont();
// Limits drawing further, to rect (window coordinates); nullptr removes the limit.
void GUI_SetClipRect(const GUI_RECT* rect);
LCD_PIXELINDEX GUI_Color2Index(GUI_COLOR color);
GUI_COLOR GUI_Index2Color(LCD_PIXELINDEX index);
int LCD_GetXSize();
int LCD_GetYSize();

// ---- drawing ---------------------------------------------------------------
void GUI_Clear();  // the selected window (or clip) in the background colour
void GUI_ClearRect(int x0, int y0, int x1, int y1);
void GUI_DrawPixel(int x, int y);
LCD_PIXELINDEX GUI_GetPixelIndex(int x, int y);
void GUI_SetPixelIndex(int x, int y, LCD_PIXELINDEX index);
void GUI_DrawHLine(int y, int x0, int x1);
void GUI_DrawVLine(int x, int y0, int y1);
void GUI_DrawLine(int x0, int y0, int x1, int y1);  // pen size wide
void GUI_DrawRect(int x0, int y0, int x1, int y1);
void GUI_FillRect(int x0, int y0, int x1, int y1);
void GUI_FillRectEx(const GUI_RECT* rect);
void GUI_DrawRoundedRect(int x0, int y0, int x1, int y1, int r);
void GUI_FillRoundedRect(int x0, int y0, int x1, int y1, int r);
void GUI_DrawPolygon(const GUI_POINT* points, int count, int x0, int y0);
void GUI_FillPolygon(const GUI_POINT* points, int count, int x0, int y0);
// Rotates about (0, 0) by angle radians; positive turns counter-clockwise on
// the screen (x to the right, y down).
void GUI_RotatePolygon(GUI_POINT* dest, const GUI_POINT* src, int count, float angle);
void GUI_DrawCircle(int x0, int y0, int r);
void GUI_FillCircle(int x0, int y0, int r);
void GUI_DrawEllipse(int x0, int y0, int rx, int ry);
void GUI_FillEllipse(int x0, int y0, int rx, int ry);

// ---- text --------------------------------------------------------------------
void GUI_DispString(const char* s);  // at the text position, which it advances
void GUI_DispStringAt(const char* s, int x, int y);
void GUI_DispStringHCenterAt(const char* s, int x, int y);
void GUI_DispStringInRect(const char* s, const GUI_RECT* rect, int align);
void GUI_DispCharAt(std::uint16_t c, int x, int y);
void GUI_DispDecAt(std::int32_t value, int x, int y, int digits);
void GUI_GotoXY(int x, int y);
int GUI_GetDispPosX();
int GUI_GetDispPosY();
int GUI_GetFontSizeY();
int GUI_GetFontDistY();
int GUI_GetYSizeOfFont(const GUI_FONT* font);
int GUI_GetCharDistX(std::uint16_t c);
int GUI_GetStringDistX(const char* s);  // widest line
// Where GUI_DispStringInRect(now, rect, align) in now_font, transparent,
// draws other pixels than the same call drew for `before` in before_font:
// the box round the ink of the glyphs that the two do not draw alike at the
// same place, within rect (any coordinates; the box is in the same). Empty
// (x1 < x0) when both draw alike; the whole rect without both fonts.
GUI_RECT GUI_GetStringChangeRect(const GUI_FONT* before_font, const char* before, const GUI_FONT* now_font,
                                 const char* now, const GUI_RECT* rect, int align);
// 1 when the font has a glyph for every character of s (line breaks aside).
int GUI_IsStringInFont(const GUI_FONT* font, const char* s);
int GUI_FontHasGlyph(const GUI_FONT* font, std::uint32_t code);

// ---- bitmaps -----------------------------------------------------------------
void GUI_DrawBitmap(const GUI_BITMAP* bitmap, int x, int y);
// Drawn so that bitmap point (xCenter, yCenter) lands on (x, y), scaled by
// xMag/1000 and yMag/1000.
void GUI_DrawBitmapEx(const GUI_BITMAP* bitmap, int x, int y, int xCenter, int yCenter, int xMag, int yMag);
// Streamed bitmaps: a 16-byte header (little-endian: "UIBM", xsize, ysize,
// bytes per line, bits per pixel 16, flags bit 0 = coverage plane follows,
// 0), the pixels, then the optional coverage plane. 1 when the stream of
// `size` bytes holds a whole bitmap, which *out then points into.
int GUI_BITMAP_FromStream(GUI_BITMAP* out, const void* stream, std::size_t size);
// Writes a bitmap as a stream; the number of bytes written, 0 when it does not fit.
std::size_t GUI_BITMAP_ToStream(const GUI_BITMAP* bitmap, std::span<std::uint8_t> out);
inline constexpr std::size_t GUI_STREAM_HEADER_SIZE = 16;
void GUI_DrawStreamedBitmap(const void* stream, std::size_t size, int x, int y);
void GUI_DrawStreamedBitmapEx(const void* stream, std::size_t size, int x, int y, int xMag, int yMag);
// Unpacks an LZF picture into work (XSize x YSize x 2 bytes); *out points
// into work. 1, or 0 when the data is corrupt or work is too small.
int GUI_LZF_Decode(const GUI_LZF_PICTURE* picture, std::span<std::uint8_t> work, GUI_BITMAP* out);
int GUI_LZF_DrawPicture(const GUI_LZF_PICTURE* picture, std::span<std::uint8_t> work, int x, int y);
// Draws `color` where the bitmap drawn at (x, y) has a pixel value in
// lo..hi, inside area (bitmap coordinates; nullptr: the whole bitmap).
void GUI_DrawBitmapKeyRange(const GUI_BITMAP* bitmap, int x, int y, const GUI_RECT* area, LCD_PIXELINDEX lo,
                            LCD_PIXELINDEX hi, GUI_COLOR color);

// ---- pointer and keys --------------------------------------------------------------
// Queues a pointer sample (any thread); GUI_Exec delivers it.
void GUI_PID_StoreState(const GUI_PID_STATE* state);
// The last sample stored.
void GUI_PID_GetState(GUI_PID_STATE* state);
// Takes the oldest queued sample: 1, or 0 when none is queued.
int GUI_PID_GetQueuedState(GUI_PID_STATE* state);
// Sends a key to the window with the input focus at once.
void GUI_SendKeyMsg(int key, int pressed);

// ---- hooks the program supplies -------------------------------------------------------
void GUI_X_Config();
void LCD_X_Config();
int LCD_X_DisplayDriver(unsigned layer, unsigned command, void* data);
inline constexpr unsigned LCD_X_INITCONTROLLER = 1;
inline constexpr unsigned LCD_X_SETVRAMADDR = 2;
inline constexpr unsigned LCD_X_SETORG = 3;
inline constexpr unsigned LCD_X_SETLUTENTRY = 4;
void GUI_X_InitOS();
void GUI_X_Lock();
void GUI_X_Unlock();
std::uint64_t GUI_X_GetTaskId();
int GUI_X_GetTime();
void GUI_X_Delay(int ms);
void GUI_X_ExecIdle();
void GUI_X_Init();
void GUI_X_Log(const char* s);
void GUI_X_Warn(const char* s);
void GUI_X_ErrorOut(const char* s);
