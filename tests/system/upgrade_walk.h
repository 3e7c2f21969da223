#pragma once
// A menu the simulated gateway offers to board 0, taken up on its screens:
// the menu written into the board's gateway exchange folder, the gateway's
// notice, the offer's button on the powered-off view, "MENU UPGRADE ?" and
// its YES, board 1 chosen and confirmed, until the completion wait shows.
// Shared by the touch-panel test and the front-page browser test, which
// taps with mouse clicks.

#include "gateway/simulated_gateway.h"
#include "stick/stick_maker.h"
#include "system_fixture.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

namespace system_test {

inline constexpr std::uint16_t TEXT_UPDATE_AVAILABLE = 959;
inline constexpr std::uint16_t TEXT_MENU_UPGRADE_QUESTION = 957;
inline constexpr std::uint16_t TEXT_SELECT_VATS = 962;
inline constexpr std::uint16_t TEXT_COMPLETION_WAIT = 661;
inline constexpr const char* GATEWAY_MENU_PATH = "/opt/tobrix/can_app/fileUploadDownload/MENU.cbr";

// Screen positions of the upgrade screen's menu configuration (800 x 480).
inline constexpr int UPGRADE_GATEWAY_YES_X = 270;
inline constexpr int UPGRADE_GATEWAY_YES_Y = 260;
inline constexpr int UPGRADE_BOARD_ONE_X = 180;
inline constexpr int UPGRADE_BOARD_ONE_Y = 210;
inline constexpr int UPGRADE_BOARD_STEP_X = 180;  // the next board's button, to the right
inline constexpr int UPGRADE_BOARD_CONFIRM_X = 710;
inline constexpr int UPGRADE_BOARD_CONFIRM_Y = 260;
// The offer's button lies left of and a little below the offer's text.
inline constexpr int OFFER_BUTTON_LEFT = 160;
inline constexpr int OFFER_BUTTON_DOWN = 10;

template <class Base>
class UpgradeWalk : public Base {
protected:
    // The walk on a started board showing its home screen; press taps
    // another way than the touch panel. `chosen` runs once board 1 is chosen.
    void take_gateway_menu(std::uint8_t board, const SystemTest::Press& press = {},
                           const std::function<void()>& chosen = {}, std::vector<std::uint8_t> nodes = {0})
    {
        const simstick::Bytes menu = simstick::sample_menu();
        {
            std::ofstream out(this->host(board, GATEWAY_MENU_PATH), std::ios::binary);
            out.write(reinterpret_cast<const char*>(menu.data()), static_cast<std::streamsize>(menu.size()));
        }
        ASSERT_TRUE(this->fryer().gateway().upgrade_notice(0x01));  // the menu alone
        const std::string offer = text_in(LANGUAGE_ENGLISH, TEXT_UPDATE_AVAILABLE);
        ASSERT_TRUE(this->wait_screen(board, offer));
        int x = 0;
        int y = 0;
        ASSERT_TRUE(this->centre_of(board, offer, x, y));
        ASSERT_TRUE(this->tap_for(board, x - OFFER_BUTTON_LEFT, y + OFFER_BUTTON_DOWN,
                                  text_in(LANGUAGE_ENGLISH, TEXT_MENU_UPGRADE_QUESTION), press));
        ASSERT_TRUE(this->tap_for(board, UPGRADE_GATEWAY_YES_X, UPGRADE_GATEWAY_YES_Y,
                                  text_in(LANGUAGE_ENGLISH, TEXT_SELECT_VATS), press));
        // Loaded from the gateway's folder and installed on the chosen boards.
        choose_boards(board, nodes, press, chosen);
    }

    // On the board selection: the first board chosen and confirmed, until
    // the completion wait shows.
    void choose_first_board(std::uint8_t board, const SystemTest::Press& press = {},
                            const std::function<void()>& chosen = {})
    {
        choose_boards(board, {0}, press, chosen);
    }

    // The buttons of the given boards (first row) chosen and confirmed.
    void choose_boards(std::uint8_t board, const std::vector<std::uint8_t>& nodes, const SystemTest::Press& press,
                       const std::function<void()>& chosen)
    {
        for (std::uint8_t node : nodes) {
            touch(board, UPGRADE_BOARD_ONE_X + UPGRADE_BOARD_STEP_X * node, UPGRADE_BOARD_ONE_Y, press);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        if (chosen) chosen();
        touch(board, UPGRADE_BOARD_CONFIRM_X, UPGRADE_BOARD_CONFIRM_Y, press);
        ASSERT_TRUE(this->wait_screen(board, text_in(LANGUAGE_ENGLISH, TEXT_COMPLETION_WAIT), 30000));
    }

    void touch(std::uint8_t board, int x, int y, const SystemTest::Press& press)
    {
        if (press)
            press(x, y);
        else
            this->tap(board, x, y);
    }
};

}  // namespace system_test
