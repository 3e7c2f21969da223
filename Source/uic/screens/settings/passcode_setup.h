#pragma once
// The passcode set-up screen. Only what the CAN manager needs so far;
// completed with the settings screens.

#include <cstdint>

// The access level (0 to 3) whose passcode is being changed.
std::uint8_t gPasscodeSetup_GetLevel();
