#pragma once
// Conversion of "%Y-%m-%d %H:%M:%S" date-time texts between UTC and the
// fryer's local time zone, the zone named by TIMEZONE in the gateway
// configuration. The conversion reads the zone's rules from the zone files
// itself: the process's TZ variable is never touched, so other threads
// formatting times are not disturbed. A zone name is used only when it is in
// the gateway's time-zone table and its zone file can be read; any other
// name converts as UTC (traced once), as does no name at all.

#include <cstddef>
#include <cstdint>

enum TzDirection : int { TZ_UTC_TO_LOCAL = 0, TZ_LOCAL_TO_UTC = 1 };
inline constexpr std::size_t TZ_MIN_BUFFER_SIZE = 20;  // "YYYY-MM-DD HH:MM:SS" and NUL

// Writes the converted text into buffer and returns it; nullptr when a text
// or buffer is missing, the buffer holds fewer than 20 bytes, the text does
// not parse or the result does not fit.
const char* TZ_Convert(const char* text, char* buffer, std::size_t size, int direction);
const char* TZ_UtcToLocal(const char* text, char* buffer, std::size_t size);
const char* TZ_LocalToUtc(const char* text, char* buffer, std::size_t size);

// Whether the real-time clock keeps UTC (set once at start-up on board 0).
std::uint8_t TZ_IsEnabled();
void TZ_SetEnabled(std::uint8_t flag);

// The zone files are the C library's data, read where it reads them: the
// directory TZDIR names, else this one in the install root.
inline constexpr const char* TZ_ZONEINFO_DIR = "/usr/share/zoneinfo";
