#include "screens/settings/auto_menu_upgrade.h"

#include "can/can_send.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/trace.h"
#include "ui/popups.h"
#include "ui/screen_ids.h"
#include "ui/text_utils.h"

#include <array>
#include <cstdio>

namespace {
constexpr std::uint8_t kFirstHoursPurpose = 57;
constexpr std::uint8_t kFirstMinutesPurpose = 65;
constexpr std::uint8_t kLastMinutesPurpose = 72;
constexpr std::uint8_t kGroups = 8;
constexpr std::uint32_t kParamOffset = 460;
constexpr std::uint32_t kSettingOffset = 54;
constexpr std::uint8_t kNoTime = 255;
constexpr std::uint8_t kSettingUpgradeHour = 154;
constexpr std::uint8_t kSettingUpgradeMinute = 155;
constexpr std::uint8_t kPopupUpgradeTime = 63;
constexpr std::uint32_t kHoursMax = 23;
constexpr std::uint32_t kMinutesMax = 59;
constexpr std::size_t kTextSize = 12;
std::array<char, kTextSize> g_hours{};
std::array<char, kTextSize> g_minutes{};
// Hours of groups 1..8, then their minutes.
std::array<std::array<char, kTextSize>, 2 * kGroups> g_fields{};

void set_text(std::array<char, kTextSize>& text, std::uint32_t value)
{
    std::snprintf(text.data(), text.size(), "%u", static_cast<unsigned>(value));
}
}  // namespace

std::uint8_t gAutoMenuChange_SetTimeFromKeypad(std::uint8_t purpose, std::uint32_t value, const char*)
{
    if (purpose < kFirstHoursPurpose || purpose > kLastMinutesPurpose) return 0;
    if (value > (purpose >= kFirstMinutesPurpose ? kMinutesMax : kHoursMax)) return 0;
    const auto v = static_cast<std::int8_t>(value);
    NVM_paramSetNotify8(static_cast<ParamId>(purpose + kParamOffset), &v,
                        static_cast<std::uint8_t>(purpose + kSettingOffset));
    set_text(g_fields[static_cast<std::size_t>(purpose - kFirstHoursPurpose)], value);
    return 1;
}

const char* gAutoMenuChange_FieldText(std::uint8_t group, bool minutes)
{
    if (group < 1 || group > kGroups) return "";
    return g_fields[static_cast<std::size_t>(group - 1 + (minutes ? kGroups : 0))].data();
}

void gAutoSwUpgradeTime_Save()
{
    std::uint32_t hours = gAutoSwUpgradeTime_GetHours();
    std::uint32_t minutes = gAutoSwUpgradeTime_GetMinutes();
    UI_ShowPopup(SCREEN_AUTO_SW_UPGRADE_TIME, kPopupUpgradeTime);
    if (hours == 0 && minutes == 0) hours = minutes = kNoTime;
    const auto h = static_cast<std::int8_t>(hours);
    const auto m = static_cast<std::int8_t>(minutes);
    NVM_paramSetNotify8(AUTO_UPGRADE_TIME_HR, &h, kSettingUpgradeHour);
    NVM_paramSetNotify8(AUTO_UPGRADE_TIME_MIN, &m, kSettingUpgradeMinute);
    CAN_Send_OilRotationSettings();
}

void gAutoSwUpgradeTime_SetHoursText(std::uint32_t hours) { set_text(g_hours, hours); }
void gAutoSwUpgradeTime_SetMinutesText(std::uint32_t minutes) { set_text(g_minutes, minutes); }
std::uint32_t gAutoSwUpgradeTime_GetHours() { return UI_DecimalTextToInt(g_hours.data()); }
std::uint32_t gAutoSwUpgradeTime_GetMinutes() { return UI_DecimalTextToInt(g_minutes.data()); }
