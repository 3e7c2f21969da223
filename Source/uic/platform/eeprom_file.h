#pragma once
// The EEPROM image file: raw bytes addressed by offset, one descriptor open for
// the life of the process. Each transfer is positioned and done in one call
// (pread/pwrite), so callers in different threads never interleave a seek and
// a transfer.

#include <cstdint>

inline constexpr const char* EEPROM_IMAGE_PATH = "/opt/KT2600/eeprom_for_r7";

// 1 when the image file is open, 0 on failure.
int EEPROM_Init();
// 1 when written and synced, else 0.
int EEPROM_Write(std::uint32_t offset, const void* data, std::uint32_t length);
// 1 when the whole length was read, else 0.
int EEPROM_Read(std::uint32_t offset, void* buffer, std::uint32_t length);
// Closes the file (tests, shutdown).
void EEPROM_Close();
