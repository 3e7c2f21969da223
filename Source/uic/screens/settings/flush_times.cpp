#include "screens/settings/flush_times.h"

#include "platform/trace.h"

// Until the screen exists its limits do not: every value is taken (and
// reported), none stored.
std::uint8_t gFlushTimes_SetFromKeypad(std::uint8_t purpose, std::uint32_t value, const char*)
{
    UIC_TRACE("flush time purpose %u value %u", purpose, value);
    return 1;
}
