#pragma once
// The menu package (a ".cbr" file): the product library of a fryer in one
// file, laid out as the product library reads it (params/product_library.h
// names every offset). The upgrade checks a package on disk and in RAM chunk
// by chunk, loads it into a static RAM buffer (untouched, it costs no
// memory), writes it as "MENU.cbr" and records the menu name of each UI node
// for the gateway.
//
// Threads: everything runs in the upgrade task; status and size are read
// from other threads (atomics).

#include <cstdint>
#include <span>

inline constexpr std::uint32_t CBR_BUFFER_SIZE = 512 * 1024;

inline constexpr const char* MENU_NAMES_DIR = "/opt/tobrix/can_app/config/dynamic/";
inline constexpr const char* MENU_NAMES_PATH = "/opt/tobrix/can_app/config/dynamic/menu_names.dat";
// Beside the names file, so that the rename that replaces it is one step.
inline constexpr const char* MENU_NAMES_TEMP_PATH = "/opt/tobrix/can_app/config/dynamic/temp_menu_names";
inline constexpr const char* MENU_NAME_DEFAULT = "MENU.cbr";
inline constexpr int MENU_NAME_NODES = 6;
inline constexpr std::uint32_t MENU_NAME_LINE_MAX = 512;

enum CbrReadResult : int {
    CBR_READ_OK = 0,
    CBR_READ_NOT_FOUND = 1,
    CBR_READ_ERROR = 3,  // empty, short, unreadable, or larger than the buffer
};

// Checks a package file chunk by chunk (header, lane products, configuration,
// products, icons below numIcons; a location of 0 is skipped). Sets the
// status byte and returns it: 0 valid, 1 bad. The trace names the first bad
// chunk.
std::uint8_t check_cbr_image(const char* path);
// Loads a package file into the buffer: 0 (status 0), 1 not found, 3.
// Anything but 0 leaves the status bad.
int read_cbr_image(const char* path);
// The same checks on the buffer, within the install size.
std::uint8_t Check_CBRImage_SDRAM_Crc();
// Writes the buffer to "MENU.cbr" and verifies it, writing once more after
// a failed read-back: 1, 2 (cannot be created) or 9.
int write_cbr_image();
// Records the menu name for the UI nodes whose bit (0..5) is set; does
// nothing without the names file's folder.
void write_cbr_name(const char* name, std::uint8_t node_mask);

std::uint8_t get_cbr_status();
// Marks the package bad before a new load: a file that fails to load never
// leaves an earlier load's status behind.
void SWUP_cbrStatusInvalidate();
std::uint32_t get_cbr_size();
// The size an install uses: the one the firmware transfer recorded on a
// board that is not node 0 or when nothing was loaded here, else the loaded
// size.
std::uint32_t SWUP_cbrInstallSize();
std::span<std::uint8_t> SWUP_cbrBuffer();

// Back to the state of a fresh process, buffer untouched (tests).
void swup_menu_package_reset();
