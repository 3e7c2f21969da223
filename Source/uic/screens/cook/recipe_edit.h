#pragma once
// The recipe editor. Only what the screen framework, the value editor and
// the product screens need so far; completed with the recipe editor.

#include "ui/layout.h"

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
// Stand-in until the recipe editor is built: the name-changed flag a
// product rename sets (1) or clears (0).
void gRecipeEdit_SetNameChanged(std::uint8_t changed);
std::uint8_t gRecipeEdit_IsNameChanged();
// Stand-in until the recipe editor is built: the editor's header layout
// (its title and the product's name) that the product selection draws over
// itself when the editor opened it; nullptr while the editor has none.
const UiScreenLayout* gRecipeEdit_GetHeaderLayout();
// Stand-in until the recipe editor is built: saves the edited product (the
// back and home keys call it before "SAVED"); only traced.
void gRecipeEdit_SaveProduct();
