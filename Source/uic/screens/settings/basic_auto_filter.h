#pragma once
// The basic auto filter and basket lift screens (83 and 103). Only what the
// lane set-up screens need so far: where the lane configuration screens
// were entered from. Completed with those screens.

#include <cstdint>

// With set = 1 stores value (1: entered from the service settings, 0: from
// the manager settings) and returns it; otherwise returns the stored value.
std::uint8_t gBackButton_LaneConfigFromService(std::uint8_t value, std::uint8_t set);
