#pragma once
// The icon chooser (screen 22): after the recipe editor, the edited product's
// icon is picked from the library's icons, fifteen at a time, then the group
// grid (81) follows. GUI task only.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t RECIPE_ICON_CELLS = 15;
inline constexpr int RECIPE_ICON_CELL_FIRST_ID = 2608;  // + cell 0..14
inline constexpr int RECIPE_ICON_FORWARD_ID = 2638;     // the next five icons
inline constexpr int RECIPE_ICON_BACK_ID = 2639;        // the five before
inline constexpr int RECIPE_ICON_CONFIRM_ID = 2640;

int gEvRecipeIconEventHandler(std::size_t size, const UiEvent* event);
// The back or home key on screen 22: the chosen icon becomes the edited
// product's icon.
void gRecipeIcon_RestoreProductIndex();
// The header bar's information key: the information screen from its first page.
void gInfo_OpenInformation(std::uint32_t page);

// ---- for the tests ------------------------------------------------------------------------
// The icon cell i shows (-1 when hidden), the marked cell (-1 for none), the
// chosen icon.
std::int32_t gRecipeIcon_CellIcon(std::uint32_t cell);
std::int32_t gRecipeIcon_MarkedCell();
std::uint32_t gRecipeIcon_ChosenIcon();
void gRecipeIcon_Reset();
