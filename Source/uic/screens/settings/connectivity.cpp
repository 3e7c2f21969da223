#include "screens/settings/connectivity.h"

#include "platform/fryer_config.h"

#include <atomic>
#include <cstring>

namespace {
std::atomic<std::uint8_t> g_ntp_status{0};
}

void gConnectivity_InitNtpStatus()
{
    const char* ntp = getConfigString(CFG_NTP);
    const bool on = ntp != nullptr && std::strcmp(ntp, "Enable") == 0 && getNetworkMode() > NETWORK_MODE_DISABLED;
    g_ntp_status.store(on ? 1 : 0);
}

void gConnectivity_SetNtpStatus(std::uint8_t flag) { g_ntp_status.store(flag); }

std::uint8_t gConnectivity_GetNtpStatus() { return g_ntp_status.load(); }
