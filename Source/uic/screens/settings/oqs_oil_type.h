#pragma once
// The oil-quality sensor's oil-type screen. Only what the CAN oil-quality
// request needs so far; completed with the oil-quality screens.

#include <cstdint>

// 1 while the screen's selection with the sensor is active.
std::uint8_t gOqsOilType_GetLowerType();
// The oil type 1..24 chosen last on the screen (0: none yet). A stand-in
// until the screen exists.
std::uint8_t gOqsOilType_GetSelectedType();
