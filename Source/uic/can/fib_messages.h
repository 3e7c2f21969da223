#pragma once
// The filter-board messages. Only what the vat managers and the home screen's
// glue need so far (neither flag is ever set); completed with the
// filter-board messages.

#include <cstdint>

// 1 while the filter board's error report blocks the drain-valve error.
std::uint8_t CAN_FibErrorBlockGet();
// 1 from the filter board's first error report until its reset answer.
std::uint8_t CAN_FibErrorFlagGet();
