#include "upgrade/upgrade_files.h"

#include "params/stored_file.h"
#include "platform/fd_io.h"
#include "platform/install_root.h"
#include "platform/os_layer.h"
#include "upgrade/image_integrity.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::atomic<SwupWaitHook> g_wait_hook{nullptr};
std::atomic<SwupWriteObserver> g_write_observer{nullptr};
}  // namespace

bool swup_join(SwupPath& path, const char* folder, const char* name)
{
    const int n = std::snprintf(path.data(), path.size(), "%s%s", folder, name);
    if (n < 0 || static_cast<std::size_t>(n) >= path.size()) {
        path[0] = '\0';
        return false;
    }
    return true;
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
    const RootPath resolved(path);
    return resolved.ok() ? ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC) : -1;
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
        if (static_cast<std::size_t>(n) < block.size())
            return true;
    }
}

bool swup_write_block(int fd, const std::uint8_t* data, std::size_t count) { return write_all(fd, data, count); }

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

void swup_set_write_observer(SwupWriteObserver observer) { g_write_observer.store(observer); }

void swup_written(const char* path)
{
    if (SwupWriteObserver observer = g_write_observer.load())
        observer(path);
}
