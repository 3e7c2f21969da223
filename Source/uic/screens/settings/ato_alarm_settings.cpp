#include "screens/settings/ato_alarm_settings.h"

#include "platform/trace.h"

namespace {
constexpr std::uint32_t kAlarmMin = 1;
constexpr std::uint32_t kAlarmMax = 60;
}  // namespace

void gAtoDelayTime_SetValueText(std::uint32_t minutes) { UIC_TRACE("ato delay %u", minutes); }

// The range only: the screen stores the time when it is built.
std::uint8_t gAlarmTime_SetFromKeypad(std::uint8_t purpose, std::uint32_t value, const char* entry)
{
    UIC_TRACE("alarm time purpose %u value %u", purpose, value);
    const bool ok = entry != nullptr && entry[0] != '\0' && value >= kAlarmMin && value <= kAlarmMax;
    return ok ? 1 : 0;
}

void gAlarmSettings_Prepare() { UIC_TRACE("alarm settings prepared"); }
