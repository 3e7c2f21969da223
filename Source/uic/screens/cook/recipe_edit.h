#pragma once
// The recipe editor. Only what the screen framework and the value editor
// need so far; completed with the recipe editor.

#include <cstdint>

// The product being edited, 0..39.
std::uint32_t gRecipeEdit_GetProductIndex();
// Chooses the product to edit (the product screens do).
void gRecipeEdit_SetProductIndex(std::uint32_t product);
// The SHAKE 2 time entry flag: while set the value editor takes a time of 0
// below the row's minimum.
std::uint8_t gRecipeEdit_IsShake2TimeEntry();
void gRecipeEdit_SetShake2TimeEntry();
void gRecipeEdit_ClearShake2TimeEntry();
