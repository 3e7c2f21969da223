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

// Stand-in until the keypad entry is built: the keypad purpose. With set = 1
// stores the code and returns it; otherwise returns the stored code.
std::int8_t UI_PasscodeRequest(std::int8_t code, std::uint8_t set);
// Stand-in until the keypad windows are built: opens the 12-key keypad over
// the screen window (the caller marks the overlay open first).
void UI_OpenPasscodeKeypad();
