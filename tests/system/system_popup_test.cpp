// The system error pop-up in the running controller: a filter board that
// falls silent brings the E64 pop-up over the home screen.
#include "system_fixture.h"

#include "filterboard/filter_board.h"

#include <string>

namespace system_test {
namespace {

constexpr std::uint8_t kBoard = 0;

class SystemPopupTest : public SystemTest {};

// With the vat on (a fryer switched off keeps its faults for later), a filter
// board that falls silent raises E64 and the pop-up shows it.
TEST_F(SystemPopupTest, ASilentFilterBoardShowsTheE64Popup)
{
    make_fryer({kBoard});
    start();
    ASSERT_TRUE(wait_home(kBoard));
    ASSERT_TRUE(switch_on(kBoard));
    fryer().filter_board()->set_talking(false);
    const bool shown = wait_screen(kBoard, "SERVICE REQUIRED");
    std::string texts;
    for (const std::string& t : seen(kBoard)) texts += " | " + t;
    EXPECT_TRUE(shown) << texts;
    EXPECT_TRUE(wait_screen(kBoard, "ERROR"));
}

}  // namespace
}  // namespace system_test
