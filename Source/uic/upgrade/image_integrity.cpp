#include "upgrade/image_integrity.h"

namespace {

constexpr std::uint16_t CRC16_POLY_REFLECTED = 0xA001;
constexpr std::uint16_t CRC16_INIT = 0xFFFF;

}  // namespace

std::uint16_t crc16_compute(const std::uint8_t* data, std::uint32_t length)
{
    std::uint16_t crc = CRC16_INIT;
    for (std::uint32_t i = 0; i < length; ++i) {
        crc = static_cast<std::uint16_t>(crc ^ data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ CRC16_POLY_REFLECTED)
                                  : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}
