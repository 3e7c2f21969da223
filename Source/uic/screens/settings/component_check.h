#pragma once
// The component check screen (73). A stand-in with only what the back, home
// and diagnostics keys need; completed with the component check.

#include <cstdint>

// The screen the check leaves for once its valves are closed.
void gComponentCheck_SetReturnScreen(std::uint32_t screen);
std::uint32_t gComponentCheck_GetReturnScreen();
// Closes every valve and leaves for the return screen. Stand-in: traced,
// then the switch.
void gComponentCheck_CloseAllValvesAndExit();
