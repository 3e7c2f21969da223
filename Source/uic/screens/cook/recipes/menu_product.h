#pragma once
// Product selection (SCREEN_PRODUCT_SELECTION, 16) and the product-name and
// product-mask operations the product screens share. The screen shows the
// products of one list (every valid product for the recipe editor and for
// membership editing, else the active menu group's) as a grid of eight
// cells that scrolls by rows with wrap-around; it picks one product, or
// marks the members of a menu group, and hands the result back to the
// screen that opened it as an enter-with-argument event carrying a 5-byte
// product mask. It also creates, renames and deletes products for the
// recipe editor.
//
// GUI task only, except the flags and the caller screen, which any thread
// may read, and gMenuProduct_GetName, whose shared buffer the GUI task and
// the lane drawing use under the kit's lock.

#include "ui/ui_event.h"

#include <array>
#include <cstddef>
#include <cstdint>

// ---- product masks -------------------------------------------------------------------------
// 40 bits in 5 bytes: bit n (byte n / 8, bit n % 8) stands for product n.
inline constexpr std::size_t PRODUCT_MASK_SIZE = 5;
inline constexpr std::uint32_t PRODUCT_MASK_BITS = 40;
using ProductMask = std::array<std::uint8_t, PRODUCT_MASK_SIZE>;
// Bits above 39 and products out of range read as clear and are never set.
bool gMenuProduct_MaskTest(const ProductMask& mask, std::uint32_t product);
void gMenuProduct_MaskSet(ProductMask& mask, std::uint32_t product, bool on);

// The lowest product set in a 40-bit mask (5 bytes), 40 when none.
std::uint32_t gMenuProduct_FirstSelected(const std::uint8_t* mask);

// ---- names ---------------------------------------------------------------------------------
inline constexpr std::size_t MENU_PRODUCT_NAME_SIZE = 40;
// The name of product 0..39 in the current language (the first while the
// first-language flag is set), cut to the 40-byte name buffer on a character
// boundary; an empty name gives "Unknown" and the number; 40 or more returns
// the buffer unchanged. The buffer is shared.
const char* gMenuProduct_GetName(std::uint32_t product);
// Names product n (all languages): -2 when n is above 39 or another valid
// product already has exactly this name, else 0 (the recipe editor's name
// then counts as changed).
inline constexpr int MENU_PRODUCT_NAME_REFUSED = -2;
int gMenuProduct_SetName(std::uint32_t product, const char* name);
// 1 when a valid product other than the lowest selected one has the name
// (ASCII letters without their case), else 0.
int gMenuProduct_CheckDuplicateName(const char* name);

// ---- products ------------------------------------------------------------------------------
// The defaults of a new product: times 0, set point 32, sensitivity 0, icon
// 0, AIF on, valid, member of group 0 only.
void gMenuProduct_InitNew(std::uint32_t product);
// The valid list: the count and ids of the products whose Prod_Valid is 1.
void gMenuProduct_BuildValidList();
std::uint32_t gMenuProduct_GetValidCount();
// The id at a place of the valid list (40 beyond its count).
std::uint32_t gMenuProduct_GetValidProduct(std::uint32_t index);
// The number of icons in the library, at least 1.
std::uint32_t gMenuProduct_GetIconCount();

// ---- the selection and its operations -------------------------------------------------------
// The selection of screen 16 (a copy).
ProductMask gMenuProduct_GetSelection();
// Prod_Image_Index of the lowest selected product (0 when none).
std::uint32_t gMenuProduct_GetSelectedImageIndex();
// 1 when a product is selected and one of the shown cells shows it, else 0.
std::uint8_t gMenuProduct_IsSelectionShown();
// The header's menu key while the recipe editor's selection is shown: the
// keyboard (purpose 0) with the selected product's name, read and written
// in the first language.
void gMenuProduct_EditName();
// YES to "DISCARD RECIPE?": the lowest selected product is no longer valid
// and in no group; the lists are rebuilt and the screen returns to its
// caller with an enter-with-argument event without a mask.
void gMenuProduct_DeleteSelected(int unused);
// Screen 81 left by the back or home key: stores the edited product's
// groups as chosen there.
void gMenuProduct_StoreGroup();

// ---- flags ----------------------------------------------------------------------------------
// Set when the create button opened the keyboard, cleared by every other
// button of the screen.
std::uint8_t gMenuProduct_IsNewProduct();
// 1 while product names are read and written in the first language slot.
std::uint8_t gMenuProduct_IsFirstLanguageName();
void gMenuProduct_SetFirstLanguageName();
// Cleared by the keyboard.
void gMenuProduct_ClearFirstLanguageName();

// ---- the screen -----------------------------------------------------------------------------
// The screen the product selection was opened from (3 home, 6 recipe
// editor, 7 menu groups, 10 lane assignment). A caller sets it before it
// switches; the screen also takes the switch's source when it is one of
// these.
std::uint32_t gMenuGroup_GetCallerScreen();
void gMenuGroup_SetCallerScreen(std::uint32_t screen);
// Handler of SCREEN_PRODUCT_SELECTION (16).
int gEvProductSelectionHandler(std::size_t size, const UiEvent* event);

// What the screen shows now (tests): pick 0 or membership 1, the product of
// cell 0..7 (40 for an empty cell), the first list place shown, the list's
// count and the argument handed back.
std::uint32_t gMenuProduct_GetMode();
std::uint32_t gMenuProduct_GetCellProduct(std::uint32_t cell);
std::uint32_t gMenuProduct_GetListCount();
std::uint32_t gMenuProduct_GetArgument();

// Every record back to its start (start-up and tests).
void gMenuProduct_Reset();
