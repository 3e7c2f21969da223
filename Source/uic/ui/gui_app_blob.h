#pragma once
// Product changes sent between the user-interface boards. Only what the
// popups need so far; completed with the product change transfer.

#include <cstdint>

// The glue's copy of a menu-updated word (which 1: products 0..31, 2: 32..39).
void GUI_App_BlobMaskSet(std::uint32_t mask, std::uint8_t which);
// Sends one product's record to the other boards.
void GUI_App_BlobSendProduct(std::uint8_t product);
