#include "screens/settings/oil_dragout.h"

#include "platform/trace.h"

namespace {
constexpr std::uint8_t kFlowPurpose = 52;
constexpr std::uint32_t kFlowMin = 100;
constexpr std::uint32_t kFlowMax = 4000;
constexpr std::uint32_t kAdjustMin = 10;
constexpr std::uint32_t kAdjustMax = 200;
}  // namespace

// The ranges only: the screen stores and sends the values when it is built.
std::uint8_t gOilDragout_SetFromKeypad(std::uint8_t purpose, std::uint32_t value, const char*)
{
    UIC_TRACE("oil dragout purpose %u value %u", purpose, value);
    const bool flow = purpose == kFlowPurpose;
    const std::uint32_t lo = flow ? kFlowMin : kAdjustMin;
    const std::uint32_t hi = flow ? kFlowMax : kAdjustMax;
    return value >= lo && value <= hi ? 1 : 0;
}
