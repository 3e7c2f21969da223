#pragma once
// The GUI application interface: the glue between the screens and the
// active objects. Only what the error manager, the screen framework, the
// heating-control board object and the CAN messages need so far; completed
// with the GUI application interface and the home screen.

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

// A locale about to be stored: when it differs from LOCALE_TYPE, BLOWER_TYPE
// becomes 2.
void GUI_App_CheckLocaleBlower(std::uint8_t locale);
// Applies the 12/24-hour format to the clock display.
void GUI_App_ApplyTimeFormat(std::uint8_t format);
// Tells the main supervisor that the error it shows was resolved elsewhere.
void GUI_App_MainPostSig802();
