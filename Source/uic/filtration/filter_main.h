#pragma once
// The filtration main machine. Only what the screen framework and the
// oil-in-basin monitors need so far; completed with the filtration machines.

#include <cstdint>

class FilterMain;

inline constexpr std::uint32_t FILTER_MAIN_IDLE = 1;

FilterMain* FILTER_MAIN_getAO();
// Its current step code; 1 while it is not working on a vat.
std::uint32_t FILTER_MAIN_stateGet(const FilterMain* me);

// Vat 1 when vat is 1, else vat 0: non-zero when the filling step restored
// the vat's set point after a filtration.
std::uint8_t FILTER_setPointRestoredGet(std::uint8_t vat);
