#pragma once
// The back, home and diagnostics keys of the header bar. Each first lets the
// screen being left finish what must not be lost (an edited product saved,
// a lane configuration stored, valves closed, the upgrade object told, a
// manual filtration ended), then switches through the router. Leaving for
// the main menu, the settings access or the diagnostics screen also ends the
// other boards' program mode. GUI task only (the header bar's callback).

#include <cstdint>

// The home (menu) key: the rule of the current screen, evaluated once.
void gHomeButton_Pressed();
// The back key: the current screen's exit and its destination.
void gBackButton_Pressed();
// The diagnostics key; 1 when it went on to the switch to the diagnostics
// screen (which the router may still refuse), 0 when the screen kept it.
int UI_HeaderDiagnosticsPressed();

// Where the back key leaves the screen for when no rule of its own applies
// (ids above the table go to the main menu).
std::uint32_t UI_BackParentScreen(std::uint32_t screen);
