#include "can/settings_messages.h"

#include "platform/trace.h"

#include <array>
#include <atomic>

namespace {

std::atomic<std::uint16_t> g_rec_count{0};
std::array<std::atomic<std::uint8_t>, CAN_SETTINGS_ECHO_NODES> g_echo{};

}  // namespace

std::uint16_t CAN_SettingsRecCountGet() { return g_rec_count.load(); }

void CAN_SettingsRecCountSet(std::uint16_t count) { g_rec_count.store(count); }

std::uint8_t CAN_SettingsEchoGet(std::uint8_t node) { return node < g_echo.size() ? g_echo[node].load() : 0; }

void CAN_SettingsEchoSet(std::uint8_t node, std::uint8_t count)
{
    if (node < g_echo.size())
        g_echo[node].store(count);
}

void CAN_SettingsEchoClear()
{
    for (auto& e : g_echo)
        e.store(0);
}

void CAN_CooksToFilterReset() { UIC_TRACE("cooks to filter reset"); }
