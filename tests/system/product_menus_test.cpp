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
    // The long press's mark clicks when it shows: the finger lifts once it
    // is heard, however late a loaded machine draws it.
    sound_to_file(kBoard);
    start();
    ASSERT_TRUE(wait_home(kBoard));
    ASSERT_TRUE(switch_on(kBoard));
    ASSERT_TRUE(wait_screen(kBoard, "NUGGETS", START_MS));
    const auto touch = [this](int x, int y) { tap(kBoard, x, y); };
    menu_walk(kBoard, touch);
    constexpr int kMarkWaitMs = 6000;
    lane_walk(kBoard, touch, [this](int x, int y, int ms) {
        const std::size_t heard = sound_left(kBoard).size();
        hold_until(kBoard, x, y, [&] { return sound_left(kBoard).size() > heard; }, ms, kMarkWaitMs);
    });
}

// The menu choice (69) from the home screen's menu-book key held.
TEST_F(ProductMenusSystemTest, TheMenuBookKeyHeldOnTheHomeScreenOpensTheMenuChoice)
{
    make_fryer({kBoard});
    ASSERT_TRUE(simfryer::program_lane_products(fryer().board_root(kBoard), MENU_WALK_PRODUCTS));
    show_menu_book(kBoard);
    start();
    ASSERT_TRUE(wait_home(kBoard));
    menu_book_walk(kBoard, [this](int x, int y, int ms) { hold(kBoard, x, y, ms); });
}

}  // namespace
}  // namespace system_test
