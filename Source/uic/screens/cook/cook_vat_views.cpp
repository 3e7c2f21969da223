#include "screens/cook/cook_vat_views.h"

// No vat view exists yet: both read as powered off.
std::uint8_t gCookVATSpecific_GetVATState(std::uint8_t /*view*/) { return 0; }
