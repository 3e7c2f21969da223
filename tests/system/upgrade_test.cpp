// The software-upgrade screens on the simulated fryer: a menu offered by the
// simulated gateway, put in board 0's gateway folder, chosen for this board
// on the upgrade screens from the home screen's offer, installed, and on the
// lanes after the restart the screen asks for; and the same menu chosen for
// both boards of a two-board fryer, installed on both.
#include "upgrade_walk.h"

#include "params/product_library.h"

#include <csignal>

namespace system_test {
namespace {

constexpr std::uint8_t kMaster = 0;
constexpr std::uint16_t kTextMenuUpgradeCompleted = 1096;

class UpgradeTest : public UpgradeWalk<SystemTest> {
protected:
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
    EXPECT_TRUE(wait_screen(kMaster, "NUGGETS"));  // the lanes may still be drawing
    EXPECT_FALSE(shows(kMaster, "CHICKEN"));
}

// Both boards chosen: the master installs the menu and sends it to board 1,
// which installs it too; neither keeps the product it had before.
TEST_F(UpgradeTest, AMenuFromTheGatewayChosenForBothBoardsIsInstalledOnBoth)
{
    constexpr std::uint8_t kSlave = 1;
    make_fryer({kMaster, kSlave});
    for (std::uint8_t b : {kMaster, kSlave}) program_lane_product(b, "CHICKEN", 20, 350);
    start();
    ASSERT_TRUE(wait_home(kMaster));
    ASSERT_TRUE(wait_home(kSlave));

    const simstick::Bytes menu = simstick::sample_menu();
    const std::string sent(menu.begin(), menu.end());
    ASSERT_NE(read(kSlave, PLIB_MENU_PATH), sent);

    // Only board 0 has the gateway's folder: board 1's menu came over the bus.
    take_gateway_menu(kMaster, {}, {}, {kMaster, kSlave});
    EXPECT_TRUE(wait_screen(kSlave, text_in(LANGUAGE_ENGLISH, kTextMenuUpgradeCompleted))) << screen_dump(kSlave);
    for (std::uint8_t b : {kMaster, kSlave}) {
        SCOPED_TRACE(int(b));
        EXPECT_TRUE(wait_until([&] { return read(b, PLIB_MENU_PATH) == sent; }, WAIT_MS)) << screen_dump(b);
        const std::string library = read(b, PLIB_PAR_PATH);
        EXPECT_NE(library.find("NUGGETS"), std::string::npos);
        EXPECT_EQ(library.find("CHICKEN"), std::string::npos);
    }
}

}  // namespace
}  // namespace system_test
