#pragma once
// The way a manager makes a menu and a crew member uses it: the main menu's
// MENUS behind its code, a menu created on the QWERTY keyboard, its members
// chosen on the product selection and the menu switched on; then a long
// press on a lane offers the menu's products only and a tap puts one on that
// lane. Shared by the touch-panel test and the front-page browser test,
// which taps with mouse clicks.

#include "fryer/fryer_products.h"
#include "keypad_walk.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"

#include <array>

namespace system_test {

// Products 0..2 on lanes 0..2 of menu group 0, the only group.
inline constexpr std::array<simfryer::LaneProduct, 3> MENU_WALK_PRODUCTS = {
    {{"FRIES", 180, 350}, {"NUGGETS", 200, 350}, {"FISH", 240, 350}}};

template <class Base>
class MenuWalk : public KeypadWalk<Base> {
protected:
    using Tap = std::function<void(int x, int y)>;
    using Hold = std::function<void(int x, int y, int ms)>;

    // Screen positions: the main menu's MENUS and CREW; on screen 7 the
    // create button and column 1's select and ON/OFF buttons; the header's
    // list key (fifth on the menu list opened from the main menu); on screen
    // 16 the confirm button, and a cell's icon above its name; the QWERTY
    // keyboard's window from y 75 with its Ok key.
    static constexpr int kMenusX = 440, kMenusY = 140;
    static constexpr int kCrewX = 130, kCrewY = 150;
    static constexpr int kCreateX = 711, kCreateY = 216;
    static constexpr int kColumn1X = 325, kSelectY = 200, kOnOffY = 310;
    static constexpr int kHeaderListX = 352;
    static constexpr int kConfirmX = 716, kConfirmY = 236;
    static constexpr int kIconAboveName = 55;
    static constexpr int kQwertyY = 75;
    static constexpr int kQwertyOkX = 730, kQwertyOkY = kQwertyY + 30;
    static constexpr int kLongPressMs = 1500;

    // The header's menu-book key on the home screen: fourth, after the menu,
    // language and filtration keys, with the temperature key off.
    static constexpr int kMenuBookX = 277;

    // Before the start: the home screen's header carries the menu-book key.
    void show_menu_book(std::uint8_t board)
    {
        this->load_settings(board);
        NVM_paramSetValue(MENU_BOOK, 1);
        NVM_paramSetValue(TEMPERATURE_DISPLAY, 0);
        NVM_flushDirtyGroups();
    }

    // The menu-book key held past its long press opens the menu choice (69):
    // the menus with their ON/OFF keys and no CREATE NEW.
    void menu_book_walk(std::uint8_t board, const Hold& hold)
    {
        constexpr int kHoldMs = 2500;
        ASSERT_TRUE(this->tap_until(board, kMenuBookX, HOME_KEY_Y, [&] { return this->shows(board, "ALL RECIPES"); },
                                    WAIT_MS, [&] { hold(kMenuBookX, HOME_KEY_Y, kHoldMs); }));
        EXPECT_FALSE(this->shows(board, "CREATE NEW"));
        EXPECT_TRUE(this->shows(board, "ON"));
    }

    // Taps the icon above a product's name on the product selection.
    bool tap_product(std::uint8_t board, const Tap& tap, const std::string& name)
    {
        int x = 0, y = 0;
        if (!this->centre_of(board, name, x, y)) return false;
        tap(x, y - kIconAboveName);
        return true;
    }

    void menu_walk(std::uint8_t board, const Tap& tap)
    {
        // MENUS behind its code.
        const std::string crew = text_in(LANGUAGE_ENGLISH, 81);
        tap(HOME_KEY_X, HOME_KEY_Y);
        ASSERT_TRUE(this->wait_screen(board, crew));
        tap(kMenusX, kMenusY);
        ASSERT_TRUE(wait_until([&] { return this->keypad_shown(board); }, WAIT_MS));
        this->type_code(board, tap, FACTORY_RECIPES_CODE);
        tap(KEYPAD_OK_X, KEYPAD_OK_Y);
        ASSERT_TRUE(this->wait_screen(board, "CREATE NEW"));
        ASSERT_TRUE(this->shows(board, "ALL RECIPES"));

        // A menu named on the QWERTY keyboard.
        tap(kCreateX, kCreateY);
        ASSERT_TRUE(this->wait_screen(board, "SPACE"));
        struct Key {
            char c;
            int x, y;  // the key's corner in the keyboard window
        };
        constexpr std::array<Key, 5> kKeys = {{{'L', 667, 125}, {'U', 479, 65}, {'N', 517, 185}, {'C', 292, 185}, {'H', 442, 125}}};
        std::string typed;
        for (const Key& k : kKeys) {
            tap(k.x + 33, kQwertyY + k.y + 25);
            typed += k.c;
            ASSERT_TRUE(this->wait_screen(board, typed)) << typed;
        }
        tap(kQwertyOkX, kQwertyOkY);
        ASSERT_TRUE(wait_until([&] { return this->shows(board, "LUNCH") && this->shows(board, "CREATE NEW"); }, WAIT_MS));

        // Its members: FISH only.
        tap(kColumn1X, kSelectY);
        ASSERT_TRUE(this->tap_for(board, kHeaderListX, HOME_KEY_Y, "PRODUCT SELECTION", tap));
        ASSERT_TRUE(this->shows(board, "NUGGETS")) << "every product is offered";
        ASSERT_TRUE(tap_product(board, tap, "FISH"));
        tap(kConfirmX, kConfirmY);
        ASSERT_TRUE(this->wait_screen(board, "CREATE NEW"));

        // ON: LUNCH is the menu.
        tap(kColumn1X, kOnOffY);
        ASSERT_TRUE(wait_until([&] {
            int x = 0, y = 0;
            return this->centre_of(board, "ON", x, y) && x > kColumn1X - 60 && x < kColumn1X + 60;
        }, WAIT_MS));

        // Home shows LUNCH's lanes, without NUGGETS.
        tap(HOME_KEY_X, HOME_KEY_Y);
        ASSERT_TRUE(this->wait_screen(board, crew));
        tap(kCrewX, kCrewY);
        ASSERT_TRUE(wait_until([&] { return this->shows(board, "FRIES") && !this->shows(board, "NUGGETS"); }, WAIT_MS));
    }

    // A long press on a lane offers the menu's FISH only, and a tap puts it
    // on the lane.
    void lane_walk(std::uint8_t board, const Tap& tap, const Hold& hold)
    {
        int lane_x = 0, lane_y = 0;
        ASSERT_TRUE(wait_until([&] { return this->lane_tile_of(board, "FRIES", lane_x, lane_y); }, WAIT_MS));
        // The lanes take a long press once the vat is ready again after the
        // menu change. Leaving the menus can leave the vat heating, its lanes
        // on PREHEAT until it is ready, and a lane ignores a hold begun while
        // it heats, even when it turns ready under the finger. So the lane is
        // held once no lane shows PREHEAT and the lanes' one-second wait for
        // ready after it has passed.
        // The product selection opened from a lane goes home after 15 s of
        // the fryer's time untouched, under 4 s at the tests' time scale: a
        // loaded machine may hold the tap back past that, and then the lane
        // is held again, as a person would.
        constexpr int kLaneReadyWaitMs = 3000;
        constexpr int kAttempts = 3;
        const std::string heating = text_in(LANGUAGE_ENGLISH, TEXT_PREHEAT);
        bool on_lane = false;
        for (int attempt = 0; attempt < kAttempts && !on_lane; ++attempt) {
            EXPECT_TRUE(wait_until([&] { return !this->shows(board, heating); }, START_MS)) << "the lanes ready";
            this->pass_fryer_time(kLaneReadyWaitMs);
            ASSERT_TRUE(this->tap_until(board, lane_x, lane_y, [&] { return this->shows(board, "PRODUCT SELECTION"); },
                                        START_MS, [&] { hold(lane_x, lane_y, kLongPressMs); }))
                << "lane at " << lane_x << "," << lane_y;
            if (!this->wait_screen(board, "FISH")) continue;
            EXPECT_FALSE(this->shows(board, "NUGGETS")) << "only the menu's products";
            if (!tap_product(board, tap, "FISH")) continue;
            on_lane = wait_until([&] { return !this->shows(board, "PRODUCT SELECTION") && this->shows(board, "FISH"); },
                                 WAIT_MS);
        }
        ASSERT_TRUE(on_lane) << "FISH on the lane";
    }
};

}  // namespace system_test
