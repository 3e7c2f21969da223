#pragma once
// The full-screen system error popup. Only what the screen framework needs
// so far; completed with the system error popup.

#include <cstdint>

// Opens the popup for an error kind (closing an open one first); closes it.
void gSystemErrorPopup_Show(std::uint8_t kind);
void gSystemErrorPopup_Close();
