#pragma once
// The settings file groups in "/opt/KT2600/": each group's block is written
// whole to its A copy, then its B copy; a C copy is a backup taken on
// request. A checksum word at the start tells a good copy from a damaged one.
//
// Flush, full save, backup, restore and load exclude each other (one storage
// lock); each writes a consistent image of a group taken under the parameter
// lock, so a change made while a group is written is never half in a file.

#include "params/param_catalogue.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>

struct SettingsFile {
    const GroupInfo* info;
    const char* a;  // program paths
    const char* b;
    const char* c;
};

inline constexpr SettingsFile FILE_SETT{&GROUP_SETT, "/opt/KT2600/NVMSETT", "/opt/KT2600/NVMSETTB",
                                        "/opt/KT2600/NVMSETTC"};
inline constexpr SettingsFile FILE_HDR{&GROUP_HDR, "/opt/KT2600/NVMHDR", "/opt/KT2600/NVMHDRB", "/opt/KT2600/NVMHDRC"};
inline constexpr SettingsFile FILE_SYSSETT{&GROUP_SYSSETT, "/opt/KT2600/NVMSYSSETT", "/opt/KT2600/NVMSYSSETTB",
                                           "/opt/KT2600/NVMSYSSETTC"};
inline constexpr SettingsFile FILE_SYSP{&GROUP_SYSP, "/opt/KT2600/NVMSYSPA", "/opt/KT2600/NVMSYSPB",
                                        "/opt/KT2600/NVMSYSPC"};
inline constexpr SettingsFile FILE_CLN{&GROUP_CLN, "/opt/KT2600/NVMCLN", "/opt/KT2600/NVMCLNB", "/opt/KT2600/NVMCLNC"};
inline constexpr SettingsFile FILE_OIL{&GROUP_OIL, "/opt/KT2600/NVMOILA", "/opt/KT2600/NVMOILB", "/opt/KT2600/NVMOILC"};
inline constexpr SettingsFile FILE_KT2600{&GROUP_KT2600, "/opt/KT2600/NVMKT2600A", "/opt/KT2600/NVMKT2600B",
                                          "/opt/KT2600/NVMKT2600C"};

// C copies of two EEPROM image records: the whole fryer-configuration record,
// and the four vat-tuning records without the block's two words.
inline constexpr const char* CW_BACKUP_PATH = "/opt/KT2600/VATLIBEEPROMC";
inline constexpr const char* VATLIB_BACKUP_PATH = "/opt/KT2600/VATLIBCUSTOMEEPROMC";
inline constexpr std::uint16_t VATLIB_BACKUP_OFFSET = 8;
inline constexpr std::uint16_t VATLIB_BACKUP_SIZE = 240;

// Nonzero while a settings broadcast runs: the flush writes nothing and the
// dirty flags stay set. Written by the settings-transfer messages.
extern std::atomic<std::uint8_t> NVM_flushLock;
// Clears the lock and wakes the writer for what changed while it was set.
void NVM_flushLockRelease();

// Start-up load of every stored group and record. 1, or 0 when a record of
// the EEPROM image could not be written (the storage error of start-up).
int NVM_loadAll();
// Writes every group that has a dirty parameter.
void NVM_flushDirtyGroups();
// Writes every group and record, then the C copies (end of a remote
// configuration download).
void NVM_saveAllAndBackup();
// Writes all nine C copies: 1 when every one was written.
int NVM_backupAll();
// Runs NVM_backupAll when a C copy is missing or not of its block's size;
// its result, or 0 when nothing was missing.
int NVM_backupCreateIfMissing();
// Copies every sound C copy back into memory and over its A and B copies
// (the two record copies into the EEPROM image).
void NVM_restoreFromBackup();

// Back to the state of a fresh process: every block zero, nothing dirty, no
// model snapshot, no statistics record read, flush lock clear (tests).
void nvm_reset_memory();

// The lock that makes flush, full save, backup, restore and load exclusive.
// Recursive: the full save and the load run the other procedures inside it.
std::recursive_mutex& nvm_storage_lock();
using StorageLock = std::lock_guard<std::recursive_mutex>;

// Used by the defaults writers: the write procedure of one copy (four
// attempts, then the software reset) and the save of a group from memory.
void nvm_write_copy(const char* path, std::span<const std::uint8_t> data);
void nvm_group_save(const SettingsFile& g);
// The read procedure of one group.
void nvm_group_load(const SettingsFile& g);
