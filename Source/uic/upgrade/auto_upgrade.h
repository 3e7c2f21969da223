#pragma once
// The automatic upgrade: when the gateway announced new software or a new
// menu, the master board with the gateway bridge on starts it at the time of
// day the manager set, when the fryer is idle; when the fryer is busy then,
// it waits for five minutes of idle and asks the crew with the upgrade
// prompt. After a restart it asks once the gateway announces an upgrade.
//
// The state is parameter 613 (AUTO_UPGRADE_SKIPPED), written at every
// change; the two counters of 2-s ticks live in memory.
//
// Threads: the monitor runs in the clock object's thread every 2 s; the
// start there or in the GUI task (the prompt's YES). Both only raise
// upgrade-task requests, send CAN messages and write parameters.

#include <cstdint>

// AUTO_UPGRADE_SKIPPED values.
inline constexpr std::uint32_t AUTO_UPGRADE_WAITING = 0;       // for the set time
inline constexpr std::uint32_t AUTO_UPGRADE_SKIPPED_BUSY = 1;  // busy at the set time: waiting for idle
inline constexpr std::uint32_t AUTO_UPGRADE_PROMPTED = 3;      // the prompt is shown
inline constexpr std::uint32_t AUTO_UPGRADE_AFTER_START = 4;   // waiting for the gateway's notice
inline constexpr std::uint32_t AUTO_UPGRADE_DONE = 5;          // started, or declined at the prompt

// 2-s ticks: five minutes.
inline constexpr std::uint16_t AUTO_UPGRADE_IDLE_TICKS = 150;

// What the monitor reads and does; the defaults call the program's own.
struct AutoUpgradeServices {
    void (*time_now)(std::uint8_t* hour, std::uint8_t* minute);  // the clock object's
    int (*fryer_busy)();                                         // CAN_isFryerBusy
    int (*frypot_blocking)();                                    // CAN_anyFrypotBlocking
    int (*filtration_blocked)();                                 // GUI_App_IsFiltrationBlocked
    std::uint32_t (*upgrade_kind)();                             // CAN_SUISwUpgradeFlagGet
    int (*bridge_on)();                                          // gSwUpgrade_IsCanBridgeOn
    void (*show_prompt)();                                       // gCommon_SwitchAutoUpgradePrompt
    void (*load_from_gateway)();                                 // GUI_App_UpgradeTask_MenuFromGateway
    void (*menu_from_gateway)();                                 // GUI_App_UpgradeTask_MenuFromGatewayInit
    void (*enable_all_boards)();                                 // all six nodes on, sent to the others
    void (*upgrade_command)(std::uint8_t kind);                  // CAN_Send_Upgrade_Cmd_To_SUI
};
// nullptr: the defaults again.
void SWUP_setAutoUpgradeServices(const AutoUpgradeServices* services);

// Starts the announced upgrade now.
void SWUP_autoUpgradeStart();
// Every 2 s (the clock object).
void SWUP_autoUpgradeMonitor();

// Tests: the two counters, and back to their start.
std::uint16_t SWUP_autoUpgradeIdleCount();
std::uint16_t SWUP_autoUpgradeStartCount();
void SWUP_autoUpgradeReset();
