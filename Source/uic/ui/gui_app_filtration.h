#pragma once
// The filtration and deep-clean panel glue. Only what the passcode keypad
// needs so far (a vat prompt's service passcode and the fill-from-pan
// prompt's answers); completed with the panel glue.

#include <cstdint>

// A vat prompt asks for the service passcode: the keyboard closes, the
// keypad opens over the prompt with purpose 26 on a split fryer or 24 on a
// one-vat fryer for vat 1, 25 for vat 0, and the vat's request is pending.
void GUI_App_RequestServicePasscode(std::uint8_t vat);
// The vat's pending request (vats above 1 have none).
std::uint8_t GUI_App_GetPasscodeRequested(std::uint8_t vat);
void GUI_App_ClearPasscodeRequested(std::uint8_t vat);
// The fill-from-pan prompt's answers: UI_BUTTON_CONFIRM / UI_BUTTON_CANCEL to
// the machine that owns the panels (trigger mode 0: the filtration main
// machine; 1: the filter service machine; other: none).
void GUI_App_FillFromPan_ConfirmPressed();
void GUI_App_FillFromPan_CancelPressed();
// Stand-in until the cooks-to-filter count is built: recomputes the cooks
// left before filtering, stores and sends them (traced only here).
void GUI_App_UpdateCooksToFilter();
