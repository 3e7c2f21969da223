#pragma once
// The panel's picture as the controller leaves it in its frame file
// (<root>/dev/fb0: 1024x600 pixels, RGB565, rows top to bottom).

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int PANEL_WIDTH = 1024;
inline constexpr int PANEL_HEIGHT = 600;
inline constexpr std::size_t PANEL_FRAME_BYTES = std::size_t{PANEL_WIDTH} * PANEL_HEIGHT * 2;

// Reads the frame file; false when it is missing or shorter than a frame.
bool panel_read_frame(const std::string& path, std::vector<std::uint8_t>& rgb565);

// Encodes a frame as a PNG (8-bit RGB). False on an encoder failure.
bool panel_encode_png(const std::vector<std::uint8_t>& rgb565, std::vector<std::uint8_t>& png);

// Reads the frame file and writes it as a PNG file.
bool panel_snapshot(const std::string& frame_path, const std::string& png_path);
