#pragma once
// The way a manager reaches a passcode keypad on the front panel: the home
// key, the main menu, RECIPES behind its code (a wrong code first), then
// SETTINGS and MANAGER behind the manager's code. Shared by the touch-panel
// test and the front-page browser test, which taps with mouse clicks.

#include "system_fixture.h"

#include <functional>
#include <string>

namespace system_test {

// Screen positions (800 x 480).
inline constexpr int HOME_KEY_X = 52;  // the header bar's first item
inline constexpr int HOME_KEY_Y = 440;
inline constexpr int MENU_RECIPES_X = 640;
inline constexpr int MENU_RECIPES_Y = 140;
inline constexpr int MENU_SETTINGS_X = 440;
inline constexpr int MENU_SETTINGS_Y = 305;
inline constexpr int ACCESS_MANAGER_X = 255;
inline constexpr int ACCESS_MANAGER_Y = 205;
inline constexpr int KEYPAD_OK_X = 750;
inline constexpr int KEYPAD_OK_Y = 150;

// The factory codes of RECIPES and of the manager's settings.
inline constexpr const char* FACTORY_RECIPES_CODE = "8247";
inline constexpr const char* FACTORY_MANAGER_CODE = "8739";

// The centre of a 12-key keypad key: "0".."9" or 'C'.
inline void keypad_key_centre(char key, int& x, int& y)
{
    // Key corners in the keypad window, which lies at y 75 on the screen.
    constexpr int kRow1 = 105, kRow2 = 195, kKeypadY = 75, kHalfW = 41, kHalfH = 35;
    struct Place {
        char key;
        int x, y;
    };
    constexpr Place kPlaces[] = {{'1', 86, kRow1},  {'2', 186, kRow1}, {'3', 286, kRow1}, {'4', 386, kRow1},
                                 {'5', 484, kRow1}, {'6', 86, kRow2},  {'7', 186, kRow2}, {'8', 286, kRow2},
                                 {'9', 386, kRow2}, {'0', 484, kRow2}, {'C', 586, kRow2}};
    for (const Place& p : kPlaces) {
        if (p.key == key) {
            x = p.x + kHalfW;
            y = kKeypadY + p.y + kHalfH;
            return;
        }
    }
}

template <class Base>
class KeypadWalk : public Base {
protected:
    using Tap = std::function<void(int x, int y)>;

    // The text in the keypad's entry field ("" when none shows).
    std::string field_text(std::uint8_t board) const
    {
        for (const ScreenText& t : this->screen(board)) {
            if (t.y0 >= 79 && t.y1 <= 134 && t.x0 >= 150 && t.x1 <= 650) return t.text;
        }
        return "";
    }
    bool keypad_shown(std::uint8_t board) const { return this->shows(board, "C") && this->shows(board, "9"); }

    // Types a code key by key, waiting for the field to show each digit.
    void type_code(std::uint8_t board, const Tap& tap, const std::string& code)
    {
        std::string typed = field_text(board);
        for (char c : code) {
            int x = 0, y = 0;
            keypad_key_centre(c, x, y);
            tap(x, y);
            typed += c;
            ASSERT_TRUE(wait_until([&] { return field_text(board) == typed; }, WAIT_MS)) << typed;
        }
    }

    // Enter frames of program mode at a level.
    static std::size_t program_mode_enters(const BusRecorder& bus, std::uint8_t level)
    {
        constexpr std::uint32_t kProgramModeId = 0x651;
        std::size_t n = 0;
        for (const can_frame& f : bus.frames())
            n += (f.can_id & CAN_SFF_MASK) == kProgramModeId && f.can_dlc == 3 && f.data[1] == 0 && f.data[2] == level;
        return n;
    }

    void walk(std::uint8_t board, const Tap& tap, const BusRecorder& bus)
    {
        const std::string crew = text_in(LANGUAGE_ENGLISH, 81);
        tap(HOME_KEY_X, HOME_KEY_Y);
        ASSERT_TRUE(this->wait_screen(board, crew));

        // RECIPES: a wrong code is refused, the next key clears the message,
        // the right code leaves for the recipe editor in program mode.
        tap(MENU_RECIPES_X, MENU_RECIPES_Y);
        ASSERT_TRUE(wait_until([&] { return keypad_shown(board); }, WAIT_MS));
        type_code(board, tap, "1");
        tap(KEYPAD_OK_X, KEYPAD_OK_Y);
        ASSERT_TRUE(this->wait_screen(board, "WRONG PASSWORD!"));
        int x = 0, y = 0;
        keypad_key_centre('8', x, y);
        tap(x, y);
        ASSERT_TRUE(wait_until([&] { return field_text(board) == "8"; }, WAIT_MS)) << field_text(board);
        EXPECT_FALSE(this->shows(board, "WRONG PASSWORD!"));
        type_code(board, tap, std::string(FACTORY_RECIPES_CODE).substr(1));
        tap(KEYPAD_OK_X, KEYPAD_OK_Y);
        ASSERT_TRUE(wait_until([&] { return !keypad_shown(board) && !this->shows(board, crew); }, WAIT_MS));
        ASSERT_TRUE(wait_until([&] { return program_mode_enters(bus, 6) == 1; }, WAIT_MS));

        // SETTINGS, MANAGER with its code: the manager's settings.
        tap(HOME_KEY_X, HOME_KEY_Y);
        ASSERT_TRUE(this->wait_screen(board, crew));
        tap(MENU_SETTINGS_X, MENU_SETTINGS_Y);
        const std::string manager = text_in(LANGUAGE_ENGLISH, 345);
        ASSERT_TRUE(this->wait_screen(board, manager));
        tap(ACCESS_MANAGER_X, ACCESS_MANAGER_Y);
        ASSERT_TRUE(wait_until([&] { return keypad_shown(board); }, WAIT_MS));
        type_code(board, tap, FACTORY_MANAGER_CODE);
        tap(KEYPAD_OK_X, KEYPAD_OK_Y);
        ASSERT_TRUE(wait_until([&] { return !keypad_shown(board) && !this->shows(board, manager); }, WAIT_MS));
        ASSERT_TRUE(wait_until([&] { return program_mode_enters(bus, 1) == 1; }, WAIT_MS));
    }
};

}  // namespace system_test
