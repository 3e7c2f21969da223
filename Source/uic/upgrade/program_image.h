#pragma once
// The board's own program upgrade: the user-interface images of the three UI
// types in static RAM buffers (untouched, they cost no memory), the block
// copies of the firmware transfer into and out of every image buffer, the
// check of an image in RAM, "ProgramA.bin" written and verified, and the two
// scripts that the system's start-up runs to swap programs.
//
// Threads: copies, checks, writes and scripts run in the upgrade task; the
// block copies in the firmware transfer's thread; sizes are read anywhere.

#include "upgrade/board_images.h"
#include "upgrade/image_integrity.h"

#include <array>
#include <cstdint>
#include <span>

inline constexpr std::array<std::uint32_t, UI_TYPE_COUNT> UI_IMAGE_CAPACITY = {8 * 1024 * 1024, 8 * 1024 * 1024,
                                                                                3 * 1024 * 1024};

inline constexpr const char* SWUP_PROGRAM_PATH = "/opt/KT2600/bin/ProgramA.bin";
inline constexpr const char* SWUP_UPDATE_SCRIPT_PATH = "/opt/KT2600/bin/update_app.sh";
inline constexpr const char* SWUP_BACKUP_SCRIPT_PATH = "/opt/KT2600/bin/backup_app.sh";
// The gateway's work folder: the agent's files are moved only when it exists.
inline constexpr const char* SWUP_GATEWAY_WORK_DIR = "/opt/tobrix/can_app/tempFileDownload/";

// UI_CopyUSBToSDRAM results.
enum SwupCopyResult : int {
    SWUP_COPY_OK = 0,
    SWUP_COPY_NOT_FOUND = 1,
    SWUP_COPY_SHORT = 3,  // fewer bytes than the file's size, or more than the buffer holds
    SWUP_COPY_EMPTY = 10,
};

// Copies the UI type's image file (first name, else second) from the folder
// into its buffer; records the file's size. Any failure also marks the UI
// type's status bad.
int UI_CopyUSBToSDRAM(const char* folder, std::uint8_t ui_type);
// The loaded size (the file's, header included); 0 outside 0..2.
std::uint32_t SWUP_uiImageSizeGet(std::uint8_t ui_type);
// The buffer of a UI type; empty outside 0..2.
std::span<std::uint8_t> SWUP_uiImageBuffer(std::uint8_t ui_type);

// A place in the buffer of an image kind.
struct ImagePosition {
    std::uint8_t image_type;
    std::uint32_t offset;
};
// Copy count bytes from the image into the block (then publish 209) or from
// the block into the image (then publish 208). False, nothing copied or
// published, when the span does not lie within the kind's buffer.
bool SWUP_uiImageBlockRead(std::uint8_t* block, ImagePosition position, std::uint32_t count);
bool SWUP_uiImageBlockWrite(const std::uint8_t* block, ImagePosition position, std::uint32_t count);

// The size an install of this UI type uses: the one the firmware transfer
// recorded on a board that is not node 0 or when the images came by
// transfer, else the loaded size.
std::uint32_t SWUP_uiImageInstallSize(std::uint8_t ui_type);
// 1 when the payload in RAM matches its header CRC for this UI type, else 0
// (also for an install size below the header or beyond the buffer).
std::uint8_t SWUP_uiImageSdramCrcCheck(std::uint8_t ui_type);
// Writes the payload as "ProgramA.bin" and verifies it, writing once more
// after a failed read-back: 1, 2 or 9.
int SWUP_programImageWrite(std::uint8_t ui_type);
// Writes "update_app.sh" and "backup_app.sh" and makes them executable: 1,
// 2 when a script cannot be created, 9 when a write fails.
int SWUP_updateScriptWrite();

// Back to the state of a fresh process, buffers untouched (tests).
void swup_program_image_reset();
