#pragma once
// The menu product screens: the first-language flag and the product lists.
// Only what the product library and the screen framework need so far;
// completed with the product screens.

#include <cstdint>

// 1 while product names are read and written in the first language slot.
std::uint8_t gMenuProduct_IsFirstLanguageName();
// Set when the create button opens the keyboard.
void gMenuProduct_SetFirstLanguageName();
// Cleared by the keyboard.
void gMenuProduct_ClearFirstLanguageName();

// Rebuilds the list of valid products.
void gMenuProduct_BuildValidList();
// Deletes the selected product (the answer to "DISCARD RECIPE?").
void gMenuProduct_DeleteSelected(int unused);
