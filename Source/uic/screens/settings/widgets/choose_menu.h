#pragma once
// The two header-bar buttons of the menu screens: the menu button and the
// discard button, shown on the home screen (3), the menu-group list (7) and
// the product selection (16). GUI task only.

// The menu button: on the home screen the menu-group choice, on the
// menu-group list the selected group's members, on the product selection
// opened from the recipe editor the product-name keyboard; nothing elsewhere.
// Returns 0 (the header switches nowhere itself).
int gChooseMenu_HeaderButtonPressed();
// The discard button: asks "DISCARD MENU?" for a selected group other than
// the first, "DISCARD RECIPE?" for a shown product selection from the recipe
// editor; nothing elsewhere. Returns 0.
int gChooseMenu_DiscardButtonPressed();
