#pragma once
// The per-vat views of the cook screen. Only what the CAN frypot response
// needs so far; completed with the vat views.

#include <cstdint>

// The UI state of vat view 0 or 1 (0 = powered off, 3 = busy).
std::uint8_t gCookVATSpecific_GetVATState(std::uint8_t view);
