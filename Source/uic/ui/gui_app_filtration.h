#pragma once
// The filtration and deep-clean panel glue: how the filtration, filter
// service and deep-clean machines put a prompt on a vat's panel, how the
// filter menu starts a filtration, and where the panels' buttons go. Also the
// component check's numbered commands and button posts, and the cooks left
// before the next filtration.
//
// The wrappers run in the calling active object's thread (the panels take the
// GUI kit's lock); the entries and button handlers in the GUI task. Vats are
// 0 (left) and 1 (right, the only vat of a one-vat fryer); per-vat state of
// this module ignores vats above 1.

#include <cstdint>

// ---- show, close and set-time wrappers -------------------------------------------------------
// prompt: the panel's step. seconds: the count-down (0x7FFF shows "-:-").
void GUI_App_AutoFilter_Show(std::uint32_t prompt, std::uint8_t vat);
// Modes 0 and 1 close the panel; other modes leave it to a service sequence.
void GUI_App_AutoFilter_Close(std::uint8_t vat, std::uint32_t mode);
void GUI_App_AutoFilter_SetTime(std::uint8_t vat, std::uint32_t seconds);
// The oil quality in tenths of TPM as the filter board sent it.
void GUI_App_AutoFilter_SetTpm(std::uint8_t vat, std::uint32_t tenths);
void GUI_App_HideFilterReqWindow();
void GUI_App_MaintFilter_Show(std::uint8_t vat, std::uint32_t prompt);
// Panel closed, vat view powered off.
void GUI_App_MaintFilter_Close(std::uint8_t vat);
// Panel closed, back to the previous view.
void GUI_App_MaintFilter_Restore(std::uint8_t vat);
void GUI_App_MaintFilter_SetTime(std::uint8_t vat, std::uint32_t seconds);
void GUI_App_Dispose_Show(std::uint8_t vat, std::uint32_t prompt);
void GUI_App_Dispose_Done(std::uint8_t vat);
void GUI_App_Dispose_Close(std::uint8_t vat);
void GUI_App_Dispose_SetTime(std::uint8_t vat, std::uint32_t seconds);
void GUI_App_DrainToPan_Show(std::uint8_t vat, std::uint32_t prompt);
void GUI_App_DrainToPan_Cancel(std::uint8_t vat);
void GUI_App_DrainToPan_Close(std::uint8_t vat);
void GUI_App_DrainToPan_SetTime(std::uint8_t vat, std::uint32_t seconds);
void GUI_App_FillFromPan_Show(std::uint32_t prompt, std::uint8_t vat);
void GUI_App_FillFromPan_Close(std::uint8_t vat);
void GUI_App_FillFromPan_SetTime(std::uint8_t vat, std::uint32_t seconds);
void GUI_App_FillFromBulk_Show(std::uint32_t prompt, std::uint8_t vat);
void GUI_App_FillFromBulk_Close(std::uint8_t vat);
void GUI_App_TopOff_Show(std::uint32_t prompt, std::uint8_t vat);
void GUI_App_TopOff_Close(std::uint8_t vat);
void GUI_App_PanToWaste_Show(std::uint32_t prompt, std::uint8_t vat);
void GUI_App_PanToWaste_Close(std::uint8_t vat);
void GUI_App_PanToWaste_SetTime(std::uint8_t vat, std::uint32_t seconds);
// State 25 saves the panel's current step; any other state clears the vat's
// exit flag.
void GUI_App_DeepClean_Show(std::uint8_t vat, std::uint32_t state);
void GUI_App_DeepClean_Close(std::uint8_t vat);
void GUI_App_DeepClean_Restore(std::uint8_t vat);
void GUI_App_DeepClean_SetTime(std::uint8_t vat, std::uint32_t seconds);
void GUI_App_DeepClean_SetSavedState(std::uint32_t state, std::uint8_t vat);
std::uint32_t GUI_App_DeepClean_GetSavedState(std::uint8_t vat);
// Slot 1 set: the deep-clean panel buttons go to the deep-clean-exit machine.
void GUI_App_DeepClean_SetExitFlag(std::uint8_t slot, std::uint8_t value);
std::uint8_t GUI_App_DeepClean_GetExitFlag(std::uint8_t slot);

// ---- service passcode of a vat prompt ----------------------------------------------------------
// The keyboard closes, the keypad opens over the prompt with purpose 26 on a
// split fryer or 24 on a one-vat fryer for vat 1, 25 for vat 0, and the
// vat's request is pending.
void GUI_App_RequestServicePasscode(std::uint8_t vat);
std::uint8_t GUI_App_GetPasscodeRequested(std::uint8_t vat);
void GUI_App_ClearPasscodeRequested(std::uint8_t vat);

// ---- filter-menu entries -------------------------------------------------------------------------
// Each checks the fryer (blocked board, vat states, oil temperature, oil
// sensor, filter busy) and either requests the filtration of the kind from
// the filtration main machine, shows a filtration-error overlay (oil too
// cold, filter busy, vat busy) or does nothing.
void GUI_App_FilterMenu_OqsFilter(std::uint8_t vat);
void GUI_App_FilterMenu_Polish(std::uint8_t vat);
void GUI_App_FilterMenu_TopOff(std::uint8_t vat);
void GUI_App_FilterMenu_MaintFilter(std::uint8_t vat);
void GUI_App_FilterMenu_Dispose(std::uint8_t vat);
void GUI_App_FilterMenu_DrainToPan(std::uint8_t vat);
void GUI_App_FilterMenu_FillFromPan(std::uint8_t vat);
void GUI_App_FilterMenu_FillFromBulk(std::uint8_t vat);
void GUI_App_FilterMenu_PanToWaste(std::uint8_t vat);
void GUI_App_FilterMenu_DeepClean(std::uint8_t vat);
// The automatic filtration: refused with "FILTER BUSY" while the filter
// board reports an error, "OIL TOO COLD" below 310 F.
void GUI_App_FilterMenu_AutoFilter(std::uint8_t vat);
// (GUI_App_FilterMenu_Request16, the component check's entry, is in gui_app.h.)
// 1 after an entry showed an overlay; the overlay's OK restores the view.
std::uint8_t GUI_App_GetOverlayRestorePending();

// ---- panel buttons ---------------------------------------------------------------------------------
// Each posts UI_BUTTON_CONFIRM or UI_BUTTON_CANCEL to the machine that owns
// the running sequence.
void GUI_App_AutoFilter_ConfirmPressed();
void GUI_App_AutoFilter_CancelPressed();
void GUI_App_AutoFilter_YesPressed();
void GUI_App_MaintFilter_ConfirmPressed();
void GUI_App_MaintFilter_CancelPressed();
void GUI_App_MaintFilter_YesPressed();
void GUI_App_PanToWaste_ConfirmPressed();
void GUI_App_PanToWaste_CancelPressed();
void GUI_App_PanToWaste_YesPressed();
void GUI_App_Dispose_ConfirmPressed();
void GUI_App_Dispose_CancelPressed();
void GUI_App_Dispose_YesPressed();
void GUI_App_DrainToPan_ConfirmPressed();
void GUI_App_DrainToPan_YesPressed();
void GUI_App_DrainToPan_CancelPressed();
// Trigger mode 0: the filtration main machine; 1: the filter service; other: none.
void GUI_App_FillFromPan_ConfirmPressed();
void GUI_App_FillFromPan_CancelPressed();
// Trigger mode 0: the vat's deep-clean machine; 1: the filter service.
void GUI_App_FillFromBulk_ConfirmPressed(std::uint8_t vat);
void GUI_App_FillFromBulk_CancelPressed(std::uint8_t vat);
void GUI_App_FillFromBulk_HoldPressed(std::uint8_t vat);
void GUI_App_FillFromBulk_HoldReleased(std::uint8_t vat);
void GUI_App_TopOff_ConfirmPressed(std::uint8_t vat);
void GUI_App_TopOff_CancelPressed(std::uint8_t vat);
void GUI_App_TopOff_HoldPressed(std::uint8_t vat);
void GUI_App_TopOff_HoldReleased(std::uint8_t vat);
// Change-pad mode 1: the filtration main machine; else trigger mode 1: the
// filter service; else none.
void GUI_App_ChangeFilterPaper_ConfirmPressed();
void GUI_App_ChangeFilterPaper_CancelPressed();
// An overlay shown by a filter-menu entry: restores the vat's view instead.
void GUI_App_ChangeFilterPaper_OkPressed(std::uint8_t vat);
// Exit slot 1 set: vat 1's deep-clean-exit machine; else trigger mode 1: the
// vat's deep-clean machine; else none.
void GUI_App_DeepClean_ConfirmPressed(std::uint8_t vat);
void GUI_App_DeepClean_CancelPressed(std::uint8_t vat);
void GUI_DC_Ack_Pressed(std::uint8_t vat);
// The vat power key on the deep-clean panel (308 / 309 to the vat's
// deep-clean-exit machine) and on the auto-filtration or maintenance panel
// (399 / 400 to the machine that runs the filtration).
void GUI_App_DeepCleanExit_Request(std::uint8_t vat);
void GUI_App_PostFilterVatSig(std::uint8_t vat);

// ---- component check ---------------------------------------------------------------------------
// Commands 1..26: valve-board outputs 5, 7, 6, 8 on / off (1..8), the four
// filter-board output requests on / off (9..16; the output first, then the
// send flag), the heating board of vat 1 (17..22: heat test, blower, V
// relay), the oil-sensor relays of vat 1 and vat 0 (23..26). Other numbers do
// nothing.
void GUI_App_ComponentCheck_ExecCmd(std::uint32_t command);
// Forwards to the component check screen.
void GUI_App_ComponentCheck_Reset();
void GUI_App_ComponentCheck_OffCmd2();
void GUI_App_ComponentCheck_Cmd(std::uint8_t cmd);
void GUI_App_ComponentCheck_OffCmd16();
void GUI_App_ComponentCheck_OffCmd22();
void GUI_App_ComponentCheck_OffCmd20();
void GUI_App_ComponentCheck_OffCmd24();
// 1 for a while after the screen reported a command in progress.
void GUI_App_ComponentCheck_SetActive(std::uint8_t active);
std::uint8_t GUI_App_ComponentCheck_IsActive();
// The screen's buttons to the filtration main machine (the signal number).
void GUI_App_ComponentCheck_PostEvt358();
void GUI_App_ComponentCheck_PostEvt359();
void GUI_App_ComponentCheck_PostEvt360();
void GUI_App_ComponentCheck_PostEvt361();
void GUI_App_ComponentCheck_PostEvt362();
void GUI_App_ComponentCheck_PostEvt363();
void GUI_App_ComponentCheck_PostEvt364();
void GUI_App_ComponentCheck_PostEvt365();
void GUI_App_ComponentCheck_PostEvt366();
void GUI_App_ComponentCheck_PostEvt367();
void GUI_App_ComponentCheck_PostEvt368();
void GUI_App_ComponentCheck_PostEvt369();
void GUI_App_ComponentCheck_PostEvt370();
void GUI_App_ComponentCheck_PostEvt371();
void GUI_App_ComponentCheck_PostEvt372();
void GUI_App_ComponentCheck_PostEvt373();
void GUI_App_ComponentCheck_PostEvt375();
void GUI_App_ComponentCheck_PostEvt377();
void GUI_App_ComponentCheck_PostEvt378();
void GUI_App_ComponentCheck_PostEvt379();
void GUI_App_ComponentCheck_PostEvt380();
void GUI_App_ComponentCheck_PostEvt381();
void GUI_App_ComponentCheck_PostEvt382();
void GUI_App_ComponentCheck_PostEvt383();
void GUI_App_ComponentCheck_PostEvt384();

// ---- cooks to filter -------------------------------------------------------------------------------
// The cooks left before the next filter prompt; tempCount 0 counts only the
// stored weighted counter.
std::uint16_t GUI_calculateCooksDone(std::uint16_t tempCount);
// Stores the cooks left as the right vat's cooks to filter and sends them.
void GUI_App_UpdateCooksToFilter();
// After a filtration: the filter-due flags cleared and the vat's cooks and
// minutes to filter reloaded (vat 1's cooks sent to the other boards).
void GUI_App_ResetFilterCountdown(std::uint8_t vat);

// Every flag of this module back to its start (start-up and tests).
void GUI_App_Filtration_Reset();
