#pragma once
// A recipe programmed on the touch panel: RECIPES behind its code, a product
// created on the product selection, its cook time typed on the value editor,
// saved with its change alerts on the bus, an icon chosen, then the group
// grid and "SAVED". Shared by the touch-panel test and the front-page
// browser test, which taps with mouse clicks.

#include "menus_walk.h"

#include <array>
#include <vector>

namespace system_test {

inline constexpr std::uint32_t RECIPE_CHANGE_ID = 0x198;

template <class Base>
class RecipeWalk : public MenuWalk<Base> {
protected:
    using Tap = typename MenuWalk<Base>::Tap;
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
    // The cook time typed: 1:30.
    static constexpr int kCookSeconds = 90;

    // Recipe-change frames: (product, alert number, new value).
    static std::vector<std::array<int, 3>> alerts(const BusRecorder& bus)
    {
        std::vector<std::array<int, 3>> out;
        for (const can_frame& f : bus.frames()) {
            if ((f.can_id & CAN_SFF_MASK) == RECIPE_CHANGE_ID && f.can_dlc >= 7)
                out.push_back({f.data[1], f.data[2], f.data[5] << 8 | f.data[6]});
        }
        return out;
    }

    // The header's list key on the product selection opened by the editor
    // (third, after the menu and back keys).
    static constexpr int kHeaderListFromEditorX = 202;
    static constexpr int kHeaderBackX = 127;

    // From the home screen or the main menu to RECIPES behind its code: the
    // product selection.
    void open_recipes(std::uint8_t board, const Tap& tap)
    {
        const std::string crew = text_in(LANGUAGE_ENGLISH, 81);
        if (!this->shows(board, crew)) tap(HOME_KEY_X, HOME_KEY_Y);
        ASSERT_TRUE(this->wait_screen(board, crew));
        tap(MENU_RECIPES_X, MENU_RECIPES_Y);
        ASSERT_TRUE(wait_until([&] { return this->keypad_shown(board); }, WAIT_MS));
        this->type_code(board, tap, FACTORY_RECIPES_CODE);
        tap(KEYPAD_OK_X, KEYPAD_OK_Y);
        ASSERT_TRUE(wait_until([&] { return this->shows(board, "RECIPES") && this->shows(board, "NUGGETS"); }, WAIT_MS));
    }

    // An existing product picked on the selection and handed to the editor
    // by the header's list key and the keyboard's OK (its name kept).
    void pick_recipe(std::uint8_t board, const Tap& tap, const std::string& name)
    {
        open_recipes(board, tap);
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(this->tap_product(board, tap, name));
        tap(kHeaderListFromEditorX, HOME_KEY_Y);
        ASSERT_TRUE(this->wait_screen(board, "SPACE"));
        tap(this->kQwertyOkX, this->kQwertyOkY);
        ASSERT_TRUE(wait_until([&] { return this->shows(board, "EDIT RECIPE PARAMETERS") && this->shows(board, name); }, WAIT_MS));
    }

    // From the home screen to the editor of a new product named LUNCH.
    void open_new_recipe(std::uint8_t board, const Tap& tap)
    {
        open_recipes(board, tap);
        if (::testing::Test::HasFatalFailure()) return;

        // A new product named on the QWERTY keyboard: the editor edits it.
        tap(kCreate16X, kCreate16Y);
        ASSERT_TRUE(this->wait_screen(board, "SPACE"));
        struct Key {
            char c;
            int x, y;
        };
        constexpr std::array<Key, 5> kKeys = {{{'L', 667, 125}, {'U', 479, 65}, {'N', 517, 185}, {'C', 292, 185}, {'H', 442, 125}}};
        std::string typed;
        for (const Key& k : kKeys) {
            tap(k.x + 33, this->kQwertyY + k.y + 25);
            typed += k.c;
            ASSERT_TRUE(this->wait_screen(board, typed)) << typed;
        }
        tap(this->kQwertyOkX, this->kQwertyOkY);
        ASSERT_TRUE(wait_until([&] { return this->shows(board, "EDIT RECIPE PARAMETERS") && this->shows(board, "LUNCH"); }, WAIT_MS));
    }

    // COOK TIMER 1:30 typed on the value editor.
    void type_cook_time(std::uint8_t board, const Tap& tap)
    {
        tap(kCookRowX, kCookRowY);
        ASSERT_TRUE(this->wait_screen(board, "COOK TIMER"));
        for (const int digit : {1, 3, 0}) {
            const int column = digit == 0 ? 4 : digit - 1;
            tap(86 + 100 * column + kKeyHalfW - (column == 4 ? 2 : 0), kEditorY + (digit == 0 ? 195 : kDigitRow1) + kKeyHalfH);
        }
        ASSERT_TRUE(this->wait_screen(board, "01:30"));
        tap(kTakeX, kTakeY);
        ASSERT_TRUE(wait_until([&] { return this->shows(board, "EDIT RECIPE PARAMETERS") && this->shows(board, " 1:30"); }, WAIT_MS));
    }

    // The home key on the editor with the cook time typed: the product is
    // saved first ("SAVED", its alerts on the bus).
    void home_saves(std::uint8_t board, const Tap& tap, const BusRecorder& bus)
    {
        open_new_recipe(board, tap);
        if (::testing::Test::HasFatalFailure()) return;
        type_cook_time(board, tap);
        if (::testing::Test::HasFatalFailure()) return;
        tap(HOME_KEY_X, HOME_KEY_Y);
        ASSERT_TRUE(this->wait_screen(board, "SAVED"));
        ASSERT_TRUE(wait_until([&] { return alerts(bus).size() >= 2; }, WAIT_MS));
        const auto sent = alerts(bus);
        EXPECT_EQ(sent.front()[1], 0) << "the name first";
        bool cook_time = false;
        for (const auto& a : sent) cook_time |= a[0] == sent.front()[0] && a[1] == 2 && a[2] == kCookSeconds;
        EXPECT_TRUE(cook_time);
    }

    // The "SAVED" popup's OK (the popup window at 250, 145; its OK at 106,
    // 100, 88 x 64): after the home key it leaves for where the home key
    // leads, the main menu.
    static constexpr int kSavedOkX = 250 + 106 + 44, kSavedOkY = 145 + 100 + 32;
    void saved_ok_goes_home(std::uint8_t board, const Tap& tap)
    {
        ASSERT_TRUE(this->shows(board, "SAVED"));
        tap(kSavedOkX, kSavedOkY);
        const std::string crew = text_in(LANGUAGE_ENGLISH, 81);
        ASSERT_TRUE(wait_until([&] { return this->shows(board, crew) && this->shows(board, "RECIPES"); }, WAIT_MS));
        EXPECT_FALSE(this->shows(board, "SAVED"));
        EXPECT_FALSE(this->shows(board, "EDIT RECIPE PARAMETERS"));
    }

    // The whole walk; returns the edited product's index (-1 on a failure).
    int recipe_walk(std::uint8_t board, const Tap& tap, const BusRecorder& bus)
    {
        int product = -1;
        [&] {
            open_new_recipe(board, tap);
            if (::testing::Test::HasFatalFailure()) return;
            type_cook_time(board, tap);
            if (::testing::Test::HasFatalFailure()) return;

            // Saved: the name's alert first, then the cook time's; on to the icons.
            tap(kSaveX, kSaveY);
            ASSERT_TRUE(this->wait_screen(board, "CHOOSE ICON FOR THE RECIPE"));
            ASSERT_TRUE(wait_until([&] { return alerts(bus).size() >= 2; }, WAIT_MS));
            const auto sent = alerts(bus);
            EXPECT_EQ(sent.front()[1], 0) << "the name first";
            bool cook_time = false;
            for (const auto& a : sent) cook_time |= a[0] == sent.front()[0] && a[1] == 2 && a[2] == kCookSeconds;
            EXPECT_TRUE(cook_time);

            // An icon, then the group grid and its save: "SAVED".
            tap(kIconCellX, kIconCellY);
            tap(kIconConfirmX, kIconConfirmY);
            ASSERT_TRUE(this->wait_screen(board, "CHOOSE THE MENUS"));
            tap(kGridSaveX, kGridSaveY);
            ASSERT_TRUE(this->wait_screen(board, "SAVED"));
            product = sent.front()[0];
        }();
        return product;
    }
};

}  // namespace system_test
