// The back and home keys on the simulated fryer: the manager's settings
// reached by touches and the manager's code, paged, LANE ASSIGNMENTS
// opened, then back, back, back to the main menu with the program-mode
// messages on the bus; the board-number screen from the technician's modes
// and back to them.

#include "diagnostics_walk.h"
#include "nav_keys_walk.h"
#include "system_fixture.h"


#include <string>

namespace system_test {
namespace {

constexpr std::uint8_t kBoard = 0;
constexpr std::uint16_t kTextSelectVatId = 1190;

class NavKeysSystemTest : public NavKeysWalk<SystemTest> {};

TEST_F(NavKeysSystemTest, ManagerSettingsAndBackToTheMainMenu)
{
    make_fryer();
    // A product in the library: a menu is loaded, so LANE ASSIGNMENTS
    // leads to the lane configuration.
    program_lane_product(kBoard, "FRIES", 180, 350);
    start_peers();
    BusRecorder bus(fryer().bus_path());
    ASSERT_TRUE(bus.connected());
    start_controllers();
    ASSERT_TRUE(wait_home(kBoard));
    manager_back_walk(kBoard, [this](int x, int y) { tap(kBoard, x, y); }, bus);
}

// The board-number screen from the technician's modes (SELECT VAT ID on
// their last page), on this board's number; back returns to those modes.
class BoardNumberSystemTest : public DiagnosticsWalk<SystemTest> {};

TEST_F(BoardNumberSystemTest, TheTechModesOpenTheBoardNumberScreenAndBackReturnsToThem)
{
    make_fryer();
    start();
    ASSERT_TRUE(wait_home(kBoard));
    const auto tap = [this](int x, int y) { this->tap(kBoard, x, y); };
    to_tech_modes(kBoard, tap);
    if (HasFatalFailure()) return;
    const std::string select = text_in(LANGUAGE_ENGLISH, kTextSelectVatId);
    ASSERT_TRUE(tap_for(kBoard, MENU_DOWN_X, MENU_DOWN_Y, select, tap)) << dump(kBoard);
    // The row opens the screen: its five board numbers, under its title.
    int x = 0, y = 0;
    ASSERT_TRUE(centre_of(kBoard, select, x, y));
    tap(x, y);
    ASSERT_TRUE(wait_until([&] { return shows(kBoard, select) && shows(kBoard, "5"); }, WAIT_MS)) << dump(kBoard);
    // Back: the technician's modes, their last page with its row again.
    tap(HEADER_BACK_X, HEADER_BACK_Y);
    ASSERT_TRUE(wait_until([&] { return !shows(kBoard, "5") && shows(kBoard, select); }, 10000)) << dump(kBoard);
}

}  // namespace
}  // namespace system_test
