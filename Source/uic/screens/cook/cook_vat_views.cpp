// Until the vat views exist the requests are only reported.

#include "screens/cook/cook_vat_views.h"

#include "platform/trace.h"

void gCookVATSpecific_Common_SetState(std::uint32_t vat, std::uint32_t step)
{
    UIC_TRACE("common state vat %u step %u", vat, step);
}

void gCookVATSpecific_Common_Restore(std::uint32_t vat) { UIC_TRACE("common restore vat %u", vat); }

void gCookVATSpecific_FiltrationError_Show(std::uint32_t vat, std::uint32_t step)
{
    UIC_TRACE("filtration error vat %u step %u", vat, step);
}

void gCookVATSpecific_FiltrationError_ShowScreen(std::uint32_t step) { UIC_TRACE("filtration error screen step %u", step); }

void gCookVATSpecific_FiltrationError_Restore(std::uint32_t vat) { UIC_TRACE("filtration error restore vat %u", vat); }

void gCookVATSpecific_FiltrationError_Close() { UIC_TRACE("filtration error screen closed"); }

void gCookVATSpecific_Error_SetError(std::uint32_t code, std::uint32_t vat, std::uint32_t argument)
{
    UIC_TRACE("error view code %u vat %u argument %u", code, vat, argument);
}

void gCookVATSpecific_SetCookState(std::uint32_t vat) { UIC_TRACE("cook state vat %u", vat); }

void gCookVATSpecific_SetMeltState(std::uint32_t vat) { UIC_TRACE("melt state vat %u", vat); }

void gCookVATSpecific_InvalidateTemperature(std::uint32_t vat) { UIC_TRACE("temperature vat %u", vat); }

// No error type is shown until the vat views exist.
std::uint32_t gCookVATSpecific_Error_GetErrorType(std::uint32_t /*vat*/) { return 0; }

// No vat view exists yet: both read as powered off.
std::uint8_t gCookVATSpecific_GetVATState(std::uint8_t /*view*/) { return 0; }
