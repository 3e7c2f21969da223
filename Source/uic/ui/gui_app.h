#pragma once
// The GUI application interface: the glue between the screens and the
// active objects. Only what the heating-control board object needs so far;
// completed with the screen framework and the application glue.

#include <cstdint>

// The demo-mode flag (1 = demo): the board objects then fake temperatures and
// skip the fault watches.
std::uint8_t getDemoMode();
void setDemoMode(std::uint8_t on);

// The state code of the vat's manager, as VAT_stateGet gives it.
std::uint8_t Get_Current_Vat_Status(std::uint8_t vat);
// The vat's temperature in whole degrees F: its heating-control board's
// reading divided by 10; a one-vat fryer reads vat 1's board whatever the
// argument.
int GUI_App_GetActualTempAO(std::uint8_t vat);

// The vat's heating indicator on the screen.
void GUI_App_HeatIndicator_Show(std::uint8_t vat);
void GUI_App_HeatIndicator_Remove(std::uint8_t vat);

// 1 while the home screen is shown.
int GUI_App_IsOnHomeScreen();
// Switches the vat off through its on/off key.
void GUI_App_SwitchVatOff(std::uint8_t vat);
