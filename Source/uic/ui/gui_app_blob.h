#pragma once
// Product changes sent between the user-interface boards. A stand-in with
// only what the popups and the block transfer need so far (the menu-updated
// marks, a received product record), to be completed with the product change
// transfer.

#include <cstdint>

// The glue's copy of a menu-updated word (which 1: products 0..31, 2: 32..39).
void GUI_App_BlobMaskSet(std::uint32_t mask, std::uint8_t which);
// Sends one product's record to the other boards.
void GUI_App_BlobSendProduct(std::uint8_t product);

// Loads both menu-updated words from parameters 6 and 7 into the copies.
void GUI_App_LoadBlobMenuUpdated();
// After a product record's transfer: with failed 0 the product's mark is
// cleared and its word stored; failed 1 or product 255 do nothing.
void GUI_App_ClearBlobMenuUpdated(std::uint8_t failed, std::uint8_t product);
// A block received from the gateway: a copy is kept (up to 60 bytes); a
// product record (type 0) of 26 bytes is written into the product of its
// byte 0: name from bytes 1..9, and the big-endian cook time, cook
// temperature, the two alert times and the hold time from bytes 16..25.
void GUI_App_BlobReceiveProduct(const std::uint8_t* data, std::uint32_t length, std::uint32_t type);
