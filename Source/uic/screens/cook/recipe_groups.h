#pragma once
// The recipe groups (menus) of the menu-group screens. Only what the screen
// framework, the home screen and the timed menu-group change need so far;
// completed with the menu-group screens (the timed change then also loads
// the group's lane products and set point and redraws).

#include <cstdint>

// Rebuilds the menu-group lists.
void gRG_RefreshLists();
// Deletes the recipe group selected in the list (the answer to "DISCARD MENU?").
void gRG_DeleteSelectedGroup();
// The number of recipe groups (noOfGroups).
std::uint32_t gRG_GetNumGroups();
// The first group whose on/off byte is 1; the value returned last (0 at
// start) when none is.
std::uint32_t gRG_GetActiveGroup();
// At start-up: reports each group switched on; when none is, switches
// group 0 on.
void gRG_EnsureActiveGroup();
// Once per run (the first switch-on): lane products 56..67 := the active
// group's set B.
void gRG_ApplyActiveGroupOnce();
// Tests: group 0 active, the lanes not yet loaded.
void gRG_Reset();
// Makes the next group active.
void gRG_ChangeRecipeGroup();
// The timed change: group `group` becomes the only one switched on (group 0
// when there is no such group).
void gRG_ChangeRecipeGroupAuto(std::uint32_t group);
