/*
 * Keeps the upgrade screen's state number and a separate busy flag in two atomics, and turns plain
 * calls into signals for the upgrade HMI object or event flags for the upgrade task. Showing a
 * state stores it before the screen switch, so a reader such as the header bar's upgrade list
 * finds the new number. The busy flag does not follow the state by itself: it changes through its
 * own update and set calls or the reset.
 */
#include "ui/gui_app_upgrade.h"

#include "can/panel_messages.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/tasks.h"
#include "platform/trace.h"
#include "screens/settings/upgrade/usb_menu_operation.h"
#include "ui/screen_ids.h"
#include "ui/screen_router.h"
#include "upgrade/swup_hmi.h"
#include "upgrade/upgrade_task.h"

#include <atomic>

namespace {
std::atomic<std::uint32_t> g_state{0};
std::atomic<std::uint8_t> g_busy{0};

constexpr std::uint32_t kStateBusyFryer = 30;

// State 30, stored when a start is refused, lies between the ranges, so showing it switches no
// screen.
bool shows_upgrade_screen(std::uint32_t s)
{
    return (s >= 1 && s <= 28) || (s >= 31 && s <= 34) || (s >= 37 && s <= 57);
}
}  // namespace

void GUI_App_SwUpgrade_ShowState(std::uint32_t state)
{
    g_state.store(state);
    UIC_TRACE("upgrade screen state %u", state);
    if (state == 0)
        UI_SwitchScreenFrom(SCREEN_SOFTWARE_UPGRADE,
                            NVM_paramGetValue(SWUP_IMAGES_FROM_TRANSFER) == 1 ? SCREEN_HOME : SCREEN_DIAGNOSTICS);
    else if (shows_upgrade_screen(state))
        UI_SwitchScreenFrom(SCREEN_SOFTWARE_UPGRADE, SCREEN_SOFTWARE_UPGRADE);
}

std::uint32_t GUI_App_SwUpgrade_GetState() { return g_state.load(); }

void GUI_App_SwUpgrade_SetState(std::uint32_t state) { g_state.store(state); }

void GUI_App_SwUpgrade_Start()
{
    // Both conditions must hold: a busy fryer with another origin still gets the start signal. On
    // refusal nothing is posted, and the stored state is the only sign of it.
    if (CAN_isFryerBusy() == 1 && gUsbMenuOperation_GetUpgradeOrigin() == USB_ORIGIN_MENU_OPERATION) {
        g_state.store(kStateBusyFryer);
        return;
    }
    SWUP_HMI_post(SWUP_START_SIG);
}

void GUI_App_SwUpgrade_StartAfterVatOff()
{
    // Must come before the start, which reads the origin; if the fryer still reports busy, the
    // start ends in state 30.
    gUsbMenuOperation_SetUpgradeOrigin(USB_ORIGIN_MENU_OPERATION);
    GUI_App_SwUpgrade_Start();
}

void GUI_App_SwUpgrade_UpdateBusyFlag(std::uint32_t s)
{
    // States in neither list, such as 25, 30 or 52, keep the flag: going from 24 to 25 leaves 1,
    // from 7 to 25 leaves 0.
    const bool set = (s >= 1 && s <= 6) || (s >= 8 && s <= 24) || s == 26 || s == 32 || s == 33 || s == 34 ||
                     (s >= 37 && s <= 48) || s == 51 || (s >= 53 && s <= 57);
    if (set)
        g_busy.store(1);
    else if (s == 0 || s == 7 || s == 49 || s == 50)
        g_busy.store(0);
}

std::uint8_t GUI_App_SwUpgrade_IsBusy() { return g_busy.load(); }

void GUI_App_SwUpgrade_SetBusy(std::uint8_t value) { g_busy.store(value); }

void GUI_App_SwUpgrade_Reset()
{
    g_state.store(0);
    g_busy.store(0);
}

std::uint32_t GUI_App_SwUpgrade_GetProgress() { return 0; }

void GUI_App_SwUpgrade_PostEvt709() { SWUP_HMI_post(SWUP_CANCEL_SIG); }
void GUI_App_SwUpgrade_PostEvt710() { SWUP_HMI_post(SWUP_YES_SIG); }
void GUI_App_SwUpgrade_PostEvt714() { SWUP_HMI_post(SWUP_OK_SIG); }
void GUI_App_SwUpgrade_PostEvt765() { SWUP_HMI_post(SWUP_FILE_ERROR_ACK_SIG); }
void GUI_App_SwUpgrade_PostEvt766() { SWUP_HMI_post(SWUP_USB_ERROR_ACK_SIG); }
void confirmVatSelected() { SWUP_HMI_post(SWUP_CONFIRM_SIG); }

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
