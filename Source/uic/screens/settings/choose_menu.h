#pragma once
// The menubook and menu-group choice screens. Only what the header bar needs
// so far (on the menu-group list the menu key edits the selected group's
// members); completed with the menubook screens.

// The header's menu-book, list and delete items; non-zero asks the header to
// switch to the item's target.
int gChooseMenu_HeaderButtonPressed();
int gChooseMenu_DeleteButtonPressed();
