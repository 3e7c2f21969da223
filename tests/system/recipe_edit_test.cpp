// A recipe programmed on the touch panel: RECIPES behind its code, a product
// created on the product selection, its cook time typed on the value editor,
// saved with its change alerts on the bus, an icon chosen, then the group
// grid and "SAVED".
#include "menus_walk.h"

namespace system_test {
namespace {

constexpr std::uint8_t kBoard = 0;
constexpr std::uint32_t kRecipeChangeId = 0x198;

class RecipeEditSystemTest : public MenuWalk<SystemTest> {
protected:
    // Screen positions: screen 16's create button; the editor's second row
    // and save button; the value editor's keys (window at y 70) and its T;
    // the icon chooser's third cell and confirm; the group grid's save.
    static constexpr int kCreate16X = 716, kCreate16Y = 236;
    static constexpr int kCookRowX = 357, kCookRowY = 200;
    static constexpr int kSaveX = 682, kSaveY = 217;
    static constexpr int kEditorY = 70, kDigitRow1 = 105, kKeyHalfW = 41, kKeyHalfH = 35;
    static constexpr int kTakeX = 750, kTakeY = kEditorY + 90;
    static constexpr int kIconCellX = 385, kIconCellY = 120;
    static constexpr int kIconConfirmX = 712, kIconConfirmY = 217;
    static constexpr int kGridSaveX = 692, kGridSaveY = 222;

    // Recipe-change frames: (product, alert number, new value).
    std::vector<std::array<int, 3>> alerts(const BusRecorder& bus) const
    {
        std::vector<std::array<int, 3>> out;
        for (const can_frame& f : bus.frames()) {
            if ((f.can_id & CAN_SFF_MASK) == kRecipeChangeId && f.can_dlc >= 7)
                out.push_back({f.data[1], f.data[2], f.data[5] << 8 | f.data[6]});
        }
        return out;
    }
};

TEST_F(RecipeEditSystemTest, ACreatedRecipeIsTimedSavedGivenAnIconAndItsChangesGoOnTheBus)
{
    make_fryer({kBoard});
    ASSERT_TRUE(simfryer::program_lane_products(fryer().board_root(kBoard), MENU_WALK_PRODUCTS));
    start();
    ASSERT_TRUE(wait_home(kBoard));
    BusRecorder bus(fryer().bus_path());
    ASSERT_TRUE(bus.connected());
    const auto tap = [this](int x, int y) { this->tap(kBoard, x, y); };

    // RECIPES behind its code goes on to the product selection.
    const std::string crew = text_in(LANGUAGE_ENGLISH, 81);
    tap(HOME_KEY_X, HOME_KEY_Y);
    ASSERT_TRUE(wait_screen(kBoard, crew));
    tap(MENU_RECIPES_X, MENU_RECIPES_Y);
    ASSERT_TRUE(wait_until([&] { return keypad_shown(kBoard); }, WAIT_MS));
    type_code(kBoard, tap, FACTORY_RECIPES_CODE);
    tap(KEYPAD_OK_X, KEYPAD_OK_Y);
    ASSERT_TRUE(wait_until([&] { return shows(kBoard, "RECIPES") && shows(kBoard, "NUGGETS"); }, WAIT_MS));

    // A new product named on the QWERTY keyboard: the editor edits it.
    tap(kCreate16X, kCreate16Y);
    ASSERT_TRUE(wait_screen(kBoard, "SPACE"));
    struct Key {
        char c;
        int x, y;
    };
    constexpr std::array<Key, 5> kKeys = {{{'L', 667, 125}, {'U', 479, 65}, {'N', 517, 185}, {'C', 292, 185}, {'H', 442, 125}}};
    std::string typed;
    for (const Key& k : kKeys) {
        tap(k.x + 33, kQwertyY + k.y + 25);
        typed += k.c;
        ASSERT_TRUE(wait_screen(kBoard, typed)) << typed;
    }
    tap(kQwertyOkX, kQwertyOkY);
    ASSERT_TRUE(wait_until([&] { return shows(kBoard, "EDIT RECIPE PARAMETERS") && shows(kBoard, "LUNCH"); }, WAIT_MS));

    // COOK TIMER 1:30 on the value editor.
    tap(kCookRowX, kCookRowY);
    ASSERT_TRUE(wait_screen(kBoard, "COOK TIMER"));
    for (const int digit : {1, 3, 0}) {
        const int column = digit == 0 ? 4 : digit - 1;
        tap(86 + 100 * column + kKeyHalfW - (column == 4 ? 2 : 0), kEditorY + (digit == 0 ? 195 : kDigitRow1) + kKeyHalfH);
    }
    ASSERT_TRUE(wait_screen(kBoard, "01:30"));
    tap(kTakeX, kTakeY);
    ASSERT_TRUE(wait_until([&] { return shows(kBoard, "EDIT RECIPE PARAMETERS") && shows(kBoard, " 1:30"); }, WAIT_MS));

    // Saved: the name's alert first, then the cook time's; on to the icons.
    tap(kSaveX, kSaveY);
    ASSERT_TRUE(wait_screen(kBoard, "CHOOSE ICON FOR THE RECIPE"));
    ASSERT_TRUE(wait_until([&] { return alerts(bus).size() >= 2; }, WAIT_MS));
    const auto sent = alerts(bus);
    EXPECT_EQ(sent.front()[1], 0) << "the name first";
    const int product = sent.front()[0];
    bool cook_time = false;
    for (const auto& a : sent) cook_time |= a[0] == product && a[1] == 2 && a[2] == 90;
    EXPECT_TRUE(cook_time);

    // An icon, then the group grid and its save: "SAVED".
    tap(kIconCellX, kIconCellY);
    tap(kIconConfirmX, kIconConfirmY);
    ASSERT_TRUE(wait_screen(kBoard, "CHOOSE THE MENUS"));
    tap(kGridSaveX, kGridSaveY);
    ASSERT_TRUE(wait_screen(kBoard, "SAVED"));
}

}  // namespace
}  // namespace system_test
