#include "screens/cook/hold_timers.h"

#include "platform/trace.h"

// No hold timer runs until the hold timers exist.
void gHoldTimers_FillGrid() { UIC_TRACE("hold-alert grid filled"); }

std::uint8_t gHoldTimers_IsAlertPending() { return 0; }

std::uint32_t gHoldTimers_GetExpiredCount() { return 0; }

void gHoldTimers_ClearExpired(std::uint8_t all) { UIC_TRACE("hold alerts cleared %u", all); }
