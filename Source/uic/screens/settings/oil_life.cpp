#include "screens/settings/oil_life.h"

#include "platform/trace.h"

// No oil-life notice and a good oil state until the notices exist.

std::uint8_t gDiscardSoon_IsNoticePending() { return 0; }

std::uint8_t gCheckUpdateForOilLife_State() { return 0; }

void gCheckUpdateForOilLife() {}

void gTpmStats_Prepare() { UIC_TRACE("tpm statistics prepared"); }
