// Stand-in for the component check screen: see component_check.h.

#include "screens/settings/component_check.h"

#include "platform/trace.h"
#include "ui/gui_app_filtration.h"
#include "ui/screen_ids.h"
#include "ui/screen_router.h"

#include <atomic>

namespace {
// Starts at the tech modes screen, so an exit before any caller has chosen a return screen still
// has a destination.
std::atomic<std::uint32_t> g_return{SCREEN_TECH_MODES};
}  // namespace

void gComponentCheck_SetReturnScreen(std::uint32_t screen) { g_return.store(screen); }
std::uint32_t gComponentCheck_GetReturnScreen() { return g_return.load(); }

void gComponentCheck_CloseAllValvesAndExit()
{
    UIC_TRACE("component check: all valves closed, leaving for %u", g_return.load());
    // The value is loaded a second time here, so a store that lands between the trace and the
    // switch changes where the screen goes but not what was traced.
    UI_SwitchScreen(g_return.load());
}

// Stand-ins for the filtration machine's entry points.
void gComponentCheck_ReadStatus() { UIC_TRACE("component check: status read"); }
void gComponentCheck_RefreshTexts() { UIC_TRACE("component check: rows redrawn"); }
void gComponentCheck_SendCmd(std::uint8_t command) { GUI_App_ComponentCheck_ExecCmd(command); }
// The off commands are fixed numbers handed to the same executor as gComponentCheck_SendCmd; no on
// or off state is kept here, so a repeated call sends the command again.
void gComponentCheck_SendOffCmd2() { GUI_App_ComponentCheck_ExecCmd(2); }
void gComponentCheck_SendOffCmd16() { GUI_App_ComponentCheck_ExecCmd(16); }
void gComponentCheck_LatchRelayOff() { GUI_App_ComponentCheck_ExecCmd(22); }
void gComponentCheck_BlowerRelayOff() { GUI_App_ComponentCheck_ExecCmd(20); }
void gComponentCheck_OilSensorRelayOff() { GUI_App_ComponentCheck_ExecCmd(24); }
