#pragma once
// The back, home and diagnostics keys of the header bar. Only what the header
// bar needs so far (the home key of the home screen opens the main menu,
// every other press leaves for the main menu, back goes to the main menu,
// diagnostics to the diagnostics screen); completed with the back, home and
// diagnostics keys.

// The home (menu) key: from the home screen the main menu through the
// glue's checks; from any other screen the main menu.
void gHomeButton_Pressed();
// The back key.
void gBackButton_Pressed();
// The diagnostics key; 1 when it switched.
int UI_HeaderDiagnosticsPressed();
