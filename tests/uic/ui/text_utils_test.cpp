// The string utilities of the entry screens, keypads and keyboards.

#include "ui/text_utils.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Pins down how the text helpers behave at their limits: at the last byte of a buffer, with empty
// or null input, and with characters longer than one byte. Most tests run a table of inputs and
// expected results through one loop, working on local buffers. The keypad value is different: the
// setter keeps its text for a later read, so each check sets the value first.
struct IntToTextCase {
    std::int32_t value;
    std::size_t size;
    const char* text;
};

TEST(TextUtils, IntToTextKeepsTheLowestDigitsAndTheSign)
{
    // The size includes the terminator, so size 4 leaves three characters: 123456 gives "456",
    // while -123 spends one on the sign and gives "-23". INT32_MIN needs 12 bytes: the sign, ten
    // digits and the terminator.
    const IntToTextCase cases[] = {
        {123456, 4, "456"},
        {-12, 4, "-12"},
        {0, 4, "0"},
        {999, 4, "999"},
        {1000, 4, "000"},
        {-123, 4, "-23"},  // the sign stays; a digit makes room for it
        {-12345, 4, "-45"},
        {-5, 2, "-"},
        {7, 1, ""},
        {INT32_MIN, 12, "-2147483648"},
        {INT32_MAX, 11, "2147483647"},
        {INT32_MIN, 6, "-3648"},
    };
    for (const auto& c : cases) {
        std::array<char, 16> buffer;
        // The filler makes a write beyond the given size visible in the check at the end of the
        // loop.
        buffer.fill('#');
        const std::size_t length = gUtils_IntToText(c.value, buffer.data(), c.size);
        EXPECT_STREQ(buffer.data(), c.text) << c.value << " in " << c.size;
        EXPECT_EQ(length, std::strlen(c.text)) << c.value << " in " << c.size;
        // Nothing is written past the buffer's size.
        for (std::size_t k = c.size; k < buffer.size(); ++k) EXPECT_EQ(buffer[k], '#') << c.value;
    }
    char untouched = '#';
    // With size 0 there is no room even for a terminator, so the byte must stay as it was.
    EXPECT_EQ(gUtils_IntToText(5, &untouched, 0), 0u);
    EXPECT_EQ(untouched, '#');
}

TEST(TextUtils, DecimalTextToIntReadsDigitsWithoutChecks)
{
    // The value wraps at 32 bits instead of stopping at the maximum: 4294967296 is 2 to the power
    // 32 and gives 0.
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"0042", 42}, {"", 0}, {"7", 7}, {"65534", 65534}, {"4294967295", 4294967295u}, {"4294967296", 0},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(UI_DecimalTextToInt(text), value) << text;
    EXPECT_EQ(UI_DecimalTextToInt(nullptr), 0u);
}

TEST(TextUtils, KeypadValueTextHoldsAnyValue)
{
    gKeypad_SetValueText(42);
    EXPECT_STREQ(gKeypad_ValueText(), "42");
    gKeypad_SetValueText(INT32_MIN);
    EXPECT_STREQ(gKeypad_ValueText(), "-2147483648");
    // The comma operator runs the setter before the read, so the text parsed is "180" and not the
    // one left from the line above.
    EXPECT_EQ(UI_DecimalTextToInt((gKeypad_SetValueText(180), gKeypad_ValueText())), 180u);
}

TEST(TextUtils, BoundedCopyAndAppendOnlyWhenTheWholeTextFits)
{
    char buffer[8] = "old";
    // Seven characters and the terminator fill the eight bytes exactly; one more character and the
    // copy is refused whole, not cut short.
    gUtils_CopyTextBounded(buffer, "1234567", sizeof buffer);
    EXPECT_STREQ(buffer, "1234567");
    gUtils_CopyTextBounded(buffer, "12345678", sizeof buffer);
    EXPECT_STREQ(buffer, "1234567");  // too long: unchanged

    std::strcpy(buffer, "ABC");
    // Three and four characters plus the terminator again make eight, the largest result that
    // fits.
    gUtils_AppendTextBounded(buffer, "DEFG", sizeof buffer);
    EXPECT_STREQ(buffer, "ABCDEFG");
    gUtils_AppendTextBounded(buffer, "H", sizeof buffer);
    EXPECT_STREQ(buffer, "ABCDEFG");
    gUtils_AppendTextBounded(buffer, "", sizeof buffer);
    EXPECT_STREQ(buffer, "ABCDEFG");

    char full[4] = {'W', 'X', 'Y', 'Z'};  // no terminator: nothing is appended
    gUtils_AppendTextBounded(full, "", sizeof full);
    // The length is given explicitly because the array has no terminator to stop at.
    EXPECT_EQ(std::string(full, 4), "WXYZ");
}

TEST(TextUtils, TrimSpacesOnlyWithFlagBitZero)
{
    // Flags 3 trims because bit 0 is set, and flags 2 does not. Spaces between words stay.
    const struct {
        const char* in;
        std::uint32_t flags;
        const char* out;
    } cases[] = {
        {"  AB  ", 1, "AB"}, {"  AB  ", 0, "  AB  "}, {"  AB  ", 2, "  AB  "}, {"  AB  ", 3, "AB"},
        {"    ", 1, ""},     {"", 1, ""},             {"A B", 1, "A B"},      {" NAME 1", 1, "NAME 1"},
    };
    for (const auto& c : cases) {
        char text[16];
        std::strcpy(text, c.in);
        gUtils_TrimSpaces(text, 0, c.flags);
        EXPECT_STREQ(text, c.out) << '"' << c.in << "\" flags " << c.flags;
    }
}

TEST(TextUtils, DeleteCharBeforeIsABackspaceWithinTheField)
{
    // Positions and the returned cursor count characters, not bytes: in "AÉB" position 2 removes
    // both bytes of É and returns 1. Positions outside the text are first brought to its nearest
    // end, so 9 in "ABCD" acts as 4 and returns 3.
    const struct {
        const char* in;
        int position;
        const char* out;
        int cursor;
    } cases[] = {
        {"ABCD", 2, "ACD", 1},
        {"ABCD", 4, "ABC", 3},
        {"ABCD", 1, "BCD", 0},
        {"ABCD", 0, "ABCD", 0},   // nothing before the cursor
        {"ABCD", -3, "ABCD", 0},
        {"ABCD", 9, "ABC", 3},    // past the end: at the end
        {"", 1, "", 0},
        {"AÉB", 2, "AB", 1},      // a whole character, not a byte of it
        {"ÅÄÖ", 3, "ÅÄ", 2},
        // Longer than 18 characters: the rest of the field is kept.
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", 30, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012", 29},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", 1, "BCDEFGHIJKLMNOPQRSTUVWXYZ0123", 0},
    };
    for (const auto& c : cases) {
        char field[40];
        std::strcpy(field, c.in);
        EXPECT_EQ(gUtils_DeleteCharBefore(field, c.position, sizeof field), c.cursor) << c.in << " at " << c.position;
        EXPECT_STREQ(field, c.out) << c.in << " at " << c.position;
    }
    // A field filled to its last byte is read no further than its size.
    char full[4] = {'W', 'X', 'Y', 'Z'};
    // The last byte is reserved for the terminator, so the text counts as "WXY"; removing X leaves
    // "WY" and the Z is dropped.
    EXPECT_EQ(gUtils_DeleteCharBefore(full, 2, sizeof full), 1);
    EXPECT_STREQ(full, "WY");
}

TEST(TextUtils, RemoveLastLineBreakJoinsLongNamesOnly)
{
    // The break itself counts towards the length: 9 + 1 + 8 = 18 characters are kept, 9 + 1 + 9 =
    // 19 are joined, with no space put in its place. Counting bytes would wrongly join the last
    // case.
    const std::pair<const char*, const char*> cases[] = {
        {"FRENCH\nFRIES", "FRENCH\nFRIES"},                                  // 12 characters
        {"ABCDEFGHI\nJKLMNOPQ", "ABCDEFGHI\nJKLMNOPQ"},                      // 18: kept
        {"ABCDEFGHI\nJKLMNOPQR", "ABCDEFGHIJKLMNOPQR"},                      // 19: joined
        {"AB\nCDEFGHI\nJKLMNOPQR", "AB\nCDEFGHIJKLMNOPQR"},                  // the last one only
        {"\nABCDEFGHIJKLMNOPQRS", "\nABCDEFGHIJKLMNOPQRS"},                  // not in the first position
        {"ABCDEFGHIJKLMNOPQRSTU", "ABCDEFGHIJKLMNOPQRSTU"},
        {"ÉÉÉÉÉÉÉÉÉ\nÉÉÉÉÉÉÉÉ", "ÉÉÉÉÉÉÉÉÉ\nÉÉÉÉÉÉÉÉ"},                      // 18 characters in 35 bytes
    };
    for (const auto& [in, out] : cases) {
        char text[48];
        std::strcpy(text, in);
        gUtils_RemoveLastLineBreak(text);
        EXPECT_STREQ(text, out) << in;
    }
}

}  // namespace
