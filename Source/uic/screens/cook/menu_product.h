#pragma once
// The menu product screens: the first-language flag, product names and the
// product lists. Only what the product library, the screen framework and the
// home screen need so far; completed with the product screens.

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
// 1 when a valid product already has the name (ignoring case), else 0.
int gMenuProduct_CheckDuplicateName(const char* name);

inline constexpr std::size_t MENU_PRODUCT_NAME_SIZE = 40;
// The name of product 0..39 in the current language, cut to the 40-byte name
// buffer on a character boundary; an empty name gives "Unknown" and the
// number; 40 or more returns the buffer unchanged. The buffer is shared.
const char* gMenuProduct_GetName(std::uint32_t product);
// The lowest product set in a 40-bit mask (5 bytes), 40 when none.
std::uint32_t gMenuProduct_FirstSelected(const std::uint8_t* mask);
// The screen the product selection screen (16) was opened from.
std::uint32_t gMenuGroup_GetCallerScreen();
void gMenuGroup_SetCallerScreen(std::uint32_t screen);
