// A quick filter the filter board refuses, by clicks on the front page: the
// filtration error screen names the reason the board's confirmation code
// gives (frypot 2 filtering), and a click on its YES leaves it.
#include "front_panel_browser.h"
#include "quick_filter_walk.h"

namespace system_test {
namespace {

class FrontPanelRefusedTest : public QuickFilterWalk<FrontPanelBrowserTest> {};

TEST_F(FrontPanelRefusedTest, ARefusedQuickFilterClickedOnThePageShowsTheReasonTheBoardNames)
{
    ASSERT_NO_FATAL_FAILURE(start_quick_filter_fryer(kBoard, simfib::reserve_refused_rule(CONFIRM_FRYPOT_2_FILTERING)));
    ASSERT_NO_FATAL_FAILURE(attach_page());
    const Press click = [this](int x, int y) { click_screen(x, y); };
    ASSERT_NO_FATAL_FAILURE(cook_hot(kBoard, [&] { click_screen(POWER_KEY_X, POWER_KEY_Y, real_ms(POWER_KEY_HOLD_MS)); }, click));
    ASSERT_NO_FATAL_FAILURE(refused_quick_filter_walk(kBoard, click, "refused_quick_filter.png"));
    EXPECT_TRUE(page_shows_panel());
}

}  // namespace
}  // namespace system_test
