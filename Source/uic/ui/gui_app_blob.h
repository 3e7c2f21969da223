#pragma once
// Product changes sent between the user-interface boards: the marks of the
// products edited and not yet sent (parameters 6 and 7, cached), the 26-byte
// product message sent through the block transfer, and a received product
// written into the library.

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t GUI_APP_PRODUCT_MESSAGE_SIZE = 26;
// The product number that stands for none.
inline constexpr std::uint8_t NO_PRODUCT = 255;

// The glue's copy of a menu-updated word (which 1: products 0..31, 2: 32..39).
void GUI_App_BlobMaskSet(std::uint32_t mask, std::uint8_t which);
std::uint32_t GUI_App_BlobMaskGet(std::uint8_t which);
// The product message: index, the name's first four bytes cut at a whole
// character (then zeros; no name for a product that does not exist), the
// name's first bytes again at 10..15 (byte 14 zero), then big-endian cook
// time, cook temperature, the two alert times and the hold time.
std::array<std::uint8_t, GUI_APP_PRODUCT_MESSAGE_SIZE> GUI_App_BuildProductMessage(std::uint8_t product);
// Sends one product's record (0..39) to the other boards as a type-0 block;
// nothing while a configuration download holds the board.
void GUI_App_BlobSendProduct(std::uint8_t product);
// A product created, edited or deleted on this board: marked as not yet sent
// (its word stored) and sent.
void GUI_App_BlobProductChanged(std::uint8_t product);
// True while a product is marked as not yet sent.
bool GUI_App_BlobAnyProductMarked();
// Sends the lowest marked product (0..31 in the low word, then 32..39) and
// returns it; 255 and nothing sent when none is marked.
std::uint8_t GUI_App_BlobSendNextProduct();

// Loads both menu-updated words from parameters 6 and 7 into the copies.
void GUI_App_LoadBlobMenuUpdated();
// After a product record's transfer: with failed 0 the product's mark is
// cleared and its word stored; failed 1 or product 255 do nothing.
void GUI_App_ClearBlobMenuUpdated(std::uint8_t failed, std::uint8_t product);
// A block received from the gateway: a copy is kept (up to 60 bytes; a
// longer block is neither kept nor written); a product record (type 0) of at
// least 26 bytes, for a product 0..39, whose name ends within its 9 bytes, is
// written into the product of its byte 0: name from bytes 1..9, and the
// big-endian cook time, cook temperature, the two alert times and the hold
// time from bytes 16..25, and the product exists; a record without a name
// deletes the product.
void GUI_App_BlobReceiveProduct(const std::uint8_t* data, std::uint32_t length, std::uint32_t type);
