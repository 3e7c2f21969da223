#pragma once
// Signals the user interface posts and publishes to the active objects, and
// their events. Numbers are one program-wide numbering.

#include "qf/qf.h"

#include <cstdint>

// The buttons of the vat views' prompts and of the system error popup.
inline constexpr QSignal UI_BUTTON_CONFIRM = 693;
inline constexpr QSignal UI_BUTTON_CANCEL = 694;
// A lane's product changed (published with the value).
inline constexpr QSignal GUI_COOK_REQUEST_SIG = 317;

struct GuiCookRequestEvent : QEvt {
    std::uint16_t value;
};
static_assert(qf::PoolEvent<GuiCookRequestEvent>);
