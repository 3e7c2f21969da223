#include "ui/gui_app_upgrade.h"

#include "platform/trace.h"

#include <atomic>

namespace {
std::atomic<std::uint32_t> g_state{0};
}  // namespace

void GUI_App_SwUpgrade_ShowState(std::uint32_t state)
{
    g_state.store(state);
    UIC_TRACE("upgrade screen state %u", state);
}

std::uint32_t GUI_App_SwUpgrade_GetState() { return g_state.load(); }

void GUI_App_SwUpgrade_StartAfterVatOff() { UIC_TRACE("upgrade after vat off"); }

void GUI_App_SwUpgrade_Start() { UIC_TRACE("software upgrade start"); }
