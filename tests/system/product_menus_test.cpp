// Menus from the manager's and the crew's side on the touch panel: a menu
// created, filled and switched on, and a long-pressed lane taking its
// product.
#include "menus_walk.h"

namespace system_test {
namespace {

constexpr std::uint8_t kBoard = 0;
constexpr double kTimeScale = 20.0;  // the oil heats 20 times faster

class ProductMenusSystemTest : public MenuWalk<SystemTest> {};

TEST_F(ProductMenusSystemTest, AMenuIsCreatedFilledAndSwitchedOnAndALongPressedLaneTakesItsProduct)
{
    make_fryer({kBoard}, kTimeScale);
    ASSERT_TRUE(simfryer::program_lane_products(fryer().board_root(kBoard), MENU_WALK_PRODUCTS));
    start();
    ASSERT_TRUE(wait_home(kBoard));
    ASSERT_TRUE(switch_on(kBoard));
    ASSERT_TRUE(wait_screen(kBoard, "NUGGETS", START_MS));
    const auto touch = [this](int x, int y) { tap(kBoard, x, y); };
    menu_walk(kBoard, touch);
    lane_walk(kBoard, touch, [this](int x, int y, int ms) { hold(kBoard, x, y, ms); });
}

}  // namespace
}  // namespace system_test
