#pragma once
// The vat tuning screen (65). Only what the screen framework needs so far;
// completed with the vat tuning screen.

// Prepares the keypad entry of the parameter row touched last.
void gVatTuning_OnParamButton();
