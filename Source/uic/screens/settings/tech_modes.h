#pragma once
// The tech-modes screen (43). Only what the screen framework needs so far;
// completed with the service menus.

// Prepares the keypad entry of the passcode row touched last.
void gTechModes_OnPasscodeButton();
