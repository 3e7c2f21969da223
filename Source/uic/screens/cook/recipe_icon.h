#pragma once
// The recipe icon chooser (22). A stand-in with only what the back and home
// keys need; completed with the icon chooser.

// Puts the product's stored icon back in place of the one being chosen;
// only traced until the chooser exists.
void gRecipeIcon_RestoreProductIndex();
