#pragma once
// Every text the user interface shows, by text id, in the language chosen by
// the user: 10 languages x 1336 text ids, generated at build time from the
// text source file.

#include <cstdint>

inline constexpr std::uint16_t UI_TEXT_COUNT = 1336;
inline constexpr std::uint8_t UI_LANGUAGE_COUNT = 10;

// Texts that many screens show.
inline constexpr std::uint16_t UI_TEXT_ALL_RECIPES = 15;
inline constexpr std::uint16_t UI_TEXT_AM = 17;
inline constexpr std::uint16_t UI_TEXT_INVALID = 292;
inline constexpr std::uint16_t UI_TEXT_NO = 389;
inline constexpr std::uint16_t UI_TEXT_OFF = 399;
inline constexpr std::uint16_t UI_TEXT_ON = 411;
inline constexpr std::uint16_t UI_TEXT_PM = 427;
inline constexpr std::uint16_t UI_TEXT_START = 523;
inline constexpr std::uint16_t UI_TEXT_SETTINGS = 540;
inline constexpr std::uint16_t UI_TEXT_YES = 606;
inline constexpr std::uint16_t UI_TEXT_CANCEL_FILTER = 951;
inline constexpr std::uint16_t UI_TEXT_EMPTY = 1089;

enum Language : std::uint8_t {
    LANG_ENGLISH = 0,
    LANG_FRENCH = 1,
    LANG_CANADIAN_FRENCH = 2,
    LANG_SPANISH = 3,
    LANG_PORTUGUESE = 4,
    LANG_GERMAN = 5,
    LANG_SWEDISH = 6,
    LANG_RUSSIAN = 7,
    LANG_ITALIAN = 8,
    LANG_JAPANESE = 9,
};

// The text of an id in the loaded language; "" for an id out of range or an
// entry without a string.
const char* UI_GetText(std::uint16_t id);
// The text of an id in a given language (the same rules).
const char* UI_GetTextIn(std::uint8_t language, std::uint16_t id);
// Reads CURRENT_LANGUAGE into the language index (an invalid value gives 0).
void UI_LoadLanguage();
// The loaded language index.
std::uint8_t UI_GetLanguage();
