#pragma once
// Upgrade images by kind (ImageType) and the firmware images of the other
// boards: the filter board (FIB), the heating-control boards (SIB), the
// valve-interface board (VIB), the IO board (IOB) and the oil-quality sensor
// (OQS). Their Intel HEX files are loaded from a stick or the gateway folder
// into static buffers (untouched, they cost no memory) and read out by the
// board objects and the firmware transfer.
//
// Threads: the loaders run in the upgrade task. The read-outs run in the
// threads of the board objects and of the firmware transfer; statuses and
// sizes are read from any thread (atomics); the image lock keeps a read-out
// from meeting a load of the same image.

#include <cstdint>
#include <mutex>
#include <span>

// The kinds of upgrade image: size getter, presence mask, required-image
// pattern and the firmware transfer's per-node tables use these numbers.
enum ImageType : std::uint8_t {
    SWUP_IMAGE_UI0 = 0,  // user-interface program, UI type 0
    SWUP_IMAGE_SIB = 1,
    SWUP_IMAGE_VIB = 2,
    SWUP_IMAGE_FIB = 3,
    SWUP_IMAGE_MENU = 4,
    SWUP_IMAGE_OQS = 5,     // oil-quality-sensor program (".hex")
    SWUP_IMAGE_OQS_OC = 6,  // its second image (".ocd")
    SWUP_IMAGE_GATEWAY_CONFIG = 7,
    SWUP_IMAGE_GATEWAY_FIRMWARE = 8,
    SWUP_IMAGE_UI1 = 9,
    SWUP_IMAGE_UI2 = 10,
    SWUP_IMAGE_IOB = 11,
    SWUP_IMAGE_PACKAGE = 12,  // firmware-manager package
};
inline constexpr std::uint8_t SWUP_IMAGE_TYPE_COUNT = 13;

// The image kind of a UI type (0, 1, 2 -> 0, 9, 10).
ImageType SWUP_uiImageType(std::uint8_t ui_type);

// Buffer sizes of the board images.
inline constexpr std::uint32_t SWUP_FIB_IMAGE_CAPACITY = 1024 * 1024;
inline constexpr std::uint32_t SWUP_IOB_IMAGE_CAPACITY = 1024 * 1024;
inline constexpr std::uint32_t SWUP_SIB_IMAGE_CAPACITY = 512 * 1024;
inline constexpr std::uint32_t SWUP_VIB_IMAGE_CAPACITY = 348160;
inline constexpr std::uint32_t SWUP_OQS_IMAGE_CAPACITY = 40960;
inline constexpr std::uint32_t SWUP_OQS_OC_IMAGE_CAPACITY = 10240;

// Loader and copy results.
enum SwupLoadResult : int {
    SWUP_LOAD_OK = 0,
    SWUP_LOAD_NOT_FOUND = 3,
    SWUP_LOAD_EMPTY = 10,       // an empty file, or one without data
    SWUP_LOAD_READ_ERROR = 11,  // unreadable, a bad record, or more than the buffer holds
};

// Results of the copy and install steps.
enum SwupInstallResult : int {
    SWUP_INSTALL_DONE = 1,
    SWUP_INSTALL_NO_FILE = 2,  // the target file cannot be created
    SWUP_INSTALL_FAILED = 9,   // a bad image, a failed write or a failed read-back
};

// Loaders, each given the folder (ending in "/"). A file whose records are
// not all sound, that holds no data or more than the buffer, loads nothing
// usable: status 1 and a failure result, so that a board is never flashed
// with a shifted or short image.
int Upload_FIB(const char* folder);
int Upload_SIB(const char* folder);
int Upload_VIB(const char* folder);
int Upload_IOB(const char* folder);
// image_type 5 (".hex") or 6 (".ocd"); 3 for any other.
int Upload_OQS(const char* folder, std::uint8_t image_type);

// The status byte of a board image (FIB, SIB, VIB, IOB, OQS, OQS second
// image): 0 valid, 1 missing or bad; 1 for another kind.
std::uint8_t SWUP_boardImageStatusGet(std::uint8_t image_type);

// Replaces a board image with bytes already in memory (tests and tools):
// false, nothing changed, for another kind or more bytes than its buffer.
bool SWUP_boardImageLoad(std::uint8_t image_type, std::span<const std::uint8_t> image);

// A board image another board sent into the buffer in place (the firmware
// transfer's slave): its first size bytes become the loaded image, as a
// load from a file would. False, nothing changed, for another kind or more
// bytes than its buffer.
bool SWUP_boardImageReceived(std::uint8_t image_type, std::uint32_t size);

// Copy count bytes of the loaded image from offset; bytes beyond what was
// loaded read 0.
void SWUP_sibImageRead(std::uint8_t* destination, std::uint32_t offset, std::uint32_t count);
void SWUP_vibImageRead(std::uint8_t* destination, std::uint32_t offset, std::uint32_t count);

// The size of the pending image of a kind (three quarters of the HEX data
// for FIB and IOB, the file size for the others); 0 outside 0..12.
std::uint32_t SWUP_imageSizeGet(std::uint8_t image_type);
// Bit n set when the image of kind n is valid; the menu package (bit 4)
// never, the IO board (11) only while the wash-down hose setting is on, the
// gateway archives (7, 8) only while no firmware package is valid.
std::uint16_t SWUP_imagePresenceMaskGet();

// The buffer of an image kind, which the firmware transfer reads blocks
// from and writes blocks into; empty for a kind without one.
std::span<std::uint8_t> SWUP_imageBuffer(std::uint8_t image_type);
// Held by whatever fills or reads an image buffer.
std::mutex& swup_image_lock();

// Back to the state of a fresh process, buffers untouched (tests).
void swup_board_images_reset();
