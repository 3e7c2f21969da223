#pragma once
// The GUI application interface: the narrow glue between the screens and the
// active objects. Screens call it to post events to the vat, filtration and
// main machines or to drive outputs; the active objects call it to change
// what the cook views show or to read small pieces of UI state. Every
// function runs in its caller's thread (the GUI task for button handlers, an
// active object's thread for requests from the machines). Events are static
// events posted with the must-succeed margin.
//
// Vat index rule: a query or request for vat v uses v on a split fryer and
// vat 1 (the only one) on a one-vat fryer; vat ids above 1 on a split fryer
// name no vat.
//
// The application flags and the E41 record are in app_flags.h, the valve
// errors in gui_app_valves.h, the upgrade glue in gui_app_upgrade.h, the
// filtration panels' glue in gui_app_filtration.h.

#include "ui/app_flags.h"
#include "ui/gui_app_filtration.h"
#include "ui/gui_app_upgrade.h"
#include "ui/gui_app_valves.h"

#include <cstdint>

// ---- temperatures and set points (whole degrees F) --------------------------
// The vat's temperature: the heating board's reading / 10, truncated.
std::int32_t GUI_App_GetActualTemp(std::uint8_t vat);
// The same; the copy the active objects call. A one-vat fryer reads vat 1's
// boards whatever the argument, in this and every reading below.
std::int32_t GUI_App_GetActualTempAO(std::uint8_t vat);
// 0 while the vat manager's state is 0 (off), else the board's set point.
std::int32_t GUI_App_GetSetPointTemp(std::uint8_t vat);
// The heating board's second (top-off) probe; 360 in demo mode.
std::int32_t GUI_App_GetAtoRtdTemp(std::uint8_t vat);
// The valve board's AIF probe temperature of the vat; 360 in demo mode.
std::int32_t GUI_App_GetAifRtdTemp(std::uint8_t vat);
// 1 when the temperature is below the set point minus 44 F while the vat
// cooks (state 9), minus 14 F otherwise.
std::uint8_t GUI_App_IsFarBelowSetPoint(std::uint8_t vat);
// 1 when the temperature is at or above the set point minus 45 F while the
// vat cooks, minus 15 F otherwise.
std::uint8_t GUI_App_IsNearSetPoint(std::uint8_t vat);
// Far below the set point: 2 with LOW_TEMP_ALARM 1, else 3; otherwise 3.
std::uint8_t GUI_App_GetVatTempStatus(std::uint8_t vat);
// 1 when equal in F or in whole degrees C (0 C at or below 32 F).
std::uint8_t GUI_App_TempEqualInCelsius(std::int32_t a, std::int32_t b);
// The vat manager's state code of the vat.
std::uint8_t Get_Current_Vat_Status(std::uint8_t vat);
// 1 when the vat may take part in a filtration.
std::uint8_t GUI_App_IsVatOnForFilter(std::uint8_t vat);
// Unchanged with TEMPERATURE_MODE non-zero, else in whole degrees C.
std::int32_t GUI_App_ToDisplayTemp(std::int32_t fahrenheit);
// The vat's temperature from its heating board (vat 1 on a one-vat fryer).
std::int32_t GUI_App_GetActualTempView(std::uint8_t vat);

// ---- switching and keys ---------------------------------------------------
// Publishes the vat's on/off key when it is off and the other vat is not
// filtering (state 8).
void GUI_App_SwitchVatOn(std::uint8_t vat);
// Deletes the vat's power key; publishes its on/off key and shows the
// powered-off view unless the vat is off or filtering from off.
void GUI_App_SwitchVatOff(std::uint8_t vat);
// The same, but the vat told directly instead of by its key: the vat is off
// before any event posted after this call reaches it, and no key arrives
// late at the vat's UI machine (which would take it, the vat being off by
// then, as a power-on).
void GUI_App_TurnVatOff(std::uint8_t vat);
// The cancel key (8, 6, 11, 23, 32, 34, ... 46) and the tap key (9, 15, 10,
// 16, 31, 33, ... 45) of a basket 0..11; other baskets do nothing.
void GUI_App_PressLaneKey(std::uint32_t basket);
void GUI_App_PressLaneAltKey(std::uint32_t basket);
// The total seconds of the basket's cook, shown by its lane.
void GUI_App_SetBasketLaneValue(std::uint32_t basket, std::int32_t seconds);
// 1 when the vat manager's state is 1, 2 when it is 10, else 3.
std::uint8_t GUI_App_GetVatPowerState(std::uint8_t vat);

// ---- vat-view errors and their buttons -------------------------------------
void GUI_App_VatError_Show(std::uint32_t code, std::uint8_t vat, std::uint32_t detail);
void GUI_App_VatError_Clear(std::uint32_t code, std::uint8_t vat);
// Maps a main-supervisor error kind to its vat-view code and shows / clears it.
void GUI_App_SystemError_Show(std::uint32_t kind, std::uint8_t vat, std::uint32_t detail);
void GUI_App_SystemError_Clear(std::uint32_t kind, std::uint8_t vat);
void GUI_App_ErrorConfirmPressed(std::uint8_t vat);
void GUI_App_E65ConfirmPressed();
void GUI_App_E65CancelPressed();
// The melt bypass: signal 493 to the vat manager.
void GUI_App_VatPostSig493(std::uint8_t vat);

// ---- system error popup and the main supervisor ---------------------------
// The supervisor's error kinds mapped to pop-up kinds (2 -> 24, 5 -> 26,
// 6 -> 29, 7 -> 30, 8 -> 31, 24 -> 22, others as they are): step 0, service
// required (step 1), step 2 ("fixed?").
void GUI_App_SystemErrorPopup_Show(std::uint32_t kind);
void GUI_App_SystemErrorPopup_ServiceRequired(std::uint32_t kind);
void GUI_App_SystemErrorPopup_Clear(std::uint32_t kind);
void GUI_App_SystemErrorPopup_Refresh();
void GUI_App_MainConfirmPressed();
void GUI_App_SystemErrorPopup_OkPressed();
void GUI_App_MainCancelPressed();
void GUI_App_RaiseError8();
void GUI_App_RaiseVatError15(std::uint8_t vat);
// The error-screen flag of the main supervisor.
std::uint8_t GUI_App_GetMainState();

// ---- products ----------------------------------------------------------------
// Applies a product's set point to a vat (see the source for the steps).
void GUI_App_ApplyProductSetPoint(std::uint8_t vat, std::uint8_t product);
// The product whose set point was applied last (255 before the first).
std::uint8_t GUI_App_GetLastAppliedProduct();
// Publishes GUI_COOK_REQUEST_SIG (317) with the value.
void GUI_App_PublishProductUpdate(std::uint16_t value);
void GUI_App_SetProductUpdateFlag();
std::uint8_t GUI_App_GetProductUpdateFlag();
void GUI_App_ReadBoardUsageCounters();
void GUI_App_ResetUsageCounters();
// Opens a menu screen from the home screen unless a cook holds it there.
void GUI_App_GoToMenuScreen(std::uint32_t screen);

// ---- heat indicator, areas and vat views ------------------------------------
void GUI_App_HeatIndicator_Show(std::uint8_t vat);
void GUI_App_HeatIndicator_Remove(std::uint8_t vat);
std::uint8_t GUI_App_HeatIndicator_IsShown(std::uint8_t vat);
// Marks the vat's heat-indicator area / error-icon area for redraw.
void GUI_App_InvalidateVatArea(std::uint8_t vat);
void GUI_App_InvalidateVatErrorArea(std::uint8_t vat);
// Lays out the press-and-hold view for a new value and redraws the vat's half.
void GUI_App_UpdateVatHoldView(std::uint8_t vat, std::uint32_t value);
void GUI_App_VatView_ShowValveCheck(std::uint8_t vat);
void GUI_App_CloseReturnValves(std::uint8_t vat);
// Enables the product icon button of the lane that shows the basket.
void GUI_App_ClearBasketLaneFlag(std::uint32_t basket);

// ---- press-and-hold fill, high-limit test ------------------------------------
void GUI_App_ManualFill_HoldPressed(std::uint8_t vat);
void GUI_App_ManualFill_HoldReleased(std::uint8_t vat);
void GUI_App_VatUi_Request490All();
void GUI_App_VatUi_PostSig490(std::uint8_t vat);
std::uint8_t GUI_App_VatUi_Poll(std::uint8_t vat);

// ---- energy saving ---------------------------------------------------------------
void GUI_App_EnergySaver_Enter(std::uint8_t vat);
void GUI_App_EnergySaver_Exit(std::uint8_t vat);
void GUI_App_EnergySaver_ShowAndTime(std::uint8_t vat);
void GUI_App_EnergySaver_Show(std::uint8_t vat, std::uint32_t mode);
void GUI_App_EnergySaver_Activate(std::uint8_t vat);
void GUI_App_EnergySaver_Timer_Cb_Right();
void GUI_App_EnergySaver_Timer_Cb_Left();

// ---- manual filtration -------------------------------------------------------------
std::uint16_t GUI_App_GetValveState(std::uint8_t valve);
void GUI_App_ManualFilter_StartPressed();
void GUI_App_ManualFilter_Refresh();
std::uint32_t GUI_App_ManualFilter_GetReturnMode();
std::uint8_t GUI_App_ManualFilter_GetTimerSlot();
void GUI_App_ManualFilter_Enter(std::uint32_t mode);
void GUI_App_ManualFilter_DriveValve(std::uint32_t button, std::uint32_t value);
void GUI_App_ManualFilter_Timeout_Cb();

// ---- filtration entries ------------------------------------------------------------
void GUI_App_FilterMenu_Request16();
void GUI_App_FiltrationError_ShowKind2();
void GUI_App_ComponentCheck_CloseAllValves();
void GUI_App_ComponentCheck_Refresh();
void GUI_App_SelectHomeLayout();

// ---- shared flags and small state -----------------------------------------------
// Which machine gets the filtration panel buttons: 0 the filtration main
// machine, 1 the filter-service machine.
void GUI_App_SetTriggerMode(std::uint32_t mode);
std::uint32_t GUI_App_GetTriggerMode();
void GUI_App_SetVatStatusFlag(std::uint8_t vat, std::uint8_t value);
std::uint8_t GUI_App_GetVatFilterStatus(std::uint8_t vat);
// The filter-busy flag, non-zero while a filtration runs on this board.
void setFilterstatus(std::uint32_t value);
std::uint32_t getFilterstatus();
int GUI_App_IsOnHomeScreen();
std::uint8_t GUI_App_IsOtherVatFiltering(std::uint8_t vat);
// The view a vat returns to (index 0 on a one-vat fryer).
void Set_Previous_VATState(std::uint8_t vat, std::uint8_t state);
std::uint8_t Get_Previous_VATState(std::uint8_t vat);
// 1 while the valve-interface board reports air at an oil sensor.
std::uint8_t GUI_App_GetVibBusyFlag();
// The next filtration panel button closes the full-screen filtration error
// instead of being posted.
void GUI_App_SetPendingAction();
std::uint8_t GUI_App_IsPendingAction();
void GUI_App_ClearPendingAction();
void gDiagnostics_setTarget();
void GUI_App_SetParam670();
// Kinds 1 and 2: a flag each; kind 0: the flag ORed with the four saved
// lane-selection slots; other kinds read 0.
std::uint32_t GUI_App_GetBusyFlag(std::uint32_t kind);
void GUI_App_SetBusyFlag(std::uint32_t kind, std::uint32_t value);
// The vat's instant-on flag (vat 0 or 1); nothing reads it.
void GUI_App_SetInstantOnFlag(std::uint8_t vat, std::uint8_t value);
std::uint8_t GUI_App_GetAuxFlag();
void GUI_App_SetChangeFilterPadMode(std::uint8_t mode);
std::uint8_t GUI_App_GetChangeFilterPadMode();
// 1 while the system error popup is open or either vat's error view shows.
int GUI_App_IsAnyVatViewBusy();
int GUI_App_IsFilterOffTime();
std::uint8_t GUI_App_GetSibCfgFlag(std::uint8_t vat);
void GUI_App_ClearStartupParams();
// Loads the menu file: 0 on success, 1 on failure.
int GUI_App_LoadMenuFile();

// Every flag and slot of the glue back to its start (start-up and tests).
void GUI_App_Reset();
