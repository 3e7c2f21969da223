#pragma once
// The USB menu-operation screens. A stand-in with only the upgrade origin
// that the gateway's upgrade notices and remote configuration record, to be
// completed with the USB menu-operation screens.

#include <cstdint>

// Where a menu upgrade was started: 0 none, 1 the USB menu-operation screen,
// 2 the service diagnostics menu. Callable from any thread.
void gUsbMenuOperation_SetUpgradeOrigin(std::uint8_t origin);
std::uint8_t gUsbMenuOperation_GetUpgradeOrigin();
