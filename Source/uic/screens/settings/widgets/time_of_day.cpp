/*
 * Unpacks a time from the three low bytes of a word, fits the hour to the TIME_FORMAT parameter
 * and prints it into one static buffer that each call overwrites.
 */
#include "screens/settings/widgets/time_of_day.h"

#include "params/param_ids.h"
#include "platform/trace.h"
#include "ui/ui_text.h"

#include <cstdio>

namespace {
constexpr std::uint32_t kTwentyFourHours = 0;  // TIME_FORMAT
constexpr unsigned kNoon = 12;
char g_time[32] = "";
}  // namespace

const char* gInfo_FormatTimeOfDay(std::uint32_t packed, std::uint8_t with_seconds)
{
    const unsigned second = packed & 0xFFU;
    const unsigned minute = (packed >> 8) & 0xFFU;
    unsigned hour = (packed >> 16) & 0xFFU;
    // Stays empty in 24-hour mode, where the text still ends in the format's blank, as in "09:05
    // ".
    const char* suffix = "";
    if (NVM_paramGetValue(TIME_FORMAT) != kTwentyFourHours) {
        suffix = UI_GetText(hour >= kNoon ? UI_TEXT_PM : UI_TEXT_AM);
        hour = hour % kNoon == 0 ? kNoon : hour % kNoon;
    }
    if (with_seconds != 0) {
        std::snprintf(g_time, sizeof g_time, "%02u:%02u:%02u %s", hour, minute, second, suffix);
    } else {
        std::snprintf(g_time, sizeof g_time, "%02u:%02u %s", hour, minute, suffix);
    }
    return g_time;
}
