#pragma once
// The menu groups (recipe groups) of the product library and their screens:
// the group list SCREEN_MENU_GROUPS (7, from the main menu, where groups are
// created, their members edited and groups deleted) and SCREEN_MENU_GROUP_SELECT
// (69, from the home screen), both switching groups on; the group grid
// SCREEN_CHOOSE_MENU (81, from the recipe editor) that chooses the groups of
// one product; and the bookkeeping: the group masks, the active group and
// what making a group active does to the lanes and the set point.
//
// Exactly one group is active: its set B (lane-product positions group x 24
// + 0..11) is put on the twelve lanes when it becomes active. Every valid
// product is in group 0; a product is in group g = 1..7 when bit g of its
// Prod_Group is set.
//
// GUI task, except gRG_ChangeRecipeGroupAuto (the vat managers' timed menu
// change, which takes the kit's lock) and the queries of the count and the
// active group, which any thread may make.

#include "screens/cook/recipes/menu_product.h"
#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t RG_GROUPS = 8;
inline constexpr std::uint32_t RG_COLUMNS = 4;
// What a column shows when it shows no group.
inline constexpr std::uint32_t RG_NO_GROUP = RG_GROUPS;

// ---- queries ---------------------------------------------------------------------------------
// noOfGroups, at most 8 (a larger stored count reads 8).
std::uint32_t gRG_GetNumGroups();
// The first group whose on/off byte is 1; the value returned last (0 at
// start) when none is.
std::uint32_t gRG_GetActiveGroup();
// The same from the screens' copy of the on/off table, 0 when none.
std::uint32_t gRG_GetFirstOnGroup();
// The group whose members the product selection edits.
std::uint32_t gRG_GetEditedGroup();
// The selected column 0..3 of screen 7, -1 when none.
std::int32_t gRG_GetSelectedRow();
// The group a column 0..3 shows (RG_NO_GROUP for none).
std::uint32_t gRG_ColumnGroup(std::uint32_t column);
// The members of a group 0..7 as the last rebuild found them (empty for
// another group).
ProductMask gRG_GetGroupMask(std::uint32_t group);

// ---- bookkeeping ----------------------------------------------------------------------------
// Group 0: every valid product; group g: the valid products with bit g.
void gRG_BuildGroupMasks();
// The group masks, the columns and the shown column count (min(N, 4)).
void gRG_RefreshLists();
// At start-up: reports each group switched on; when none is, switches
// group 0 on.
void gRG_EnsureActiveGroup();
// Once per run (the first switch-on): lane products 56..67 := the active
// group's set B.
void gRG_ApplyActiveGroupOnce();
// Makes the next group active (after the last, group 0).
void gRG_ChangeRecipeGroup();
// The timed change: group `group` becomes active (group 0 when there is no
// such group). Any thread.
void gRG_ChangeRecipeGroupAuto(std::uint32_t group);
// The header's menu key on screen 7: the selected column's group (1..N-1)
// has its members edited on the product selection screen.
void gRG_EditSelectedGroup();
// YES to "DISCARD MENU?": deletes the selected column's group (1..N-1); the
// groups above it move down one place with their members, names, on/off
// entries and lane products.
void gRG_DeleteSelectedGroup();

// ---- screens ----------------------------------------------------------------------------------
int gEvMenuGroupsEventHandler(std::size_t size, const UiEvent* event);       // 7
int gEvMenuGroupSelectEventHandler(std::size_t size, const UiEvent* event);  // 69
int gEvChooseMenuEventHandler(std::size_t size, const UiEvent* event);       // 81
// The Prod_Group byte screen 81 is editing (tests).
std::uint8_t gRG_GetChosenGroups();

// Every record back to its start: group 0 active, the lanes not yet loaded
// (start-up and tests).
void gRG_Reset();
// Screen 81's grid back to its start, holding no widget (part of gRG_Reset).
void gRG_GridReset();
