// Stand-in for the component check screen: see component_check.h.

#include "screens/settings/component_check.h"

#include "platform/trace.h"
#include "ui/screen_ids.h"
#include "ui/screen_router.h"

#include <atomic>

namespace {
std::atomic<std::uint32_t> g_return{SCREEN_TECH_MODES};
}  // namespace

void gComponentCheck_SetReturnScreen(std::uint32_t screen) { g_return.store(screen); }
std::uint32_t gComponentCheck_GetReturnScreen() { return g_return.load(); }

void gComponentCheck_CloseAllValvesAndExit()
{
    UIC_TRACE("component check: all valves closed, leaving for %u", g_return.load());
    UI_SwitchScreen(g_return.load());
}
