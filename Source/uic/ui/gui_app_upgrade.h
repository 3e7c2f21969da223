#pragma once
// The GUI application interface of the software upgrade. Only what the
// deferred UI action, the header bar and the vat managers need so far (the
// start after a vat switched off only traces); completed with the upgrade
// glue.

#include <cstdint>

// Stores the software-upgrade screen state and shows its screen (GUI task).
void GUI_App_SwUpgrade_ShowState(std::uint32_t state);
// The software-upgrade screen state shown last.
std::uint32_t GUI_App_SwUpgrade_GetState();
// Starts the software upgrade (the upgrade HMI's start signal). A stand-in
// until the upgrade glue exists: it is only traced.
void GUI_App_SwUpgrade_Start();
// Starts the software upgrade with the USB menu-upgrade origin, once the
// vat was switched off.
void GUI_App_SwUpgrade_StartAfterVatOff();
