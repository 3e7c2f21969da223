#pragma once
// The oil-quality sensor set-up. Only what the cook statistics need so far
// (the sensor's installation date); completed with the sensor set-up
// screens.

// The clock's current date and time become the sensor's installation record
// (parameter 509), and the sensor's age starts at its first stage.
void gOqsSetup_StoreSensorInstalledDate();
