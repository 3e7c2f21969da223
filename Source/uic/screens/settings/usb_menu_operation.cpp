// Stand-in for the USB menu-operation screens: see usb_menu_operation.h.

#include "screens/settings/usb_menu_operation.h"

#include "screens/settings/sw_upgrade.h"

#include <atomic>

namespace {
std::atomic<std::uint8_t> g_origin{0};
}  // namespace

void gUsbMenuOperation_SetUpgradeOrigin(std::uint8_t origin) { g_origin.store(origin); }

std::uint8_t gUsbMenuOperation_GetUpgradeOrigin() { return g_origin.load(); }

int gEvUsbMenuOperationHandler(std::size_t size, const UiEvent* event)
{
    constexpr std::uint16_t kTitle = 360;       // USB - MENU OPERATION
    constexpr std::uint16_t kMenuUpgrade = 956;  // MENU UPGRADE
    return gSwUpgrade_EntryScreen(size, event, kTitle, kMenuUpgrade, 1);
}
