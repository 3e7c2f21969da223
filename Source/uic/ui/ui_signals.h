#pragma once
// Signals the user interface posts and publishes to the active objects, and
// their events. Numbers are one program-wide numbering; the prompt buttons
// (693, 694) and the lane-product request (317) are the vat managers'
// signals, in vat_signals.h.

#include "control/vat/vat_signals.h"
#include "qf/qf.h"

#include <cstdint>

// GUI_COOK_REQUEST_SIG published with the value.
struct GuiCookRequestEvent : QEvt {
    std::uint16_t value;
};
static_assert(qf::PoolEvent<GuiCookRequestEvent>);
