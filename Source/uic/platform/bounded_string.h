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

// The same for UTF-8 text: a cut never splits a character, so the copy stays
// valid UTF-8 when the source is.
inline bool copy_cut_utf8(char* dst, std::size_t size, std::string_view src)
{
    if (size == 0)
        return src.empty();
    std::size_t n = src.size() < size - 1 ? src.size() : size - 1;
    // Back up over continuation bytes (10xxxxxx) to the start of the cut character.
    if (n < src.size())
        while (n > 0 && (static_cast<unsigned char>(src[n]) & 0xC0U) == 0x80U)
            --n;
    if (n > 0)
        std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
    return n == src.size();
}
