#include "screens/settings/basic_auto_filter.h"

#include <atomic>

namespace {

std::atomic<std::uint8_t> g_lane_config_from_service{0};

}  // namespace

std::uint8_t gBackButton_LaneConfigFromService(std::uint8_t value, std::uint8_t set)
{
    if (set == 1) g_lane_config_from_service.store(value);
    return g_lane_config_from_service.load();
}
