#pragma once
// The diagnostics entry and its manager and service menus (4, 36, 37). Only
// what the keypad needs so far; completed with the diagnostics menus.

// The manager diagnostics code was accepted: program mode entered at level 3.
void gDiagManagerMenuSc_EnterProgramMode();
// The service diagnostics code was accepted: program mode entered at level 4.
void gDiagServiceMenuSc_EnterProgramMode();
