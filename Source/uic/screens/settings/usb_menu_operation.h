#pragma once
// The USB menu-operation screens. A stand-in with only the upgrade origin
// that the gateway's upgrade notices and remote configuration record, and
// the button that starts the menu upgrade, to be completed with the USB
// menu-operation screens.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

// Where a menu upgrade was started: 0 none, 1 the USB menu-operation screen,
// 2 the service diagnostics menu. Callable from any thread.
void gUsbMenuOperation_SetUpgradeOrigin(std::uint8_t origin);
std::uint8_t gUsbMenuOperation_GetUpgradeOrigin();

// Screen 40 (stand-in): the MENU UPGRADE button (origin 1).
int gEvUsbMenuOperationHandler(std::size_t size, const UiEvent* event);
