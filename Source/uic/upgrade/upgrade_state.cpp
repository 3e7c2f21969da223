#include "upgrade/upgrade_state.h"

#include "can/can_link.h"
#include "platform/fryer_config.h"
#include "platform/usb_files.h"
#include "upgrade/upgrade_files.h"

#include <atomic>

namespace {

std::atomic<std::uint8_t> g_upgrade_active{0};
std::atomic<std::uint8_t> g_board_upgrade_active{0};

}  // namespace

int gSwUpgrade_IsBridgeDirPresent() { return swup_folder_exists(BRIDGE_DIR_PATH) ? 1 : 0; }

int gSwUpgrade_IsCanBridgeOn()
{
    const std::uint32_t mode = getNetworkMode();
    const bool networked = mode == NETWORK_MODE_ETHERNET || mode == NETWORK_MODE_WIFI || mode == NETWORK_MODE_CELLULAR;
    return gSwUpgrade_IsBridgeDirPresent() == 1 && CAN_UiNodeId() == 0 && networked ? 1 : 0;
}

int SWUP_isUpgradeActive() { return g_upgrade_active.load() != 0 ? 1 : 0; }

int SWUP_isBoardUpgradeActive() { return g_board_upgrade_active.load() != 0 ? 1 : 0; }

void SWUP_setUpgradeActive(std::uint8_t active) { g_upgrade_active.store(active); }

void SWUP_clearUpgradeActive() { g_upgrade_active.store(0); }

void SWUP_setBoardUpgradeActive(std::uint8_t active) { g_board_upgrade_active.store(active); }

void SWUP_clearBoardUpgradeActive() { g_board_upgrade_active.store(0); }

// Until the upgrade screen lists the stick's menu files nothing is chosen:
// the path is the stick's folder.
int gSwUpgrade_SelectedCbrPath(char* buffer, std::size_t size) { return USB_BuildPath("", buffer, size); }

std::atomic<std::uint8_t> upgradeFlag{0};

// No automatic upgrade starts until the upgrade screens exist.
void SWUP_autoUpgradeMonitor() {}
