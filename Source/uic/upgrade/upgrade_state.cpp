/*
 * Keeps the upgrade flags as atomics, so that any thread can set or test them without a lock; they
 * start at 0, and the two getters turn any non-zero value into 1.
 */
#include "upgrade/upgrade_state.h"

#include <atomic>

namespace {

std::atomic<std::uint8_t> g_upgrade_active{0};
std::atomic<std::uint8_t> g_board_upgrade_active{0};

}  // namespace

int SWUP_isUpgradeActive() { return g_upgrade_active.load() != 0 ? 1 : 0; }

int SWUP_isBoardUpgradeActive() { return g_board_upgrade_active.load() != 0 ? 1 : 0; }

void SWUP_setUpgradeActive(std::uint8_t active) { g_upgrade_active.store(active); }

void SWUP_clearUpgradeActive() { g_upgrade_active.store(0); }

void SWUP_setBoardUpgradeActive(std::uint8_t active) { g_board_upgrade_active.store(active); }

void SWUP_clearBoardUpgradeActive() { g_board_upgrade_active.store(0); }

std::atomic<std::uint8_t> upgradeFlag{0};
