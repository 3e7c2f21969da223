#include "upgrade/swup_hmi.h"

#include <atomic>

namespace {
std::atomic<std::uint8_t> g_usb_uninitialised{0};
}  // namespace

// No upgrade HMI object exists yet.
QActive* SWUP_HMI_getAO() { return nullptr; }

std::uint8_t SWUP_HMI_isUsbUninitialised() { return g_usb_uninitialised.load(); }

void SWUP_HMI_setUsbUninitialised(std::uint8_t value) { g_usb_uninitialised.store(value); }
