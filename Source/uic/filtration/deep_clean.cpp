/*
 * Holds the deep clean's shared flags and answers for an absent machine: a null object, and idle
 * as 1 whatever is passed.
 */
#include "filtration/deep_clean.h"

std::array<std::atomic<std::uint8_t>, 2> DeepClean_running{};
std::array<std::atomic<std::uint8_t>, 2> DeepClean_stopRequested{};
std::atomic<std::uint8_t> inBoilOut_l{0};
std::atomic<std::uint8_t> inBoilOut_r{0};
std::atomic<std::uint32_t> deepCleanVat{1};

// No deep-clean machine exists yet.
QActive* DeepClean_getAO(std::uint8_t /*vat*/) { return nullptr; }

std::uint8_t DEEP_CLEAN_idleGet(QActive* /*dc*/) { return 1; }
