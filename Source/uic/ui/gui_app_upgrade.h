#pragma once
// The GUI application interface of the software upgrade. Only what the
// deferred UI action, the header bar, the vat managers and the upgrade
// objects need so far (the start after a vat switched off only traces);
// completed with the upgrade glue.

#include <cstdint>

// Stores the software-upgrade screen state and shows its screen (GUI task).
void GUI_App_SwUpgrade_ShowState(std::uint32_t state);
// The upgrade-busy flag that the pop-ups and views test before acting
// (any thread). Stand-in: only the flag, set directly, until the upgrade
// screen updates it with its states.
std::uint8_t GUI_App_SwUpgrade_IsBusy();
void GUI_App_SwUpgrade_SetBusy(std::uint8_t busy);
// The software-upgrade screen state shown last.
std::uint32_t GUI_App_SwUpgrade_GetState();
// Starts the software upgrade (the upgrade HMI's start signal). A stand-in
// until the upgrade glue exists: it is only traced.
void GUI_App_SwUpgrade_Start();
// Starts the software upgrade with the USB menu-upgrade origin, once the
// vat was switched off.
void GUI_App_SwUpgrade_StartAfterVatOff();

// Each raises one request of the upgrade task (upgrade/upgrade_task.h):
// load every image from the stick, install on this board, send the images
// to the other boards, install the received images, pause 3 s for the
// sequencer, send the menu package, install the menu package, check the
// menu file chosen on the stick, load every image from the gateway folder,
// check the gateway folder's menu file.
void GUI_App_UpgradeTask_MenuUsbStart();
void GUI_App_UpgradeTask_NodeUpgrade();
void GUI_App_UpgradeTask_CloneUpgrade();
void GUI_App_UpgradeTask_CloneCopyFlash();
void GUI_App_UpgradeTask_SignalResult();
void GUI_App_UpgradeTask_CloneStart();
void GUI_App_UpgradeTask_CbrNodeUpgrade();
void GUI_App_UpgradeTask_MenuUsbInit();
void GUI_App_UpgradeTask_MenuFromGateway();
void GUI_App_UpgradeTask_MenuFromGatewayInit();
