#pragma once
// What the rest of the program asks of the software and firmware upgrade:
// whether an upgrade runs (the two upgrade-active flags). The bridge state,
// the chosen menu file and the progress are the upgrade screen's
// (screens/settings/upgrade/sw_upgrade.h); the automatic upgrade is auto_upgrade.h.
//
// The two flags freeze the rest of the program while large images move:
// while the USB-upgrade-active flag is set the one-second tick and the
// framework's 10 ms tick stand still; while either is set, CAN frames are
// read but not dispatched. The upgrade task sets the first around its
// loads and the menu install, the board-upgrade sequencer both. Readers
// only test them for 0.

#include <atomic>
#include <cstddef>
#include <cstdint>

// The USB-upgrade-active flag: 1 while images move on this board.
int SWUP_isUpgradeActive();
void SWUP_setUpgradeActive(std::uint8_t active = 1);
void SWUP_clearUpgradeActive();
// The board-upgrade-active flag: 1 while the board-firmware upgrade runs.
int SWUP_isBoardUpgradeActive();
void SWUP_setBoardUpgradeActive(std::uint8_t active = 1);
void SWUP_clearBoardUpgradeActive();

// 1 while an upgrade image is pending or being transferred.
extern std::atomic<std::uint8_t> upgradeFlag;
