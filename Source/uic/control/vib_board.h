#pragma once
// The valve-interface board object and its oil-in-basin monitors. Only what
// the heating-control board object needs so far; completed with the
// valve-interface board.

#include <cstdint>

// The short melt cycle flag, shared by both vats.
std::uint8_t VIB_shortMeltCycleGet();
// The oil-in-basin monitor's seconds left, of vat 1 when the selector is not
// 0, else of vat 0.
std::int16_t VIB_oibTimeCountGet(std::uint8_t selector);
// The melt threshold T in whole degrees F, chosen the same way.
std::int16_t VIB_meltThresholdGet(std::uint8_t selector);
