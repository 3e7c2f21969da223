#pragma once
// The gateway's firmware and configuration archives. Board 0 hosts the
// gateway process and its IoT agent under "/opt/tobrix/": the upgrade loads
// an agent archive (or the model archive) and a configuration archive from
// a stick or the gateway's download folder into static RAM buffers
// (untouched, they cost no memory), writes each into the gateway's work
// folder and installs it with the standard tools. The installer keeps the
// certificates of the AWS and HiveMQ agents in a backup folder when the
// fryer switches between them, and merges the new network configuration
// into the installed "fryer.conf" key by key.
//
// Archives are installed as they come: they carry no signature, and the
// only check made on the way from the stick is the transfer's CRC between
// boards.
//
// Threads: everything runs in the upgrade task; a receiving board's
// firmware transfer writes the buffers between installs. Statuses, kinds
// and sizes are read from any thread (atomics).

#include <cstdint>
#include <span>

inline constexpr std::uint32_t GFW_BUFFER_SIZE = 7 * 1024 * 1024;
inline constexpr std::uint32_t GCF_BUFFER_SIZE = 8 * 1024;

// Archive kinds.
enum GatewayArchiveKind : std::uint8_t {
    GATEWAY_ARCHIVE_NONE = 0,
    GATEWAY_ARCHIVE_MODEL = 1,  // "kt2600.zip" / "conf.zip"
    GATEWAY_ARCHIVE_AGENT = 2,  // an agent's ".tar.gz" / its "tobrix_config_<agent>.zip"
};

// The step codes of the installers when they fail.
inline constexpr int GCF_INSTALL_FAILED = 10;
inline constexpr int GFW_INSTALL_FAILED = 11;

inline constexpr const char* GATEWAY_SCRIPT_DIR = "/opt/tobrix/can_app/script/";
inline constexpr const char* GATEWAY_BACKUP_SCRIPT = "/opt/tobrix/can_app/script/create_tobrix_backup.sh";
inline constexpr const char* GATEWAY_FIX_CR_SCRIPT = "/opt/tobrix/can_app/script/fixCRfile.sh";
inline constexpr const char* GATEWAY_FIRMWARE_COPY = "/opt/tobrix/can_app/tempFileDownload/tobrix.tar.gz";
inline constexpr const char* GATEWAY_NEW_FRYER_CONF = "/opt/tobrix/can_app/tempFileDownload/fryer.conf";
inline constexpr const char* AWS_CERT_BACKUP_DIR = "/media/service/aws_backup/";
inline constexpr const char* HIVEMQ_CERT_BACKUP_DIR = "/media/service/hivemq_backup/";

// Loaders, given the folder (ending in "/"): 0 loaded, 3 not found, 10 an
// empty file, 11 nothing read or more than the buffer holds. Anything but
// 0 leaves the status bad.
int Upload_GFW(const char* folder);
int Upload_GCF(const char* folder);

// Write the buffer into the gateway's work folder: 1 done, 2 the file cannot
// be created, 9 the work folder cannot be made (or, for the configuration,
// no installed agent names it), a size the buffer cannot hold, or a failed
// write.
int copyGFW_SDRAMToFlash();
int copyGCF_SDRAMToFlash();

// Unpack and install: 1 done; 11 (firmware) or 10 (configuration) when the
// work folder cannot be opened, no agent or no usable configuration is
// found, or an unpack or a copy fails.
int Update_Tobrix();
int Update_Tobrix_Cfg();

// Merges the unpacked "fryer.conf" of the work folder into the installed
// one: each line that begins with a key of the network configuration
// replaces that key's line. A missing file merges nothing.
void mergeFryerConfig();

// Status (0 loaded, 1 missing or bad), kind, size and buffer of each archive.
std::uint8_t SWUP_gfwStatusGet();
std::uint8_t SWUP_gfwKindGet();
std::uint32_t SWUP_gfwSizeGet();
std::span<std::uint8_t> SWUP_gfwBuffer();
std::uint8_t SWUP_gcfStatusGet();
std::uint8_t SWUP_gcfKindGet();
std::uint32_t SWUP_gcfSizeGet();
std::span<std::uint8_t> SWUP_gcfBuffer();

// Back to the state of a fresh process, buffers untouched (tests).
void swup_gateway_archives_reset();
