/*
 * Stores the enable or disable choice of basic auto filter, and keeps one flag about how the lane
 * configuration was entered. A choice writes its parameters first and sends the system settings
 * last, so the message follows the new values. The flag is atomic, and one function both sets and
 * reads it.
 */
#include "screens/settings/basic_auto_filter.h"

#include "can/can_send.h"
#include "params/param_ids.h"
#include "platform/trace.h"

#include <atomic>

namespace {
// Setting ids of the change notices.
constexpr std::uint8_t kSettingBasicAutoFilter = 143;
constexpr std::uint8_t kSettingAtoType = 133;
constexpr std::int8_t kAtoTypeBasicAutoFilter = 1;

std::atomic<std::uint8_t> g_lane_config_from_service{0};

void store_notify(ParamId id, std::int8_t value, std::uint8_t setting) { NVM_paramSetNotify8(id, &value, setting); }
}  // namespace

void gBasicAutoFilter_ApplyFryerTypeDefaults(std::uint32_t button)
{
    if (button == BASIC_AUTO_FILTER_ENABLE_BUTTON) {
        store_notify(BASIC_AUTO_FILTER, 1, kSettingBasicAutoFilter);
        NVM_paramSetValue(ATO_ENABLE_LEFT, 0);
        NVM_paramSetValue(ATO_ENABLE, 0);
        store_notify(ATO_TYPE, kAtoTypeBasicAutoFilter, kSettingAtoType);
    } else if (button == BASIC_AUTO_FILTER_DISABLE_BUTTON) {
        // Disabling leaves the top-off parameters as they are; what enabling cleared is not put
        // back.
        store_notify(BASIC_AUTO_FILTER, 0, kSettingBasicAutoFilter);
    } else {
        return;
    }
    CAN_Send_System_Settings_Cmd();
}

std::uint8_t gBackButton_LaneConfigFromService(std::uint8_t value, std::uint8_t set)
{
    // For a set other than 1 the value is ignored.
    if (set == 1) g_lane_config_from_service.store(value);
    return g_lane_config_from_service.load();
}

void gBasketLift_Prepare() { UIC_TRACE("basket lift prepared"); }
