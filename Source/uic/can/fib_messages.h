#pragma once
// The filter-board messages. Only what the vat managers need so far;
// completed with the filter-board messages.

#include <cstdint>

// 1 while the filter board's error report blocks the drain-valve error.
std::uint8_t CAN_FibErrorBlockGet();
