#pragma once
// The vat tuning screen (65). Only what the screen framework and the keypad
// need so far; completed with the vat tuning screen.

#include <cstdint>

// Prepares the keypad entry of the parameter row touched last.
void gVatTuning_OnParamButton();
// The list back to page 0 with its default row flags.
void gVatTuning_ResetView();
// Keypad purposes 17..22 and 31..36: checks the value against the row's
// range and stores it in the vat's tuning record; 1 when stored, else 0.
std::uint8_t gVatTuning_SetFromKeypad(std::uint8_t purpose, std::uint16_t value, const char* entry);
