#pragma once
// Display output: the GUI kit draws into an 800x480 RGB565 frame; the copies
// scale it onto the 1024x600 panel frame buffer ("/dev/fb0", memory-mapped),
// whole or only the rows that changed since the last copy. Also the kit's
// operating-system hooks (GUI_X_*, LCD_X_*, declared in gui/gui.h) and the
// backlight.
//
// On a host the frame buffer is a plain file of 1024 x 600 x 2 bytes in the
// install root: only its geometry query differs (see display.cpp).

#include "gui/gui.h"

#include <cstdint>
#include <span>

inline constexpr int DISPLAY_SRC_XSIZE = 800;
inline constexpr int DISPLAY_SRC_YSIZE = 480;
inline constexpr int DISPLAY_PANEL_XSIZE = 1024;
inline constexpr int DISPLAY_PANEL_YSIZE = 600;
inline constexpr std::size_t DISPLAY_SRC_ROW_BYTES = DISPLAY_SRC_XSIZE * 2;
inline constexpr std::size_t DISPLAY_FRAME_BYTES = DISPLAY_SRC_ROW_BYTES * DISPLAY_SRC_YSIZE;
inline constexpr std::size_t GUI_MEMORY_BYTES = 1048576;

// Fills the row table (byte offset of the source row shown on each panel
// row) and the column table (byte offset of the source pixel in each panel
// column).
void display_init_scaling();
// Copies the whole frame to the panel.
void display_copy_full();
// Copies the rows that differ from the frame last copied.
void display_copy_changed();

std::span<const std::uint32_t> display_row_table();
std::span<const std::uint16_t> display_col_table();
// The current frame (the kit draws into it), the frame last copied and the
// mapped panel (nullptr while the frame buffer is not configured).
LCD_PIXELINDEX* display_current_frame();
const LCD_PIXELINDEX* display_previous_frame();
const std::uint16_t* display_panel();
// Pixels from one panel row to the next.
int display_panel_stride();
// Unmaps and closes the frame buffer (also done by a new LCD_X_Config).
void display_close();

// Backlight level (0..7) for a brightness percent 0..100.
std::uint8_t backlight_level(int percent);
// Panel on, brightness from the BRIGHTNESS setting.
void HAL_backlightOnFromSetting();
void HAL_backlightOn();
// 1 written; 0 above 100 or when the brightness file cannot be opened.
int HAL_setBacklightBrightness(int percent);
