#pragma once
// The product screens' product lists. Only what the screen framework needs
// so far; completed with the product screens.

// Rebuilds the list of valid products.
void gMenuProduct_BuildValidList();
// Deletes the selected product (the answer to "DISCARD RECIPE?").
void gMenuProduct_DeleteSelected(int unused);
