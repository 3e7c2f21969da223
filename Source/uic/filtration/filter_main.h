#pragma once
// The filtration main machine. Only what the screen framework needs so far;
// completed with the filtration machines.

#include <cstdint>

class FilterMain;

inline constexpr std::uint32_t FILTER_MAIN_IDLE = 1;

FilterMain* FILTER_MAIN_getAO();
// Its current step code; 1 while it is not working on a vat.
std::uint32_t FILTER_MAIN_stateGet(const FilterMain* me);
