#pragma once
// The way to FILTER OFF SETTINGS on the front panel: the manager's settings
// behind the manager's code, FILTER ATTRIBUTES on their second page (the
// filtration settings list), its down arrow and the FILTER OFF SETTINGS row.
// Shared by the touch-panel test and the front-page browser test, which taps
// with mouse clicks. Base is a KeypadWalk.
#include "keypad_walk.h"
#include "system_fixture.h"

#include <functional>
#include <string>

namespace system_test {

// Screen positions (800 x 480).
inline constexpr int LIST_DOWN_X = 44;  // a list's down arrow
inline constexpr int LIST_DOWN_Y = 336;
inline constexpr int LIST_UP_X = 44;
inline constexpr int LIST_UP_Y = 180;
inline constexpr int FILTER_OFF_END_HOURS_X = 515;
inline constexpr int FILTER_OFF_END_HOURS_Y = 185;
inline constexpr int FILTER_OFF_NEXT_X = 44;
inline constexpr int FILTER_OFF_NEXT_Y = 336;
inline constexpr int FILTER_OFF_SAVE_X = 745;
inline constexpr int FILTER_OFF_SAVE_Y = 355;
inline constexpr int MANAGER_NEXT_PAGE_X = 90;  // the manager settings' next-page button
inline constexpr int MANAGER_NEXT_PAGE_Y = 282;
inline constexpr std::uint16_t TEXT_MANAGER_DATE_TIME = 550;  // a row of the manager settings' first page
inline constexpr std::uint16_t TEXT_FILTER_ATTRIBUTES = 1193;

template <class Base>
class FiltrationWalk : public Base {
protected:
    using Tap = std::function<void(int x, int y)>;
    // From any screen to FILTER OFF SETTINGS, showing window "M-F 1".
    void open_filter_off(std::uint8_t board, const Tap& tap)
    {
        if (!this->shows(board, text_in(LANGUAGE_ENGLISH, 81))) tap(HOME_KEY_X, HOME_KEY_Y);
        ASSERT_TRUE(this->wait_screen(board, text_in(LANGUAGE_ENGLISH, 81)));
        tap(MENU_SETTINGS_X, MENU_SETTINGS_Y);
        ASSERT_TRUE(this->wait_screen(board, text_in(LANGUAGE_ENGLISH, 345)));
        tap(ACCESS_MANAGER_X, ACCESS_MANAGER_Y);
        ASSERT_TRUE(wait_until([&] { return this->keypad_shown(board); }, WAIT_MS));
        this->type_code(board, tap, FACTORY_MANAGER_CODE);
        tap(KEYPAD_OK_X, KEYPAD_OK_Y);
        ASSERT_TRUE(this->wait_screen(board, text_in(LANGUAGE_ENGLISH, TEXT_MANAGER_DATE_TIME)));
        const std::string attributes = text_in(LANGUAGE_ENGLISH, TEXT_FILTER_ATTRIBUTES);
        ASSERT_TRUE(this->tap_for(board, MANAGER_NEXT_PAGE_X, MANAGER_NEXT_PAGE_Y, attributes, tap));
        int ax = 0;
        int ay = 0;
        ASSERT_TRUE(this->centre_of(board, attributes, ax, ay));
        tap(ax, ay);
        ASSERT_TRUE(this->wait_screen(board, "FILTER PROMPT"));
        tap(LIST_DOWN_X, LIST_DOWN_Y);
        ASSERT_TRUE(this->wait_screen(board, "FILTER OFF SETTINGS"));
        int x = 0;
        int y = 0;
        ASSERT_TRUE(this->centre_of(board, "FILTER OFF SETTINGS", x, y));
        tap(x, y);
        ASSERT_TRUE(this->wait_screen(board, "M-F 1"));
    }
};

}  // namespace system_test
