// Font generator: renders the glyphs of a glyph set from outline fonts with
// FreeType and writes them as a C++ source file holding one GUI_FONT of the
// kit: 4-bit anti-aliased glyphs, cropped to their ink and run-length coded
// (format in Source/gui/gui_font.h).
//
//   uic_fontgen --out FILE --name SYMBOL --height PX
//               --face FONTFILE [--face FALLBACK ...]
//               [--glyphs GLYPHSETFILE ...] [--text TEXTFILE ...] [--chars UTF8]
//
// The line height of the font is PX pixels: the em size is chosen so that the
// first face's ascender plus descender fill it. A code point missing from the
// first face is taken from the next face that has it. A code point found in
// no face is reported and left out; the exit status is then 2.
//
// Glyph-set file: one entry per line; "#" starts a comment line; a line
// "U+XXXX" or "U+XXXX..U+YYYY" adds a code point or a range; any other line
// adds every character it holds. A text file (--text) adds every character.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Options {
    std::string out;
    std::string name;
    int height = 0;
    std::vector<std::string> faces;
    std::set<char32_t> codes;
};

// Decodes UTF-8; malformed bytes are skipped.
void add_utf8(std::set<char32_t>& codes, const std::string& s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        int len = 0;
        char32_t cp = 0;
        if (b < 0x80) {
            cp = b;
            len = 1;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            len = 4;
        } else {
            ++i;
            continue;
        }
        if (i + static_cast<std::size_t>(len) > s.size()) break;
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((c & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (c & 0x3F);
        }
        i += ok ? static_cast<std::size_t>(len) : 1;
        if (ok && cp >= 0x20 && cp != 0x7F) codes.insert(cp);
    }
}

bool read_file(const std::string& path, std::string& out)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream ss;
    ss << f.rdbuf();
    out = ss.str();
    return true;
}

bool add_glyph_set_file(std::set<char32_t>& codes, const std::string& path)
{
    std::string all;
    if (!read_file(path, all)) return false;
    std::istringstream lines(all);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("U+", 0) == 0) {
            unsigned long first = std::strtoul(line.c_str() + 2, nullptr, 16);
            unsigned long last = first;
            const auto dots = line.find("..U+");
            if (dots != std::string::npos) last = std::strtoul(line.c_str() + dots + 4, nullptr, 16);
            for (unsigned long cp = first; cp <= last; ++cp) {
                if (cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0)) codes.insert(static_cast<char32_t>(cp));
            }
            continue;
        }
        add_utf8(codes, line);
    }
    return true;
}

struct Glyph {
    char32_t code = 0;
    int x_off = 0;  // from the pen position to the first column
    int y_off = 0;  // from the line top to the first row
    int width = 0;
    int height = 0;
    int advance = 0;
    std::vector<std::uint8_t> coded;
};

// Runs of clear and of full pixels become one byte each; other pixels one
// byte each.
std::vector<std::uint8_t> encode(const std::vector<std::uint8_t>& alpha)
{
    std::vector<std::uint8_t> out;
    std::size_t i = 0;
    while (i < alpha.size()) {
        const std::uint8_t a = alpha[i];
        if (a == 0 || a == 15) {
            std::size_t n = 1;
            while (i + n < alpha.size() && alpha[i + n] == a && n < 64) ++n;
            out.push_back(static_cast<std::uint8_t>((a == 0 ? 0x00 : 0x40) | (n - 1)));
            i += n;
        } else {
            out.push_back(static_cast<std::uint8_t>(0x80 | a));
            ++i;
        }
    }
    return out;
}

bool render(FT_Face face, char32_t code, int baseline, Glyph& g)
{
    const FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0) return false;
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) != 0) return false;
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    g.code = code;
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    const int w = static_cast<int>(bm.width);
    const int h = static_cast<int>(bm.rows);
    // Quantise to 4 bits, then crop rows and columns without ink.
    std::vector<std::uint8_t> a(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    int x0 = w, x1 = -1, y0 = h, y1 = -1;
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch;
        for (int x = 0; x < w; ++x) {
            const int q = (row[x] * 15 + 127) / 255;
            a[static_cast<std::size_t>(y * w + x)] = static_cast<std::uint8_t>(q);
            if (q != 0) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    }
    if (x1 < 0) {  // no ink (space)
        g.width = g.height = 0;
        g.x_off = g.y_off = 0;
        return true;
    }
    g.width = x1 - x0 + 1;
    g.height = y1 - y0 + 1;
    g.x_off = slot->bitmap_left + x0;
    g.y_off = baseline - slot->bitmap_top + y0;
    std::vector<std::uint8_t> crop;
    crop.reserve(static_cast<std::size_t>(g.width * g.height));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) crop.push_back(a[static_cast<std::size_t>(y * w + x)]);
    }
    g.coded = encode(crop);
    return true;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: uic_fontgen --out FILE --name SYMBOL --height PX --face FONT [--face FONT ...]\n"
                 "                   [--glyphs FILE ...] [--text FILE ...] [--chars UTF8]\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    Options opt;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return usage();
        const std::string val = argv[++i];
        if (arg == "--out") {
            opt.out = val;
        } else if (arg == "--name") {
            opt.name = val;
        } else if (arg == "--height") {
            opt.height = std::atoi(val.c_str());
        } else if (arg == "--face") {
            opt.faces.push_back(val);
        } else if (arg == "--glyphs") {
            if (!add_glyph_set_file(opt.codes, val)) {
                std::fprintf(stderr, "uic_fontgen: cannot read %s\n", val.c_str());
                return 1;
            }
        } else if (arg == "--text") {
            std::string all;
            if (!read_file(val, all)) {
                std::fprintf(stderr, "uic_fontgen: cannot read %s\n", val.c_str());
                return 1;
            }
            add_utf8(opt.codes, all);
        } else if (arg == "--chars") {
            add_utf8(opt.codes, val);
        } else {
            return usage();
        }
    }
    if (opt.out.empty() || opt.name.empty() || opt.height < 4 || opt.height > 200 || opt.faces.empty()) return usage();

    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return 1;
    std::vector<FT_Face> faces;
    for (const auto& path : opt.faces) {
        FT_Face f = nullptr;
        if (FT_New_Face(lib, path.c_str(), 0, &f) != 0) {
            std::fprintf(stderr, "uic_fontgen: cannot open font %s\n", path.c_str());
            return 1;
        }
        faces.push_back(f);
    }
    // Em size from the first face so that its ascender and descender fill the line.
    const FT_Face main = faces.front();
    const double extent = static_cast<double>(main->ascender - main->descender);
    const double em = opt.height * main->units_per_EM / extent;
    const int baseline = static_cast<int>(opt.height * main->ascender / extent + 0.5);
    for (FT_Face f : faces) FT_Set_Char_Size(f, 0, static_cast<FT_F26Dot6>(em * 64.0 + 0.5), 72, 72);

    std::vector<Glyph> glyphs;
    std::vector<char32_t> missing;
    for (char32_t cp : opt.codes) {
        Glyph g;
        bool ok = false;
        for (FT_Face f : faces) {
            if (render(f, cp, baseline, g)) {
                ok = true;
                break;
            }
        }
        if (ok) {
            glyphs.push_back(std::move(g));
        } else if (cp != 0xA0 && cp != 0x202F) {
            missing.push_back(cp);
        } else {
            // No-break spaces: the width of a plain space.
            Glyph sp;
            if (render(main, U' ', baseline, sp)) {
                sp.code = cp;
                glyphs.push_back(std::move(sp));
            }
        }
    }

    std::FILE* out = std::fopen(opt.out.c_str(), "w");
    if (out == nullptr) {
        std::fprintf(stderr, "uic_fontgen: cannot write %s\n", opt.out.c_str());
        return 1;
    }
    std::fprintf(out, "// Generated by uic_fontgen: %d px, %zu glyphs. Do not edit.\n", opt.height, glyphs.size());
    std::fprintf(out, "#include \"gui/gui_font.h\"\n\nnamespace {\n\nconstexpr std::uint8_t kData[] = {\n");
    std::size_t offset = 0;
    std::vector<std::size_t> offsets;
    for (const auto& g : glyphs) {
        offsets.push_back(offset);
        for (std::size_t k = 0; k < g.coded.size(); ++k) {
            std::fprintf(out, "%u,", g.coded[k]);
            if (++offset % 32 == 0) std::fputc('\n', out);
        }
    }
    if (offset == 0) std::fprintf(out, "0");
    std::fprintf(out, "\n};\n\nconstexpr GUI_GLYPH kGlyphs[] = {\n");
    for (std::size_t k = 0; k < glyphs.size(); ++k) {
        const auto& g = glyphs[k];
        std::fprintf(out, "{0x%X,%d,%d,%d,%d,%d,%zu},\n", static_cast<unsigned>(g.code), g.x_off, g.y_off, g.width,
                     g.height, g.advance, offsets[k]);
    }
    std::fprintf(out, "};\n\n}  // namespace\n\n");
    std::fprintf(out, "extern const GUI_FONT %s;\n", opt.name.c_str());
    std::fprintf(out, "const GUI_FONT %s = {%d, %d, %zu, kGlyphs, kData};\n", opt.name.c_str(), opt.height, baseline,
                 glyphs.size());
    std::fclose(out);

    std::printf("%s: %d px, %zu glyphs, %zu bytes of pixels\n", opt.name.c_str(), opt.height, glyphs.size(), offset);
    for (char32_t cp : missing) std::fprintf(stderr, "uic_fontgen: %s: no glyph for U+%04X\n", opt.name.c_str(), static_cast<unsigned>(cp));
    for (FT_Face f : faces) FT_Done_Face(f);
    FT_Done_FreeType(lib);
    return missing.empty() ? 0 : 2;
}
