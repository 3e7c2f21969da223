/*
 * Answers each call with a single trace line and keeps no state, so a value passed in goes no
 * further.
 */
#include "screens/settings/energy_savings.h"

#include "platform/trace.h"

void gEnergySavings_SetSetbackTempText(std::uint16_t value) { UIC_TRACE("energy savings set back %u", value); }

void gEnergySavings_SetIdleTimeText(std::uint32_t minutes) { UIC_TRACE("energy savings idle time %u", minutes); }

void gEnergySavings_Prepare() { UIC_TRACE("energy savings prepared"); }
