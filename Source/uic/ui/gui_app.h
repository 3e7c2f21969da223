#pragma once
// The GUI application interface: what the screens tell the control objects.
// Only what the error manager and the CAN messages need so far; completed
// with the GUI application interface and the home screen.

#include <cstdint>

// 1 when an error of that id may be shown for the vat now: only while the
// home screen shows, then by the vat's state; else 0.
std::uint8_t GUI_App_IsErrorDisplayAllowed(std::uint8_t vat, std::uint32_t error_id);

// (0, 0): 1 while either vat's state code is 6 or 8, else the stored lock
// byte (parameter 689). (1, value): stores value as the lock byte; returns it.
std::uint8_t GUI_App_VatLockFlag(std::uint8_t op, std::uint8_t value);

// The demo-mode flag (1 = demo): temperatures shown and sent are faked.
std::uint8_t getDemoMode();
void setDemoMode(std::uint8_t on);

// Temperatures in whole degrees F; a one-vat fryer reads vat 1's boards
// whatever the argument. The vat's oil temperature (its heating-control
// board's reading / 10), its top-off probe (360 in demo mode), its AIF probe
// from the valve-interface board (360 in demo mode) and its set point (0
// while the vat's state code is 0).
int GUI_App_GetActualTemp(std::uint8_t vat);
int GUI_App_GetAtoRtdTemp(std::uint8_t vat);
int GUI_App_GetAifRtdTemp(std::uint8_t vat);
int GUI_App_GetSetPointTemp(std::uint8_t vat);

// Vat 0 or 1: 1 after the vat was last found ready and idle (state code 12),
// 0 after it was last found cooking (9); remembered per vat.
std::uint8_t GUI_App_GetVatFilterStatus(std::uint8_t vat);
// The valve-interface board's AIF probe fault flag of the vat.
std::uint8_t GUI_App_GetVibVatFlag(std::uint8_t vat);

// 1 while the home screen is shown.
int GUI_App_IsOnHomeScreen();
// 1 while the system error pop-up is open or either vat view shows an error.
int GUI_App_IsAnyVatViewBusy();
// The filter-busy flag: non-zero while a filtration runs on this board.
std::uint32_t getFilterstatus();
// 1 while the filter-off time is set and the clock lies in one of today's
// filter-off windows.
int GUI_App_IsFilterOffTime();
// 1 when filtration is not available on this board.
int GUI_App_IsFiltrationBlocked();

// A locale about to be stored: when it differs from LOCALE_TYPE, BLOWER_TYPE
// becomes 2.
void GUI_App_CheckLocaleBlower(std::uint8_t locale);
// Applies the 12/24-hour format to the clock display.
void GUI_App_ApplyTimeFormat(std::uint8_t format);
// Tells the main supervisor that the error it shows was resolved elsewhere.
void GUI_App_MainPostSig802();
