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
#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include <sys/types.h>

// Images move between files and buffers in blocks of this size.
inline constexpr std::uint32_t SWUP_FILE_BLOCK = 512;
// Permissions of the files and folders the upgrade writes (before the umask).
inline constexpr mode_t NEW_FILE_MODE = 0666;
inline constexpr mode_t FOLDER_MODE = 0777;

using SwupPath = std::array<char, PATH_MAX>;
// folder + name into `path`; false (and "") when it does not fit.
bool swup_join(SwupPath& path, const char* folder, const char* name);

// The next line of `f` without its line end, cut to what `line` holds
// besides its terminating NUL (the rest of a longer line is dropped, never
// taken as a line of its own); false at the end.
bool swup_read_line(std::FILE* f, std::span<char> line);

// True when the program path opens as a folder.
bool swup_folder_exists(const char* path);

// Opens a program path for reading when it is a regular file (never
// blocking on a FIFO): the descriptor, or -1.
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
// The install writes of the program, the gateway archives and the package:
// `data` in 512-byte blocks and the remainder; after each block the
// progress bar shows 50 + (offset + bytes written) x 50 / total when that
// changed, with a 10 ms wait, and 100 after the remainder. False on a short
// write.
bool swup_write_with_progress(int fd, std::span<const std::uint8_t> data, std::uint64_t offset, std::uint64_t total);

// Flushes a file to the medium and makes its name durable.
void swup_sync(int fd, const char* path);

// A standard tool of the upgrade, built word by word from program paths and
// run without a shell (platform/command_runner.h): a word beginning with "/"
// is a program path and is resolved under the install root; a wildcard
// pattern is expanded here, in the last component only, into its matches.
// A name taken from a stick is always one word.
class SwupCommand {
public:
    SwupCommand(std::initializer_list<const char*> words);
    SwupCommand& add(const char* word);
    // Every match of the pattern (sorted, names beginning with "." left
    // out); with files_only, only regular files, as a copy without -R takes.
    SwupCommand& add_matches(const char* pattern, bool files_only = false);
    // The matches of the last add_matches.
    std::size_t matched() const { return matched_; }
    // The tool's result: exit status, -1 when it could not be started.
    int run() const;
    // The same, its output appended to `out_fd`.
    int run_to(int out_fd) const;

private:
    std::vector<std::string> words_;
    std::size_t matched_ = 0;
};

// Runs a command of program paths; the tool's result.
int swup_run(std::initializer_list<const char*> words);
// Restarts the board (the program ends as on any shutdown, its settings
// written).
void swup_restart_board();
// Removes every match of the pattern with "rm <option>" (nothing when none
// matches); the tool's result, 0 when none matched.
int swup_remove_matches(const char* option, const char* pattern);

// True when a program path exists (a file, a folder or anything else).
bool swup_exists(const char* path);
// Makes a folder with the mode when it does not exist; false on failure.
bool swup_make_folder(const char* path, unsigned mode);
// The first line of a text file (without its line end), cut to `size` - 1
// characters; false when the file cannot be opened.
bool swup_first_line(const char* path, char* line, std::size_t size);

// The fixed waits of the upgrade (progress redraws, pauses).
void swup_wait(int ms);
using SwupWaitHook = void (*)(int ms);
// Tests: replaces the waits (nullptr restores them).
void swup_set_wait_hook(SwupWaitHook hook);

// Asks the upgrade screen for a state through the deferred UI slot.
void swup_request_state(std::uint32_t state);
// Tests: sees every state asked for, in order.
using SwupStateObserver = void (*)(std::uint32_t state);
void swup_set_state_observer(SwupStateObserver observer);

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
