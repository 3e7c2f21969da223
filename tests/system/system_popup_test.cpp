// The system error pop-up in the running controller: a filter board that
// falls silent brings the E64 pop-up over the home screen.
#include "system_fixture.h"

#include "filterboard/filter_board.h"

#include <string>

namespace system_test {
namespace {

constexpr std::uint8_t kBoard = 0;

class SystemPopupTest : public SystemTest {};

// The board is silent from the start: after the minute the controller waits
// for its status, E64 raises the pop-up, service required first.
TEST_F(SystemPopupTest, ASilentFilterBoardShowsTheE64Popup)
{
    make_fryer({kBoard});
    start_peers();
    fryer().filter_board()->set_talking(false);
    start_controllers();
    ASSERT_TRUE(wait_home(kBoard));
    EXPECT_TRUE(wait_screen(kBoard, "SERVICE REQUIRED"));
    EXPECT_TRUE(wait_screen(kBoard, "ERROR"));
}

}  // namespace
}  // namespace system_test
