#pragma once
// Input events as the kernel hands them to the touch driver, for tests that
// write them into the touch panel's stand-in FIFO.

#include <linux/input.h>
#include <unistd.h>

#include <cstdint>

inline input_event make_input_event(std::uint16_t type, std::uint16_t code, std::int32_t value)
{
    input_event e{};
    e.type = type;
    e.code = code;
    e.value = value;
    return e;
}

// Writes one event whole; what write() returned.
inline ssize_t write_input_event(int fd, std::uint16_t type, std::uint16_t code, std::int32_t value)
{
    const input_event e = make_input_event(type, code, value);
    return ::write(fd, &e, sizeof e);
}
