// The deep clean with the disposal unit on the simulated fryer: started from
// the filtration menu's advanced page on a one-vat fryer, its first questions
// answered on the vat's deep-clean view (boil out now, the oil not saved nor
// disposed of yet), the filter pan pulled and the disposal unit confirmed,
// the board's acceptance and the drain shown; the vat's power key then asks
// to leave the boil-out, YES closes the drain and the deep clean ends with the
// vat off.
#include "deep_clean_walk.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "system_fixture.h"

namespace system_test {
namespace {

constexpr std::uint8_t kBoard = 0;
constexpr double kTimeScale = 20.0;
constexpr int kVatKeyX = 32;  // the vat's small power key beside its view
constexpr int kVatKeyY = 345;

constexpr std::uint16_t TEXT_OIL_DISPOSED = 886;
constexpr std::uint16_t TEXT_INSERT_DISPOSAL_UNIT = 288;
constexpr std::uint16_t TEXT_DISPOSAL_UNIT_IN_PLACE = 296;
constexpr std::uint16_t TEXT_EXIT_BOIL_OUT = 104;

class DeepCleanSystemTest : public DeepCleanWalk<SystemTest> {
protected:
    Press touch()
    {
        return [this](int x, int y) { tap(kBoard, x, y); };
    }
};

TEST_F(DeepCleanSystemTest, BoilOutIntoTheDisposalUnitLeftByThePowerKeyClosesTheDrainAndEndsWithTheVatOff)
{
    ASSERT_NO_FATAL_FAILURE(start_disposal_unit_fryer(kBoard, kTimeScale, [] { NVM_paramSetValue(CLEAN_TYPE, 0); }));

    // BOIL OUT on the advanced options' second page.
    ASSERT_NO_FATAL_FAILURE(open_boil_out(kBoard, touch()));

    // The first questions; the board's acceptance of the start brings the second.
    ASSERT_TRUE(answer(kBoard, "YES", en(TEXT_BOIL_OUT_NOW), touch())) << trace(kBoard);
    ASSERT_TRUE(wait_screen(kBoard, en(TEXT_SAVING_OIL))) << trace(kBoard);
    EXPECT_EQ(filter_requests(simfib::REQUEST_DEEP_CLEAN, 1), 1u);
    ASSERT_TRUE(answer(kBoard, "NO", en(TEXT_SAVING_OIL), touch())) << trace(kBoard);
    ASSERT_TRUE(answer(kBoard, "NO", en(TEXT_OIL_DISPOSED), touch())) << trace(kBoard);

    // The pan out for the disposal unit, which the crew then confirms in place.
    ASSERT_TRUE(wait_screen(kBoard, en(TEXT_REMOVE_FILTER_PAN))) << trace(kBoard);
    fryer().filter_board()->set_pan_out(true);
    ASSERT_TRUE(wait_screen(kBoard, en(TEXT_INSERT_DISPOSAL_UNIT))) << trace(kBoard);
    ASSERT_TRUE(answer(kBoard, "YES", en(TEXT_DISPOSAL_UNIT_IN_PLACE), touch())) << trace(kBoard);
    ASSERT_TRUE(wait_screen(kBoard, en(TEXT_DRAINING))) << trace(kBoard);
    ASSERT_TRUE(wait_until([&] { return valve_is(kBoard, vib::VALVE_DV2, vib::VALVE_OPEN); }, WAIT_MS))
        << trace(kBoard);

    // The power key (once the drain may be left) asks to leave; YES.
    const std::string leave = en(TEXT_EXIT_BOIL_OUT);
    ASSERT_TRUE(tap_for(kBoard, kVatKeyX, kVatKeyY, leave)) << trace(kBoard);
    ASSERT_TRUE(answer(kBoard, "YES", leave, touch())) << trace(kBoard);

    // The drain closed, the board told the deep clean stopped, the vat off.
    EXPECT_TRUE(wait_until([&] { return all_valves_closed(kBoard); }, WAIT_MS)) << trace(kBoard);
    EXPECT_TRUE(wait_until([&] { return filter_requests(simfib::REQUEST_DEEP_CLEAN, simfib::VALUE_DEEP_CLEAN_STOP) >= 1; }, WAIT_MS))
        << trace(kBoard);
    EXPECT_TRUE(wait_home(kBoard, WAIT_MS)) << trace(kBoard);
}

}  // namespace
}  // namespace system_test

namespace system_test {
namespace {

// The board's own request for a deep clean resumes it at the solution-removed
// question, and it runs to its end with the vat filled by hand.
TEST_F(DeepCleanSystemTest, TheBoardsRequestResumesAtTheSolutionRemovedQuestionAndRunsToItsEnd)
{
    ASSERT_NO_FATAL_FAILURE(start_disposal_unit_fryer(kBoard, kTimeScale));
    resumed_deep_clean_walk(kBoard, touch(), [](const std::string&) {});
}

}  // namespace
}  // namespace system_test
