/*
 * Converts between numbers and decimal text, and edits UTF-8 texts in place or into buffers the
 * caller owns. Cursor positions and length limits for characters are turned into byte offsets by
 * skipping continuation bytes, so an edit does not split a character. Case changes touch ASCII
 * letters only. The one state kept between calls is the shared keypad text, which has no lock and
 * is overwritten by each new value.
 */
#include "ui/text_utils.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

std::array<char, KEYPAD_VALUE_TEXT_SIZE> g_keypad_value_text{};

constexpr std::size_t NAME_LINE_JOIN_LENGTH = 18;

// Every byte of a UTF-8 character after the first has the form 10xxxxxx. In C3 A9 the second byte
// masks to 0x80, so the pair counts as one character.
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u; }

// Number of UTF-8 characters of a terminated text.
std::size_t char_count(const char* text)
{
    std::size_t n = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (!is_continuation(*p)) ++n;
    }
    return n;
}

}  // namespace

char* gKeypad_ValueText() { return g_keypad_value_text.data(); }

void gKeypad_SetValueText(std::int32_t value)
{
    std::snprintf(g_keypad_value_text.data(), g_keypad_value_text.size(), "%d", static_cast<int>(value));
}

std::uint32_t UI_DecimalTextToInt(const char* text)
{
    std::uint32_t value = 0;
    if (text == nullptr) return 0;
    for (const char* p = text; *p != '\0'; ++p) {
        value = value * 10u + static_cast<std::uint32_t>(static_cast<unsigned char>(*p) - '0');
    }
    return value;
}

std::size_t gUtils_IntToText(std::int32_t value, char* buffer, std::size_t size)
{
    if (buffer == nullptr || size == 0) return 0;
    const bool negative = value < 0;
    // Magnitude in unsigned arithmetic, so the lowest value has one too.
    std::uint32_t magnitude = negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    // Ten digits are enough for any 32-bit magnitude; the largest here is 2147483648.
    std::array<char, 10> digits{};  // least significant first
    std::size_t count = 0;
    // The body runs at least once, so 0 gives the text "0" and not an empty one.
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10u);
        magnitude /= 10u;
    } while (magnitude != 0);

    // One byte is set aside for the terminator. For -1234 and a size of 4 the room is 3: the sign
    // takes one, two digits are kept, and the result is "-34".
    const std::size_t room = size - 1;
    std::size_t length = 0;
    if (negative && room > 0) buffer[length++] = '-';
    // The lowest digits that fit after the sign.
    std::size_t keep = count;
    if (keep > room - length) keep = room - length;
    for (std::size_t k = keep; k > 0; --k) buffer[length++] = digits[k - 1];
    buffer[length] = '\0';
    return length;
}

void gUtils_CopyTextBounded(char* buffer, const char* text, std::size_t size)
{
    if (buffer == nullptr || text == nullptr) return;
    const std::size_t length = std::strlen(text);
    if (length < size) std::memcpy(buffer, text, length + 1);
}

void gUtils_AppendTextBounded(char* buffer, const char* text, std::size_t size)
{
    if (buffer == nullptr || text == nullptr) return;
    // A buffer with no terminator within size gives have equal to size, so the test below refuses
    // the append.
    const std::size_t have = strnlen(buffer, size);
    const std::size_t add = std::strlen(text);
    if (have + add < size) std::memcpy(buffer + have, text, add + 1);
}

void gUtils_TrimSpaces(char* text, int /*unused*/, std::uint32_t flags)
{
    if (text == nullptr || (flags & TRIM_SPACES) == 0) return;
    std::size_t start = 0;
    while (text[start] == ' ') ++start;
    std::size_t end = std::strlen(text);
    while (end > start && text[end - 1] == ' ') --end;
    // Source and target overlap, which memmove allows. For a text of spaces only, end stops at
    // start and the result is empty.
    std::memmove(text, text + start, end - start);
    text[end - start] = '\0';
}

int gUtils_DeleteCharBefore(char* text, int position, std::size_t size)
{
    if (text == nullptr || size == 0 || position <= 0) return 0;
    // An unterminated field is cut at its last byte first.
    std::size_t length = strnlen(text, size);
    if (length == size) text[--length] = '\0';

    // Byte offset of the character at the cursor, stopping at the end.
    std::size_t cursor = 0;
    int chars = 0;
    // For the three bytes of "aé" and position 2, cursor moves to 1 and then 3. start then backs
    // up from 2 to 1, both bytes of the é go, and 1 is returned.
    while (cursor < length && chars < position) {
        ++cursor;
        while (cursor < length && is_continuation(text[cursor])) ++cursor;
        ++chars;
    }
    if (chars == 0) return 0;
    std::size_t start = cursor - 1;
    while (start > 0 && is_continuation(text[start])) --start;
    // The extra byte moves the terminator along with the tail.
    std::memmove(text + start, text + cursor, length - cursor + 1);
    return chars - 1;
}

std::size_t gUtils_CharCount(const char* text) { return text != nullptr ? char_count(text) : 0; }

void gUtils_CutToChars(char* text, std::size_t max_chars)
{
    if (text == nullptr) return;
    std::size_t chars = 0;
    for (char* p = text; *p != '\0'; ++p) {
        if (is_continuation(*p)) continue;
        // The comparison uses the count before this character, so the cut falls on the first byte
        // of the character after the last one kept; a limit of 0 empties the text.
        if (chars++ == max_chars) {
            *p = '\0';
            return;
        }
    }
}

bool gUtils_ParseDigits(const char* text, std::size_t max_digits, std::uint64_t& value)
{
    constexpr std::size_t kMostDigits = 19;  // what 64 bits always hold
    if (max_digits > kMostDigits) max_digits = kMostDigits;
    value = 0;
    if (text == nullptr) return true;
    std::size_t n = 0;
    for (const char* p = text; *p != '\0'; ++p, ++n) {
        // On a false return, value holds the digits read so far and must not be used as the
        // entry's value.
        if (*p < '0' || *p > '9' || n == max_digits) return false;
        value = value * 10u + static_cast<std::uint64_t>(*p - '0');
    }
    return true;
}

namespace {
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

bool gUtils_EqualIgnoringCase(const char* a, const char* b)
{
    // Two null pointers are equal, but a null and an empty text are not.
    if (a == nullptr || b == nullptr) return a == b;
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (upper(*a) != upper(*b)) return false;
    }
    // The loop also ends when one text runs out; they are equal only if both ended together.
    return *a == *b;
}

void gUtils_CopyUpper(char* out, std::size_t size, const char* text)
{
    if (out == nullptr || size == 0) return;
    out[0] = '\0';
    if (text == nullptr) return;
    // With a size of 3, "aé" is first cut to two bytes; the next byte is a continuation, so n
    // drops to 1 and the result is "a".
    std::size_t n = strnlen(text, size - 1);
    // Back up to a character boundary when the text was cut.
    if (text[n] != '\0') {
        while (n > 0 && is_continuation(text[n])) --n;
    }
    for (std::size_t i = 0; i < n; ++i) out[i] = upper(text[i]);
    out[n] = '\0';
}

void gUtils_RemoveLastLineBreak(char* text)
{
    if (text == nullptr || char_count(text) <= NAME_LINE_JOIN_LENGTH) return;
    char* last = std::strrchr(text, '\n');
    if (last == nullptr || last == text) return;
    // Closes the gap without putting a space in its place, so the words on either side of the
    // break are joined directly.
    std::memmove(last, last + 1, std::strlen(last + 1) + 1);
}
