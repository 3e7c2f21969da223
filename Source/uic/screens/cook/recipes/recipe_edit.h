#pragma once
// The recipe editor (screen 6): the cooking parameters of one product in
// nine rows, five shown. A row opens the value editor with its type and
// limits; saving writes the product, puts it again on the lanes that hold it
// and tells the other boards each changed field. GUI task only, except the
// flags read by the value editor and the product screens.

#include "ui/layout.h"
#include "ui/ui_event.h"
#include "ui/value_editor.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t RECIPE_ROWS = 9;
inline constexpr std::uint32_t RECIPE_ROWS_SHOWN = 5;
inline constexpr int RECIPE_SCROLL_UP_ID = 2539;
inline constexpr int RECIPE_SCROLL_DOWN_ID = 2540;
inline constexpr int RECIPE_LANES_ID = 2541;
inline constexpr int RECIPE_SAVE_ID = 2542;
inline constexpr int RECIPE_ROW_FIRST_ID = 2548;  // + shown row 0..4

// Rows in display order.
enum RecipeRow : std::uint32_t {
    RECIPE_ROW_SET_POINT,
    RECIPE_ROW_COOK_TIME,
    RECIPE_ROW_SENSITIVITY,
    RECIPE_ROW_SHAKE_1,
    RECIPE_ROW_SHAKE_2,
    RECIPE_ROW_FILTER,
    RECIPE_ROW_HOLD_TIME,
    RECIPE_ROW_INSTANT_ON,
    RECIPE_ROW_FILTER_COUNT,
};

int gEvRecipeEditScreenHandler(std::size_t size, const UiEvent* event);

// The product being edited, 0..39.
std::uint32_t gRecipeEdit_GetProductIndex();
// Chooses the product to edit (values above 39 are ignored).
void gRecipeEdit_SetProductIndex(std::uint32_t product);
// 1 while the value editor is open over the screen.
std::uint8_t gRecipeEdit_IsPopupOpen();
// Stores the rows into the product, puts the product again on the lanes that
// hold it and sends the recipe-change alerts (the name first).
void gRecipeEdit_SaveProduct();
// The SHAKE 2 time entry flag: while set the value editor takes a time of 0
// below the row's minimum.
std::uint8_t gRecipeEdit_IsShake2TimeEntry();
void gRecipeEdit_SetShake2TimeEntry();
void gRecipeEdit_ClearShake2TimeEntry();
// The name-changed flag a product rename sets (1) or clears (0); the next
// save sends the name alert and clears it.
void gRecipeEdit_SetNameChanged(std::uint8_t changed);
std::uint8_t gRecipeEdit_IsNameChanged();
// 1 when the screen was entered with a product loaded (the back key returns
// to the product selection then).
std::uint8_t gRecipeEdit_IsEnteredWithProduct();
// The editor's header (its title) that the product selection draws over
// itself when the editor opened it.
const UiScreenLayout* gRecipeEdit_GetHeaderLayout();

// ---- for the tests ------------------------------------------------------------------------
// Reads the product into the edit buffer (and its before image).
void gRecipeEdit_LoadProduct();
// The edit buffer's value of a row (the set point in degrees F).
std::uint32_t gRecipeEdit_RowValue(std::uint32_t row);
// Fills the value editor's request for a row (and sets the title) without
// opening it.
const ValueEditorRow& gRecipeEdit_SetUpRow(std::uint32_t row);
// The row's setter, as the value editor calls it.
void gRecipeEdit_SetRow(std::uint32_t row, std::uint32_t value);
// The row's text as drawn, after the draw clamps.
const char* gRecipeEdit_RowText(std::uint32_t row);
// The editor time format of a number of seconds.
const char* gRecipeEdit_FormatTime(std::uint32_t seconds, char* out, std::size_t size);
std::uint32_t gRecipeEdit_GetScrollOffset();
std::uint32_t gRecipeEdit_GetTitle();
// Everything back to its start (start-up and tests).
void gRecipeEdit_Reset();
