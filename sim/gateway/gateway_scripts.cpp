/*
 * Lays out the gateway's folders under a board root and puts two small shell scripts there, kept
 * as text in this program. Running it again on the same root changes no script that is already
 * there.
 */
#include "gateway/gateway_scripts.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace simgateway {

namespace {

// The script cuts its own path at /opt/tobrix: run as /tmp/b0/opt/tobrix/can_app/script/x.sh it
// gets /tmp/b0 and logs below that. It must therefore be called by its full path.
constexpr const char* kBackup = R"(#!/bin/sh
# Stand-in for the gateway's backup: notes what would have been saved.
root="${0%/opt/tobrix/can_app/script/*}"
echo "$1" >> "$root/opt/tobrix/can_app/backup.log"
)";

constexpr const char* kFixCr = R"(#!/bin/sh
# Stand-in for the gateway's line-end fix: drops carriage returns.
tr -d '\r' < "$1" > "$1.fixcr" && mv "$1.fixcr" "$1"
)";

constexpr std::array<GatewayScript, 2> kScripts{{
    {"create_tobrix_backup.sh", kBackup},
    {"fixCRfile.sh", kFixCr},
}};

}  // namespace

const std::array<GatewayScript, 2>& gateway_scripts() { return kScripts; }

bool prepare_gateway_tree(const std::string& board_root)
{
    const fs::path r = board_root;
    std::error_code ec;
    for (const char* dir : {"opt/tobrix/can_app/bin", "opt/tobrix/can_app/config", "opt/tobrix/can_app/script",
                            "opt/tobrix/can_app/certs", "opt/tobrix/can_app/db", "opt/tobrix/can_app/fileUploadDownload",
                            "etc/init.d", "media/service"}) {
        fs::create_directories(r / dir, ec);
        if (ec)
            return false;
    }
    for (const GatewayScript& s : kScripts) {
        const fs::path path = r / "opt/tobrix/can_app/script" / s.name;
        // A script already in place is kept with its text and its mode.
        if (fs::exists(path))
            continue;
        std::ofstream(path) << s.text;
        // The mode becomes 0755, since a newly written file has no execute bit.
        fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec, ec);
    }
    return true;
}

}  // namespace simgateway
