// The simulated fryer's filter board as it comes, no rule of a test's own:
// the roads a crew takes from the home header's filter key, touched on the
// panel, run to their ends. CLEAN AND FILTER WITH OQS ends with the vat
// off; QUICK FILTER gives the vat its lanes back.
#include "quick_filter_walk.h"
#include "filterboard/filter_sequences.h"
#include "filterboard/roads.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "system_fixture.h"

#include <string>

namespace system_test {
namespace {

constexpr std::uint8_t kBoard = 0;
constexpr std::uint16_t kTextCleanAndFilterOqs = 765;
constexpr std::uint16_t kTextQuickFilterNow = 705;
constexpr int kYesAboveLabel = 45;

class DefaultFilterRoadsTest : public QuickFilterWalk<SystemTest> {
protected:
    Press touch()
    {
        return [this](int x, int y) { tap(kBoard, x, y); };
    }
    std::size_t requests(std::uint8_t kind, std::uint8_t value)
    {
        std::size_t n = 0;
        for (const can_frame& f : fryer().filter_board()->received())
            n += (f.can_id & CAN_SFF_MASK) == simfib::FILTER_REQUEST_ID && f.can_dlc >= 3 && f.data[1] == kind &&
                 f.data[2] == value;
        return n;
    }
    // The fryer with its filter board's own rules, the oil-quality sensor
    // on (`oqs`), one product, its vat on and hot.
    void start_hot(bool oqs)
    {
        make_fryer({kBoard});
        program_lane_product(kBoard, QUICK_FILTER_PRODUCT, 60, 350);
        load_settings(kBoard);
        NVM_paramSetValue(OQS_ENABLE, oqs ? 1 : 0);
        NVM_paramSetValue(ENERGY_TYPE, 1);
        NVM_paramSetValue(ATO_ENABLE, 0);
        NVM_flushDirtyGroups();
        start();
        ASSERT_TRUE(wait_home(kBoard));
        ASSERT_TRUE(filter_board_found(kBoard));
        ASSERT_NO_FATAL_FAILURE(cook_hot(kBoard, {}, touch()));
    }
};

TEST_F(DefaultFilterRoadsTest, CleanAndFilterWithOilQualityRunsToTheVatOff)
{
    ASSERT_NO_FATAL_FAILURE(start_hot(true));
    ASSERT_NO_FATAL_FAILURE(maintenance_walk(kBoard, touch(), kTextCleanAndFilterOqs));
    EXPECT_EQ(requests(simfib::REQUEST_MAINTENANCE_OQS_BASIC, simfib::VALUE_START), 1u)
        << "the factory's basic automatic filter asks for the basic kind";
    ASSERT_NO_FATAL_FAILURE(maintenance_rest_walk(kBoard, touch()));
    EXPECT_TRUE(wait_home(kBoard, WAIT_MS)) << "the vat's powered-off view";
}

TEST_F(DefaultFilterRoadsTest, QuickFilterRunsToTheVatsLanes)
{
    ASSERT_NO_FATAL_FAILURE(start_hot(false));
    int x = 0, y = 0;
    ASSERT_NO_FATAL_FAILURE(open_quick_filter(kBoard, touch(), x, y));
    const std::string now = text_in(LANGUAGE_ENGLISH, kTextQuickFilterNow);
    ASSERT_TRUE(tap_until(kBoard, x, y, [&] { return shows(kBoard, now); }, WAIT_MS)) << dump(kBoard);
    ASSERT_TRUE(centre_of(kBoard, "YES", x, y)) << dump(kBoard);
    ASSERT_TRUE(tap_until(kBoard, x, y - kYesAboveLabel,
                          [&] { return requests(simfib::REQUEST_AUTO_BASIC, simfib::VALUE_START) > 0; }, WAIT_MS))
        << trace(kBoard);
    ASSERT_TRUE(wait_screen(kBoard, "START FILTRATION")) << trace(kBoard);
    const auto draining = [&] {
        for (const ScreenText& t : screen(kBoard))
            if (t.text == "DRAINING" || t.text.find("DRAIN CLOSING") != std::string::npos) return true;
        return false;
    };
    ASSERT_TRUE(tap_until(kBoard, 0, 0, draining, WAIT_MS, [&] { tap(kBoard, 300, 340); })) << trace(kBoard);
    ASSERT_TRUE(wait_traced(kBoard, "filtration 19 vat 1 ends", WAIT_MS * 2)) << trace(kBoard);
    EXPECT_TRUE(wait_screen(kBoard, QUICK_FILTER_PRODUCT)) << dump(kBoard);
    EXPECT_FALSE(shows(kBoard, "FILLING"));
    EXPECT_EQ(fryer().filter_board()->given_up(), 0u) << "every message of the board acknowledged";
}

}  // namespace
}  // namespace system_test
