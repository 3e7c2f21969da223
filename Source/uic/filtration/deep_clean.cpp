#include "filtration/deep_clean.h"

std::array<std::atomic<std::uint8_t>, 2> DeepClean_running{};
