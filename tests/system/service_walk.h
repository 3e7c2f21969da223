#pragma once
// The technician's way into the service settings list on the front panel:
// the home key, SETTINGS on the main menu, SERVICE on the access screen with
// the service code, then the list's page arrows to a row. Shared by the
// touch-panel test and the front-page browser test, which taps with mouse
// clicks.

#include "keypad_walk.h"

#include <string>

namespace system_test {

// Screen positions (800 x 480).
inline constexpr int ACCESS_SERVICE_X = 545;  // the access screen's SERVICE picture
inline constexpr int ACCESS_SERVICE_Y = 205;
inline constexpr int SERVICE_PAGE_UP_X = 730;  // the service list's page arrows
inline constexpr int SERVICE_PAGE_UP_Y = 110;
inline constexpr int SERVICE_PAGE_DOWN_X = 730;
inline constexpr int SERVICE_PAGE_DOWN_Y = 365;
inline constexpr const char* FACTORY_SERVICE_CODE = "4716";
inline constexpr const char* SERVICE_FIRST_ROW = "LOCALE";

template <class Base>
class ServiceWalk : public KeypadWalk<Base> {
protected:
    using Tap = typename KeypadWalk<Base>::Tap;

    // From any screen with the header to the service list's first page.
    void open_service_settings(std::uint8_t board, const Tap& tap)
    {
        if (!this->shows(board, text_in(LANGUAGE_ENGLISH, 81))) tap(HOME_KEY_X, HOME_KEY_Y);
        ASSERT_TRUE(this->wait_screen(board, text_in(LANGUAGE_ENGLISH, 81)));
        tap(MENU_SETTINGS_X, MENU_SETTINGS_Y);
        ASSERT_TRUE(this->wait_screen(board, text_in(LANGUAGE_ENGLISH, 345)));
        tap(ACCESS_SERVICE_X, ACCESS_SERVICE_Y);
        ASSERT_TRUE(wait_until([&] { return this->keypad_shown(board); }, WAIT_MS));
        this->type_code(board, tap, FACTORY_SERVICE_CODE);
        tap(KEYPAD_OK_X, KEYPAD_OK_Y);
        ASSERT_TRUE(this->wait_screen(board, SERVICE_FIRST_ROW)) << this->screen_dump(board);
    }

    // On the service list: the arrows (down, or up with up) until a row
    // shows, then the row, until another text shows.
    void service_row(std::uint8_t board, const Tap& tap, const std::string& row, const std::string& then,
                     bool up = false)
    {
        const int x = up ? SERVICE_PAGE_UP_X : SERVICE_PAGE_DOWN_X;
        const int y = up ? SERVICE_PAGE_UP_Y : SERVICE_PAGE_DOWN_Y;
        if (!this->shows(board, row)) {
            ASSERT_TRUE(this->tap_for(board, x, y, row, tap)) << this->screen_dump(board);
        }
        int cx = 0;
        int cy = 0;
        ASSERT_TRUE(this->centre_of(board, row, cx, cy)) << row;
        tap(cx, cy);
        ASSERT_TRUE(this->wait_screen(board, then)) << then << " " << this->screen_dump(board);
    }

};

}  // namespace system_test
