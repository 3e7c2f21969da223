#pragma once
// The firmware-manager package: a tar file ("varnostel-*.tar") for the
// board's firmware-manager service, which installs whole system packages.
// This program only carries it: it finds it on a stick, packs it, hands it
// to the other user-interface boards in 7 MiB chunks through a static RAM
// buffer (untouched, it costs no memory), and on each board unpacks it,
// checks that it is meant for this kind of board and not installed already,
// and asks the firmware manager to install it (firmware_manager_client.h).
//
// Packages are installed as they come: they carry no signature, and the
// only check on the way is the transfer's CRC between boards and the
// compatibility rules inside the package.
//
// Threads: the load of the first chunk, the install and the checks run in
// the upgrade task; the firmware transfer loads and stores the further
// chunks in its own thread while the upgrade task leaves the package alone.
// Status, sizes and the check result are read from any thread (atomics);
// the package name only after the install that wrote it.

#include <cstdint>
#include <span>

inline constexpr std::uint32_t FUM_BUFFER_SIZE = 7 * 1024 * 1024;
inline constexpr const char* FUM_EXTRACT_DIR = "/opt/KT2600/extracted_package/";
inline constexpr const char* FUM_PACKED_PATH = "/opt/KT2600/extracted_package/package_temp.tar.bz2";
inline constexpr const char* FUM_NAME_DIR = "/opt/tobrix/can_app/config/";
inline constexpr const char* FUM_NAME_PATH = "/opt/tobrix/can_app/config/fum_name.dat";
inline constexpr const char* FUM_PACKAGE_PATTERN = "varnostel-*.tar";
// Where the firmware manager keeps the packages it installed.
inline constexpr const char* FUM_INSTALLED_DIR = "/opt/firmware_manager/packages/";
inline constexpr std::size_t FUM_NAME_MAX = 255;

// Compatibility results.
enum FumCheckResult : int {
    FUM_COMPATIBLE = 0,
    FUM_NOT_FOR_THIS_BOARD = 2,
    FUM_INVALID = 3,
};
// The install step's failure code.
inline constexpr int FUM_INSTALL_FAILED = 12;

// Loads the next chunk of the package: 0 loaded, 3 no package or the packed
// file cannot be made or opened, 9 the extraction folder cannot be made, 11
// nothing read. Given a folder (ending in "/"), the package is looked for
// there and packed anew and the first chunk is read; without one (the
// firmware transfer, between chunks) the chunk after the last one read.
int Upload_FUM_Package(const char* folder);
// Stores the chunk in the buffer on a board that receives the package:
// whole 7 MiB chunks are appended as they are, the last one in 512-byte
// blocks with progress. 1 done, 2 the packed file cannot be opened, 9 the
// folder cannot be made or a write failed. On node 0 with images that did
// not come by transfer the packed file is already in place: 1.
int copyFUMPackage_SDRAMToFlash();
// The firmware transfer, when a new package starts to arrive: the next
// stored chunk is the first.
void SWUP_fumReceiveStart();
// Unpacks the packed file, checks it and hands it to the firmware manager:
// 1 installed (or the same version installed already), 12 failure.
int installFUMPackage();
// 0 compatible, 2 not for this board, 3 invalid (no path, not a tar, no
// rules file). The path is a program path.
int checkPackageCompatibility(const char* path);
// Checks the package and asks the firmware manager to install it: 0 asked,
// else the check result or 3 when the request cannot be sent.
int SendDataToIoTAgent(const char* path);

// 0 loaded, 1 missing or bad.
std::uint8_t SWUP_fumStatusGet();
// The size of the packed package.
std::uint32_t SWUP_fumSizeGet();
// The name of the package last handed over ("" before).
const char* SWUP_fumPackageNameGet();
// The compatibility result of the last hand-over.
std::uint8_t SWUP_fumCheckResultGet();
// The buffer that holds one chunk of the package.
std::span<std::uint8_t> SWUP_fumBuffer();

// Back to the state of a fresh process, buffer untouched (tests).
void swup_firmware_package_reset();
