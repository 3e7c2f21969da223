#pragma once
// The technician's way into the service menus on the front panel: the
// header's menu key, SERVICE on the main menu, SERVICE on the diagnostics
// entry with the technician's code, then TECH MODES. Shared by the
// touch-panel test and the front-page browser test, which taps with mouse
// clicks.

#include "keypad_walk.h"

namespace system_test {

inline constexpr int MAIN_SERVICE_X = 640;  // the main menu's SERVICE picture
inline constexpr int MAIN_SERVICE_Y = 305;
inline constexpr int DIAG_SERVICE_X = 400;  // the diagnostics entry's SERVICE picture
inline constexpr int DIAG_SERVICE_Y = 195;
inline constexpr int DIAG_MANAGER_X = 150;  // the diagnostics entry's MANAGER picture
inline constexpr int MENU_DOWN_X = 44;      // a menu list's arrows
inline constexpr int MENU_DOWN_Y = 336;
inline constexpr int HEADER_BACK_X = 127;
inline constexpr int HEADER_BACK_Y = 440;
inline constexpr int CONFIRM_YES_X = 255;
inline constexpr int CONFIRM_YES_Y = 280;
inline constexpr int DONE_OK_X = 660;
inline constexpr int DONE_OK_Y = 240;
inline constexpr const char* FACTORY_TECHNICIAN_CODE = "6274";

template <class Base>
class DiagnosticsWalk : public KeypadWalk<Base> {
protected:
    using Tap = typename KeypadWalk<Base>::Tap;

    // Taps the row showing a text (as the screen reports it) and waits for
    // another text.
    void tap_row(std::uint8_t board, const Tap& tap, const std::string& row, const std::string& then)
    {
        int x = 0, y = 0;
        ASSERT_TRUE(this->wait_screen(board, row)) << row;
        ASSERT_TRUE(this->centre_of(board, row, x, y)) << row;
        tap(x, y);
        ASSERT_TRUE(this->wait_screen(board, then)) << then;
    }

    // From any screen with the header to the service menu, in program mode.
    void to_service_menu(std::uint8_t board, const Tap& tap)
    {
        // The main menu's header has no menu key: its first item is the
        // language toggle.
        if (!this->shows(board, text_in(LANGUAGE_ENGLISH, 81))) tap(HOME_KEY_X, HOME_KEY_Y);
        ASSERT_TRUE(this->wait_screen(board, text_in(LANGUAGE_ENGLISH, 81)));
        tap(MAIN_SERVICE_X, MAIN_SERVICE_Y);
        ASSERT_TRUE(this->wait_screen(board, text_in(LANGUAGE_ENGLISH, 80), 20000))
            << this->screen_dump(board);  // CREW
        tap(DIAG_SERVICE_X, DIAG_SERVICE_Y);
        ASSERT_TRUE(wait_until([&] { return this->keypad_shown(board); }, WAIT_MS));
        this->type_code(board, tap, FACTORY_TECHNICIAN_CODE);
        tap(KEYPAD_OK_X, KEYPAD_OK_Y);
        ASSERT_TRUE(this->wait_screen(board, text_in(LANGUAGE_ENGLISH, 545)));  // TECH MODES row
    }

    // From any screen with the header to the copy-settings screen: MANAGER
    // on the diagnostics entry with the manager's code, then USB SETTINGS
    // OPERATION on the manager menu's second page.
    void to_copy_settings(std::uint8_t board, const Tap& tap)
    {
        if (!this->shows(board, text_in(LANGUAGE_ENGLISH, 81))) tap(HOME_KEY_X, HOME_KEY_Y);
        ASSERT_TRUE(this->wait_screen(board, text_in(LANGUAGE_ENGLISH, 81)));
        tap(MAIN_SERVICE_X, MAIN_SERVICE_Y);
        ASSERT_TRUE(this->wait_screen(board, text_in(LANGUAGE_ENGLISH, 80), 20000))
            << this->screen_dump(board);  // CREW
        tap(DIAG_MANAGER_X, DIAG_SERVICE_Y);
        ASSERT_TRUE(wait_until([&] { return this->keypad_shown(board); }, WAIT_MS));
        this->type_code(board, tap, FACTORY_MANAGER_CODE);
        tap(KEYPAD_OK_X, KEYPAD_OK_Y);
        ASSERT_TRUE(this->wait_screen(board, text_in(LANGUAGE_ENGLISH, 143))) << this->screen_dump(board);  // E-LOG
        const std::string usb_settings = text_in(LANGUAGE_ENGLISH, 1172);
        ASSERT_TRUE(this->tap_for(board, MENU_DOWN_X, MENU_DOWN_Y, usb_settings, tap)) << this->screen_dump(board);
        tap_row(board, tap, usb_settings, text_in(LANGUAGE_ENGLISH, 1174));  // COPY SETTINGS FROM FRYER TO USB
    }

    // On the copy-settings screen: the settings exported to the stick.
    void export_settings(std::uint8_t board, const Tap& tap)
    {
        tap_row(board, tap, text_in(LANGUAGE_ENGLISH, 1174), text_in(LANGUAGE_ENGLISH, 1175));  // DOWNLOAD COMPLETE
    }

    void to_tech_modes(std::uint8_t board, const Tap& tap)
    {
        to_service_menu(board, tap);
        tap_row(board, tap, text_in(LANGUAGE_ENGLISH, 545), text_in(LANGUAGE_ENGLISH, 458));  // RESETS
    }
};

}  // namespace system_test
