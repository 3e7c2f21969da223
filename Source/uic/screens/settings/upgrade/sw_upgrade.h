#pragma once
// The software-upgrade screen (66) and the upgrade-initiating screen (67),
// and the small services the upgrade code asks of them: the progress bar,
// the kind of image being transferred, the gateway-bridge checks, the menu
// files of the stick and the chosen file's path.
//
// The screen has no upgrade logic of its own: it shows the current upgrade
// screen state (GUI_App_SwUpgrade_GetState) as its state table says, and
// turns button releases into events for the upgrade HMI object or CAN
// messages to the gateway. What each state shows is data
// (sw_upgrade_states.cpp).
//
// Threads: the handlers and the file list run in the GUI task. The progress
// setters are called from the upgrade task, the firmware transfer and the
// board objects: they set the bar under the kit's lock and only while it
// exists. The bridge state is an atomic worked out once.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

// Button and widget ids.
inline constexpr int SWUP_ID_YES = 2714;
inline constexpr int SWUP_ID_NO = 2715;
inline constexpr int SWUP_ID_OK = 2716;
inline constexpr int SWUP_ID_USB_YES = 2758;
inline constexpr int SWUP_ID_FILE_ERROR_YES = 2759;
inline constexpr int SWUP_ID_USB_ERROR_YES = 2760;
inline constexpr int SWUP_ID_READ_YES = 2761;
inline constexpr int SWUP_ID_PAGE_UP = 2118;
inline constexpr int SWUP_ID_PAGE_DOWN = 2119;
inline constexpr int SWUP_ID_FILE_ROW = 3044;  // .. 3047
inline constexpr int SWUP_ID_GATEWAY_YES = 3055;
inline constexpr int SWUP_ID_CHOICE_MENU = 3057;
inline constexpr int SWUP_ID_CHOICE_SOFTWARE = 3058;
inline constexpr int SWUP_ID_BOARD = 3062;  // .. 3067, UI nodes 0..5
inline constexpr int SWUP_ID_BOARD_CONFIRM = 3068;
inline constexpr int SWUP_ID_EXIT_OK = 3122;
inline constexpr int SWUP_ID_RESTART_OK = 3124;
inline constexpr int SWUP_ID_PROGRESS = 2823;

// The menu-file list: at most 20 names of at most 12 characters, 4 a page.
inline constexpr std::size_t SWUP_MENU_FILES_MAX = 20;
inline constexpr std::size_t SWUP_MENU_NAME_MAX = 12;
inline constexpr std::size_t SWUP_MENU_NAME_SIZE = 16;
inline constexpr std::size_t SWUP_FILES_PER_PAGE = 4;

// The file the chosen menu's name is recorded in (for the gateway).
inline constexpr const char* SWUP_MENU_PENDING_PATH = "/opt/tobrix/can_app/menu_pending.dat";
inline constexpr const char* SWUP_CAN_APP_DIR = "/opt/tobrix/can_app";
// The gateway's file-exchange folder.
inline constexpr const char* BRIDGE_DIR_PATH = "/opt/tobrix/can_app/fileUploadDownload/";

// Screen handlers (screen table).
int gEvSwUpgradeHandler(std::size_t size, const UiEvent* event);
int gEvUpgradeInitiatingHandler(std::size_t size, const UiEvent* event);

// The sub-heading of a state; a state without a text of its own keeps the
// text shown before.
const char* gSwUpgrade_SubHeadingText(std::uint32_t state);

// A transfer of an image kind starts: its text, the sub-heading at y 110,
// the bar wanted and back at 0.
void gSwUpgrade_ShowProgress(std::uint8_t image_type);
// The bar, in percent; an unchanged value does nothing. Any thread.
void gSwUpgrade_SetProgress(std::uint8_t percent);
std::uint8_t gSwUpgrade_ProgressGet();
// The image kind whose completion is shown (5 and 6: oil-quality sensor).
void gSwUpgrade_SetImageType(std::uint8_t image_type);
// The progress ring's window of screen 67; -1 while it does not exist.
int gSwUpgrade_GetProgressWindow();

// 1 when the gateway's file-exchange folder opens as a folder, else 0.
int gSwUpgrade_IsBridgeDirPresent();
// 1 when this board bridges CAN to the gateway (the folder exists, it is
// node 0 and the gateway's network mode is Ethernet, Wi-Fi or cellular),
// else 0. Worked out on the first call and kept.
int gSwUpgrade_IsCanBridgeOn();

// Fills the menu-file list from "*.cbr" on the stick: names of at most 12
// characters without "~", at most 20. No stick: SWUP_USB_ABSENT_SIG to the
// HMI. Returns 1 when no name was taken, else 0.
int gSwUpgrade_LoadCbrFileList();
// Shows page p of the list in the four rows with the arrows that apply.
void gSwUpgrade_FillFilePage(std::uint32_t page);
// Records the chosen file's name in menu_pending.dat (when its folder
// exists) and writes its path on the stick into the buffer; the length.
int gSwUpgrade_SelectedCbrPath(char* buffer, std::size_t size);

// Tests: the list as it stands, and the selected row.
std::size_t gSwUpgrade_FileCount();
const char* gSwUpgrade_FileName(std::size_t index);
std::uint32_t gSwUpgrade_FilePage();
// Tests: the module back to its start (bridge worked out again).
void gSwUpgrade_Reset();
