// A manager at the touch panel: the main menu's RECIPES behind its code,
// a wrong code first, and the manager's settings behind theirs, with the
// program-mode frames on the bus.
#include "keypad_walk.h"

namespace system_test {
namespace {

constexpr std::uint8_t kBoard = 0;

class KeypadSystemTest : public KeypadWalk<SystemTest> {};

TEST_F(KeypadSystemTest, RecipesAndTheManagersSettingsOpenBehindTheirCodes)
{
    make_fryer();
    start();
    ASSERT_TRUE(wait_home(kBoard));
    BusRecorder bus(fryer().bus_path());
    ASSERT_TRUE(bus.connected());
    walk(kBoard, [this](int x, int y) { tap(kBoard, x, y); }, bus);
}

}  // namespace
}  // namespace system_test
