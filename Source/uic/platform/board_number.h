#pragma once
// The board-number file: one line "vat_id = N" telling this panel board its
// number on the fryer (0..5; 0 is the master).

#include <cstdint>

inline constexpr const char* VAT_ID_FILE_PATH = "/opt/KT2600/vat_id.cfg";
// Returned when the file can be neither opened nor created.
inline constexpr std::uint8_t VAT_ID_FILE_ERROR = 7;
inline constexpr std::uint8_t VAT_ID_MAX = 5;

std::uint8_t read_vat_id();
std::uint8_t write_vat_id(std::uint8_t board_number);
