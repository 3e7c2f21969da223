#include "can/gateway_messages.h"

#include "platform/trace.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace {

std::array<std::atomic<std::uint8_t>, CAN_UI_NODES> g_cbr_enable{};

}  // namespace

std::uint8_t CAN_CBRUpgradeSlaveEnableGet(std::uint8_t node)
{
    return node < g_cbr_enable.size() ? g_cbr_enable[node].load() : 0;
}

void CAN_CBRUpgradeSlaveEnableSet(std::uint8_t node, std::uint8_t value)
{
    if (node < g_cbr_enable.size())
        g_cbr_enable[node].store(value);
}

void CAN_CBRUpgradeSlaveEnableSetAll(std::uint8_t value)
{
    for (auto& e : g_cbr_enable)
        e.store(value);
}

std::uint8_t CAN_CBRUpgradeAnySlaveEnabled()
{
    return std::any_of(g_cbr_enable.begin() + 1, g_cbr_enable.end(), [](const auto& e) { return e.load() == 1; })
               ? 1
               : 0;
}

int CAN_Send_Gateway_Version_Request()
{
    UIC_TRACE("gateway version request");
    return 1;
}

// No gateway offer until its messages are received.
std::uint8_t CAN_SUINotifyMenuFlagGet() { return 0; }
std::uint8_t CAN_SUINotifySwFlagGet() { return 0; }
std::uint32_t CAN_SUISwUpgradeFlagGet() { return 0; }
