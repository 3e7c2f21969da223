#include "ui/gui_app_upgrade.h"

#include "platform/tasks.h"
#include "platform/trace.h"
#include "upgrade/upgrade_task.h"

#include <atomic>

namespace {
std::atomic<std::uint32_t> g_state{0};
std::atomic<std::uint8_t> g_busy{0};
}  // namespace

std::uint8_t GUI_App_SwUpgrade_IsBusy() { return g_busy.load(); }

void GUI_App_SwUpgrade_SetBusy(std::uint8_t busy) { g_busy.store(busy); }

void GUI_App_SwUpgrade_ShowState(std::uint32_t state)
{
    g_state.store(state);
    UIC_TRACE("upgrade screen state %u", state);
}

std::uint32_t GUI_App_SwUpgrade_GetState() { return g_state.load(); }

void GUI_App_SwUpgrade_StartAfterVatOff() { UIC_TRACE("upgrade after vat off"); }

namespace {
void raise(OsEventFlags request) { os_evt_set(request, tasks().upgrade.load()); }
}  // namespace

void GUI_App_UpgradeTask_MenuUsbStart() { raise(OS_EVT_SWUL_USB_LOAD); }
void GUI_App_UpgradeTask_NodeUpgrade() { raise(OS_EVT_SWUL_NODE_UPGRADE); }
void GUI_App_UpgradeTask_CloneUpgrade() { raise(OS_EVT_SWUL_CLONE_UPGRADE); }
void GUI_App_UpgradeTask_CloneCopyFlash() { raise(OS_EVT_SWUL_CLONE_UPGRADE_COPY_FLASH); }
void GUI_App_UpgradeTask_SignalResult() { raise(OS_EVT_SWUL_RESULT); }
void GUI_App_UpgradeTask_CloneStart() { raise(OS_EVT_SWUL_MENU_CLONE); }
void GUI_App_UpgradeTask_CbrNodeUpgrade() { raise(OS_EVT_MENUCONNECT_COPY_FLASH); }
void GUI_App_UpgradeTask_MenuUsbInit() { raise(OS_EVT_MENU_UPGRADE_USB_INIT); }
void GUI_App_UpgradeTask_MenuFromGateway() { raise(OS_EVT_SWUL_GATEWAY_LOAD); }
void GUI_App_UpgradeTask_MenuFromGatewayInit() { raise(OS_EVT_MENU_UPGRADE_GATEWAY_INIT); }
void GUI_App_SwUpgrade_Start() { UIC_TRACE("software upgrade start"); }
