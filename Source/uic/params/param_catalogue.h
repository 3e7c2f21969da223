/*
 * Turns two hand-written tables, ROWS and MAP_ROWS, into lookup arrays during compilation. ROWS
 * becomes PARAM_LAYOUT, indexed by parameter id, and one factory byte image per store; MAP_ROWS is
 * then expanded with the lengths from PARAM_LAYOUT into CONFIG_MAP, indexed by configuration
 * index. The definitions stand in that order because each stage reads the one before. The
 * consistency functions compare the tables with sizes, counts and start indices that are written
 * separately, so a changed row often needs its neighbours, STORE_SIZE or a first_index changed
 * too, or the build stops.
 */
#pragma once
// The parameter catalogue: where every parameter is stored, its length, its
// offset inside its block and its factory value, and the configuration map
// that other boards write remotely. The rows below are the one place that
// holds this data; the table, the block sizes and the factory images are
// derived from them at compile time and checked there.

#include "params/daily_stats.h"
#include "params/param_db.h"
#include "platform/byte_order.h"

#include <array>
#include <cstddef>
#include <cstdint>

// Storage areas. A stored group's block is its file or record image byte for
// byte; the library areas are parts of the product library's working copy.
enum class Store : std::uint8_t {
    Sett,             // settings file group NVMSETT
    Hdr,              // NVMHDR
    SysSett,          // NVMSYSSETT
    SysP,             // NVMSYSP
    Cln,              // NVMCLN
    CwRecord,         // EEPROM image record
    VatLib,           // EEPROM image record
    Statistics,       // EEPROM image record
    LibraryExtra,     // two values flushed with the product library
    // The 352 bytes ahead of the products are covered by a filler and have no ids: 352 + 40 * 640
    // = 25952.
    LibraryProducts,  // the library's first chunk (header, configuration, 40 products)
    LibraryGroups,    // the recipe groups
    LibraryLanes,     // the lane products
    Commission,       // EEPROM image record
    Oil,              // NVMOIL
    Kt2600,           // NVMKT2600, the model group
    // No GroupInfo names this store, yet its rows must tile their 214 bytes like those of the
    // stored areas.
    Volatile,         // run-time values, memory only
    Count,
};
// Count stays last so that its value is the number of stores. It also serves as "no store" in a
// default ParamLayout, and rows_are_consistent rejects a row that carries it.
inline constexpr std::size_t STORE_COUNT = static_cast<std::size_t>(Store::Count);

// Bytes per store, in the order of the Store enumerators. The sizes are written out rather than
// summed from the rows, which gives rows_are_consistent something independent to compare with. A
// store that has rows but no size here would get 0 and fail that check.
inline constexpr std::array<std::uint16_t, STORE_COUNT> STORE_SIZE = {
    28, 88, 312, 144, 44, 152, 248, 744, 8, 25952, 2292, 194, 28, 36, 1684, 214,
};
// Store::Count is not a valid argument, as it would index one past the list. The result is a
// constant expression, so it can size the array in build_factory_image.
constexpr std::uint16_t store_size(Store s) { return STORE_SIZE[static_cast<std::size_t>(s)]; }

namespace catalogue {

// Selects which members of Factory are read; the helper functions below leave the unused ones zero
// or null.
enum class Fill : std::uint8_t { Zero, Number, Text, Bytes, Numbered };

// The factory value of each id of a row.
struct Factory {
    // Zero is the default, so a row that ends after its length has zero bytes as its factory
    // value, as ids 2 to 4 do.
    Fill fill = Fill::Zero;
    // The number must fit the row's length: 256 in a one-byte row is rejected, because 256 >> 8 is
    // 1.
    std::uint32_t number = 0;          // Number: little-endian over the length
    // Text must leave room for at least one NUL. The ten digits of id 10 fit its length of 11 but
    // would be rejected at length 10.
    const char* text = nullptr;        // Text: NUL-padded; Numbered: the prefix
    const char* suffix = nullptr;      // Numbered: after the two-digit number
    // The pointer carries no size. An array shorter than the row makes the compile-time copy fail,
    // while extra bytes are left out without notice, so array and row length must be changed
    // together.
    const std::uint8_t* bytes = nullptr;  // Bytes: exactly `length` bytes
};
// These helpers fill the members by position, so a member inserted into Factory has to be added to
// each of them.
constexpr Factory num(std::uint32_t v) { return {Fill::Number, v, nullptr, nullptr, nullptr}; }
constexpr Factory txt(const char* s) { return {Fill::Text, 0, s, nullptr, nullptr}; }
constexpr Factory raw(const std::uint8_t* b) { return {Fill::Bytes, 0, nullptr, nullptr, b}; }
// "<prefix>NN<suffix>", NN = 01 for the row's first id, 02 for the next ...
constexpr Factory numbered(const char* prefix, const char* suffix) { return {Fill::Numbered, 0, prefix, suffix, nullptr}; }

// Checksum words hold this placeholder in the factory images.
inline constexpr std::uint32_t CHECKSUM_PLACEHOLDER = 0xFFFF;
// Over the four bytes of a checksum word this gives FF FF 00 00.
constexpr Factory checksum() { return num(CHECKSUM_PLACEHOLDER); }

// This is not a table index: real ids end at PARAM_COUNT - 1. Code that walks ROWS has to test for
// it before it uses an id from the row.
inline constexpr ParamId FILLER = 0xFFFF;

// Consecutive ids first..last of equal length at consecutive offsets.
struct Row {
    // An id lies at offset + (id - first) * length. The row for ids 485 to 508 starts at 1139 with
    // length 10, which puts id 487 at 1139 + 2 * 10 = 1159.
    ParamId first;
    ParamId last;
    Store store;
    std::uint16_t offset;
    std::uint16_t length;
    // One value serves all ids of the row, so neighbours of equal length but different defaults
    // need separate rows, as ids 39, 40 and 41 do. Only a Numbered value varies within a row.
    Factory factory = {};
};
// Claims bytes that belong to no parameter, so that the check for gaps can still hold. They stay
// zero in the factory image and get no PARAM_LAYOUT entry.
constexpr Row filler(Store s, std::uint16_t offset, std::uint16_t length) { return {FILLER, FILLER, s, offset, length, {}}; }

// Field layouts of structured parameters: offset and width of each field.
struct Field {
    // Eight bits suffice because the longest parameter split into fields is the 60-byte vat-tuning
    // record.
    std::uint8_t offset;
    std::uint8_t width;
};

// Must equal the length of the rows for ids 284 to 287. With the checksum and version words in
// front, four records fill the store: 8 + 4 * 60 = 248.
inline constexpr std::size_t VATLIB_RECORD_SIZE = 60;
inline constexpr std::size_t VATLIB_FIELD_COUNT = 27;
// This list both places the factory values and gives the configuration map one index per field, so
// its order is part of the remote numbering: field f of record r has index 282 + 27 * r + f. Byte
// 53 belongs to no field; it stays zero in the factory record and has no index.
inline constexpr std::array<Field, VATLIB_FIELD_COUNT> VATLIB_FIELDS = {{
    {0, 1}, {1, 17}, {18, 2}, {20, 2}, {22, 2}, {24, 2}, {26, 2}, {28, 2}, {30, 2}, {32, 2}, {34, 2},
    {36, 1}, {37, 1}, {38, 2}, {40, 2}, {42, 1}, {44, 2}, {46, 1}, {47, 1}, {48, 1}, {49, 1}, {50, 1},
    {51, 1}, {52, 1}, {54, 2}, {56, 2}, {58, 2},
}};

// Factory values of the four vat-tuning records, field by field (field 1 is
// the name, set separately).
inline constexpr std::array<std::array<std::uint16_t, VATLIB_FIELD_COUNT>, 4> VATLIB_FACTORY_FIELDS = {{
    {1, 0, 0, 0, 1, 0, 0, 1, 435, 195, 145, 10, 6, 0, 0, 0, 0, 6, 30, 45, 40, 6, 6, 24, 15, 0, 0},
    {2, 0, 0, 1, 1, 0, 0, 1, 435, 195, 145, 10, 6, 0, 0, 0, 0, 6, 30, 45, 40, 6, 6, 24, 8, 0, 0},
    {3, 0, 1, 0, 1, 0, 0, 1, 435, 180, 100, 10, 6, 0, 0, 0, 0, 3, 15, 45, 40, 3, 3, 12, 15, 0, 0},
    {4, 0, 1, 1, 1, 0, 0, 1, 435, 180, 100, 10, 6, 0, 0, 0, 0, 3, 15, 45, 40, 3, 3, 12, 8, 0, 0},
}};
// The copy loop in vatlib_factory does not test the length. The name field covers bytes 1 to 17,
// so a name longer than 17 characters would run into field 2 at offset 18.
inline constexpr const char* VATLIB_FACTORY_NAME = "KT2600";
inline constexpr std::size_t VATLIB_NAME_FIELD = 1;

// Builds one record from row `record` (0 to 3) of the value table, writing each value at its
// field's offset and width. In record 0, field 8 is 435, or 0x01B3, and is stored at offset 30 as
// B3 01.
constexpr std::array<std::uint8_t, VATLIB_RECORD_SIZE> vatlib_factory(std::size_t record)
{
    // Starting from zeros pads the name with NULs and defines the byte that no field covers.
    std::array<std::uint8_t, VATLIB_RECORD_SIZE> r{};
    for (std::size_t f = 0; f < VATLIB_FIELD_COUNT; ++f) {
        // The table's 0 for this field only keeps the columns aligned with VATLIB_FIELDS; the name
        // is text and is copied after the loop.
        if (f == VATLIB_NAME_FIELD)
            continue;
        put_le(&r[VATLIB_FIELDS[f].offset], VATLIB_FACTORY_FIELDS[record][f], VATLIB_FIELDS[f].width);
    }
    for (std::size_t i = 0; VATLIB_FACTORY_NAME[i] != '\0'; ++i)
        r[VATLIB_FIELDS[VATLIB_NAME_FIELD].offset + i] = static_cast<std::uint8_t>(VATLIB_FACTORY_NAME[i]);
    return r;
}
// Each record is a named object because the rows keep only a pointer: an address in a constexpr
// table must refer to static storage, not to a temporary.
inline constexpr auto VATLIB0_FACTORY = vatlib_factory(0);
inline constexpr auto VATLIB1_FACTORY = vatlib_factory(1);
inline constexpr auto VATLIB2_FACTORY = vatlib_factory(2);
inline constexpr auto VATLIB3_FACTORY = vatlib_factory(3);

// Eight bytes, the length of the row for id 5.
inline constexpr std::uint8_t SYS_ERROR_FLAGS_FACTORY[8] = {0x00, 0x07, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};

// Stores each word low byte first, independent of the byte order of the machine that builds or
// runs the code. Callers have to spell out N, since it cannot be deduced from a braced list; a
// list shorter than N would be filled up with zeros.
template <std::size_t N>
constexpr std::array<std::uint8_t, 2 * N> le16_words(const std::array<std::uint16_t, N>& words)
{
    std::array<std::uint8_t, 2 * N> out{};
    for (std::size_t i = 0; i < N; ++i)
        put_le16(&out[2 * i], words[i]);
    return out;
}
// Five words give the ten bytes of id 250. The first, 300 or 0x012C, is stored as 2C 01.
inline constexpr auto CLN_TIMES_FACTORY = le16_words<5>({300, 0, 8, 30, 120});

// Three day kinds x four windows x (start h, start min, end h, end min).
inline constexpr auto FILTER_OFF_TIME_TABLE_FACTORY = le16_words<48>({
    11, 0, 14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    11, 0, 14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    11, 0, 14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
});

// A day record: oil status of both vats "no reading", all else zero.
inline constexpr std::size_t DAY_RECORD_SIZE = DAILY_STATS_SIZE;
// The rows for ids 374 to 381 and 449 to 479 copy 36 bytes from this record, so DAILY_STATS_SIZE
// has to stay equal to their length. Bytes 4 and 5 are also entries 4 and 5 of STATS_DAY_FIELDS.
constexpr std::array<std::uint8_t, DAY_RECORD_SIZE> day_record_factory()
{
    std::array<std::uint8_t, DAY_RECORD_SIZE> r{};
    r[4] = OIL_STATUS_NO_READING;
    r[5] = OIL_STATUS_NO_READING;
    return r;
}
inline constexpr auto DAY_RECORD_FACTORY = day_record_factory();

// The fryer-configuration backup copy: zero but the lane assignment.
constexpr std::array<std::uint8_t, 152> cw_backup_factory()
{
    std::array<std::uint8_t, 152> r{};
    // Offset 148 is where id 280 lies in the CwRecord store, with the same factory value of 12.
    // The array's 152 bytes match both that store's size and the length of id 597.
    r[148] = 12;
    return r;
}
inline constexpr auto CW_BACKUP_FACTORY = cw_backup_factory();

using S = Store;
// clang-format off
inline constexpr Row ROWS[] = {
    // NVMSETT
    {0, 0, S::Sett, 0, 4, checksum()},
    {1, 1, S::Sett, 4, 4, num(48)},
    {2, 4, S::Sett, 8, 1},
    filler(S::Sett, 11, 1),
    {5, 5, S::Sett, 12, 8, raw(SYS_ERROR_FLAGS_FACTORY)},
    {6, 6, S::Sett, 20, 4},
    {7, 7, S::Sett, 24, 4},
    // NVMHDR
    {8, 8, S::Hdr, 0, 4, checksum()},
    {9, 9, S::Hdr, 4, 4, num(50)},
    {10, 10, S::Hdr, 8, 11, txt("0000000000")},
    {11, 11, S::Hdr, 19, 19, txt("0000000000")},
    {12, 12, S::Hdr, 38, 1},
    filler(S::Hdr, 39, 1),
    {13, 15, S::Hdr, 40, 2},
    {16, 31, S::Hdr, 46, 2},
    {32, 32, S::Hdr, 78, 1},
    filler(S::Hdr, 79, 1),
    {33, 35, S::Hdr, 80, 2},
    filler(S::Hdr, 86, 2),
    // NVMSYSSETT
    {36, 36, S::SysSett, 0, 4, checksum()},
    {37, 37, S::SysSett, 4, 4, num(85)},
    {38, 38, S::SysSett, 8, 1},
    {39, 39, S::SysSett, 9, 1, num(1)},
    {40, 40, S::SysSett, 10, 1, num(2)},
    {41, 41, S::SysSett, 11, 1, num(3)},
    {42, 42, S::SysSett, 12, 1, num(1)},
    {43, 43, S::SysSett, 13, 1, num(11)},
    {44, 44, S::SysSett, 14, 2, num(180)},
    {45, 45, S::SysSett, 16, 2, num(410)},
    {46, 47, S::SysSett, 18, 2, num(350)},
    {48, 49, S::SysSett, 22, 1, num(1)},
    {50, 52, S::SysSett, 24, 1},
    {53, 53, S::SysSett, 27, 1, num(100)},
    {54, 54, S::SysSett, 28, 2, num(2000)},
    {55, 55, S::SysSett, 30, 2, num(2037)},
    {56, 67, S::SysSett, 32, 1},
    {68, 68, S::SysSett, 44, 15, txt("8739")},
    {69, 69, S::SysSett, 59, 15, txt("5913")},
    {70, 71, S::SysSett, 74, 15, txt("8247")},
    {72, 72, S::SysSett, 104, 15, txt("8739")},
    filler(S::SysSett, 119, 1),
    {73, 73, S::SysSett, 120, 2, num(1)},
    {74, 77, S::SysSett, 122, 2, num(15)},
    {78, 78, S::SysSett, 130, 15, txt("8739")},
    {79, 79, S::SysSett, 145, 15, txt("5913")},
    {80, 80, S::SysSett, 160, 2},
    {81, 81, S::SysSett, 162, 2, num(25)},
    {82, 83, S::SysSett, 164, 7},
    {84, 84, S::SysSett, 178, 15, txt("6274")},
    {85, 85, S::SysSett, 193, 1},
    filler(S::SysSett, 194, 2),
    {86, 91, S::SysSett, 196, 4},
    {92, 92, S::SysSett, 220, 15, txt("3859")},
    {93, 95, S::SysSett, 235, 1},
    {96, 97, S::SysSett, 238, 1},
    {98, 98, S::SysSett, 240, 15, txt("4716")},
    {99, 99, S::SysSett, 255, 15, txt("2083")},
    {100, 100, S::SysSett, 270, 1, num(15)},
    {101, 101, S::SysSett, 271, 1},
    {102, 102, S::SysSett, 272, 2, num(300)},
    {103, 103, S::SysSett, 274, 2, num(3600)},
    {104, 105, S::SysSett, 276, 2, num(210)},
    {106, 107, S::SysSett, 280, 1, num(1)},
    {108, 108, S::SysSett, 282, 1, num(9)},
    {109, 109, S::SysSett, 283, 1},
    {110, 110, S::SysSett, 284, 1, num(27)},
    {111, 111, S::SysSett, 285, 1, num(26)},
    {112, 112, S::SysSett, 286, 1, num(1)},
    {113, 113, S::SysSett, 287, 1},
    {114, 114, S::SysSett, 288, 1, num(1)},
    {115, 115, S::SysSett, 289, 1, num(2)},
    {116, 116, S::SysSett, 290, 7},
    {117, 118, S::SysSett, 297, 1},
    {119, 119, S::SysSett, 299, 1, num(1)},
    {120, 121, S::SysSett, 300, 2, num(5)},
    {122, 122, S::SysSett, 304, 1, num(1)},
    filler(S::SysSett, 305, 1),
    {123, 123, S::SysSett, 306, 2, num(2211)},
    {124, 124, S::SysSett, 308, 2, num(100)},
    filler(S::SysSett, 310, 2),
    // NVMSYSP
    {125, 125, S::SysP, 0, 4, checksum()},
    {126, 126, S::SysP, 4, 4, num(54)},
    {127, 128, S::SysP, 8, 4},
    {129, 129, S::SysP, 16, 4, num(9)},
    {130, 130, S::SysP, 20, 1, num(9)},
    {131, 131, S::SysP, 21, 1},
    {132, 134, S::SysP, 22, 1, num(1)},
    {135, 136, S::SysP, 25, 1},
    {137, 137, S::SysP, 27, 1, num(1)},
    {138, 233, S::SysP, 28, 1},
    {234, 235, S::SysP, 124, 2},
    {236, 236, S::SysP, 128, 4},
    {237, 238, S::SysP, 132, 2},
    {239, 239, S::SysP, 136, 4},
    {240, 241, S::SysP, 140, 1},
    filler(S::SysP, 142, 2),
    // NVMCLN
    {242, 242, S::Cln, 0, 4, checksum()},
    {243, 243, S::Cln, 4, 4, num(48)},
    {244, 244, S::Cln, 8, 1},
    filler(S::Cln, 9, 1),
    {245, 245, S::Cln, 10, 2, num(300)},
    {246, 246, S::Cln, 12, 2, num(3)},
    {247, 247, S::Cln, 14, 2, num(20)},
    {248, 248, S::Cln, 16, 2},
    {249, 249, S::Cln, 18, 2, num(8)},
    {250, 250, S::Cln, 20, 10, raw(CLN_TIMES_FACTORY.data())},
    {251, 251, S::Cln, 30, 1},
    filler(S::Cln, 31, 1),
    {252, 252, S::Cln, 32, 2, num(300)},
    {253, 253, S::Cln, 34, 2, num(30)},
    {254, 254, S::Cln, 36, 1, num(7)},
    {255, 260, S::Cln, 37, 1},
    filler(S::Cln, 43, 1),
    // CwRecord
    {261, 261, S::CwRecord, 0, 4, checksum()},
    {262, 262, S::CwRecord, 4, 4, num(67)},
    {263, 264, S::CwRecord, 8, 2},
    {265, 265, S::CwRecord, 12, 1, num(12)},
    filler(S::CwRecord, 13, 1),
    {266, 266, S::CwRecord, 14, 2, num(2)},
    {267, 269, S::CwRecord, 16, 2, num(1)},
    {270, 270, S::CwRecord, 22, 2},
    {271, 271, S::CwRecord, 24, 2, num(250)},
    {272, 272, S::CwRecord, 26, 2, num(15)},
    {273, 273, S::CwRecord, 28, 4},
    {274, 274, S::CwRecord, 32, 96, raw(FILTER_OFF_TIME_TABLE_FACTORY.data())},
    {275, 275, S::CwRecord, 128, 2, num(1)},
    filler(S::CwRecord, 130, 2),
    {276, 279, S::CwRecord, 132, 4},
    {280, 280, S::CwRecord, 148, 1, num(12)},
    filler(S::CwRecord, 149, 1),
    {281, 281, S::CwRecord, 150, 2},
    // VatLibBlock
    {282, 282, S::VatLib, 0, 4, checksum()},
    {283, 283, S::VatLib, 4, 4, num(54)},
    {284, 284, S::VatLib, 8, 60, raw(VATLIB0_FACTORY.data())},
    {285, 285, S::VatLib, 68, 60, raw(VATLIB1_FACTORY.data())},
    {286, 286, S::VatLib, 128, 60, raw(VATLIB2_FACTORY.data())},
    {287, 287, S::VatLib, 188, 60, raw(VATLIB3_FACTORY.data())},
    // StatisticsRecord
    {288, 288, S::Statistics, 0, 4, num(0xFFFF)},
    {289, 289, S::Statistics, 4, 4, num(53)},
    {290, 291, S::Statistics, 8, 3},
    {292, 293, S::Statistics, 14, 2},
    {294, 297, S::Statistics, 18, 1},
    {298, 299, S::Statistics, 22, 8},
    filler(S::Statistics, 38, 2),
    {300, 306, S::Statistics, 40, 14},
    filler(S::Statistics, 138, 2),
    {307, 314, S::Statistics, 140, 4},
    {315, 316, S::Statistics, 172, 1},
    {317, 318, S::Statistics, 174, 7},
    {319, 328, S::Statistics, 188, 2},
    {329, 330, S::Statistics, 208, 1},
    {331, 332, S::Statistics, 210, 2},
    {333, 342, S::Statistics, 214, 8},
    {343, 343, S::Statistics, 294, 1},
    filler(S::Statistics, 295, 1),
    {344, 345, S::Statistics, 296, 4},
    {346, 355, S::Statistics, 304, 8},
    {356, 365, S::Statistics, 384, 4},
    {366, 367, S::Statistics, 424, 2},
    {368, 369, S::Statistics, 428, 1},
    {370, 371, S::Statistics, 430, 7},
    {372, 373, S::Statistics, 444, 2},
    {374, 381, S::Statistics, 448, 36, raw(DAY_RECORD_FACTORY.data())},
    {382, 382, S::Statistics, 736, 2, num(10)},
    filler(S::Statistics, 738, 6),
    // Product library working copy
    {383, 384, S::LibraryExtra, 0, 4},
    filler(S::LibraryProducts, 0, 352),
    {385, 424, S::LibraryProducts, 352, 640},
    filler(S::LibraryGroups, 0, 2),
    {425, 425, S::LibraryGroups, 2, 1},
    {426, 426, S::LibraryGroups, 3, 8},
    {427, 427, S::LibraryGroups, 11, 2240},
    filler(S::LibraryGroups, 2251, 41),
    {428, 428, S::LibraryLanes, 0, 194},
    // CommissionRecord
    {429, 429, S::Commission, 0, 4, checksum()},
    {430, 430, S::Commission, 4, 4, num(48)},
    {431, 431, S::Commission, 8, 3},
    {432, 433, S::Commission, 11, 7},
    filler(S::Commission, 25, 3),
    // NVMOIL
    {434, 434, S::Oil, 0, 4, checksum()},
    {435, 435, S::Oil, 4, 4, num(1)},
    {436, 437, S::Oil, 8, 3},
    {438, 438, S::Oil, 14, 2},
    {439, 442, S::Oil, 16, 4},
    {443, 443, S::Oil, 32, 1},
    filler(S::Oil, 33, 3),
    // NVMKT2600
    {444, 444, S::Kt2600, 0, 4, checksum()},
    {445, 445, S::Kt2600, 4, 4, num(36)},
    {446, 446, S::Kt2600, 8, 2, num(1684)},
    {447, 448, S::Kt2600, 10, 1},
    {449, 479, S::Kt2600, 12, 36, raw(DAY_RECORD_FACTORY.data())},
    {480, 480, S::Kt2600, 1128, 7},
    {481, 481, S::Kt2600, 1135, 1},
    {482, 482, S::Kt2600, 1136, 1, num(25)},
    {483, 483, S::Kt2600, 1137, 1, num(24)},
    {484, 484, S::Kt2600, 1138, 1},
    {485, 508, S::Kt2600, 1139, 10, numbered("OC", "V01")},
    {509, 509, S::Kt2600, 1379, 7},
    {510, 512, S::Kt2600, 1386, 1},
    {513, 513, S::Kt2600, 1389, 1, num(1)},
    {514, 514, S::Kt2600, 1390, 7},
    {515, 515, S::Kt2600, 1397, 1, num(2)},
    {516, 516, S::Kt2600, 1398, 1, num(5)},
    {517, 586, S::Kt2600, 1399, 1},
    {587, 587, S::Kt2600, 1469, 1, num(1)},
    {588, 588, S::Kt2600, 1470, 1, num(2)},
    {589, 589, S::Kt2600, 1471, 1, num(1)},
    {590, 591, S::Kt2600, 1472, 1, num(3)},
    {592, 592, S::Kt2600, 1474, 1, num(50)},
    filler(S::Kt2600, 1475, 1),
    {593, 593, S::Kt2600, 1476, 4},
    {594, 596, S::Kt2600, 1480, 1},
    filler(S::Kt2600, 1483, 1),
    {597, 597, S::Kt2600, 1484, 152, raw(CW_BACKUP_FACTORY.data())},
    {598, 599, S::Kt2600, 1636, 1},
    {600, 601, S::Kt2600, 1638, 1, num(2)},
    {602, 602, S::Kt2600, 1640, 7},
    {603, 606, S::Kt2600, 1647, 1},
    {607, 607, S::Kt2600, 1651, 1, num(10)},
    {608, 608, S::Kt2600, 1652, 1, num(30)},
    {609, 609, S::Kt2600, 1653, 7},
    {610, 610, S::Kt2600, 1660, 1},
    {611, 611, S::Kt2600, 1661, 1, num(4)},
    {612, 612, S::Kt2600, 1662, 1, num(15)},
    {613, 615, S::Kt2600, 1663, 1},
    {616, 616, S::Kt2600, 1666, 2, num(210)},
    {617, 618, S::Kt2600, 1668, 1},
    {619, 619, S::Kt2600, 1670, 2, num(180)},
    {620, 620, S::Kt2600, 1672, 1},
    {621, 621, S::Kt2600, 1673, 1, num(1)},
    {622, 624, S::Kt2600, 1674, 1},
    {625, 625, S::Kt2600, 1677, 7},
    // Run-time values
    {626, 626, S::Volatile, 0, 1},
    {627, 627, S::Volatile, 1, 2},
    {628, 630, S::Volatile, 3, 2},
    {631, 656, S::Volatile, 9, 1},
    {657, 657, S::Volatile, 35, 2},
    {658, 659, S::Volatile, 37, 4},
    {660, 666, S::Volatile, 45, 1},
    {667, 667, S::Volatile, 52, 7},
    {668, 682, S::Volatile, 59, 1},
    {683, 683, S::Volatile, 74, 8},
    {684, 685, S::Volatile, 82, 1},
    {686, 686, S::Volatile, 84, 8},
    {687, 753, S::Volatile, 92, 1},
    {754, 754, S::Volatile, 159, 26},
    {755, 755, S::Volatile, 185, 28},
    {756, 756, S::Volatile, 213, 1},
};
// clang-format on

}  // namespace catalogue

// Where one parameter lives.
struct ParamLayout {
    // The default marks an entry that no row has filled. The check that ids are listed without a
    // gap leaves no such entry in PARAM_LAYOUT.
    Store store = Store::Count;
    std::uint16_t offset = 0;
    std::uint16_t length = 0;
};

namespace catalogue {

// Gives each id its own entry, so that a lookup needs no search through the rows. Ids 46 and 47
// share a row at offset 18 with length 2 and become offsets 18 and 20.
constexpr std::array<ParamLayout, PARAM_COUNT> expand_rows()
{
    std::array<ParamLayout, PARAM_COUNT> table{};
    for (const Row& row : ROWS) {
        // A filler has no id, and FILLER would index far beyond the table.
        if (row.first == FILLER)
            continue;
        for (ParamId id = row.first; id <= row.last; ++id)
            table[id] = {row.store, static_cast<std::uint16_t>(row.offset + (id - row.first) * row.length), row.length};
    }
    return table;
}

// Every id is listed once, in increasing order; the rows of each store follow
// each other without gap or overlap (fillers included) and end at the store's
// size; every factory value fits its length.
constexpr bool rows_are_consistent()
{
    // Holds one cursor per store, the offset at which that store's next row must begin. In Sett it
    // moves 0, 4, 8, 11, and the one-byte filler then takes it to 12, where id 5 starts. Ids, in
    // contrast, are counted across all stores.
    std::array<std::uint32_t, STORE_COUNT> cursor{};
    std::uint32_t next_id = 0;
    for (const Row& row : ROWS) {
        const auto s = static_cast<std::size_t>(row.store);
        // An exact match of the offset catches gaps and overlaps alike. The store is tested first
        // because it indexes the cursors.
        if (s >= STORE_COUNT || row.length == 0 || row.offset != cursor[s])
            return false;
        if (row.first == FILLER) {
            // A filler moves only the cursor; the id sequence goes on after it as if it were not
            // there.
            cursor[s] += row.length;
            continue;
        }
        // Comparing with the next expected id rules out skipped, repeated and reordered ids in one
        // test, and the second condition rules out a reversed range.
        if (row.first != next_id || row.last < row.first)
            return false;
        next_id = row.last + 1u;
        cursor[s] += static_cast<std::uint32_t>(row.last - row.first + 1) * row.length;
        if (row.factory.fill == Fill::Text || row.factory.fill == Fill::Numbered) {
            std::uint32_t n = 0;
            while (row.factory.text[n] != '\0')
                ++n;
            if (row.factory.fill == Fill::Numbered) {
                // The two digits that build_factory_image puts between prefix and suffix.
                n += 2;
                for (std::uint32_t k = 0; row.factory.suffix[k] != '\0'; ++k)
                    ++n;
            }
            // Equality is rejected as well, so the closing NUL fits. "OC", two digits and "V01"
            // make 7 characters in a length of 10.
            if (n >= row.length)
                return false;
        }
        // Length 4 is left out because any 32-bit number fits it, and shifting a 32-bit value by
        // 32 would be undefined.
        if (row.factory.fill == Fill::Number && row.length < 4 && (row.factory.number >> (8 * row.length)) != 0)
            return false;
    }
    // The last row ends at id 756, so PARAM_COUNT has to be 757. Together with the sequence test
    // this means that each table entry is written exactly once.
    if (next_id != PARAM_COUNT)
        return false;
    // Catches a store whose rows stop short of its size or run past it, which the test of each
    // row's start cannot see for the last row.
    for (std::size_t s = 0; s < STORE_COUNT; ++s)
        if (cursor[s] != STORE_SIZE[s])
            return false;
    return true;
}
static_assert(rows_are_consistent(), "catalogue rows must tile every store exactly");

// Lays the factory values of one store out as its block is stored. It relies on
// rows_are_consistent for texts and numbers that fit, since the copy loops themselves do not
// compare with the row's length.
template <Store S>
constexpr std::array<std::uint8_t, store_size(S)> build_factory_image()
{
    // The zeros set here are the final value of fillers, of Zero rows and of the bytes after a
    // text.
    std::array<std::uint8_t, store_size(S)> image{};
    for (const Row& row : ROWS) {
        if (row.store != S || row.first == FILLER)
            continue;
        // The value is written again for each id, so ids 374 to 381 each receive their own copy of
        // the day record.
        for (ParamId id = row.first; id <= row.last; ++id) {
            std::uint8_t* p = &image[row.offset + (id - row.first) * row.length];
            const Factory& f = row.factory;
            switch (f.fill) {
            case Fill::Zero:
                break;
            case Fill::Number:
                // Writes exactly the row's length, low byte first: 410 for id 45 is 0x019A and
                // becomes 9A 01.
                put_le(p, f.number, row.length);
                break;
            case Fill::Text:
                for (std::size_t i = 0; f.text[i] != '\0'; ++i)
                    p[i] = static_cast<std::uint8_t>(f.text[i]);
                break;
            case Fill::Bytes:
                // The loop runs to the row's length, because binary data has no terminator and may
                // contain zeros.
                for (std::size_t i = 0; i < row.length; ++i)
                    p[i] = f.bytes[i];
                break;
            case Fill::Numbered: {
                std::size_t i = 0;
                for (; f.text[i] != '\0'; ++i)
                    p[i] = static_cast<std::uint8_t>(f.text[i]);
                // Counts from 1 within the row, so id 485 gives "OC01V01" and id 508 gives
                // "OC24V01". Two digits limit such a row to 99 ids.
                const unsigned n = static_cast<unsigned>(id - row.first + 1);
                p[i++] = static_cast<std::uint8_t>('0' + n / 10);
                p[i++] = static_cast<std::uint8_t>('0' + n % 10);
                for (std::size_t k = 0; f.suffix[k] != '\0'; ++k)
                    p[i++] = static_cast<std::uint8_t>(f.suffix[k]);
                break;
            }
            }
        }
    }
    return image;
}

}  // namespace catalogue

// Indexed directly by parameter id, which must be below PARAM_COUNT. Offsets count from the start
// of the parameter's own store, so they mean nothing without the store.
inline constexpr std::array<ParamLayout, PARAM_COUNT> PARAM_LAYOUT = catalogue::expand_rows();

// Each image is built only for a store that some code names, and its size is that of the store.
template <Store S>
inline constexpr auto FACTORY_IMAGE = catalogue::build_factory_image<S>();

// ---------------------------------------------------------------------------
// Stored groups: the settings file groups and the EEPROM image records.

struct GroupInfo {
    // A group covers a single store, and each id from first to last must lie in it.
    Store store;
    ParamId first;          // the checksum (or validity) word
    ParamId last;
    // This word follows the first one directly, at offset 4 with length 4.
    ParamId version_id;     // layout version or mark
    // Repeats the factory value of the version_id row, such as 48 for id 1. group_is_consistent
    // looks only at stores, offsets and lengths, so the two numbers have to be changed together.
    std::uint32_t version;
};

// Inserting or removing a parameter renumbers the ids after it, so the ranges below it must move
// too. A range that reaches into another store stops the build.
inline constexpr GroupInfo GROUP_SETT{Store::Sett, 0, 7, 1, 48};
inline constexpr GroupInfo GROUP_HDR{Store::Hdr, 8, 35, 9, 50};
inline constexpr GroupInfo GROUP_SYSSETT{Store::SysSett, 36, 124, 37, 85};
inline constexpr GroupInfo GROUP_SYSP{Store::SysP, 125, 241, 126, 54};
inline constexpr GroupInfo GROUP_CLN{Store::Cln, 242, 260, 243, 48};
inline constexpr GroupInfo GROUP_CW{Store::CwRecord, 261, 281, 262, 67};
inline constexpr GroupInfo GROUP_VATLIB{Store::VatLib, 282, 287, 283, 54};
inline constexpr GroupInfo GROUP_STATISTICS{Store::Statistics, 288, 382, 289, 53};
inline constexpr GroupInfo GROUP_COMMISSION{Store::Commission, 429, 433, 430, 48};
inline constexpr GroupInfo GROUP_OIL{Store::Oil, 434, 443, 435, 1};
inline constexpr GroupInfo GROUP_KT2600{Store::Kt2600, 444, 625, 445, 36};

// The product library's parameters (flushed together).
inline constexpr ParamId LIBRARY_FIRST = 383;
inline constexpr ParamId LIBRARY_LAST = 428;

// Confirms that the hand-written id range stays within one store and that the block opens with its
// two four-byte words, which ties the group list to ROWS.
constexpr bool group_is_consistent(const GroupInfo& g)
{
    for (ParamId id = g.first; id <= g.last; ++id)
        if (PARAM_LAYOUT[id].store != g.store)
            return false;
    return PARAM_LAYOUT[g.first].offset == 0 && PARAM_LAYOUT[g.first].length == 4 &&
           PARAM_LAYOUT[g.version_id].offset == 4 && PARAM_LAYOUT[g.version_id].length == 4;
}
static_assert(group_is_consistent(GROUP_SETT) && group_is_consistent(GROUP_HDR) &&
              group_is_consistent(GROUP_SYSSETT) && group_is_consistent(GROUP_SYSP) &&
              group_is_consistent(GROUP_CLN) && group_is_consistent(GROUP_CW) &&
              group_is_consistent(GROUP_VATLIB) && group_is_consistent(GROUP_STATISTICS) &&
              group_is_consistent(GROUP_COMMISSION) && group_is_consistent(GROUP_OIL) &&
              group_is_consistent(GROUP_KT2600));

// Spot checks of the layout against the catalogue.
static_assert(PARAM_LAYOUT[126].store == Store::SysP && PARAM_LAYOUT[126].offset == 4);
// Ten bytes hold the five words of CLN_TIMES_FACTORY.
static_assert(PARAM_LAYOUT[250].offset == 20 && PARAM_LAYOUT[250].length == 10);
// Id 508 is the 24th of its row: 1139 + 23 * 10 = 1369.
static_assert(PARAM_LAYOUT[508].offset == 1369 && PARAM_LAYOUT[597].offset == 1484);
// The last id of the model group ends at the store's size: 1677 + 7 = 1684.
static_assert(PARAM_LAYOUT[625].offset + PARAM_LAYOUT[625].length == 1684);
// Id 433 is the second of its row: 11 + 7 = 18.
static_assert(PARAM_LAYOUT[382].offset == 736 && PARAM_LAYOUT[433].offset == 18);
// Id 424 is the last of the 40 products, so 39 of them lie between it and the 352 leading bytes.
static_assert(PARAM_LAYOUT[424].offset == 352 + 39 * 640 && PARAM_LAYOUT[427].length == 2240);
// One byte at offset 213 ends the run-time area at its 214 bytes.
static_assert(PARAM_LAYOUT[756].offset == 213);

// ---------------------------------------------------------------------------
// The configuration map: units that other boards may write remotely.

inline constexpr std::uint16_t CONFIG_COUNT = 1477;
// It must be tested before param is used as an index into PARAM_LAYOUT, where it would be out of
// range.
inline constexpr ParamId CONFIG_OUTSIDE = 0xFFFF;  // the two values outside the table

struct ConfigTarget {
    // The default 0 is itself a valid id, so an unfilled entry could not be told from a real one.
    // The exact count in map_is_consistent ensures that none is left unfilled.
    ParamId param = 0;        // CONFIG_OUTSIDE for indices 0 and 1
    std::uint16_t offset = 0;  // inside the parameter (or the outside area)
    std::uint16_t length = 0;
};

namespace catalogue {

enum class MapKind : std::uint8_t {
    Outside,       // indices 0, 1
    // The length does not matter here: the 152 bytes of id 597 are a single unit, at index 1348 +
    // (597 - 515) = 1430.
    Whole,         // one entry per parameter
    // Bytes keep their stored order, unlike those of ClockOrder.
    EachByte,      // one entry per byte
    EachWord,      // one entry per 16-bit element
    VatLibFields,  // the 27 fields of a vat-tuning record
    // Byte 1 of the eight is skipped and has no index.
    OilHistory,    // first byte, then the 6-byte history
    FilterDay,     // the 11 fields of a daily filter record
    StatsDay,      // the 16 fields of a day record
    // The order differs from storage, where the second comes first: for id 480, index 1295 reaches
    // byte 3 and index 1300 reaches byte 0.
    ClockOrder,    // date-and-time bytes as day, month, year, hour, minute, second, weekday
};

struct MapRow {
    // Serves only as a check: expansion counts entries by itself, and map_is_consistent compares
    // the count with this number. Changing a parameter's length in an EachByte row therefore
    // shifts the later indices and stops the build.
    std::uint16_t first_index;
    // Ids that no row covers, such as 135, 262 and 383 to 428, have no configuration index. A row
    // may cross from one store to the next, as 117 to 134 does, because layouts are looked up by
    // id.
    ParamId first;
    ParamId last;
    MapKind kind;
};

// Two units, of two bytes and one byte, fill the three bytes given by CONFIG_OUTSIDE_SIZE. They
// become indices 0 and 1.
inline constexpr std::array<Field, 2> OUTSIDE_FIELDS = {{{0, 2}, {2, 1}}};
inline constexpr std::uint16_t CONFIG_OUTSIDE_SIZE = 3;
inline constexpr std::array<Field, 2> OIL_HISTORY_FIELDS = {{{0, 1}, {2, 6}}};
// These fields end at byte 12 of a 14-byte record, so byte 13 has no index. Seven records of 11
// fields take indices 408 to 484.
inline constexpr std::array<Field, 11> FILTER_DAY_FIELDS = {{
    {0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {6, 2}, {8, 1}, {9, 1}, {10, 1}, {11, 1}, {12, 1},
}};
// Bytes 14 and 15 have no index. Eight day records in Statistics give 8 * 16 = 128 indices from
// 646, and the 31 in the model group give 496 from 799.
inline constexpr std::array<Field, 16> STATS_DAY_FIELDS = {{
    {0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 2}, {8, 2}, {10, 2}, {12, 2},
    {16, 4}, {20, 4}, {24, 4}, {28, 4}, {32, 2}, {34, 2},
}};
// The list position sets the index and the offset sets the stored byte, so reordering it changes
// which byte an index reaches.
inline constexpr std::array<Field, 7> CLOCK_ORDER_FIELDS = {{
    {3, 1}, {4, 1}, {5, 1}, {2, 1}, {1, 1}, {0, 1}, {6, 1},
}};

using K = MapKind;
// clang-format off
inline constexpr MapRow MAP_ROWS[] = {
    {0, 0, 0, K::Outside},
    {2, 10, 11, K::Whole},
    {4, 36, 59, K::Whole},
    {28, 68, 73, K::Whole},
    {34, 78, 81, K::Whole},
    {38, 82, 83, K::EachByte},
    {52, 84, 115, K::Whole},
    {84, 116, 116, K::EachByte},
    {91, 117, 134, K::Whole},
    {109, 136, 241, K::Whole},
    {215, 261, 261, K::Whole},
    {216, 263, 273, K::Whole},
    {227, 274, 274, K::EachWord},
    {275, 275, 281, K::Whole},
    {282, 284, 287, K::VatLibFields},
    {390, 288, 289, K::Whole},
    {392, 290, 291, K::EachByte},
    {398, 292, 297, K::Whole},
    {404, 298, 299, K::OilHistory},
    {408, 300, 306, K::FilterDay},
    {485, 307, 316, K::Whole},
    {495, 317, 318, K::EachByte},
    {509, 319, 332, K::Whole},
    {523, 333, 342, K::EachByte},
    {603, 343, 369, K::Whole},
    {630, 370, 371, K::EachByte},
    {644, 372, 373, K::Whole},
    {646, 374, 381, K::StatsDay},
    {774, 382, 382, K::Whole},
    {775, 429, 430, K::Whole},
    {777, 431, 433, K::EachByte},
    {794, 444, 448, K::Whole},
    {799, 449, 479, K::StatsDay},
    {1295, 480, 480, K::ClockOrder},
    {1302, 481, 508, K::Whole},
    {1330, 509, 509, K::ClockOrder},
    {1337, 510, 513, K::Whole},
    {1341, 514, 514, K::ClockOrder},
    {1348, 515, 601, K::Whole},
    {1435, 602, 602, K::ClockOrder},
    {1442, 603, 608, K::Whole},
    {1448, 609, 609, K::ClockOrder},
    {1455, 610, 624, K::Whole},
    {1470, 625, 625, K::EachByte},
};
// clang-format on

// Calls add(param, offset, length) for every entry a row contributes.
template <typename Add>
constexpr void map_row_entries(const MapRow& row, Add&& add)
{
    auto fields = [&](ParamId id, const auto& list) {
        for (const Field& f : list)
            add(id, f.offset, f.width);
    };
    // The first and last of this row are not parameters to look up, so it is handled before the
    // loop that reads PARAM_LAYOUT.
    if (row.kind == MapKind::Outside) {
        fields(CONFIG_OUTSIDE, OUTSIDE_FIELDS);
        return;
    }
    for (ParamId id = row.first; id <= row.last; ++id) {
        const std::uint16_t len = PARAM_LAYOUT[id].length;
        switch (row.kind) {
        // Already handled above; the case keeps the switch complete for all kinds.
        case MapKind::Outside:
            break;
        case MapKind::Whole:
            add(id, 0, len);
            break;
        case MapKind::EachByte:
            for (std::uint16_t i = 0; i < len; ++i)
                add(id, i, 1);
            break;
        case MapKind::EachWord:
            // The length has to be even. With an odd one the last entry would reach past the
            // parameter, and map_is_consistent would refuse it. The 96 bytes of id 274 give 48
            // entries, indices 227 to 274.
            for (std::uint16_t i = 0; i < len; i += 2)
                add(id, i, 2);
            break;
        case MapKind::VatLibFields:
            fields(id, VATLIB_FIELDS);
            break;
        case MapKind::OilHistory:
            fields(id, OIL_HISTORY_FIELDS);
            break;
        case MapKind::FilterDay:
            fields(id, FILTER_DAY_FIELDS);
            break;
        case MapKind::StatsDay:
            fields(id, STATS_DAY_FIELDS);
            break;
        case MapKind::ClockOrder:
            fields(id, CLOCK_ORDER_FIELDS);
            break;
        }
    }
}

// An entry's place in the array is simply the number of entries produced before it, so the order
// of the rows and of the fields within them defines the remote numbering.
constexpr std::array<ConfigTarget, CONFIG_COUNT> expand_map()
{
    std::array<ConfigTarget, CONFIG_COUNT> map{};
    std::size_t n = 0;
    for (const MapRow& row : MAP_ROWS)
        map_row_entries(row, [&](ParamId id, std::uint16_t off, std::uint16_t len) {
            // Surplus entries are counted but not stored, which keeps the write inside the array
            // and leaves it to map_is_consistent to report the wrong count.
            if (n < CONFIG_COUNT)
                map[n] = {id, off, len};
            ++n;
        });
    return map;
}

// Each row starts at its stated index, the map has exactly 1477 entries and
// every entry lies inside its parameter.
constexpr bool map_is_consistent()
{
    std::size_t n = 0;
    // The callback cannot return from the outer function, so it records a failure here and the
    // walk goes on to the end of the table.
    bool ok = true;
    for (const MapRow& row : MAP_ROWS) {
        // Testing at each row shows a wrong length or range at the next row, before a later error
        // could cancel it out in the total.
        if (row.first_index != n)
            return false;
        map_row_entries(row, [&](ParamId id, std::uint16_t off, std::uint16_t len) {
            // The outside area has no PARAM_LAYOUT entry, so its limit comes from its own constant
            // and the table is not indexed for it.
            const std::uint16_t limit = id == CONFIG_OUTSIDE ? CONFIG_OUTSIDE_SIZE : PARAM_LAYOUT[id].length;
            if (off + len > limit)
                ok = false;
            ++n;
        });
    }
    return ok && n == CONFIG_COUNT;
}
static_assert(map_is_consistent(), "configuration map rows must give 1477 entries at their indices");

}  // namespace catalogue

// Gives the target for a configuration index in one step; the index must be below CONFIG_COUNT.
// The offset counts from the start of the parameter, so the place in the store is found by adding
// the offset from PARAM_LAYOUT.
inline constexpr std::array<ConfigTarget, CONFIG_COUNT> CONFIG_MAP = catalogue::expand_map();

// The checksum and marker words stay out of reach of remote writes.
static_assert(CONFIG_MAP[4].param == 36 && CONFIG_MAP[99].param == 125 && CONFIG_MAP[215].param == 261 &&
              CONFIG_MAP[390].param == 288 && CONFIG_MAP[775].param == 429);
// The seven bytes of id 625 take indices 1470 to 1476, so the last index falls on byte 6.
static_assert(CONFIG_MAP[794].param == 444 && CONFIG_MAP[1476].param == 625 && CONFIG_MAP[1476].offset == 6);
