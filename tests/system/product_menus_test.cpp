// Menus from the crew's and the manager's side: the main menu's MENUS behind
// its code, a menu created on the QWERTY keyboard, its members chosen on
// the product selection and the menu switched on; then a long press on a
// lane offers the menu's products and a tap puts one on that lane.
#include "fryer/fryer_products.h"
#include "keypad_walk.h"

#include <array>

namespace system_test {
namespace {

constexpr std::uint8_t kBoard = 0;
constexpr double kTimeScale = 20.0;
// Screen 7: the create button, column 1's select and ON/OFF buttons.
constexpr int CREATE_MENU_X = 711;
constexpr int CREATE_MENU_Y = 216;
constexpr int COLUMN1_SELECT_X = 325;
constexpr int COLUMN1_SELECT_Y = 200;
constexpr int COLUMN1_ON_OFF_X = 325;
constexpr int COLUMN1_ON_OFF_Y = 310;
// The header's list key, fifth on the menu list opened from the main menu.
constexpr int HEADER_LIST_X = 352;
// Screen 16: the confirm button; a cell's icon lies above its name.
constexpr int CONFIRM_X = 716;
constexpr int CONFIRM_Y = 236;
constexpr int ICON_ABOVE_NAME = 45;
// The QWERTY keyboard's window starts at y 75.
constexpr int QWERTY_Y = 75;
constexpr int QWERTY_OK_X = 730;
constexpr int QWERTY_OK_Y = QWERTY_Y + 30;
constexpr int LONG_PRESS_MS = 1500;

class ProductMenusSystemTest : public KeypadWalk<SystemTest> {
protected:
    // Taps a letter key of the QWERTY keyboard.
    void letter(char c)
    {
        struct Key {
            char c;
            int x, y;
        };
        constexpr std::array<Key, 5> kKeys = {{{'L', 667, 125}, {'U', 479, 65}, {'N', 517, 185}, {'C', 292, 185}, {'H', 442, 125}}};
        for (const Key& k : kKeys) {
            if (k.c == c) tap(kBoard, k.x + 33, QWERTY_Y + k.y + 25);
        }
    }
    // Taps the icon above a product's name on the product selection.
    bool tap_product(const std::string& name)
    {
        int x = 0, y = 0;
        if (!centre_of(kBoard, name, x, y)) return false;
        tap(kBoard, x, y - ICON_ABOVE_NAME - 10);
        return true;
    }
};

TEST_F(ProductMenusSystemTest, AMenuIsCreatedFilledAndSwitchedOnAndALongPressedLaneTakesItsProduct)
{
    make_fryer({kBoard}, kTimeScale);
    const std::array<simfryer::LaneProduct, 3> products = {{{"FRIES", 180, 350}, {"NUGGETS", 200, 350}, {"FISH", 240, 350}}};
    ASSERT_TRUE(simfryer::program_lane_products(fryer().board_root(kBoard), products));
    start();
    ASSERT_TRUE(wait_home(kBoard));
    ASSERT_TRUE(switch_on(kBoard));
    ASSERT_TRUE(wait_screen(kBoard, "NUGGETS", START_MS));

    // MENUS behind its code.
    const std::string crew = text_in(LANGUAGE_ENGLISH, 81);
    tap(kBoard, HOME_KEY_X, HOME_KEY_Y);
    ASSERT_TRUE(wait_screen(kBoard, crew));
    tap(kBoard, 440, 140);
    ASSERT_TRUE(wait_until([&] { return keypad_shown(kBoard); }, WAIT_MS));
    type_code(kBoard, [this](int x, int y) { tap(kBoard, x, y); }, FACTORY_RECIPES_CODE);
    tap(kBoard, KEYPAD_OK_X, KEYPAD_OK_Y);
    ASSERT_TRUE(wait_screen(kBoard, "CREATE NEW"));
    ASSERT_TRUE(shows(kBoard, "ALL RECIPES"));

    // A menu named on the QWERTY keyboard.
    tap(kBoard, CREATE_MENU_X, CREATE_MENU_Y);
    ASSERT_TRUE(wait_screen(kBoard, "SPACE"));
    std::string typed;
    for (char c : std::string("LUNCH")) {
        letter(c);
        typed += c;
        ASSERT_TRUE(wait_screen(kBoard, typed)) << typed;
    }
    tap(kBoard, QWERTY_OK_X, QWERTY_OK_Y);
    ASSERT_TRUE(wait_until([&] { return shows(kBoard, "LUNCH") && shows(kBoard, "CREATE NEW"); }, WAIT_MS));

    // Its members: FISH only, marked on the product selection.
    tap(kBoard, COLUMN1_SELECT_X, COLUMN1_SELECT_Y);
    ASSERT_TRUE(tap_for(kBoard, HEADER_LIST_X, HOME_KEY_Y, "PRODUCT SELECTION"));
    ASSERT_TRUE(shows(kBoard, "NUGGETS"));
    ASSERT_TRUE(tap_product("FISH"));
    tap(kBoard, CONFIRM_X, CONFIRM_Y);
    ASSERT_TRUE(wait_screen(kBoard, "CREATE NEW"));

    // ON: LUNCH is the menu.
    tap(kBoard, COLUMN1_ON_OFF_X, COLUMN1_ON_OFF_Y);
    ASSERT_TRUE(wait_until([&] {
        int x = 0, y = 0;
        return centre_of(kBoard, "ON", x, y) && x > 250 && x < 400;
    }, WAIT_MS));

    // Home: a long press on lane 0 offers LUNCH's product only; a tap puts
    // it on the lane.
    tap(kBoard, HOME_KEY_X, HOME_KEY_Y);
    ASSERT_TRUE(wait_screen(kBoard, crew));
    tap(kBoard, 70 + 60, 90 + 60);
    ASSERT_TRUE(wait_until([&] { return !shows(kBoard, crew); }, WAIT_MS));
    // LUNCH's lanes: no NUGGETS on them.
    ASSERT_TRUE(wait_until([&] { return shows(kBoard, "FRIES") && !shows(kBoard, "NUGGETS"); }, WAIT_MS));
    int lane_x = 0, lane_y = 0;
    ASSERT_TRUE(lane_tile_of(kBoard, "FRIES", lane_x, lane_y));
    ASSERT_TRUE(tap_until(kBoard, lane_x, lane_y, [&] { return shows(kBoard, "PRODUCT SELECTION"); }, WAIT_MS,
                          [&] { hold(kBoard, lane_x, lane_y, LONG_PRESS_MS); }));
    ASSERT_TRUE(wait_screen(kBoard, "FISH"));
    EXPECT_FALSE(shows(kBoard, "NUGGETS")) << "only the menu's products";
    ASSERT_TRUE(tap_product("FISH"));
    ASSERT_TRUE(wait_until([&] { return !shows(kBoard, "PRODUCT SELECTION") && shows(kBoard, "FISH"); }, WAIT_MS));
}

}  // namespace
}  // namespace system_test
