#pragma once
// Copying text into fixed character fields.

#include <cstddef>
#include <cstring>
#include <string_view>

// Copies as much of src as fits and terminates; true when nothing was cut.
inline bool copy_cut(char* dst, std::size_t size, std::string_view src)
{
    if (size == 0)
        return src.empty();
    const std::size_t n = src.size() < size - 1 ? src.size() : size - 1;
    if (n > 0)
        std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
    return n == src.size();
}

template <std::size_t N>
bool copy_cut(char (&dst)[N], std::string_view src)
{
    return copy_cut(dst, N, src);
}
