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

// The filtration machine's entry points (stand-ins until the component check
// is built: each command is executed, the rows are not redrawn).
// Re-read the component states / redraw the rows.
void gComponentCheck_ReadStatus();
void gComponentCheck_RefreshTexts();
// Sends component command 1..26 and updates its row.
void gComponentCheck_SendCmd(std::uint8_t command);
// Switch one actuator off (commands 2, 16, 22, 20, 24) and clear its state.
void gComponentCheck_SendOffCmd2();
void gComponentCheck_SendOffCmd16();
void gComponentCheck_LatchRelayOff();
void gComponentCheck_BlowerRelayOff();
void gComponentCheck_OilSensorRelayOff();
