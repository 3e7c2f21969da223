#pragma once
// The USB-stick maker: writes into a folder valid upgrade images of every
// kind the controller loads (the UI program images of the three UI types,
// the SIB, VIB, FIB, IOB and oil-quality-sensor HEX files, a menu package
// from a board's product library) and, on request, one of them damaged or
// empty. The folder holds the host's stick marker, so that copied (or made)
// under a root's "/media/usbstorage/" it counts as a mounted stick.
//
// On request it also carries the gateway's agent and configuration archives
// and a firmware-manager package, made with the standard tools (tar, gzip,
// bzip2, zip) from generated contents.
//
// Used by the tests of the upgrade and by `fryer_stick`. The builders of
// each image kind are offered on their own for tests that want one file.

#include "upgrade/board_images.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct PlibWorkingCopy;

namespace simstick {

using Bytes = std::vector<std::uint8_t>;

enum class StickImage : std::uint8_t { UiB, UiC, UiX, Sib, Vib, Fib, Iob, Oqs, OqsOc, Menu };

struct StickImageInfo {
    StickImage image;
    const char* key;   // command-line name
    const char* file;  // file name on the stick (the menu's is an option)
    ImageType type;
};
extern const std::array<StickImageInfo, 10> kStickImages;
const StickImageInfo& info(StickImage image);
// By command-line name; null when unknown.
const StickImageInfo* find_image(const std::string& key);

enum class Fault : std::uint8_t {
    Corrupt,  // UI: a payload byte; HEX: a record's checksum; menu: a product's bytes
    Empty,    // a file of no bytes
};

// The gateway's agent archive ("tobrix_<agent>.tar.gz"): "qaz4/" with the
// CAN application, the agent program, "version.txt", "config/" (device,
// IMS, AWS and endpoint files and "modem/"), "certs/", "script/" (the
// stand-in gateway scripts) and "service/K96tobrix".
struct GatewayFirmwareOptions {
    std::string agent = "aws";  // vask, aws, generic or hivemq
    // The version line's middle number.
    int version_middle = 85;
    // Leave the CAN application or the agent program out (an archive no
    // agent can be installed from).
    bool with_can_app = true;
    bool with_agent = true;
    std::uint32_t seed = 1;
};
// The file name of an agent archive.
std::string gateway_firmware_name(const std::string& agent);
// The text of a file the archive holds, as installed (for comparisons).
std::string gateway_file_text(const GatewayFirmwareOptions& options, const std::string& name);

// The gateway's configuration archive ("tobrix_config_<agent>.zip"): its
// "fryer.conf" (none when empty), "config/" and "certs/" files; names
// beginning with "." are hidden files.
struct GatewayConfigOptions {
    std::string agent = "aws";
    std::string fryer_conf = "NETWORK_MODE=ETHERNET\nTIMEZONE=UTC\n";
    std::map<std::string, std::string> config{{"deviceConfig", "device=2\n"}};
    std::map<std::string, std::string> certs{{"device.pem.crt", "certificate 2\n"}};
    // Without "certs/" at all.
    bool certs_folder = true;
};
std::string gateway_config_name(const std::string& agent);

// The firmware-manager package ("varnostel-<name>.tar"): its
// "compatibility_rules.txt" and "package.tar.gz", which holds
// "opt/firmware_manager/packages/<folder>/version.txt" and a payload of
// incompressible bytes of the size asked for.
struct PackageOptions {
    std::string name = "varnostel-fryer-1.0.tar";
    std::string rules = "QAZ4_UIB\nQAZ4_UIX\n";
    bool with_rules = true;
    std::string folder = "fryer_system";
    std::string version = "1.0.0\n";
    std::uint32_t payload_size = 2048;
    std::uint32_t seed = 1;
};

struct StickOptions {
    // Bytes of the program inside each UI image's archive.
    std::uint32_t ui_program_size = 2048;
    // Image bytes of each board image (the FIB and IOB in whole words of
    // three); per image overrides below. Each is cut to its buffer.
    std::uint32_t board_image_size = 3000;
    std::map<StickImage, std::uint32_t> sizes;
    std::uint32_t seed = 1;
    // The menu package: these bytes as they are; when empty, the product
    // library of this board root; when that is empty too, a library of four
    // products made in a temporary board root.
    Bytes menu;
    std::string menu_board_root;
    std::string menu_name = "FRYMENU.cbr";
    // Images left off the stick.
    std::vector<StickImage> left_out;
    std::optional<std::pair<StickImage, Fault>> fault;
    bool marker = true;
    // The gateway archives and the package, left off unless given.
    std::optional<GatewayFirmwareOptions> gateway_firmware;
    std::optional<GatewayConfigOptions> gateway_config;
    std::optional<PackageOptions> package;
};

// What a controller should hold after loading the stick: per image, the
// bytes of its buffer (the whole file for UI images and the menu package,
// the image bytes for the HEX files).
struct StickContents {
    std::map<StickImage, Bytes> images;
    std::map<StickImage, std::string> files;
    // The gateway archives and the package by file name.
    std::map<std::string, Bytes> archives;
};

// Writes the stick's files into the folder (made when missing).
StickContents write_stick(const std::string& folder, const StickOptions& options = {});

// ---------------------------------------------------------------------------
// The builders

// A UI image: the 18-byte header with its CRC for the UI type, then the payload.
Bytes ui_image(std::uint8_t ui_type, std::span<const std::uint8_t> payload);
// A tar archive (ustar) holding "KT2600" of `program_size` bytes and the
// start-up script, as a UI image's payload.
Bytes program_archive(std::uint32_t program_size, std::uint32_t seed);
// Intel HEX text of the bytes from `address`: 16-byte data records, a 04
// record at every 64 KiB, a 05 start record and the end record.
std::string intel_hex(std::span<const std::uint8_t> data, std::uint32_t address = 0);
// The FIB and IOB form: after every three image bytes a padding byte of 0.
Bytes padded_words(std::span<const std::uint8_t> image);
// A board image of `size` bytes; SIB and VIB images carry their length where
// the board objects read it.
Bytes board_image(StickImage image, std::uint32_t size, std::uint32_t seed);
// A menu package of a product library's working copy: every chunk sealed,
// every location set, revision 1.
Bytes menu_package(const PlibWorkingCopy& library);
// The menu package of a board's product library (loaded with the program's
// own code; this process's parameter store then holds that board's
// settings). The process's install root is kept.
Bytes menu_from_board(const std::string& board_root);
// The menu package of a fresh board with four products on its lanes.
Bytes sample_menu();

// The stick's file of a HEX image, damaged as asked.
std::string damage_hex(const std::string& text);

Bytes gateway_firmware_archive(const GatewayFirmwareOptions& options);
Bytes gateway_config_archive(const GatewayConfigOptions& options);
Bytes firmware_package(const PackageOptions& options);

// Runs a tool with its arguments (no shell) in a folder and waits: its exit
// status, -1 when it could not be started.
int run_tool(const std::vector<std::string>& argv, const std::string& folder);

}  // namespace simstick
