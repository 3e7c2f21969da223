#pragma once
// Stand-ins for the gateway package's own scripts that the upgrade runs on
// board 0 ("create_tobrix_backup.sh", "fixCRfile.sh"), and the folders of
// the gateway tree the upgrade installs into. The scripts find the board's
// root from their own path, so they act inside it.

#include <array>
#include <string>

namespace simgateway {

struct GatewayScript {
    const char* name;
    const char* text;
};
// The backup script appends its argument ("firmware" or "config") to
// "/opt/tobrix/can_app/backup.log"; the line-end script removes the
// carriage returns of the file it is given.
const std::array<GatewayScript, 2>& gateway_scripts();

// Makes the gateway tree's folders under a board root and writes the two
// scripts where none are. False when a folder cannot be made.
bool prepare_gateway_tree(const std::string& board_root);

}  // namespace simgateway
