// The software-upgrade screens on the simulated fryer: a menu offered by the
// simulated gateway, put in board 0's gateway folder, chosen for this board
// on the upgrade screens from the home screen's offer, installed, and on the
// lanes after the restart the screen asks for.
#include "panel_frame.h"
#include "upgrade_walk.h"

#include <csignal>
#include <cstdlib>

namespace system_test {
namespace {

constexpr std::uint8_t kMaster = 0;

class UpgradeTest : public UpgradeWalk<SystemTest> {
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

    take_gateway_menu(kMaster, {}, [&] { snapshot("upgrade_gateway_board_selection.png"); });
    snapshot("upgrade_gateway_installed.png");
    EXPECT_TRUE(fryer().gateway().bus().wait_count(0x153, 1, WAIT_MS)) << "the upgrade command to the gateway";

    // The restart the screen asks for: the new menu's products are on the lanes.
    EXPECT_EQ(terminate(kMaster), SIGTERM);
    restart(kMaster);
    ASSERT_TRUE(wait_home(kMaster));
    ASSERT_TRUE(switch_on(kMaster));
    EXPECT_TRUE(wait_screen(kMaster, "FRIES"));
    EXPECT_TRUE(shows(kMaster, "NUGGETS"));
    EXPECT_FALSE(shows(kMaster, "CHICKEN"));
}

}  // namespace
}  // namespace system_test
