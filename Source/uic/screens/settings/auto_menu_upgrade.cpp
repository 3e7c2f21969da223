/*
 * Checks keypad times against an hour or minute limit and keeps the upgrade time as two decimal
 * texts. The setters format a number into a shared buffer and the getters parse the same buffer
 * back, so the texts are the only copy. The range check does not touch the buffers.
 */
#include "screens/settings/auto_menu_upgrade.h"

#include "platform/trace.h"
#include "ui/text_utils.h"

#include <array>
#include <cstdio>

namespace {
constexpr std::uint8_t kFirstMinutesPurpose = 65;
constexpr std::uint32_t kHoursMax = 23;
constexpr std::uint32_t kMinutesMax = 59;
// The largest 32-bit number has ten digits, so with the terminator 11 of the 12 bytes are used.
constexpr std::size_t kTextSize = 12;
std::array<char, kTextSize> g_hours{};
std::array<char, kTextSize> g_minutes{};

void set_text(std::array<char, kTextSize>& text, std::uint32_t value)
{
    std::snprintf(text.data(), text.size(), "%u", static_cast<unsigned>(value));
}
}  // namespace

// The ranges only: the screen stores the times when it is built.
std::uint8_t gAutoMenuChange_SetTimeFromKeypad(std::uint8_t purpose, std::uint32_t value, const char*)
{
    UIC_TRACE("auto menu change purpose %u value %u", purpose, value);
    return value <= (purpose >= kFirstMinutesPurpose ? kMinutesMax : kHoursMax) ? 1 : 0;
}

void gAutoSwUpgradeTime_SetHoursText(std::uint32_t hours) { set_text(g_hours, hours); }
void gAutoSwUpgradeTime_SetMinutesText(std::uint32_t minutes) { set_text(g_minutes, minutes); }
std::uint32_t gAutoSwUpgradeTime_GetHours() { return UI_DecimalTextToInt(g_hours.data()); }
std::uint32_t gAutoSwUpgradeTime_GetMinutes() { return UI_DecimalTextToInt(g_minutes.data()); }

void gAutoMenuChange_Prepare() { UIC_TRACE("auto menu change prepared"); }
