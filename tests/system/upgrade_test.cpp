// The software-upgrade screens on the simulated fryer: a menu offered by the
// simulated gateway, put in board 0's gateway folder, chosen for this board
// on the upgrade screens from the home screen's offer, installed, and on the
// lanes after the restart the screen asks for.
#include "gateway/simulated_gateway.h"
#include "panel_frame.h"
#include "stick/stick_maker.h"
#include "system_fixture.h"

#include <csignal>
#include <cstdlib>
#include <fstream>

namespace system_test {
namespace {

constexpr std::uint8_t kMaster = 0;
constexpr std::uint16_t TEXT_UPDATE_AVAILABLE = 959;
constexpr std::uint16_t TEXT_MENU_UPGRADE_QUESTION = 957;
constexpr std::uint16_t TEXT_SELECT_VATS = 962;
constexpr std::uint16_t TEXT_COMPLETION_WAIT = 661;
const char* const kGatewayMenu = "/opt/tobrix/can_app/fileUploadDownload/MENU.cbr";

// Screen positions of the upgrade screen's menu configuration.
constexpr int kGatewayYesX = 270;
constexpr int kGatewayYesY = 260;
constexpr int kBoardOneX = 180;
constexpr int kBoardOneY = 210;
constexpr int kBoardConfirmX = 710;
constexpr int kBoardConfirmY = 260;
// The offer's button lies left of the offer's text on the powered-off view.
constexpr int kOfferButtonLeft = 160;
constexpr int kOfferButtonDown = 10;

class UpgradeTest : public SystemTest {
protected:
    void snapshot(const std::string& name)
    {
        const char* dir = std::getenv("UIC_PNG_DIR");
        const std::string path = std::string(dir != nullptr ? dir : fryer().root().c_str()) + "/" + name;
        EXPECT_TRUE(panel_snapshot(host(kMaster, "/dev/fb0"), path)) << path;
    }
};

TEST_F(UpgradeTest, AMenuOfferedByTheGatewayIsLoadedFromItsFolderInstalledAndOnTheLanesAfterTheRestart)
{
    make_fryer({kMaster});
    program_lane_product(kMaster, "CHICKEN", 20, 350);
    start();
    ASSERT_TRUE(wait_home(kMaster));
    EXPECT_FALSE(shows(kMaster, "NUGGETS"));

    // The gateway downloads a menu into board 0's exchange folder and offers it.
    const simstick::Bytes menu = simstick::sample_menu();
    {
        std::ofstream out(host(kMaster, kGatewayMenu), std::ios::binary);
        out.write(reinterpret_cast<const char*>(menu.data()), static_cast<std::streamsize>(menu.size()));
    }
    ASSERT_TRUE(fryer().gateway().upgrade_notice(0x01));
    const std::string offer = text_in(LANGUAGE_ENGLISH, TEXT_UPDATE_AVAILABLE);
    ASSERT_TRUE(wait_screen(kMaster, offer));
    int x = 0;
    int y = 0;
    ASSERT_TRUE(centre_of(kMaster, offer, x, y));
    ASSERT_TRUE(tap_for(kMaster, x - kOfferButtonLeft, y + kOfferButtonDown,
                        text_in(LANGUAGE_ENGLISH, TEXT_MENU_UPGRADE_QUESTION)));
    ASSERT_TRUE(tap_for(kMaster, kGatewayYesX, kGatewayYesY, text_in(LANGUAGE_ENGLISH, TEXT_SELECT_VATS)));
    tap(kMaster, kBoardOneX, kBoardOneY);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    snapshot("upgrade_gateway_board_selection.png");
    tap(kMaster, kBoardConfirmX, kBoardConfirmY);
    // Loaded from the gateway's folder and installed on this board.
    ASSERT_TRUE(wait_screen(kMaster, text_in(LANGUAGE_ENGLISH, TEXT_COMPLETION_WAIT), 30000));
    snapshot("upgrade_gateway_installed.png");
    EXPECT_TRUE(fryer().gateway().bus().wait_count(0x153, 1, WAIT_MS)) << "the upgrade command to the gateway";

    // The restart the screen asks for: the new menu's products are on the lanes.
    EXPECT_EQ(terminate(kMaster), SIGTERM);
    restart(kMaster);
    ASSERT_TRUE(wait_home(kMaster));
    ASSERT_TRUE(switch_on(kMaster));
    EXPECT_TRUE(wait_screen(kMaster, "FRIES"));
    EXPECT_FALSE(shows(kMaster, "CHICKEN"));
}

}  // namespace
}  // namespace system_test
