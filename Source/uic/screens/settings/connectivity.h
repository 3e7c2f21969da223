#pragma once
// The NTP status shown on the connectivity screens. The connectivity screens
// themselves are not built yet; this module holds only the status they keep,
// which the gateway configuration reader updates.

#include <cstdint>

// NTP status := 1 when the configuration's NTP value is "Enable" and the
// gateway network is not disabled, else 0.
void gConnectivity_InitNtpStatus();
void gConnectivity_SetNtpStatus(std::uint8_t flag);
std::uint8_t gConnectivity_GetNtpStatus();
