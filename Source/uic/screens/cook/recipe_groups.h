#pragma once
// The recipe groups (menus) of the menu-group screens. Only what the screen
// framework needs so far; completed with the menu-group screens.

// Rebuilds the menu-group lists.
void gRG_RefreshLists();
// Deletes the recipe group selected in the list (the answer to "DISCARD MENU?").
void gRG_DeleteSelectedGroup();
