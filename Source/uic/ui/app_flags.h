#pragma once
// Flags the application keeps for the screens. Only what the product library
// and the CAN messages need so far; completed with the application interface
// of the UI.

#include <cstdint>

// The menu state: 1 when no menu could be loaded (the screens then treat the
// menu as unavailable), 0 when one is loaded.
void GUI_App_SetMenuLoaded(std::uint8_t value);
std::uint8_t GUI_App_IsMenuLoaded();

// The duplicate-unit flag: set while another panel board runs the filter
// board's oil-in-pan sequence for this fryer; blocks filtration and related
// actions.
void GUI_App_SetDuplicateUnit();
void GUI_App_ClearDuplicateUnit();
std::uint8_t GUI_App_IsDuplicateUnit();
