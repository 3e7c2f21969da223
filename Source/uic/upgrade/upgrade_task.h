#pragma once
// The upgrade task: the thread that does the slow work of an upgrade away
// from the active objects and the GUI task. It loads the upgrade images from
// a stick or the gateway's download folder into their buffers, installs them
// on this board (own program, firmware package, gateway firmware and
// configuration), starts the transfer of images to the other boards, and
// checks, loads and installs a menu package.
//
// The upgrade HMI object, the board-upgrade sequencer and the GUI glue ask
// for work by raising one request flag each (GUI_App_UpgradeTask_*); the
// task answers with static events to those two objects
// (upgrade/upgrade_signals.h), screen states through the deferred UI slot
// (swup_request_state) and a few parameters. Requests pending at the same wake-up are each
// served, lowest flag first.
//
// Threads: the task's own; SWUP_serveRequests is what it runs for each
// wake-up, and what the tests call. Its waits go through swup_wait.

#include "platform/os_layer.h"
#include "qf/qf_event.h"

#include <cstddef>
#include <cstdint>

// The task's requests: one event flag each (flag 1 is never used).
enum UpgradeRequestFlag : OsEventFlags {
    OS_EVT_SWUL_USB_LOAD = 0x0002,                  // load every image from the stick
    OS_EVT_SWUL_NODE_UPGRADE = 0x0004,              // install the loaded images on this board
    OS_EVT_SWUL_CLONE_UPGRADE = 0x0008,             // send the images to the other boards
    OS_EVT_SWUL_CLONE_UPGRADE_COPY_FLASH = 0x0010,  // install the images received from the master
    OS_EVT_SWUL_RESULT = 0x0020,                    // 3 s, then the sequencer's next step
    OS_EVT_SWUL_MENU_CLONE = 0x0040,                // send the menu package to the other boards
    OS_EVT_MENUCONNECT_COPY_FLASH = 0x0080,         // install the loaded menu package
    OS_EVT_MENU_UPGRADE_USB_INIT = 0x0100,          // check and load the menu file chosen on the stick
    OS_EVT_SWUL_GATEWAY_LOAD = 0x0200,              // load every image from the gateway folder
    OS_EVT_MENU_UPGRADE_GATEWAY_INIT = 0x0400,      // check and load the gateway folder's menu file
};
inline constexpr OsEventFlags UPGRADE_TASK_EVENTS = 0x07FE;

// Where the menu package and the images come from (GUI_App_SetMenuUpgradeSource).
inline constexpr std::uint8_t MENU_SOURCE_USB = 0;
inline constexpr std::uint8_t MENU_SOURCE_GATEWAY = 1;

// Image kinds of the completion acknowledgement sent to the gateway.
inline constexpr std::uint8_t SWUP_ACK_GATEWAY_FIRMWARE = 11;
inline constexpr std::uint8_t SWUP_ACK_GATEWAY_CONFIG = 12;
inline constexpr std::uint8_t SWUP_ACK_PACKAGE = 13;

// The step result of an install: 1 success; a failed gateway configuration,
// gateway firmware or package step leaves 10, 11 or 12; a failed program
// image 2 or 9.
inline constexpr std::uint8_t SWUP_STEP_OK = 1;
inline constexpr std::uint8_t SWUP_STEP_GATEWAY_CONFIG_FAILED = 10;
inline constexpr std::uint8_t SWUP_STEP_GATEWAY_FIRMWARE_FAILED = 11;
inline constexpr std::uint8_t SWUP_STEP_PACKAGE_FAILED = 12;

// What the task does to the rest of the program, so that a test sees each
// call.
struct UpgradeTaskServices {
    void (*post_hmi)(QSignal sig);                                   // static event to SWUP_HMI
    void (*post_seq)(QSignal sig);                                   // static event to SWUP_SEQ
    void (*start_transfer)(std::uint16_t pattern);                   // FT_startRequest
    std::uint8_t (*image_received)(std::uint8_t image_type);         // FT_imageReadyGet
    void (*settings_writer)(OsEventFlags flags);                     // hold (2) and resume (4)
    void (*config_status)(std::uint8_t value);                       // CAN_Send_Config_Status
    void (*complete_ack)(std::uint8_t image_kind, std::uint8_t error);  // Send_SwComplete_Ack_To_SUI
    int (*load_menu_file)();                                         // GUI_App_LoadMenuFile: 0 loaded
    int (*make_default_menu)();                                      // GUI_App_CheckMenuImage: 1 done
    int (*selected_menu_path)(char* buffer, std::size_t size);       // gSwUpgrade_SelectedCbrPath
};
// nullptr: the program's own again.
void SWUP_setUpgradeTaskServices(const UpgradeTaskServices* services);

// Serves the requests of one wake-up, each pending flag in turn, lowest
// first; other bits are ignored.
void SWUP_serveRequests(OsEventFlags requests);

// The step result of the last install request (read by the HMI on a
// failure event).
std::uint8_t SWUP_nodeUpgradeResultGet();
// The required-image pattern of the last transfer request (bit n: ImageType n).
std::uint16_t SWUP_requiredPatternGet();

// Task body (nominal priority 11, created by the framework start).
void upgrade_task();

// Back to the state of a fresh process (tests).
void swup_upgrade_task_reset();
