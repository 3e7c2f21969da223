/*
 * Keeps the night filter time as two texts, hours and minutes, which the setters format and the
 * getters parse back into numbers; no range is checked here.
 */
#include "screens/settings/night_filter.h"

#include "ui/text_utils.h"

#include <array>
#include <cstdio>

namespace {
constexpr std::size_t kTextSize = 12;
std::array<char, kTextSize> g_hours{};
std::array<char, kTextSize> g_minutes{};

void set_text(std::array<char, kTextSize>& text, std::uint32_t value)
{
    // Pads to two digits, so 7 is kept as "07".
    std::snprintf(text.data(), text.size(), "%02u", static_cast<unsigned>(value));
}
}  // namespace

void gNightFilterTime_SetHoursText(std::uint32_t hours) { set_text(g_hours, hours); }
void gNightFilterTime_SetMinutesText(std::uint32_t minutes) { set_text(g_minutes, minutes); }
std::uint32_t gNightFilterTime_GetHours() { return UI_DecimalTextToInt(g_hours.data()); }
std::uint32_t gNightFilterTime_GetMinutes() { return UI_DecimalTextToInt(g_minutes.data()); }
