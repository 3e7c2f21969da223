/*
 * Turns the controller's raw RGB565 frame file into PNG bytes with libpng. A frame is read whole
 * into a vector, its pixels are widened to 8 bits and dimmed one row at a time, and the encoder's
 * output collects in memory through a write callback. The shade for the dimming comes from the
 * backlight files. The snapshot path chains reading and encoding at full shade, then writes the
 * bytes to disk.
 */
#include "panel_frame.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <png.h>

namespace {

void append_bytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void no_flush(png_structp) {}

}  // namespace

bool panel_read_frame(const std::string& path, std::vector<std::uint8_t>& rgb565)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    rgb565.resize(PANEL_FRAME_BYTES);
    in.read(reinterpret_cast<char*>(rgb565.data()), static_cast<std::streamsize>(rgb565.size()));
    // A longer file passes too, its rest ignored. After a short read the vector still has its full
    // size, so only the return value tells.
    return static_cast<std::size_t>(in.gcount()) == PANEL_FRAME_BYTES;
}

bool panel_encode_png(const std::vector<std::uint8_t>& rgb565, std::vector<std::uint8_t>& png_out, unsigned shade)
{
    if (rgb565.size() < PANEL_FRAME_BYTES)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this setjmp, so a failure in a later png call
    // also ends here, where both structs are freed.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        return false;
    }
    png_out.clear();
    png_set_write_fn(png, &png_out, append_bytes, no_flush);
    // Speed matters more than size: the page asks for a picture several times a second.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, PANEL_WIDTH, PANEL_HEIGHT, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<std::uint8_t> row(PANEL_WIDTH * 3);
    for (int y = 0; y < PANEL_HEIGHT; ++y) {
        const std::uint8_t* src = rgb565.data() + std::size_t{static_cast<unsigned>(y)} * PANEL_WIDTH * 2;
        for (int x = 0; x < PANEL_WIDTH; ++x) {
            // Pure red, bytes 00 F8, widens to 255, 0, 0; at shade 146 the red becomes 255 * 146 /
            // 256 = 145.
            const auto rgb = panel_rgb(src[2 * x], src[2 * x + 1]);
            for (std::size_t c = 0; c < rgb.size(); ++c)
                row[3 * static_cast<std::size_t>(x) + c] = static_cast<std::uint8_t>(rgb[c] * shade / PANEL_FULL_SHADE);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

namespace {

// The number a backlight file holds; fallback when it is missing or holds none.
int read_level(const std::string& path, int fallback)
{
    std::ifstream in(path);
    int value = 0;
    return in >> value ? value : fallback;
}

}  // namespace

unsigned panel_backlight_shade(const std::string& root)
{
    const std::string dir = root + "/sys/class/backlight/backlight/";
    if (read_level(dir + "bl_power", 0) != 0)
        return 0;
    const int level = std::clamp(read_level(dir + "brightness", PANEL_BACKLIGHT_MAX_LEVEL), 0, PANEL_BACKLIGHT_MAX_LEVEL);
    // Level 4 gives 4 * 256 / 7 = 146, level 7 the full 256 and level 0 black.
    return static_cast<unsigned>(level) * PANEL_FULL_SHADE / PANEL_BACKLIGHT_MAX_LEVEL;
}

bool panel_snapshot(const std::string& frame_path, const std::string& png_path)
{
    std::vector<std::uint8_t> frame;
    std::vector<std::uint8_t> png;
    if (!panel_read_frame(frame_path, frame) || !panel_encode_png(frame, png))
        return false;
    std::FILE* f = std::fopen(png_path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // fclose comes first so that the file is closed even after a short write; it also flushes, so
    // a full disk may show only here.
    return std::fclose(f) == 0 && ok;
}
