#pragma once
// The USB menu-operation screens: the menu operation list (40), whose one
// row starts the software-upgrade flow that copies a menu from a stick, and
// the upload start page (48) whose START leads to the shared progress
// screen. The upgrade origin tells the upgrade screens and the back button
// which menu the flow was started from.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

inline constexpr int USB_MENU_COPY_ID = 2595;
inline constexpr int USB_MENU_START_ID = 2677;

// Where a menu upgrade was started.
inline constexpr std::uint8_t USB_ORIGIN_NONE = 0;
inline constexpr std::uint8_t USB_ORIGIN_MENU_OPERATION = 1;
inline constexpr std::uint8_t USB_ORIGIN_EXPORT_LOGS = 2;

// Callable from any thread.
void gUsbMenuOperation_SetUpgradeOrigin(std::uint8_t origin);
std::uint8_t gUsbMenuOperation_GetUpgradeOrigin();
std::uint8_t gUsbMenuOperation_IsRowDisabled();
// The upload page's text line now (0 none).
std::uint16_t gUsbMenuUpload_LineText();

int gEvUsbMenuOperationHandler(std::size_t size, const UiEvent* event);
int gEvUsbMenuUploadHandler(std::size_t size, const UiEvent* event);
