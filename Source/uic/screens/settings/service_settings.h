#pragma once
// The service settings list (31). Only what the keypad needs so far;
// completed with the service settings list.

#include <cstdint>

// The service passcode was accepted: keeps the hide-connectivity flag (1
// when the code was the settings code of parameter 69), and enters program
// mode at level 2.
void gServiceSettings_EnterProgramMode(std::uint8_t hide_connectivity);
std::uint8_t gServiceSettings_IsConnectivityHidden();
