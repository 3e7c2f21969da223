#include "ui/keyboard.h"

#include "platform/trace.h"
#include "ui/keypad_entry.h"
#include "ui/popup_window.h"

namespace {
constexpr std::uint32_t kPopupRequest = 14;  // also shows a popup
std::uint32_t g_owner = 0;
std::uint32_t g_context = 4;
}  // namespace

int gEvKeypadEventHandler(std::size_t, const UiEvent* event)
{
    if (event == nullptr) return 1;
    switch (event->code) {
    case UI_EVT_POPUP:
    case kPopupRequest:
        g_owner = event->source;
        UI_ShowPopupWindow(static_cast<std::uint32_t>(event->argument), event->window);
        return 0;
    case UI_EVT_EXIT:
        UI_KeyboardClose();
        UI_PasscodeKeypadClose();
        return 0;
    default:
        return 1;
    }
}

void UI_KeyboardClose() { UIC_TRACE("keyboard closed"); }

// No keypad window exists until the keyboard windows do.
WM_HWIN UI_KeypadGetEditField() { return 0; }

std::uint32_t UI_KeyboardOwnerScreen() { return g_owner; }

std::uint32_t UI_KeyboardContext(std::uint8_t set, std::uint32_t context)
{
    if (set == 1) g_context = context;
    return g_context;
}
