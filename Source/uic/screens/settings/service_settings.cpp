/*
 * Keeps one flag in an atomic, readable from any task, and requests program mode over CAN once the
 * flag has been stored.
 */
#include "screens/settings/service_settings.h"

#include "can/can_send.h"

#include <atomic>

namespace {
constexpr std::uint8_t kProgramEnter = 0;
constexpr std::uint8_t kServiceLevel = 2;
std::atomic<std::uint8_t> g_hide_connectivity{0};
}  // namespace

void gServiceSettings_EnterProgramMode(std::uint8_t hide_connectivity)
{
    g_hide_connectivity.store(hide_connectivity);
    CAN_Send_ProgramMode(kProgramEnter, kServiceLevel);
}

std::uint8_t gServiceSettings_IsConnectivityHidden() { return g_hide_connectivity.load(); }
