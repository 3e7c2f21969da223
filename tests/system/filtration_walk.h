#pragma once
// The way to FILTER OFF SETTINGS on the front panel: the filtration settings
// list asked for by id (no menu leads to it yet), its down arrow and the
// FILTER OFF SETTINGS row. Shared by the touch-panel test and the front-page
// browser test, which taps with mouse clicks.
#include "system_fixture.h"

#include "ui/screen_request.h"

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
inline constexpr int SCREEN_FILTRATION_SETTINGS_ID = 50;

template <class Base>
class FiltrationWalk : public Base {
protected:
    using Tap = std::function<void(int x, int y)>;
    // From any screen to FILTER OFF SETTINGS, showing window "M-F 1".
    void open_filter_off(std::uint8_t board, const Tap& tap)
    {
        this->write(board, SCREEN_REQUEST_PATH, std::to_string(SCREEN_FILTRATION_SETTINGS_ID) + "\n");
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
