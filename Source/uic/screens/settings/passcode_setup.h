#pragma once
// The passcode set-up screen (39). Only what the CAN manager and the keypad
// need so far; completed with the passcode set-up screen.

#include <cstdint>

// The access level (0 to 3) whose passcode is being changed.
std::uint8_t gPasscodeSetup_GetLevel();
// The screen's level choice.
void gPasscodeSetup_SetLevel(std::uint8_t level);
// Keeps the first entry of a new passcode; returns it.
void gPasscodeSetup_StoreNewCode(const char* code);
const char* gPasscodeSetup_GetNewCode();
// Stores the confirmed code in the access code of the chosen level (0 -> 70,
// 1 -> 71, 2 -> 68, 3 -> 78) and asks for it to be sent (parameter 711).
void gPasscodeSetup_SaveCode(const char* code);
