// Oil rotated between the frypots of a fryer of two panel boards, board 0's
// answers clicked on its front page: board 0's vat emptied by a disposal with
// the disposal unit, board 1's frypot chosen as the source; board 1 drains it
// with its count-down while board 0 waits, then board 0 fills with its
// count-down, paused while the pan is out, and both boards end with their
// vats off and their views back.
#include "front_panel_browser.h"
#include "rotation_walk.h"

#include <csignal>

namespace system_test {
namespace {

class FrontPanelRotationTest : public RotationWalk<FrontPanelBrowserTest> {};

TEST_F(FrontPanelRotationTest, ClicksOnBoard0sPageRotateBoard1sOilIntoItsDisposedVat)
{
    make_fryer({ROTATION_DESTINATION, ROTATION_SOURCE}, 20.0);
    program_lane_product(ROTATION_DESTINATION, "FRIES", 60, 350);
    rotation_settings();
    start_peers();
    rotation_board();
    start_controllers();
    ASSERT_TRUE(wait_home(ROTATION_DESTINATION));
    ASSERT_TRUE(wait_home(ROTATION_SOURCE));
    ASSERT_TRUE(wait_traced(ROTATION_DESTINATION, "filter board present", START_MS));
    ASSERT_TRUE(wait_traced(ROTATION_SOURCE, "filter board present", START_MS));
    attach_page();
    if (HasFatalFailure()) return;
    const Press click = [&](int x, int y) { click_screen(x, y); };
    ASSERT_TRUE(switch_on(ROTATION_DESTINATION, [&] { click_screen(POWER_KEY_X, POWER_KEY_Y, real_ms(POWER_KEY_HOLD_MS)); },
                          click));
    ASSERT_TRUE(wait_screen(ROTATION_DESTINATION, "FRIES", START_MS));

    ASSERT_NO_FATAL_FAILURE(dispose_walk(ROTATION_DESTINATION, click, [&] { fryer().filter_board()->set_pan_out(true); },
                                         TEXT_DISPOSE_NOW, true));
    fryer().filter_board()->set_pan_out(false);
    ASSERT_NO_FATAL_FAILURE(rotation_walk(click));

    // Board 0's end: the vat off and its powered-off view, on the page too.
    EXPECT_TRUE(wait_home(ROTATION_DESTINATION, WAIT_MS)) << trace(ROTATION_DESTINATION);
    EXPECT_TRUE(page_shows_panel());
    snapshot(ROTATION_DESTINATION, "rotation_done.png");
    ASSERT_EQ(terminate(ROTATION_DESTINATION), SIGTERM);
    load_settings(ROTATION_DESTINATION);
    EXPECT_EQ(NVM_paramGetValue(FRESH_OIL_DISPOSES_RIGHT), 1u) << "the disposal counted";
    EXPECT_EQ(NVM_paramGetValue(ROTATE_SHORTENING), 1u);
}

}  // namespace
}  // namespace system_test
