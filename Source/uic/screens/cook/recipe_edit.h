#pragma once
// The recipe editor. Only what the screen framework needs so far; completed
// with the recipe editor.

#include <cstdint>

// The product being edited, 0..39.
std::uint32_t gRecipeEdit_GetProductIndex();
// Chooses the product to edit (the product screens do).
void gRecipeEdit_SetProductIndex(std::uint32_t product);
