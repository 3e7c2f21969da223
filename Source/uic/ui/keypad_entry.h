#pragma once
// Keypad entry: purposes, passcodes and number checks. Only what the router
// and the UI timers need so far; completed with the keypad entry.

#include <cstdint>

// 1 while the keypad window exists (a passcode or number entry is under
// evaluation): the router refuses screen switches meanwhile.
std::uint8_t UI_PasscodeIsEntryLocked();
// Set by the keypad window on every message it receives.
void UI_PasscodeSetEntryLock();
// Clears the entry lock and closes the keypad window and its side buttons.
void UI_PasscodeKeypadClose();
