#include "filtration/filter_main.h"

// No filtration runs until the machine exists.
FilterMain* FILTER_MAIN_getAO() { return nullptr; }

std::uint32_t FILTER_MAIN_stateGet(const FilterMain*) { return FILTER_MAIN_IDLE; }
