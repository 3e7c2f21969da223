#pragma once
// The board-number set-up screen (135). A stand-in with only what the
// technician menu's SELECT VAT ID row needs, to be completed with the board
// number and touch calibration screens.

#include <cstdint>

// Prepares the set-up screen: mode 0 edits this board's number, 1 the
// number of panel boards (NUMBER_OF_UI).
void gNodeIdSetup_Init(std::uint32_t mode);
std::uint32_t gNodeIdSetup_GetMode();
