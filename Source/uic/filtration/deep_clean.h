#pragma once
// The deep-clean machines. Only what the CAN messages read so far; completed
// with the deep-clean machines.

#include <array>
#include <atomic>
#include <cstdint>

// Per vat: 1 from the start of that vat's deep clean.
extern std::array<std::atomic<std::uint8_t>, 2> DeepClean_running;
