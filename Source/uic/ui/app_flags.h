#pragma once
// Flags the application keeps for the screens. Only what the product library
// needs so far; completed with the application interface of the UI.

#include <cstdint>

// The menu state: 1 when no menu could be loaded (the screens then treat the
// menu as unavailable), 0 when one is loaded.
void GUI_App_SetMenuLoaded(std::uint8_t value);
std::uint8_t GUI_App_IsMenuLoaded();
