#include "screens/cook/hold_timers.h"

#include "platform/trace.h"

// No hold timer runs until the hold timers exist.
void gHoldTimers_FillGrid() { UIC_TRACE("hold-alert grid filled"); }

std::uint8_t gHoldTimers_IsAlertPending() { return 0; }

std::uint32_t gHoldTimers_GetExpiredCount() { return 0; }

void gHoldTimers_ClearExpired(std::uint8_t all) { UIC_TRACE("hold alerts cleared %u", all); }

void gHoldTimers_HandleEvent(const CookStatusRecord* record)
{
    if (record != nullptr)
        UIC_TRACE("hold timer lane %u product %u time %u", record->lane, record->product,
                  static_cast<unsigned>(record->time));
}

void gHoldTimers_Tick() {}
