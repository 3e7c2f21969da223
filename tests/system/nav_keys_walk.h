#pragma once
// The manager's way through the settings list and back with the header's
// back key: main menu, SETTINGS, MANAGER and its code, the list paged to
// LANE ASSIGNMENTS and its screen, then back, back, back to the main menu,
// with the program-mode messages on the bus. Shared by the touch-panel test
// and the front-page browser test, which taps with mouse clicks. The fryer
// needs a product in its library (a menu loaded) before the start.

#include "keypad_walk.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace system_test {

template <class Base>
class NavKeysWalk : public KeypadWalk<Base> {
protected:
    using Tap = std::function<void(int x, int y)>;

    static constexpr std::uint32_t kProgramModeId = 0x651;
    static constexpr int kBackKeyX = 127;  // the header's second item on the settings lists
    static constexpr int kBackKeyY = 440;
    static constexpr int kNextPageX = 90;
    static constexpr int kNextPageY = 282;
    static constexpr std::uint16_t kTextMainMenu = 81;
    static constexpr std::uint16_t kTextSettingsAccess = 345;
    static constexpr std::uint16_t kTextDateTime = 550;
    static constexpr std::uint16_t kTextLaneAssignments = 1195;

    // The program-mode messages sent so far: {enter 0 / exit 1, level}.
    static std::vector<std::pair<int, int>> program_mode(const BusRecorder& bus)
    {
        std::vector<std::pair<int, int>> out;
        for (const can_frame& f : bus.frames())
            if ((f.can_id & CAN_SFF_MASK) == kProgramModeId) out.emplace_back(f.data[1], f.data[2]);
        return out;
    }

    void manager_back_walk(std::uint8_t board, const Tap& tap, const BusRecorder& bus)
    {
        const auto english = [](std::uint16_t id) { return text_in(LANGUAGE_ENGLISH, id); };
        tap(HOME_KEY_X, HOME_KEY_Y);
        ASSERT_TRUE(this->wait_screen(board, english(kTextMainMenu)));
        tap(MENU_SETTINGS_X, MENU_SETTINGS_Y);
        ASSERT_TRUE(this->wait_screen(board, english(kTextSettingsAccess)));
        tap(ACCESS_MANAGER_X, ACCESS_MANAGER_Y);
        ASSERT_TRUE(wait_until([&] { return this->keypad_shown(board); }, WAIT_MS));
        this->type_code(board, tap, FACTORY_MANAGER_CODE);
        tap(KEYPAD_OK_X, KEYPAD_OK_Y);
        ASSERT_TRUE(this->wait_screen(board, english(kTextDateTime)));
        ASSERT_TRUE(wait_until([&] { return !program_mode(bus).empty(); }, WAIT_MS));
        EXPECT_EQ(program_mode(bus).front(), (std::pair<int, int>{0, 1}));

        // Paging: LANE ASSIGNMENTS on the second page, the first page's rows gone.
        const std::string lanes = english(kTextLaneAssignments);
        tap(kNextPageX, kNextPageY);
        ASSERT_TRUE(this->wait_screen(board, lanes));
        EXPECT_FALSE(this->shows(board, english(kTextDateTime)));
        int x = 0;
        int y = 0;
        ASSERT_TRUE(this->centre_of(board, lanes, x, y));
        tap(x, y);
        ASSERT_TRUE(wait_until([&] { return !this->shows(board, lanes); }, WAIT_MS));

        // Back to the list (its second page: the lane configuration was
        // opened from the manager's list), back to the settings access with
        // the program-mode exit, back to the main menu.
        tap(kBackKeyX, kBackKeyY);
        ASSERT_TRUE(this->wait_screen(board, lanes));
        tap(kBackKeyX, kBackKeyY);
        ASSERT_TRUE(this->wait_screen(board, english(kTextSettingsAccess)));
        ASSERT_TRUE(wait_until([&] { return program_mode(bus).size() >= 2; }, WAIT_MS));
        EXPECT_EQ(program_mode(bus).back(), (std::pair<int, int>{1, 1}));
        tap(kBackKeyX, kBackKeyY);
        ASSERT_TRUE(this->wait_screen(board, english(kTextMainMenu)));
        // Program mode was left once: the main menu sends no second exit.
        EXPECT_EQ(program_mode(bus).size(), 2u);
    }
};

}  // namespace system_test
