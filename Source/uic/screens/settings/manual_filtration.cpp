// Stand-in for the manual filtration screens: see manual_filtration.h.

#include "screens/settings/manual_filtration.h"

#include "platform/trace.h"

#include <atomic>

std::uint8_t gManualFiltration_IsServiceRowEnabled() { return 1; }

void gManualFiltration_ServiceRowPressed() { UIC_TRACE("manual filtration row"); }

namespace {
// Atomic, so the flag can be set in one thread and read in another without a lock; at 0 from
// start-up, nothing counts as running.
std::atomic<std::uint8_t> g_busy{0};
}  // namespace

std::uint8_t gManualFiltration_IsBusy() { return g_busy.load(); }
void gManualFiltration_SetBusy(std::uint8_t busy) { g_busy.store(busy); }
