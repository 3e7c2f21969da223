// Stand-in for the USB menu-operation screens: see usb_menu_operation.h.

#include "screens/settings/usb_menu_operation.h"

#include <atomic>

namespace {
std::atomic<std::uint8_t> g_origin{0};
}  // namespace

void gUsbMenuOperation_SetUpgradeOrigin(std::uint8_t origin) { g_origin.store(origin); }

std::uint8_t gUsbMenuOperation_GetUpgradeOrigin() { return g_origin.load(); }
