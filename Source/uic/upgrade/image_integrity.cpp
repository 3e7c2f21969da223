#include "upgrade/image_integrity.h"

#include <array>

namespace {

constexpr std::uint16_t CRC16_POLY_REFLECTED = 0xA001;
constexpr std::uint16_t CRC16_INIT = 0xFFFF;

// The CRC register after one byte of value i shifted through a zero
// register; split into its high and low byte, this is the usual pair of
// byte tables, one step per byte instead of eight.
constexpr std::array<std::uint16_t, 256> byte_steps()
{
    std::array<std::uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        auto crc = static_cast<std::uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ CRC16_POLY_REFLECTED)
                                  : static_cast<std::uint16_t>(crc >> 1);
        t[i] = crc;
    }
    return t;
}

constexpr auto kSteps = byte_steps();

constexpr std::array<std::uint8_t, 256> half(bool high)
{
    std::array<std::uint8_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i)
        t[i] = static_cast<std::uint8_t>(high ? kSteps[i] >> 8 : kSteps[i]);
    return t;
}

constexpr auto kCrcHi = half(true);
constexpr auto kCrcLo = half(false);

}  // namespace

std::uint16_t crc16_compute(const std::uint8_t* data, std::uint32_t length)
{
    std::uint8_t hi = CRC16_INIT >> 8;
    std::uint8_t lo = CRC16_INIT & 0xFF;
    for (std::uint32_t i = 0; i < length; ++i) {
        const std::uint8_t index = lo ^ data[i];
        lo = static_cast<std::uint8_t>(hi ^ kCrcLo[index]);
        hi = kCrcHi[index];
    }
    return static_cast<std::uint16_t>((hi << 8) | lo);
}
