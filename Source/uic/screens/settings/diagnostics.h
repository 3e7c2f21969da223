#pragma once
// The diagnostics entry and its manager and service menus (4, 36, 37). Only
// what the keypad needs so far and the service menu's log export button;
// completed with the diagnostics menus.

#include "ui/ui_event.h"

#include <cstddef>

// The manager diagnostics code was accepted: program mode entered at level 3.
void gDiagManagerMenuSc_EnterProgramMode();
// The service diagnostics code was accepted: program mode entered at level 4.
void gDiagServiceMenuSc_EnterProgramMode();

// Screen 37 (stand-in): the log export's button (origin 2).
int gEvDiagServiceMenuHandler(std::size_t size, const UiEvent* event);
