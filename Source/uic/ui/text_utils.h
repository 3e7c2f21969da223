#pragma once
// Small string utilities shared by the entry screens, the keypads and the
// keyboards. Texts are NUL-terminated UTF-8.

#include <cstddef>
#include <cstdint>

// The shared numeric entry buffer of the keypad entry: the digits its entry
// field shows (room for any 32-bit value and the terminator).
inline constexpr std::size_t KEYPAD_VALUE_TEXT_SIZE = 16;
char* gKeypad_ValueText();
// Writes the value as decimal text into the shared numeric entry buffer.
void gKeypad_SetValueText(std::int32_t value);

// Value of a string of decimal digits: no sign, no check of the characters;
// a value beyond 32 bits wraps. An empty text (or none) gives 0.
std::uint32_t UI_DecimalTextToInt(const char* text);

// Decimal text of the value in a buffer of `size` bytes, '-' in front of a
// negative value, always terminated when size > 0; returns the length. When
// the text does not fit, the lowest digits are kept, and a negative value
// keeps its sign in front of them.
std::size_t gUtils_IntToText(std::int32_t value, char* buffer, std::size_t size);

// Copies the text with its terminator only when its length is below size;
// otherwise the buffer is left unchanged.
void gUtils_CopyTextBounded(char* buffer, const char* text, std::size_t size);
// Appends the text only when the combined length is below size.
void gUtils_AppendTextBounded(char* buffer, const char* text, std::size_t size);

inline constexpr std::uint32_t TRIM_SPACES = 1u;  // flag bit 0 of gUtils_TrimSpaces
// With TRIM_SPACES in flags, removes leading and trailing spaces in place;
// otherwise the text is unchanged. The second argument is not used.
void gUtils_TrimSpaces(char* text, int unused, std::uint32_t flags);

// Backspace in an entry field of `size` bytes: removes the character before
// the cursor `position` (in characters, as the edit widget counts them) and
// returns the new cursor position. At position 0 nothing changes and 0 is
// returned; a position past the end acts at the end.
int gUtils_DeleteCharBefore(char* text, int position, std::size_t size);

// Number of UTF-8 characters of a terminated text (0 for none).
std::size_t gUtils_CharCount(const char* text);
// Cuts a UTF-8 text in place after its first max_chars characters.
void gUtils_CutToChars(char* text, std::size_t max_chars);
// The value of an entry of decimal digits only, at most max_digits of them
// (an empty entry is 0): false for any other character or a longer entry.
bool gUtils_ParseDigits(const char* text, std::size_t max_digits, std::uint64_t& value);

// Case-insensitive equality of two texts: ASCII letters compare without
// their case, every other byte as it is (a UTF-8 text is never changed).
bool gUtils_EqualIgnoringCase(const char* a, const char* b);
// The text upper-cased into out (ASCII letters only), cut to size bytes on
// a character boundary.
void gUtils_CopyUpper(char* out, std::size_t size, const char* text);

// For a name longer than 18 characters, removes its last line break (one in
// the first position stays), joining a two-line name into one line.
void gUtils_RemoveLastLineBreak(char* text);
