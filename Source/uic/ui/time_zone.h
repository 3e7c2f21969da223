#pragma once
// Conversion of "%Y-%m-%d %H:%M:%S" date-time texts between UTC and the
// fryer's time zone (TIMEZONE of the gateway configuration), and the flag that
// says the real-time clock keeps UTC. Only what the clock driver needs so far;
// completed with the UI utilities.

#include <cstddef>
#include <cstdint>

enum TzDirection : int { TZ_UTC_TO_LOCAL = 0, TZ_LOCAL_TO_UTC = 1 };

// Converts text into buf (at least 20 bytes) and returns buf, or nullptr when
// the text does not parse, the zone cannot be used or the result does not fit.
// The process runs in UTC before and after.
const char* TZ_Convert(const char* text, char* buf, std::size_t size, int direction);
const char* TZ_UtcToLocal(const char* text, char* buf, std::size_t size);
const char* TZ_LocalToUtc(const char* text, char* buf, std::size_t size);

void TZ_SetEnabled(std::uint8_t flag);
std::uint8_t TZ_IsEnabled();
