#pragma once
// The menu product screen's first-language flag. Only what the product
// library needs so far; completed with the product screens.

#include <cstdint>

// 1 while product names are read and written in the first language slot.
std::uint8_t gMenuProduct_IsFirstLanguageName();
// Set when the create button opens the keyboard.
void gMenuProduct_SetFirstLanguageName();
// Cleared by the keyboard.
void gMenuProduct_ClearFirstLanguageName();
