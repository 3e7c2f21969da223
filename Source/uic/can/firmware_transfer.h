#pragma once
// The firmware transfer between the user-interface boards. Only what the
// upgrade images and the upgrade task need so far (the image table's
// recorded sizes, the signals of the block copies, the start request that
// nothing takes yet); completed with the firmware transfer.

#include "qf/qf.h"

struct CanRxFrame;

#include <cstdint>

// Published (static, bare) by the upgrade code when it copied a block into
// an image buffer (208) or out of one into the transfer's block (209).
inline constexpr QSignal FT_IMAGE_BLOCK_COPIED_SIG = 208;
inline constexpr QSignal FT_IMAGE_BLOCK_STORED_SIG = 209;

// The size of an image kind as the transfer recorded it: set for kinds
// 0..12 (others ignored), 0 for a kind above 12 or never transferred.
void FT_imageSizeSet(std::uint8_t image_type, std::uint32_t size);
std::uint32_t FT_imageSizeGet(std::uint8_t image_type);

// The transfer object; nullptr before it is built.
QActive* FT_getAO();
// 1 when a size was recorded for the image kind (received or prepared).
std::uint8_t FT_imageReadyGet(QActive* transfer, std::uint8_t image_type);
// Asks for the images of the pattern (bit n: ImageType n) to be sent to the
// other boards.
void FT_startRequest(std::uint16_t pattern);
// The oil-quality sensor's ready message (0x500 with type 17) while the
// transfer waits for it: published to the transfer as its initiation
// response. A stand-in that only traces until the transfer object exists.
void FT_sensorReplyForward(const CanRxFrame& frame);
// 1 when the transfer to the filter board (FIB) or the IO board finished in
// this run; 0 until the transfer exists.
std::uint8_t FT_fibTransferDoneGet();
std::uint8_t FT_iobTransferDoneGet();
