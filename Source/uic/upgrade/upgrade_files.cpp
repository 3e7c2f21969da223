/*
 * Wraps the file, folder and command work of the upgrade, so that its callers pass program paths
 * and get plain results back. Paths are resolved under the install root at the moment of use, and
 * a path that does not resolve counts as a failure to open or find. Image data moves in blocks:
 * swup_read_full fills them for the checksum, and swup_write_with_progress drives the bar while
 * writing. SwupCommand collects a tool's words first and runs them afterwards. Waits, written
 * files and requested states pass through three replaceable pointers, the only state shared here.
 */
#include "upgrade/upgrade_files.h"

#include "params/stored_file.h"
#include "platform/command_runner.h"
#include "platform/fd_io.h"
#include "platform/install_root.h"
#include "platform/os_layer.h"
#include "platform/trace.h"
#include "ui/deferred_action.h"
#include "screens/settings/upgrade/sw_upgrade.h"
#include "upgrade/board_images.h"
#include "upgrade/image_integrity.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// An empty pointer means the ordinary behaviour: real waits and nobody watching. Each user loads
// its pointer once and calls that copy, so a change from another thread cannot turn it null
// between test and call.
std::atomic<SwupWaitHook> g_wait_hook{nullptr};
std::atomic<SwupWriteObserver> g_write_observer{nullptr};
std::atomic<SwupStateObserver> g_state_observer{nullptr};
}  // namespace

bool swup_join(SwupPath& path, const char* folder, const char* name)
{
    // snprintf returns the length it wanted without the NUL, so a result equal to the size is
    // already cut. With 4096 bytes, 4095 characters fit and 4096 are refused.
    const int n = std::snprintf(path.data(), path.size(), "%s%s", folder, name);
    if (n < 0 || static_cast<std::size_t>(n) >= path.size()) {
        path[0] = '\0';
        return false;
    }
    return true;
}

bool swup_read_line(std::FILE* f, std::span<char> line)
{
    // The span must hold at least one character; with size 0 the subtraction would wrap to a huge
    // limit.
    const std::size_t limit = line.size() - 1;
    std::size_t n = 0;
    int c = 0;
    while ((c = std::fgetc(f)) != EOF && c != '\n')
        if (n < limit)
            line[n++] = static_cast<char>(c);
    line[n] = '\0';
    // A last line without a line end still counts if it has text, and an empty line in the middle
    // returns true with "".
    return c != EOF || n > 0;
}

bool swup_folder_exists(const char* path)
{
    DIR* dir = ::opendir(RootPath(path).c_str());
    if (dir == nullptr)
        return false;
    ::closedir(dir);
    return true;
}

int swup_open_read(const char* path)
{
    // An image is a regular file: a FIFO or a device named like one on a
    // stick must neither block the upgrade task nor be read without end.
    const RootPath resolved(path);
    // The check below uses fstat on the open descriptor, not the path, so the file examined is the
    // one that will be read.
    UniqueFd fd(resolved.ok() ? ::open(resolved.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1);
    struct stat st{};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    // The caller now owns the descriptor and must close it; on the early return UniqueFd closes
    // it.
    return fd.release();
}

std::int64_t swup_file_size(int fd)
{
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<std::int64_t>(st.st_size);
}

long swup_read_full(int fd, std::uint8_t* buffer, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        // One read may deliver less than asked, so the loop goes on until the count is full or
        // read returns 0. An interrupted read is repeated.
        const ssize_t n = ::read(fd, buffer + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<long>(done);
}

bool swup_file_crc(int fd, std::uint16_t& crc)
{
    crc = CRC16_INIT;
    std::array<std::uint8_t, SWUP_FILE_BLOCK> block{};
    for (;;) {
        const long n = swup_read_full(fd, block.data(), block.size());
        if (n < 0)
            return false;
        crc = crc16_update(crc, block.data(), static_cast<std::uint32_t>(n));
        // A block that is not full marks the end. A file of 1024 bytes therefore takes three
        // reads, the last giving 0 bytes and leaving the checksum unchanged.
        if (static_cast<std::size_t>(n) < block.size())
            return true;
    }
}

bool swup_write_block(int fd, const std::uint8_t* data, std::size_t count) { return write_all(fd, data, count); }

bool swup_write_with_progress(int fd, std::span<const std::uint8_t> data, std::uint64_t offset, std::uint64_t total)
{
    constexpr std::uint64_t START = 50;
    constexpr std::uint64_t SPAN = 50;
    constexpr std::uint8_t DONE = 100;
    constexpr int REDRAW_WAIT_MS = 10;
    std::uint64_t shown = START;
    const bool written = swup_write_blocks(fd, data, [&](std::size_t done) {
        // The remainder shows 100 below.
        if (done % SWUP_FILE_BLOCK != 0)
            return;
        // With offset 0 and total 2048 the four blocks show 62, 75, 87 and 100. With a total of
        // 100000 the first block still gives 50, so there is no redraw and no 10 ms wait.
        const std::uint64_t percent = total == 0 ? DONE : START + (offset + done) * SPAN / total;
        if (percent != shown) {
            shown = percent;
            gSwUpgrade_SetProgress(static_cast<std::uint8_t>(std::min<std::uint64_t>(percent, DONE)));
            swup_wait(REDRAW_WAIT_MS);
        }
    });
    if (!written)
        return false;
    // Reached for empty data too, where the block callback never ran.
    gSwUpgrade_SetProgress(DONE);
    swup_wait(REDRAW_WAIT_MS);
    return true;
}

void swup_sync(int fd, const char* path)
{
    ::fsync(fd);
    stored_sync_directory(path);
}

void swup_wait(int ms)
{
    if (SwupWaitHook hook = g_wait_hook.load())
        hook(ms);
    else
        os_dly_wait(ms);
}

void swup_set_wait_hook(SwupWaitHook hook) { g_wait_hook.store(hook); }

void swup_request_state(std::uint32_t state)
{
    // The observer runs first, in the caller's thread, before the screen is asked.
    if (SwupStateObserver observer = g_state_observer.load())
        observer(state);
    UI_RequestSwUpgradeState(state);
}

void swup_set_state_observer(SwupStateObserver observer) { g_state_observer.store(observer); }

void swup_set_write_observer(SwupWriteObserver observer) { g_write_observer.store(observer); }

void swup_written(const char* path)
{
    if (SwupWriteObserver observer = g_write_observer.load())
        observer(path);
}

SwupCommand::SwupCommand(std::initializer_list<const char*> words)
{
    for (const char* w : words)
        add(w);
}

SwupCommand& SwupCommand::add(const char* word)
{
    // "/opt/x" is moved under the install root, while "rm" or "-f" stays as written.
    words_.push_back(word[0] == '/' ? root_path(word) : std::string(word));
    return *this;
}

SwupCommand& SwupCommand::add_matches(const char* pattern, bool files_only)
{
    matched_ = 0;
    for (std::string& found : path_glob(pattern)) {
        struct stat st{};
        // stat follows links, so a link to a regular file is taken as well.
        if (files_only && (::stat(found.c_str(), &st) != 0 || !S_ISREG(st.st_mode)))
            continue;
        words_.push_back(std::move(found));
        ++matched_;
    }
    return *this;
}

int SwupCommand::run() const { return run_to(-1); }

int SwupCommand::run_to(int out_fd) const
{
    // The pointers borrow from words_, which must stay unchanged until the tool has finished.
    std::vector<const char*> argv;
    argv.reserve(words_.size());
    for (const std::string& w : words_)
        argv.push_back(w.c_str());
    return out_fd >= 0 ? command_run_to(argv, out_fd) : command_run(argv);
}

int swup_run(std::initializer_list<const char*> words) { return SwupCommand(words).run(); }

void swup_restart_board()
{
    UIC_TRACE("board restart");
    swup_run({"reboot"});
}

int swup_remove_matches(const char* option, const char* pattern)
{
    SwupCommand rm{"rm", option};
    rm.add_matches(pattern);
    // Without an operand, rm reports an error unless -f is given, so no match returns 0 without
    // starting it.
    return rm.matched() == 0 ? 0 : rm.run();
}

bool swup_exists(const char* path)
{
    struct stat st{};
    const RootPath resolved(path);
    // lstat does not follow links, so a link whose target is gone still exists here.
    return resolved.ok() && ::lstat(resolved.c_str(), &st) == 0;
}

bool swup_make_folder(const char* path, unsigned mode)
{
    const RootPath resolved(path);
    if (!resolved.ok())
        return false;
    // Creating first and asking afterwards leaves no gap between test and creation. An existing
    // folder keeps its mode; a file of that name gives false.
    if (::mkdir(resolved.c_str(), static_cast<mode_t>(mode)) == 0)
        return true;
    struct stat st{};
    return errno == EEXIST && ::stat(resolved.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool swup_first_line(const char* path, char* line, std::size_t size)
{
    const RootPath resolved(path);
    std::FILE* f = resolved.ok() ? std::fopen(resolved.c_str(), "r") : nullptr;
    if (f == nullptr)
        return false;
    // An empty file is no failure: the line becomes "" and the result is true.
    if (std::fgets(line, static_cast<int>(size), f) == nullptr)
        line[0] = '\0';
    std::fclose(f);
    line[std::strcspn(line, "\r\n")] = '\0';
    return true;
}
