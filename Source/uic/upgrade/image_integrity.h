#pragma once
// Image integrity: the CRC-16/MODBUS routines, the check of a user-interface
// program image on a stick against the CRC in its header, the check of a
// whole file against an expected CRC, the status bytes of the three UI
// images, and the streaming Intel HEX parser of the board-image loaders.
//
// Threads: the CRC routines keep no state and run anywhere. The checks run in
// the upgrade task; the status bytes are read from other threads (atomics).
// The HEX parser's state is the upgrade task's alone.

#include <array>
#include <cstdint>
#include <span>

// ---------------------------------------------------------------------------
// CRC-16/MODBUS: polynomial 0x8005 reflected, initial 0xFFFF, no final
// inversion; the low byte goes first on the wire.

inline constexpr std::uint16_t CRC16_INIT = 0xFFFF;

// Continues a CRC from `crc` over the bytes (16-bit table).
std::uint16_t crc16_update(std::uint16_t crc, const std::uint8_t* data, std::uint32_t length);
// From 0xFFFF over the bytes (pair of byte tables); 0xFFFF for length 0.
std::uint16_t crc16_compute(const std::uint8_t* data, std::uint32_t length);

// ---------------------------------------------------------------------------
// User-interface program images

inline constexpr std::uint8_t UI_TYPE_COUNT = 3;
// This board's own UI type.
inline constexpr std::uint8_t UI_TYPE_OWN = 2;

// The header before the payload; the CRC word at 4 is the payload's
// CRC-16/MODBUS plus the UI type's offset (mod 65536), so that an image
// built for one UI type fails the check of another. The other header bytes
// belong to the image build.
inline constexpr std::uint32_t UI_IMAGE_HEADER_SIZE = 18;
inline constexpr std::uint32_t UI_IMAGE_CRC_AT = 4;
// The CRC offset of each UI type, shared with the tools that build images.
inline constexpr std::array<std::uint16_t, UI_TYPE_COUNT> UI_IMAGE_CRC_OFFSETS = {0x3A5C, 0x6B21, 0x91E7};

// The file names of each UI type, tried in this order.
inline constexpr std::array<std::array<const char*, 2>, UI_TYPE_COUNT> UI_IMAGE_FILE_NAMES = {{
    {"QXUIBImg.bin", "ZRUIBImg.bin"},
    {"QXUICImg.bin", "ZRUICImg.bin"},
    {"QXUIXImg.bin", "ZRUIXImg.bin"},
}};

// Image status bytes: UI images, board images, menu package.
inline constexpr std::uint8_t SWUP_STATUS_VALID = 0;
inline constexpr std::uint8_t SWUP_STATUS_BAD = 1;  // missing or bad
inline constexpr std::uint8_t SWUP_STATUS_CHECKING = 2;

// Checks the UI image of a UI type in a folder (ending in "/"): 0 valid, 1
// missing or bad; sets the type's status byte to the same. An image found
// only under the second name counts as valid here: its CRC is checked when
// it is written.
std::uint8_t check_program_ui_image(const char* folder, std::uint8_t ui_type);
// The CRC-16/MODBUS of the whole file against `expected`: sets the status
// byte of `status_index` (a UI type) to 0 when equal, else 1; returns it.
std::uint8_t check_program_image_uicb(const char* path, std::uint16_t expected, std::uint8_t status_index);
// The status byte of a UI type (1 for a type outside 0..2).
std::uint8_t SWUP_uiImageStatusGet(std::uint8_t ui_type);
void SWUP_uiImageStatusSet(std::uint8_t ui_type, std::uint8_t status);
// The CRC offset of a UI type (0 outside 0..2).
std::uint16_t SWUP_uiImageCrcOffsetGet(std::uint8_t ui_type);

// ---------------------------------------------------------------------------
// Intel HEX

// Each record emitted: u32 address (record address + base), u32 length, the
// data bytes; records follow each other without padding.
inline constexpr std::uint32_t HEX_RECORD_HEAD = 8;
inline constexpr std::uint32_t HEX_MAX_DATA = 16;

// Parses `length` characters of HEX text, continuing a record cut by the
// previous call, appends the complete, checksum-valid data records to `out`
// and returns the data bytes emitted. Only data records (00) emit; 04 and
// 02 set the base (linear << 16, segment << 4); 01, 03 and 05 emit nothing.
// "/" starts a comment up to the end of the line. A record with a bad
// checksum, more than 16 data bytes, a base record of the wrong length, no
// room left in `out`, or cut short by the next ":" is dropped and counted.
std::uint16_t SWUP_hexParse(const char* text, std::uint32_t length, std::span<std::uint8_t> out);
// The end of the file: a record begun and not finished is dropped and
// counted.
void SWUP_hexParseEnd();
// Records dropped since the last reset.
std::uint32_t SWUP_hexDroppedGet();
// A fresh parser for a new file: no record under way, no comment, base 0.
void SWUP_hexParseReset();

// Back to the state of a fresh process (tests).
void swup_integrity_reset();
