#pragma once
// The on/off setting screens. A stand-in with only what the manager
// settings need; completed with the service settings' option screens.

#include <cstdint>

// 1 when FILTER_PROMPT_TYPE is 2, else 0.
std::uint8_t isFilterPromptTypeTwo();
