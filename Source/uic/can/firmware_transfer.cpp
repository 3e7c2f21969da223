#include "can/firmware_transfer.h"

#include "can/can_dispatch.h"
#include "platform/trace.h"

#include <array>
#include <atomic>

namespace {
constexpr std::size_t IMAGE_KINDS = 13;
// Written by the transfer's thread, read by the upgrade task.
std::array<std::atomic<std::uint32_t>, IMAGE_KINDS> g_image_sizes{};
}  // namespace

void FT_imageSizeSet(std::uint8_t image_type, std::uint32_t size)
{
    if (image_type < IMAGE_KINDS)
        g_image_sizes[image_type].store(size);
}

std::uint32_t FT_imageSizeGet(std::uint8_t image_type)
{
    return image_type < IMAGE_KINDS ? g_image_sizes[image_type].load() : 0;
}

// No transfer object exists yet.
QActive* FT_getAO() { return nullptr; }

std::uint8_t FT_imageReadyGet(QActive*, std::uint8_t image_type) { return FT_imageSizeGet(image_type) != 0 ? 1 : 0; }

void FT_startRequest(std::uint16_t pattern) { UIC_TRACE("transfer of the images %#x asked for", pattern); }
void FT_sensorReplyForward(const CanRxFrame& frame) { UIC_TRACE("sensor reply %u not forwarded", frame.data[0]); }

std::uint8_t FT_fibTransferDoneGet() { return 0; }
std::uint8_t FT_iobTransferDoneGet() { return 0; }
