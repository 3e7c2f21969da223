#pragma once
// The time-of-day text the information screens and the home screen's clock
// share.

#include <cstdint>

// The time of day of a packed time (second | minute << 8 | hour << 16):
// "hh:mm" (":ss" with seconds), a blank, and with TIME_FORMAT not 0 the
// 12-hour hour and "AM" or "PM". The text is held until the next call.
const char* gInfo_FormatTimeOfDay(std::uint32_t packed, std::uint8_t with_seconds);
