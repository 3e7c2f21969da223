#pragma once
// Frames as the CAN driver hands them to the dispatch, made by tests.

#include "can/can_dispatch.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// A received frame of an id carrying these bytes (the first eight of a
// longer list).
inline CanRxFrame rx_frame(std::uint32_t id, const std::vector<std::uint8_t>& data)
{
    CanRxFrame f;
    f.id = id;
    f.dlc = static_cast<std::uint8_t>(std::min(data.size(), f.data.size()));
    std::copy_n(data.begin(), f.dlc, f.data.begin());
    return f;
}
