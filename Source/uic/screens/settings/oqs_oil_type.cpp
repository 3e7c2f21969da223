#include "screens/settings/oqs_oil_type.h"

// No oil-type screen exists yet.
std::uint8_t gOqsOilType_GetLowerType() { return 0; }

std::uint8_t gOqsOilType_GetSelectedType() { return 0; }
