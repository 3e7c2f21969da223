#pragma once
// What the rest of the program asks of the software and firmware upgrade:
// whether an upgrade runs, whether the gateway bridge is on, and the
// automatic upgrade's check. Only what the CAN link and the clock object need
// so far; completed with the software and firmware upgrade (the upgrade task,
// screens and board-upgrade sequencer set the two running flags).

#include <atomic>
#include <cstdint>

// The gateway's file-exchange folder.
inline constexpr const char* BRIDGE_DIR_PATH = "/opt/tobrix/can_app/fileUploadDownload/";

// 1 when the gateway's file-exchange folder exists (opens as a folder), else 0.
int gSwUpgrade_IsBridgeDirPresent();
// 1 when the file-exchange folder exists, this board is node 0 and the
// configured network mode is Ethernet, Wi-Fi or cellular, else 0.
int gSwUpgrade_IsCanBridgeOn();

// 1 while a software upgrade from USB is in progress.
int SWUP_isUpgradeActive();
// 1 while the board-firmware upgrade sequence runs.
int SWUP_isBoardUpgradeActive();
void SWUP_setUpgradeActive(std::uint8_t active);
void SWUP_setBoardUpgradeActive(std::uint8_t active);

// Every 2 s: starts the automatic upgrade at its set time, or marks the day
// skipped while the fryer is busy.
void SWUP_autoUpgradeMonitor();

// 1 while an upgrade image is pending or being transferred.
extern std::atomic<std::uint8_t> upgradeFlag;
