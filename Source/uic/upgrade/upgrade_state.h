#pragma once
// What the rest of the program asks of the software and firmware upgrade:
// whether an upgrade runs (the two upgrade-active flags), whether the
// gateway bridge is on, the menu file chosen on the stick, and the
// automatic upgrade's check.
//
// The two flags freeze the rest of the program while large images move:
// while the USB-upgrade-active flag is set the one-second tick and the
// framework's 10 ms tick stand still; while either is set, CAN frames are
// read but not dispatched. The upgrade task sets the first around its
// loads and the menu install, the board-upgrade sequencer both. Readers
// only test them for 0.
//
// The screen's parts (bridge state, chosen menu file, automatic upgrade)
// are stand-ins until the upgrade screens are built.

#include <atomic>
#include <cstddef>
#include <cstdint>

// The gateway's file-exchange folder.
inline constexpr const char* BRIDGE_DIR_PATH = "/opt/tobrix/can_app/fileUploadDownload/";

// 1 when the gateway's file-exchange folder exists (opens as a folder), else 0.
int gSwUpgrade_IsBridgeDirPresent();
// 1 when the file-exchange folder exists, this board is node 0 and the
// configured network mode is Ethernet, Wi-Fi or cellular, else 0.
int gSwUpgrade_IsCanBridgeOn();

// The USB-upgrade-active flag: 1 while images move on this board.
int SWUP_isUpgradeActive();
void SWUP_setUpgradeActive(std::uint8_t active = 1);
void SWUP_clearUpgradeActive();
// The board-upgrade-active flag: 1 while the board-firmware upgrade runs.
int SWUP_isBoardUpgradeActive();
void SWUP_setBoardUpgradeActive(std::uint8_t active = 1);
void SWUP_clearBoardUpgradeActive();

// The menu file chosen on the upgrade screen: its path on the stick into
// the buffer; the length written.
int gSwUpgrade_SelectedCbrPath(char* buffer, std::size_t size);

// Every 2 s: starts the automatic upgrade at its set time, or marks the day
// skipped while the fryer is busy.
void SWUP_autoUpgradeMonitor();

// 1 while an upgrade image is pending or being transferred.
extern std::atomic<std::uint8_t> upgradeFlag;
