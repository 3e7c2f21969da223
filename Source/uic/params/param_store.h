#pragma once
// The storage behind the parameter table, for the modules of the parameter
// database that read and write whole blocks (settings files, EEPROM records,
// defaults).

#include "params/param_catalogue.h"

#include <cstdint>
#include <mutex>
#include <span>

// The lock that guards every parameter value and dirty flag. Held only for
// copies; never while a file is written.
class ParamLock {
public:
    ParamLock();
    ~ParamLock();
    ParamLock(const ParamLock&) = delete;
    ParamLock& operator=(const ParamLock&) = delete;
};

// A store's live bytes. Read or write them only under ParamLock.
std::span<std::uint8_t> store_block(Store s);

// The group checksum: 0xFFFFFFFF plus every byte of every member parameter
// after the first word, wrapping. `block` holds the group's block.
std::uint32_t group_checksum(const GroupInfo& g, const std::uint8_t* block);

// True when any parameter of first..last is dirty (takes the lock).
bool params_any_dirty(ParamId first, ParamId last);

// Under the lock: clears the group's dirty flags, stores the checksum of the
// live block in its first word (the statistics record: its validity word
// 0xFFFFFFFF instead) and copies the block into out.
void group_snapshot(const GroupInfo& g, std::span<std::uint8_t> out);

// Under the lock: a copy of the block as it stands.
void store_copy(Store s, std::span<std::uint8_t> out);

// Under the lock: true when any of first..last was dirty; clears them all.
bool params_take_dirty(ParamId first, ParamId last);

// Under the lock: the block's bytes from `offset` become `in` (dirty flags
// untouched).
void store_adopt(Store s, std::span<const std::uint8_t> in, std::size_t offset = 0);

// Wakes the settings writer (event flag 1).
void wake_settings_writer();

// Back to the state before the first load: every block zero, nothing dirty
// (tests start from here).
void params_reset_memory();
