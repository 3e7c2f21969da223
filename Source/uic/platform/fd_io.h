#pragma once
// Writes every byte to a file descriptor, going on after a partial write or
// an interrupted one. False on an error or when nothing more can be written.

#include <cerrno>
#include <cstddef>
#include <unistd.h>

inline bool write_all(int fd, const void* data, std::size_t length)
{
    const auto* p = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t n = ::write(fd, p, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}
