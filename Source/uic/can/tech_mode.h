#pragma once
// Technician (system testing) mode. Only what the heating-control board
// object needs so far; completed with the technician-mode messages.

#include <cstdint>

// The technician-mode flag: 1 while a service tool holds the board in
// technician mode.
std::uint8_t CAN_techModeGet();
