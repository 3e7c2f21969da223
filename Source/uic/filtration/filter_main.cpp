#include "filtration/filter_main.h"

// No filtration runs until the machine exists.
FilterMain* FILTER_MAIN_getAO() { return nullptr; }

std::uint32_t FILTER_MAIN_stateGet(const FilterMain*) { return FILTER_MAIN_IDLE; }

std::uint8_t FILTER_setPointRestoredGet(std::uint8_t) { return 0; }

std::uint8_t FILTER_MAIN_vatGet(const FilterMain*) { return 0; }

std::uint8_t FILTER_MAIN_flagGet() { return 0; }

void FILTER_setPointRestoredClear() {}

std::uint8_t FILTER_oibCheckPendingGet(std::uint8_t) { return 0; }

void FILTER_oibCheckPendingClear(std::uint8_t) {}
