#pragma once
// Image integrity checks. Only the CRC so far; completed with the upgrade
// image checks.

#include <cstdint>

// CRC-16/MODBUS (polynomial 0x8005 reflected, initial 0xFFFF, no final
// inversion); 0xFFFF for length 0.
std::uint16_t crc16_compute(const std::uint8_t* data, std::uint32_t length);
