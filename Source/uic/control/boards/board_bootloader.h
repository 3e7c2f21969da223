#pragma once
// The bootloader protocol of the heating-control and valve-interface boards,
// as both the board objects and the simulated boards speak it: the
// registers a bootloader offers, the mailbox commands, the hold key and the
// packing of the firmware image into blocks.
//
// Image: four bytes per program word, of which the fourth is never sent; its
// length in bytes sits in bytes 0-1 (low 16 bits) and 4-5 (high 16 bits),
// each low byte first.

#include <cstdint>

namespace boot {

// Holding registers 0..3 while the bootloader runs.
inline constexpr std::uint16_t REGISTERS = 4;
inline constexpr std::uint16_t REG_MAILBOX_ADDRESS = 2;
inline constexpr std::uint16_t REG_MAILBOX_SIZE = 3;

// Mailbox commands: the high byte of the first register is the command, the
// low byte the number of bytes that follow it.
inline constexpr std::uint16_t CMD_MASK = 0xFF00;
inline constexpr std::uint16_t CMD_BOOT_MODE = 0x3D02;  // then the hold key, or 0 to leave
inline constexpr std::uint16_t CMD_WRITE_BLOCK = 0x3E00;
inline constexpr std::uint16_t HOLD_KEY = 0xB007;
inline constexpr std::uint16_t LEAVE_KEY = 0x0000;
inline constexpr std::uint16_t BOOT_MODE_REGISTERS = 2;

// A block: command, offset high word, offset low word, then the data bytes
// two to a register, the first of a pair in the low byte.
inline constexpr std::uint16_t BLOCK_HEADER_REGISTERS = 3;
inline constexpr std::uint16_t BLOCK_HEADER_BYTES = 4;  // counted in the command's length byte
inline constexpr std::uint16_t MAX_BLOCK_DATA = 240;
inline constexpr std::uint16_t MAX_MAILBOX = BLOCK_HEADER_REGISTERS + MAX_BLOCK_DATA / 2;  // 123

// Image packing.
inline constexpr std::uint32_t WORD_BYTES = 4;
inline constexpr std::uint32_t SENT_BYTES = 3;  // of each word
inline constexpr std::uint32_t LENGTH_FIELD_BYTES = 6;
inline constexpr std::uint32_t MAX_CHUNK = MAX_BLOCK_DATA * WORD_BYTES / SENT_BYTES;  // 320

// Where the valve-interface board's bootloader must put its mailbox.
inline constexpr std::uint16_t VIB_MAILBOX_ADDRESS = 80;

// Data bytes per block for a mailbox of `registers`, and whether such a
// mailbox can carry an image: room for data, and whole program words only
// so that every block starts on a word.
constexpr std::uint16_t block_data_bytes(std::uint16_t registers)
{
    return registers > BLOCK_HEADER_REGISTERS ? static_cast<std::uint16_t>(2 * (registers - BLOCK_HEADER_REGISTERS))
                                              : 0;
}
constexpr bool mailbox_usable(std::uint16_t registers)
{
    const std::uint16_t n = block_data_bytes(registers);
    return registers <= MAX_MAILBOX && n > 0 && n % SENT_BYTES == 0;
}

// Whether an image byte is sent.
constexpr bool byte_sent(std::uint32_t image_offset) { return image_offset % WORD_BYTES != SENT_BYTES; }

}  // namespace boot
