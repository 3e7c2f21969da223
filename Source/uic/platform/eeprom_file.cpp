/*
 * Serves byte ranges of one image file through a single shared descriptor. EEPROM_Init must
 * succeed first, because a transfer that finds g_fd at -1 returns 0. Each function holds g_lock
 * for its whole run, so EEPROM_Close cannot take the descriptor away from a transfer in progress.
 */
#include "platform/eeprom_file.h"

#include "platform/install_root.h"
#include "platform/trace.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

std::mutex g_lock;  // guards opening and closing; transfers are positioned
std::atomic<int> g_fd{-1};

}  // namespace

int EEPROM_Init()
{
    std::lock_guard lock(g_lock);
    if (g_fd.load() >= 0)
        return 1;
    const RootPath path(EEPROM_IMAGE_PATH);
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    // Creates the image only after the plain open failed; without O_TRUNC, existing contents
    // survive either way.
    if (fd < 0)
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        debug_printf("ERROR! EEPROM: fopen failed.");
        return 0;
    }
    g_fd.store(fd);
    return 1;
}

void EEPROM_Close()
{
    std::lock_guard lock(g_lock);
    const int fd = g_fd.exchange(-1);
    if (fd >= 0)
        ::close(fd);
}

int EEPROM_Write(std::uint32_t offset, const void* data, std::uint32_t length)
{
    std::lock_guard lock(g_lock);
    const int fd = g_fd.load();
    if (fd < 0 || (data == nullptr && length != 0)) {
        debug_printf("ERROR! EEPROM: fseek failed.");
        return 0;
    }
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::uint32_t done = 0;
    while (done < length) {
        const ssize_t n = ::pwrite(fd, p + done, length - done, static_cast<off_t>(offset) + done);
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 also counts as failure, or the loop could spin; bytes already written stay
        // in the file.
        if (n <= 0) {
            debug_printf("ERROR! EEPROM: fwrite failed.");
            return 0;
        }
        done += static_cast<std::uint32_t>(n);
    }
    return ::fsync(fd) == 0 ? 1 : 0;
}

int EEPROM_Read(std::uint32_t offset, void* buffer, std::uint32_t length)
{
    std::lock_guard lock(g_lock);
    const int fd = g_fd.load();
    if (fd < 0 || (buffer == nullptr && length != 0)) {
        debug_printf("ERROR! EEPROM: fseek failed.");
        return 0;
    }
    auto* p = static_cast<std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, p + done, length - done, static_cast<off_t>(offset) + done);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file is a failure: 20 bytes asked at offset 90 of a 100-byte file fill 10, then
        // return 0.
        if (n <= 0)
            return 0;
        done += static_cast<std::uint32_t>(n);
    }
    return 1;
}
