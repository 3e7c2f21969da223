#include "screens/settings/vat_tuning.h"

#include "platform/trace.h"

void gVatTuning_OnParamButton() { UIC_TRACE("vat tuning row"); }

void gVatTuning_ResetView() { UIC_TRACE("vat tuning view reset"); }

// Until the screen exists its rows and their ranges do not: every value is
// taken (and reported), none stored.
std::uint8_t gVatTuning_SetFromKeypad(std::uint8_t purpose, std::uint16_t value, const char*)
{
    UIC_TRACE("vat tuning purpose %u value %u", purpose, value);
    return 1;
}
