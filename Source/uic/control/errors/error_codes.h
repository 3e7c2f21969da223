#pragma once
// The fryer's fault codes: error kinds, error ids and the E-number and level
// of every id.

#include <array>
#include <cstdint>

// Who a fault belongs to. The error history and remote monitoring use another
// numbering (place codes: 0 left vat, 1 right vat, 2 system).
enum ErrorKind : std::uint32_t {
    ERROR_KIND_SYSTEM = 0,
    ERROR_KIND_RIGHT = 1,  // vat 1
    ERROR_KIND_LEFT = 2,   // vat 0
};
inline constexpr std::uint32_t ERROR_KIND_COUNT = 3;

// Vat faults (kinds 1 and 2), named by their E-number.
enum VatErrorId : std::uint32_t {
    VAT_ERROR_E13 = 0,  // temperature probe failure
    VAT_ERROR_E16 = 1,  // high limit 1 exceeded
    VAT_ERROR_E17 = 2,  // high limit 2 exceeded
    VAT_ERROR_E18 = 3,  // high limit problem, disconnect power
    VAT_ERROR_E19 = 4,  // heating failure
    VAT_ERROR_E25 = 5,  // heating failure, blower
    VAT_ERROR_E27 = 6,  // heating failure, pressure switch
    VAT_ERROR_E28 = 7,  // heating failure
    VAT_ERROR_E29 = 8,  // top-off probe failure
    VAT_ERROR_E32 = 9,  // drain valve not open
    VAT_ERROR_E33 = 10,  // drain valve not closed
    VAT_ERROR_E34 = 11,  // return valve not open
    VAT_ERROR_E35 = 12,  // return valve not closed
    VAT_ERROR_E36 = 13,  // valve-interface board failure
    VAT_ERROR_E37 = 14,  // AIF probe failure
    VAT_ERROR_E43 = 15,  // oil level sensor failure
    VAT_ERROR_E44 = 16,  // recovery fault
    VAT_ERROR_E45 = 17,  // recovery fault, call service
    VAT_ERROR_E46 = 18,  // system interface board 1 missing
    VAT_ERROR_E62 = 19,  // vat not heating
    VAT_ERROR_E63 = 20,  // rate of rise
    VAT_ERROR_E65 = 21,  // oil level not detected
    VAT_ERROR_E66 = 22,  // drain valve open
    VAT_ERROR_E67 = 23,  // heating-control board not configured
    VAT_ERROR_E51 = 24,  // duplicate board id
    VAT_ERROR_E61 = 25,  // misconfigured energy type
    VAT_ERROR_E69 = 26,  // recipes not available
    VAT_ERROR_E85 = 27,  // left valve not open
    VAT_ERROR_E86 = 28,  // left valve not closed
    VAT_ERROR_E87 = 29,  // central valve not opened
    VAT_ERROR_E88 = 30,  // central valve not closed
    VAT_ERROR_E89 = 31,  // right valve not open
    VAT_ERROR_E90 = 32,  // right valve not closed
    VAT_ERROR_E92 = 33,  // ignition system failure
};
inline constexpr std::uint32_t VAT_ERROR_COUNT = 34;

// Fryer-wide faults (kind 0).
enum SystemErrorId : std::uint32_t {
    SYSTEM_ERROR_E31 = 0,
    SYSTEM_ERROR_E52 = 1,
    SYSTEM_ERROR_E53 = 2,  // CAN bus error
    SYSTEM_ERROR_E54 = 3,
    SYSTEM_ERROR_E57 = 4,
    SYSTEM_ERROR_E59 = 5,
    SYSTEM_ERROR_E64 = 6,  // filtration interface board failure
    SYSTEM_ERROR_E91 = 7,  // IO board failure
    SYSTEM_ERROR_E41 = 8,  // pump not filling
};
inline constexpr std::uint32_t SYSTEM_ERROR_COUNT = 9;

struct ErrorCode {
    std::uint8_t e_number;  // shown as E and two digits
    std::uint32_t level;    // 0, 1 or 2
};

// The vat ids followed by the system ids.
inline constexpr std::array<ErrorCode, VAT_ERROR_COUNT + SYSTEM_ERROR_COUNT> ErrorCodeTable{{
    {13, 2}, {16, 2}, {17, 2}, {18, 2}, {19, 2}, {25, 2}, {27, 2}, {28, 2}, {29, 1}, {32, 1},
    {33, 2}, {34, 1}, {35, 1}, {36, 2}, {37, 1}, {43, 1}, {44, 0}, {45, 0}, {46, 2}, {62, 2},
    {63, 0}, {65, 2}, {66, 2}, {67, 2}, {51, 2}, {61, 2}, {69, 2}, {85, 1}, {86, 1}, {87, 1},
    {88, 1}, {89, 1}, {90, 1}, {92, 2},
    // system
    {31, 1}, {52, 2}, {53, 1}, {54, 1}, {57, 1}, {59, 1}, {64, 1}, {91, 1}, {41, 1},
}};

// Ids a kind has (0 for an unknown kind).
constexpr std::uint32_t error_id_count(std::uint32_t kind)
{
    return kind == ERROR_KIND_SYSTEM ? SYSTEM_ERROR_COUNT
           : kind == ERROR_KIND_RIGHT || kind == ERROR_KIND_LEFT ? VAT_ERROR_COUNT
                                                                 : 0;
}

// The table entry of a kind and id; valid only when id < error_id_count(kind).
constexpr const ErrorCode& error_code(std::uint32_t kind, std::uint32_t id)
{
    return ErrorCodeTable[kind == ERROR_KIND_SYSTEM ? VAT_ERROR_COUNT + id : id];
}
