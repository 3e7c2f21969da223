#pragma once
// The four records kept in the EEPROM image file, each as a primary and a
// backup copy: loading repairs one copy from the other, saving writes only
// the 64-byte chunks that changed, and a record bad in both copies or of
// another layout is replaced by its factory record.

#include "params/param_catalogue.h"

#include <cstdint>

struct EepromRecord {
    const GroupInfo* info;
    std::uint32_t primary;  // offsets in the image file
    std::uint32_t backup;
};

inline constexpr EepromRecord RECORD_CW{&GROUP_CW, 0, 1024};
inline constexpr EepromRecord RECORD_VATLIB{&GROUP_VATLIB, 2048, 4096};
inline constexpr EepromRecord RECORD_STATISTICS{&GROUP_STATISTICS, 6144, 8192};
inline constexpr EepromRecord RECORD_COMMISSION{&GROUP_COMMISSION, 10240, 11264};

inline constexpr std::uint32_t EEPROM_CHUNK = 64;
inline constexpr std::uint32_t STATISTICS_VALID = 0xFFFFFFFFu;

// True when the bytes of a copy are sound (checksum, or the statistics
// record's validity word).
bool nvm_record_sound(const EepromRecord& r, const std::uint8_t* bytes);

void nvm_record_load(const EepromRecord& r);
void nvm_record_save(const EepromRecord& r);
void nvm_record_defaults(const EepromRecord& r);
// Brings the destination copy into line with the source, chunk by chunk.
void nvm_record_copy_repair(const EepromRecord& r, std::uint32_t source, std::uint32_t destination);

// While set (start-up), an image write that fails four times is reported by
// nvm_records_write_failed() instead of restarting the board.
void nvm_records_set_startup(bool startup);
bool nvm_records_write_failed();

// Tests: sees every chunk written into the image.
using EepromWriteObserver = void (*)(std::uint32_t offset, std::uint32_t length);
void nvm_records_set_write_observer(EepromWriteObserver observer);
