#pragma once
// The GUI application interface: the glue between the screens and the
// active objects. Only what the error manager, the screen framework, the
// heating-control board object, the vat managers, the valve-interface board
// and the CAN messages need so far; completed with the GUI application
// interface and the home screen.

#include <cstdint>

// 1 when an error of that id may be shown for the vat now: only while the
// home screen shows, then by the vat's state; else 0.
std::uint8_t GUI_App_IsErrorDisplayAllowed(std::uint8_t vat, std::uint32_t error_id);

// (0, 0): 1 while either vat's state code is 6 or 8, else the stored lock
// byte (parameter 689). (1, value): stores value as the lock byte; returns it.
std::uint8_t GUI_App_VatLockFlag(std::uint8_t op, std::uint8_t value);

// The filter-busy flag, non-zero while a filtration runs on this board.
void setFilterstatus(std::uint32_t value);
std::uint32_t getFilterstatus();
// The next filtration panel button closes the full-screen filtration error
// instead of being posted.
void GUI_App_SetPendingAction();
std::uint8_t GUI_App_IsPendingAction();

// The demo-mode flag (1 = demo): the board objects then fake temperatures and
// skip the fault watches; the probe temperatures shown and sent read 360.
std::uint8_t getDemoMode();
void setDemoMode(std::uint8_t on);

// The state code of the vat's manager, as VAT_stateGet gives it.
std::uint8_t Get_Current_Vat_Status(std::uint8_t vat);

// Temperatures in whole degrees F; a one-vat fryer reads vat 1's boards
// whatever the argument. The vat's oil temperature (its heating-control
// board's reading / 10, in both forms), its top-off probe, its AIF probe from
// the valve-interface board, and its set point (0 while the vat's state code
// is 0).
int GUI_App_GetActualTempAO(std::uint8_t vat);
int GUI_App_GetActualTemp(std::uint8_t vat);
int GUI_App_GetAtoRtdTemp(std::uint8_t vat);
int GUI_App_GetAifRtdTemp(std::uint8_t vat);
int GUI_App_GetSetPointTemp(std::uint8_t vat);

// Vat 0 or 1: 1 after the vat was last found ready and idle (state code 12),
// 0 after it was last found cooking (9); remembered per vat.
std::uint8_t GUI_App_GetVatFilterStatus(std::uint8_t vat);
// The valve-interface board's AIF probe fault flag of the vat.
std::uint8_t GUI_App_GetVibVatFlag(std::uint8_t vat);

// The vat's heating indicator on the screen.
void GUI_App_HeatIndicator_Show(std::uint8_t vat);
void GUI_App_HeatIndicator_Remove(std::uint8_t vat);

// 1 while the home screen is shown.
int GUI_App_IsOnHomeScreen();
// 1 while the system error pop-up is open or either vat view shows an error.
int GUI_App_IsAnyVatViewBusy();
// 1 while the filter-off time is set and the clock lies in one of today's
// filter-off windows.
int GUI_App_IsFilterOffTime();
// 1 when filtration is not available on this board.
int GUI_App_IsFiltrationBlocked();
// Switches the vat off through its on/off key.
void GUI_App_SwitchVatOff(std::uint8_t vat);

// Valve errors of the filtration valves (codes 0 to 7), one byte each in
// VALVE_ERROR_FLAGS. Only the flags so far; completed with the valve errors
// (their error ids and publishing).
void GUI_App_SetValveError(std::uint8_t code, std::uint8_t publish);
void GUI_App_ResetValveError(std::uint8_t code);
// 1 when any of the eight valve-error bytes is 1.
std::uint8_t GUI_App_IsAnyValveErrorSetVIB();
std::uint8_t GUI_App_IsAnyValveErrorSet();
// The status of valve 0..3 from the valve-interface board (1 closed).
std::uint16_t GUI_App_GetValveState(std::uint8_t valve);
// Valves 0 and 1 always; 3 unless RETURN_VALVES_NUMBER is 1; 2 only when it
// is 3.
std::uint8_t GUI_App_IsReturnValvePresent(std::uint8_t valve);
// 1 when a present valve reports moving (status 3 or 4).
std::uint8_t areValvesInMotion();
// 1 while the valve-interface board is missing.
std::uint8_t GUI_App_GetVibBusyFlag();
// The board that holds the valves (parameter 687, 7 = none); 1 when it is
// this board.
std::uint8_t GUI_App_GetValveOwnerNode();
std::uint8_t GUI_App_IsValveOwnerNode();
// The vat view shows its valve check.
void GUI_App_VatView_ShowValveCheck(std::uint8_t vat);

// The glue's busy values: kind 0 (one-vat fryer), 1 (right vat), 2 (left
// vat); any other kind reads 0 and is not stored.
void GUI_App_SetBusyFlag(std::uint8_t kind, std::uint8_t value);
std::uint8_t GUI_App_GetBusyFlag(std::uint8_t kind);
// The vat's status byte and instant-on flag for the screens (vat 0 or 1).
void GUI_App_SetVatStatusFlag(std::uint8_t vat, std::uint8_t flag);
void GUI_App_SetInstantOnFlag(std::uint8_t vat, std::uint8_t flag);
// Clears bit 1 of the lane state of the lane that holds that basket.
void GUI_App_ClearBasketLaneFlag(std::uint8_t lane);
// Clears the fresh-oil reservoir error of the vat's view.
void GUI_App_JibError_Clear(std::uint8_t vat);
// 1 while the vat's heat indicator is shown.
int GUI_App_HeatIndicator_IsShown(std::uint8_t vat);
// Starts the software upgrade waiting for the vat to be switched off.
void GUI_App_SwUpgrade_StartAfterVatOff();
// The oil-quality-sensor flag.
void setOQSSensorFlag(std::uint8_t value);
std::uint8_t getOQSSensorFlag();
// The product-update flag: which lanes' cooks a product update reaches.
std::uint8_t GUI_App_GetProductUpdateFlag();

// A locale about to be stored: when it differs from LOCALE_TYPE, BLOWER_TYPE
// becomes 2.
void GUI_App_CheckLocaleBlower(std::uint8_t locale);
// Applies the 12/24-hour format to the clock display.
void GUI_App_ApplyTimeFormat(std::uint8_t format);
// Tells the main supervisor that the error it shows was resolved elsewhere.
void GUI_App_MainPostSig802();
