#pragma once
// The full-screen system error popup. Only what the screen framework and
// the vat managers need so far; completed with the system error popup.

#include <cstdint>

// Opens the popup for an error kind (closing an open one first); closes it.
void gSystemErrorPopup_Show(std::uint8_t kind);
void gSystemErrorPopup_Close();
// Shows the popup for a vat error kind (35: misconfigured energy type).
void gSystemErrorPopup_ShowVatError(std::uint8_t kind);
