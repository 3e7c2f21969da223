#include "upgrade/upgrade_state.h"

#include <atomic>

namespace {

std::atomic<bool> g_upgrade_active{false};

}  // namespace

bool SWUP_isUpgradeActive() { return g_upgrade_active.load(std::memory_order_acquire); }

void SWUP_setUpgradeActive() { g_upgrade_active.store(true, std::memory_order_release); }

void SWUP_clearUpgradeActive() { g_upgrade_active.store(false, std::memory_order_release); }
