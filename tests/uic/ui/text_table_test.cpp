// The text table: lookups and their range checks, the language reload, the
// quoted English texts, and the shape of every translation (format
// conversions, line breaks, case, glyphs).

#include "gui/fonts.h"
#include "gui/gui.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/param_store.h"
#include "ui/ui_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks the text table from two sides: through the lookups UI_GetText and UI_GetTextIn, and
// against two tab-separated files whose paths come from macros. The free helpers read those files
// and reduce a text to its conversions, line breaks and code points, so a translation can be
// compared with the English by shape rather than by words. The TextTableTest cases store a
// language and reload it, so their fixture resets the parameters before and after. The plain
// TextTable cases name the language in each lookup and do not depend on the loaded one.
constexpr std::uint16_t TEXT_NONE = 1334;
constexpr std::uint16_t TEXT_FROM_CALLBACK = 981;
constexpr std::uint16_t TEXT_ENGLISH = 1017;
constexpr std::uint16_t TEXT_DEG_F = 1027;

// Texts shown the same in every language: the language names and the units.
constexpr std::array<std::uint16_t, 12> FIXED_TEXTS = {1017, 641, 642, 639, 643, 646, 647, 648, 650, 1032, 1027, 991};

// A backslash pair becomes one character: n gives a line break, t a tab, and another character
// stands for itself, so a doubled backslash gives one. A single backslash at the end of the cell
// has no partner and is kept.
std::string unescape(const std::string& cell)
{
    std::string out;
    for (std::size_t i = 0; i < cell.size(); ++i) {
        if (cell[i] == '\\' && i + 1 < cell.size()) {
            const char c = cell[++i];
            out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
        } else {
            out += cell[i];
        }
    }
    return out;
}

std::vector<std::string> split_tabs(const std::string& line)
{
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, '\t')) cells.push_back(cell);
    // getline does not report the empty cell after a final tab: a line of "7" and two tabs yields
    // "7" and one empty cell. The third cell is added here, so the cell counts checked by the
    // callers stay right.
    if (!line.empty() && line.back() == '\t') cells.emplace_back();
    return cells;
}

// Rows of a tab-separated file (comment lines and the column-name line aside).
std::vector<std::vector<std::string>> read_rows(const char* path)
{
    std::ifstream f(path);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(f, line)) {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a plain prefix test.
        if (line.empty() || line[0] == '#' || line.rfind("id\t", 0) == 0) continue;
        auto cells = split_tabs(line);
        // Unescaping comes after the split; done earlier, an escaped tab inside a text would cut
        // its cell in two.
        for (auto& c : cells) c = unescape(c);
        rows.push_back(std::move(cells));
    }
    return rows;
}

// Maps a text id to its English text. Rows without exactly two cells are passed over, a repeated
// id keeps its last text, and a first cell that is not a number makes stoi throw.
std::map<int, std::string> quoted_english()
{
    std::map<int, std::string> out;
    for (const auto& row : read_rows(UIC_TEXT_QUOTED_ENGLISH)) {
        if (row.size() == 2) out[std::stoi(row[0])] = row[1];
    }
    return out;
}

// printf conversions in their order ("%d", "%s", "%02d" ...; "%%" aside).
std::vector<std::string> conversions(const std::string& s)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') continue;
        // Both signs are stepped over, otherwise the second one could start a conversion of its
        // own, as in "%%d".
        if (i + 1 < s.size() && s[i + 1] == '%') {
            ++i;
            continue;
        }
        // Passes over flags, width, precision and length up to the conversion letter. For "%02d"
        // at index 0, j stops at 3 and the four characters are taken.
        std::size_t j = i + 1;
        while (j < s.size() && std::string("-+ #0123456789.lhz").find(s[j]) != std::string::npos) ++j;
        // A percent sign that leads to no conversion letter, as at the end of "50 %", counts as
        // ordinary text.
        if (j < s.size() && std::string("diouxXcsfeEgGp").find(s[j]) != std::string::npos) {
            out.push_back(s.substr(i, j - i + 1));
            i = j;
        }
    }
    return out;
}

std::size_t line_breaks(const std::string& s) { return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n')); }

// Decodes UTF-8 without validating it: the lead byte gives the length and the top bits, and each
// following byte adds six bits. For É, the bytes C3 89 give 3, then 3 * 64 + 9 = 0xC9.
std::vector<std::uint32_t> code_points(const std::string& s)
{
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        int len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
        std::uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1Fu) : len == 3 ? (b & 0x0Fu) : (b & 0x07u);
        // The bound keeps a sequence cut off at the end of the string from being read past it.
        for (int k = 1; k < len && i + static_cast<std::size_t>(k) < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3Fu);
        out.push_back(cp);
        i += static_cast<std::size_t>(len);
    }
    return out;
}

// Lower-case letters of the translations' scripts: Latin, Latin-1 and
// Cyrillic.
bool is_lower(std::uint32_t cp)
{
    if (cp >= 'a' && cp <= 'z') return true;
    // The range runs from ß to ÿ; 0xF7 lies inside it but is the division sign, not a letter.
    if (cp >= 0xDF && cp <= 0xFF && cp != 0xF7) return true;
    return cp >= 0x430 && cp <= 0x45F;
}

bool has_lower(const std::string& s)
{
    for (std::uint32_t cp : code_points(s)) {
        if (is_lower(cp)) return true;
    }
    return false;
}

class TextTableTest : public ::testing::Test {
protected:
    TextTableTest() { params_reset_memory(); }
    ~TextTableTest() override
    {
        // The reset must come before the reload, which would otherwise load the case's last
        // language again and leave it to later tests.
        params_reset_memory();
        UI_LoadLanguage();
    }

    // Takes the full 32 bits, so out-of-range values reach the parameter as they are, without
    // being narrowed first.
    static void load(std::uint32_t language)
    {
        NVM_paramSetValue(CURRENT_LANGUAGE, language);
        UI_LoadLanguage();
    }
};

TEST_F(TextTableTest, CallbackTextIsEmptyAndLanguageNamesAreFixedInEveryLanguage)
{
    for (std::uint8_t lang = 0; lang < UI_LANGUAGE_COUNT; ++lang) {
        load(lang);
        EXPECT_STREQ(UI_GetText(TEXT_FROM_CALLBACK), "") << int(lang);
        EXPECT_STREQ(UI_GetText(TEXT_ENGLISH), "ENGLISH") << int(lang);
        EXPECT_STREQ(UI_GetText(TEXT_NONE), "") << int(lang);
        for (std::uint16_t id : FIXED_TEXTS) EXPECT_STREQ(UI_GetText(id), UI_GetTextIn(LANG_ENGLISH, id)) << id;
    }
    const char* names[] = {"ENGLISH", "FRANCAIS", "FRANÇAIS CANADA", "ESPANOL", "PORTUGUÊS",
                           "DEUTSCH", "SVENSKA", "РУССКИИ", "ITALIAN", "日本語"};
    const std::uint16_t ids[] = {1017, 641, 642, 639, 643, 646, 647, 648, 650, 1032};
    // The loop above found these ids equal to the English under each loaded language, so checking
    // the spellings in one language is enough. Names and ids pair up by position.
    for (std::size_t k = 0; k < std::size(ids); ++k) EXPECT_STREQ(UI_GetTextIn(LANG_JAPANESE, ids[k]), names[k]);
}

TEST_F(TextTableTest, GermanKeepsItsUnitsAndTranslatesTheRest)
{
    load(LANG_GERMAN);
    EXPECT_EQ(UI_GetLanguage(), LANG_GERMAN);
    EXPECT_STREQ(UI_GetText(TEXT_DEG_F), "°F");
    EXPECT_STREQ(UI_GetText(399), "AUS");          // "OFF"
    EXPECT_STREQ(UI_GetText(428), UI_GetTextIn(LANG_GERMAN, 428));
    // Differing from the English shows that the lookup did not simply fall back to it.
    EXPECT_STRNE(UI_GetText(428), UI_GetTextIn(LANG_ENGLISH, 428));  // "PREHEAT"
}

TEST_F(TextTableTest, InvalidLanguagesAndIdsGiveEnglishAndEmptyTexts)
{
    // The language also arrives remotely and from imported settings.
    for (std::uint32_t bad : {10u, 11u, 255u, 0xFFFFFFFFu}) {
        // A valid language other than English is loaded first, so the English seen afterwards
        // comes from the bad value and not from the previous round.
        load(LANG_SWEDISH);
        load(bad);
        EXPECT_EQ(UI_GetLanguage(), LANG_ENGLISH) << bad;
        EXPECT_STREQ(UI_GetText(399), "OFF") << bad;
    }
    load(LANG_RUSSIAN);
    for (std::uint16_t id : {TEXT_NONE, UI_TEXT_COUNT, std::uint16_t{0xFFFF}}) EXPECT_STREQ(UI_GetText(id), "") << id;
    // Id 399 is valid, so the language alone is out of range here. A direct lookup then gives an
    // empty text, whereas loading a bad language falls back to English.
    EXPECT_STREQ(UI_GetTextIn(UI_LANGUAGE_COUNT, 399), "");
    EXPECT_STREQ(UI_GetTextIn(0xFF, 399), "");
}

TEST(TextTable, EveryQuotedIdHoldsItsQuotedEnglishText)
{
    const auto quoted = quoted_english();
    // An unreadable file yields no rows and the loop below would pass without checking anything,
    // so a minimum count is required first.
    ASSERT_GT(quoted.size(), 900u);
    for (const auto& [id, text] : quoted) {
        // Checked before the cast, which would fold a large id onto another text: 66000 would
        // become 464.
        ASSERT_LT(id, TEXT_NONE);
        EXPECT_EQ(UI_GetTextIn(LANG_ENGLISH, static_cast<std::uint16_t>(id)), text) << "text " << id;
    }
}

TEST(TextTable, EveryQuotedTextIsTranslatedInEveryLanguage)
{
    const auto quoted = quoted_english();
    std::map<int, std::vector<std::string>> source;
    for (auto& row : read_rows(UIC_TEXT_TABLE_SOURCE)) {
        // One id plus one cell per language. Without this, the index by language below could miss
        // its column or run past the row.
        ASSERT_EQ(row.size(), 1u + UI_LANGUAGE_COUNT) << row[0];
        source[std::stoi(row[0])] = std::vector<std::string>(row.begin() + 1, row.end());
    }
    for (const auto& [id, text] : quoted) {
        // A text that is empty in English has nothing to translate.
        if (text.empty()) continue;
        const auto it = source.find(id);
        ASSERT_NE(it, source.end()) << "text " << id;
        for (std::uint8_t lang = 0; lang < UI_LANGUAGE_COUNT; ++lang) {
            // An empty Canadian French cell takes the French text.
            if (lang == LANG_CANADIAN_FRENCH) continue;
            EXPECT_FALSE(it->second[lang].empty()) << "text " << id << " language " << int(lang);
        }
    }
}

TEST(TextTable, TranslationsKeepConversionsLineBreaksAndCase)
{
    for (std::uint16_t id = 0; id < UI_TEXT_COUNT; ++id) {
        const std::string en = UI_GetTextIn(LANG_ENGLISH, id);
        // Texts without letters, such as bare numbers, count as upper case too, so their
        // translations may not bring in lower-case letters.
        const bool upper = !has_lower(en);
        for (std::uint8_t lang = 1; lang < UI_LANGUAGE_COUNT; ++lang) {
            const std::string t = UI_GetTextIn(lang, id);
            // The order counts as well as the set: printf arguments are matched by position, so a
            // translation that swaps "%s" and "%d" would read the wrong types.
            EXPECT_EQ(conversions(t), conversions(en)) << "text " << id << " language " << int(lang);
            EXPECT_EQ(line_breaks(t), line_breaks(en)) << "text " << id << " language " << int(lang);
            if (upper) {
                EXPECT_FALSE(has_lower(t)) << "text " << id << " language " << int(lang) << ": " << t;
            }
        }
    }
}

TEST(TextTable, EveryCharacterOfEveryTextIsInEveryTextFont)
{
    // Needed before the font check, so that the bytes of a multi-byte character are looked up as
    // one character.
    GUI_UC_SetEncodeUTF8();
    for (const GUI_FONT* font : GUI_TEXT_FONTS) {
        for (std::uint8_t lang = 0; lang < UI_LANGUAGE_COUNT; ++lang) {
            for (std::uint16_t id = 0; id < UI_TEXT_COUNT; ++id) {
                const char* t = UI_GetTextIn(lang, id);
                EXPECT_EQ(GUI_IsStringInFont(font, t), 1)
                    << "text " << id << " language " << int(lang) << " font " << font->YSize << ": " << t;
            }
        }
    }
}

}  // namespace
