#pragma once
// The firmware transfer between the user-interface boards. Only what the
// upgrade images need so far (the image table's recorded sizes and the
// signals of the block copies); completed with the firmware transfer.

#include "qf/qf_event.h"

#include <cstdint>

// Published (static, bare) by the upgrade code when it copied a block into
// an image buffer (208) or out of one into the transfer's block (209).
inline constexpr QSignal FT_IMAGE_BLOCK_COPIED_SIG = 208;
inline constexpr QSignal FT_IMAGE_BLOCK_STORED_SIG = 209;

// The size of an image kind as the transfer recorded it: set for kinds
// 0..12 (others ignored), 0 for a kind above 12 or never transferred.
void FT_imageSizeSet(std::uint8_t image_type, std::uint32_t size);
std::uint32_t FT_imageSizeGet(std::uint8_t image_type);
