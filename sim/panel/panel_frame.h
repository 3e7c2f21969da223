#pragma once
// The panel's picture as the controller leaves it in its frame file
// (<root>/dev/fb0: 1024x600 pixels, RGB565, rows top to bottom).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int PANEL_WIDTH = 1024;
inline constexpr int PANEL_HEIGHT = 600;
inline constexpr std::size_t PANEL_FRAME_BYTES = std::size_t{PANEL_WIDTH} * PANEL_HEIGHT * 2;

// One pixel of the frame (little-endian RGB565, red high) as 8-bit R, G, B.
constexpr std::array<std::uint8_t, 3> panel_rgb(std::uint8_t low, std::uint8_t high)
{
    const unsigned v = low | (high << 8);
    const unsigned r = (v >> 11) & 0x1F, g = (v >> 5) & 0x3F, b = v & 0x1F;
    return {static_cast<std::uint8_t>((r << 3) | (r >> 2)), static_cast<std::uint8_t>((g << 2) | (g >> 4)),
            static_cast<std::uint8_t>((b << 3) | (b >> 2))};
}

// Reads the frame file; false when it is missing or shorter than a frame.
bool panel_read_frame(const std::string& path, std::vector<std::uint8_t>& rgb565);

// Encodes a frame as a PNG (8-bit RGB), each channel scaled by shade / 256
// (256: as the frame holds it). False on an encoder failure.
inline constexpr unsigned PANEL_FULL_SHADE = 256;
bool panel_encode_png(const std::vector<std::uint8_t>& rgb565, std::vector<std::uint8_t>& png,
                      unsigned shade = PANEL_FULL_SHADE);

// How bright the panel shines, as a shade for panel_encode_png, from the
// backlight files the controller writes in its root: level 0..7 in
// "sys/class/backlight/backlight/brightness", off while "bl_power" is not 0.
// Without the files the panel counts as fully lit.
inline constexpr int PANEL_BACKLIGHT_MAX_LEVEL = 7;
unsigned panel_backlight_shade(const std::string& root);

// Reads the frame file and writes it as a PNG file.
bool panel_snapshot(const std::string& frame_path, const std::string& png_path);
