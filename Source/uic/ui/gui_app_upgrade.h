#pragma once
// The GUI application interface of the software upgrade: the upgrade screen
// state and the switch it causes, the busy flag derived from it, the
// progress value, the starts, the buttons that post to the upgrade HMI
// object, and the request flags of the upgrade task. The state is written
// by the upgrade object (through the deferred UI slot) and by the GUI task;
// the last write wins. Posts and flags run in the caller's thread.

#include <cstdint>

// Stores the software-upgrade screen state and shows its screen (GUI task):
// 0 leaves for the home screen (parameter 746 set) or the diagnostics
// screen; 1-28, 31-34 and 37-57 show the upgrade screen; others only store.
void GUI_App_SwUpgrade_ShowState(std::uint32_t state);
// The software-upgrade screen state shown last.
std::uint32_t GUI_App_SwUpgrade_GetState();
// Only stores the state (tests and the screen's own buttons).
void GUI_App_SwUpgrade_SetState(std::uint32_t state);
// Starts an upgrade (706 to the HMI object); with the fryer busy and the
// menu-upgrade origin 1 only state 30 is stored.
void GUI_App_SwUpgrade_Start();
// Starts the software upgrade with the USB menu-upgrade origin, once the
// vat was switched off.
void GUI_App_SwUpgrade_StartAfterVatOff();

// The upgrade-busy flag the cook views and filtration panels test.
void GUI_App_SwUpgrade_UpdateBusyFlag(std::uint32_t state);
std::uint8_t GUI_App_SwUpgrade_IsBusy();
void GUI_App_SwUpgrade_SetBusy(std::uint8_t value);
// State 0 and not busy (GUI_App_Reset).
void GUI_App_SwUpgrade_Reset();
// The progress value the initiating screen's ring shows.
std::uint32_t GUI_App_SwUpgrade_GetProgress();

// The buttons' events to the upgrade HMI object.
void GUI_App_SwUpgrade_PostEvt709();
void GUI_App_SwUpgrade_PostEvt710();
void GUI_App_SwUpgrade_PostEvt714();
void GUI_App_SwUpgrade_PostEvt765();
void GUI_App_SwUpgrade_PostEvt766();
void confirmVatSelected();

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
