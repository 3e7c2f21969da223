#pragma once
// File helpers of the upgrade modules (images, program file, menu package,
// scripts): fixed-size paths, whole-block reads, and the waits and write
// observer that tests replace. Paths are program paths, resolved under the
// install root.

#include "platform/unique_fd.h"

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <span>

// Images move between files and buffers in blocks of this size.
inline constexpr std::uint32_t SWUP_FILE_BLOCK = 512;

using SwupPath = std::array<char, PATH_MAX>;
// folder + name into `path`; false (and "") when it does not fit.
bool swup_join(SwupPath& path, const char* folder, const char* name);

// True when the program path opens as a folder.
bool swup_folder_exists(const char* path);

// Opens a program path for reading: the descriptor, or -1.
int swup_open_read(const char* path);
// The size of an open regular file, or -1.
std::int64_t swup_file_size(int fd);
// Reads until `count` bytes or the end of the file: the bytes read, -1 on an
// error.
long swup_read_full(int fd, std::uint8_t* buffer, std::size_t count);
// The CRC-16/MODBUS of the rest of an open file from 0xFFFF, in 512-byte
// reads; false on a read error.
bool swup_file_crc(int fd, std::uint16_t& crc);

// Writes `data` in 512-byte blocks and then the remainder, calling
// `after_block` with the bytes written so far after each; false on a short
// write.
template <class AfterBlock>
bool swup_write_blocks(int fd, std::span<const std::uint8_t> data, AfterBlock after_block);
bool swup_write_block(int fd, const std::uint8_t* data, std::size_t count);

// Flushes a file to the medium and makes its name durable.
void swup_sync(int fd, const char* path);

// The fixed waits of the upgrade (progress redraws, pauses).
void swup_wait(int ms);
using SwupWaitHook = void (*)(int ms);
// Tests: replaces the waits (nullptr restores them).
void swup_set_wait_hook(SwupWaitHook hook);

// Tests: sees every program, menu or script file once it is written and
// closed, before it is read back.
using SwupWriteObserver = void (*)(const char* path);
void swup_set_write_observer(SwupWriteObserver observer);
void swup_written(const char* path);

template <class AfterBlock>
bool swup_write_blocks(int fd, std::span<const std::uint8_t> data, AfterBlock after_block)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const std::size_t n = data.size() - done < SWUP_FILE_BLOCK ? data.size() - done : SWUP_FILE_BLOCK;
        if (!swup_write_block(fd, data.data() + done, n))
            return false;
        done += n;
        after_block(done);
    }
    return true;
}
