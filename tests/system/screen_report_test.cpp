// The screen report tells only what the screen shows: a screen that covers
// the home screen whole leaves none of the home screen's texts in it.
#include "system_fixture.h"

#include <algorithm>

namespace system_test {
namespace {

constexpr std::uint8_t kBoard = 0;
// The header bar's menu key, which opens the main menu over the whole screen.
constexpr int kMenuKeyX = 52;
constexpr int kMenuKeyY = 440;

using ScreenReportTest = SystemTest;

TEST_F(ScreenReportTest, AFullScreenScreenLeavesNoTextOfTheHomeScreenInTheReport)
{
    make_fryer();
    start();
    ASSERT_TRUE(wait_home(kBoard));
    const std::vector<ScreenText> home = screen(kBoard);
    ASSERT_GE(home.size(), 3U);  // the date, the time and the powered-off view's texts at least

    tap(kBoard, kMenuKeyX, kMenuKeyY);
    const auto home_text_left = [&] {
        for (const ScreenText& now : screen(kBoard))
            for (const ScreenText& before : home)
                if (now.text == before.text)
                    return true;
        return false;
    };
    ASSERT_TRUE(wait_until([&] { return !home_text_left(); }, WAIT_MS)) << fryer().screen_texts(kBoard);
    // The status strip under the menu is drawn again every second: it stays
    // out of the report.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_FALSE(home_text_left()) << fryer().screen_texts(kBoard);
}

// The screen's log keeps what each screen showed, in order: the home
// screen's texts before the menu key, the main menu's after it.
TEST_F(ScreenReportTest, TheLogKeepsTheTextsOfEachScreenInTheOrderShown)
{
    make_fryer();
    start();
    ASSERT_TRUE(wait_home(kBoard));
    const std::vector<ScreenText> home = screen(kBoard);
    for (const ScreenText& t : home) {
        std::size_t from_start = 0;
        EXPECT_TRUE(wait_shown(kBoard, from_start, t.text, 0)) << t.text;
    }
    const std::size_t before_menu = shown_mark(kBoard);

    tap(kBoard, kMenuKeyX, kMenuKeyY);
    ASSERT_TRUE(wait_until([&] { return !shows(kBoard, home.back().text); }, WAIT_MS));
    const std::vector<ScreenText> menu = screen(kBoard);
    ASSERT_FALSE(menu.empty());
    for (const ScreenText& t : menu) {
        // A text both screens show (the status strip, while it lasts) was
        // logged once, when it first appeared.
        if (std::any_of(home.begin(), home.end(), [&](const ScreenText& h) { return h.text == t.text; }))
            continue;
        std::size_t from_menu = before_menu;
        EXPECT_TRUE(wait_shown(kBoard, from_menu, t.text, 0)) << t.text;
    }
}

}  // namespace
}  // namespace system_test
