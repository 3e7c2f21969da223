// The back and home keys on the simulated fryer: the manager's settings
// reached by touches and the manager's code, paged, LANE ASSIGNMENTS
// opened, then back, back, back to the main menu with the program-mode
// messages on the bus; the board-number screen and back to the technician's
// modes.

#include "nav_keys_walk.h"
#include "system_fixture.h"

#include "ui/screen_request.h"

#include <string>

namespace system_test {
namespace {

constexpr std::uint8_t kBoard = 0;
constexpr std::uint16_t kTextSelectVatId = 1190;

class NavKeysSystemTest : public NavKeysWalk<SystemTest> {
protected:
    void start()
    {
        make_fryer();
        start_peers();
        start_controllers();
        ASSERT_TRUE(wait_home(kBoard));
    }
    bool gone(const std::string& text)
    {
        return wait_until([&] { return !shows(kBoard, text); }, WAIT_MS);
    }
    std::string dump() const
    {
        std::string out;
        for (const ScreenText& t : screen(kBoard)) out += "[" + t.text + "]";
        return out;
    }
};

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

TEST_F(NavKeysSystemTest, TheBoardNumberScreenAndBackToTheTechniciansModes)
{
    start();
    // The board-number screen on this board's number; back returns to the
    // technician's modes.
    write(kBoard, SCREEN_REQUEST_PATH, "135\n");
    const std::string select = text_in(LANGUAGE_ENGLISH, kTextSelectVatId);
    ASSERT_TRUE(wait_until([&] { return shows(kBoard, select) && shows(kBoard, "5"); }, WAIT_MS)) << dump();
    tap(kBoard, kBackKeyX, kBackKeyY);
    ASSERT_TRUE(wait_until([&] { return !shows(kBoard, "5") && !shows(kBoard, select); }, WAIT_MS)) << dump();
}

}  // namespace
}  // namespace system_test
