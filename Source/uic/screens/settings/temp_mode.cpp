// Stand-in for the temperature-unit screen: see temp_mode.h.

#include "screens/settings/temp_mode.h"

#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/trace.h"

#include <cstdint>

namespace {
constexpr std::uint8_t kSettingTemperatureMode = 15;
}  // namespace

void gTempMode_Toggle()
{
    const std::uint32_t mode = NVM_paramGetValue(TEMPERATURE_MODE);
    // Only 0 and 1 have an opposite: 0 writes 1 and 1 writes 0, while a stored 7 skips the write.
    if (mode <= 1) {
        const auto other = static_cast<std::uint16_t>(mode == 0 ? 1 : 0);
        NVM_paramSetNotify16(TEMPERATURE_MODE, &other, kSettingTemperatureMode);
    }
    // Outside the range check, so the flag is raised even when no unit was written.
    NVM_paramSetValue(SYSTEM_SETTINGS_SEND_PENDING, 1);
}

void gTempMode_RefreshRowText() { UIC_TRACE("temperature mode row text"); }
