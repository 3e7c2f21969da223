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

#include <chrono>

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
const std::string kReturnDrive = "VIB_OutputDrive: 1\n";  // the right return valve's output

class DeepCleanSystemTest : public DeepCleanWalk<SystemTest> {
protected:
    Press touch()
    {
        return [this](int x, int y) { tap(kBoard, x, y); };
    }
    // The manual filter commands that asked the return valve closed and left
    // the drain valve and the pumps as they were.
    std::size_t return_close_commands()
    {
        constexpr std::uint8_t kDrainKeptReturnClosed = 0x04;
        constexpr std::uint8_t kKept = 4;
        std::size_t n = 0;
        for (const can_frame& f : manual_commands())
            n += f.data[1] == kDrainKeptReturnClosed && f.data[2] == kKept && f.data[3] == kKept;
        return n;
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
    EXPECT_EQ(board_filter_requests(simfib::REQUEST_DEEP_CLEAN, 1), 1u);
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
    EXPECT_TRUE(wait_until(
        [&] { return board_filter_requests(simfib::REQUEST_DEEP_CLEAN, simfib::VALUE_DEEP_CLEAN_STOP) >= 1; }, WAIT_MS))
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

namespace system_test {
namespace {

// A deep clean the board asked for, resumed at the solution-removed question,
// left by the power key while the water drains back: the return valve is
// open and the drain closed, so YES has the exit ask the board to close the
// return valve, and the board's request makes the exit close it on the valve
// board; the deep clean then ends with the vat off and its view back. The
// valves travel in real time, so the panel has seen the return valve move
// before it reads it open.
TEST_F(DeepCleanSystemTest, LeftDuringTheDrainBackThePowerKeyClosesTheReturnValveAndEndsWithTheVatOff)
{
    constexpr double kRealTime = 1.0;
    constexpr int kRetapMs = 300;
    ASSERT_NO_FATAL_FAILURE(start_disposal_unit_fryer(kBoard, kRealTime, [] { NVM_paramSetValue(CLEAN_TYPE, 0); }));
    fryer().filter_board()->run(simfib::deep_clean_request(1u << kBoard));
    ASSERT_NO_FATAL_FAILURE(yes(kBoard, touch(), TEXT_SOLUTION_REMOVED));
    ASSERT_NO_FATAL_FAILURE(shows_step(kBoard, TEXT_DRAIN_BACK));
    ASSERT_TRUE(wait_until([&] { return valve_is(kBoard, vib::VALVE_RV1, vib::VALVE_OPEN); }, WAIT_MS))
        << trace(kBoard);
    EXPECT_TRUE(valve_is(kBoard, vib::VALVE_DV2, vib::VALVE_CLOSED));

    // The key taps again at once while the panel still sees the valve move
    // (the request is ignored then): the return lines drain back for 5 s only.
    const std::string leave = en(TEXT_EXIT_BOIL_OUT);
    ASSERT_TRUE(wait_until(
        [&] {
            tap(kBoard, kVatKeyX, kVatKeyY);
            return wait_screen(kBoard, leave, kRetapMs);
        },
        WAIT_MS))
        << ::testing::PrintToString(SystemTest::seen(kBoard));
    // YES: the board is asked to close the return valve only (the question
    // stays up until the deep clean has ended).
    const std::size_t drives = traced_count(kBoard, kReturnDrive);
    int x = 0;
    int y = 0;
    ASSERT_TRUE(centre_of(kBoard, "YES", x, y)) << trace(kBoard);
    ASSERT_TRUE(tap_until(kBoard, x, y - BUTTON_ABOVE_LABEL, [&] { return return_close_commands() >= 1; }, WAIT_MS))
        << trace(kBoard);
    const auto answered = std::chrono::steady_clock::now();

    // The board's request to close it has the exit switch the return valve's
    // output off, and the valve closes before the exit is passed on to the
    // deep clean 5 s after the answer.
    EXPECT_TRUE(wait_traced(kBoard, "Return_Valve_1_Cmd 0")) << trace(kBoard);
    EXPECT_TRUE(wait_until([&] { return traced_count(kBoard, kReturnDrive) > drives; }, WAIT_MS)) << trace(kBoard);
    EXPECT_TRUE(wait_until([&] { return valve_is(kBoard, vib::VALVE_RV1, vib::VALVE_CLOSED); }, WAIT_MS))
        << trace(kBoard);
    // Seen closed well within the 5 s, the exit has not been passed on yet (a
    // loaded machine may look too late to tell).
    if (std::chrono::steady_clock::now() - answered < std::chrono::seconds(4)) {
        EXPECT_EQ(deep_clean_requests(simfib::VALUE_DEEP_CLEAN_STOP), 0u) << "the exit waits for the valve first";
    }
    EXPECT_TRUE(wait_until([&] { return deep_clean_requests(simfib::VALUE_DEEP_CLEAN_STOP) >= 1; }, WAIT_MS))
        << trace(kBoard);
    EXPECT_TRUE(wait_home(kBoard, WAIT_MS)) << trace(kBoard);
    EXPECT_TRUE(all_valves_closed(kBoard));
}

}  // namespace
}  // namespace system_test

namespace system_test {
namespace {

// The deep clean saving the oil, touched from the filtration menu to the vat
// off on the fryer's own boards: the valve board reports its valves'
// positions by itself, so the drain valve is seen open and no valve error
// stops the road.
TEST_F(DeepCleanSystemTest, SavingTheOilRunsFromTheMenuToTheVatOffOnTheBoardsAsTheyCome)
{
    constexpr std::uint32_t kBoilOutSeconds = 40;
    ASSERT_NO_FATAL_FAILURE(start_disposal_unit_fryer(kBoard, kTimeScale, [] {
        NVM_paramSetValue(CLEAN_TYPE, 0);
        NVM_paramSetValue(BOILOUT_TIME, kBoilOutSeconds);
    }));
    const Pan pan = [&](bool out) { fryer().filter_board()->set_pan_out(out); };
    saving_deep_clean_walk(kBoard, touch(), pan, [](const std::string&) {},
                           fryer().serial_ports(kBoard).heating_board(1));
    if (HasFatalFailure())
        return;
    EXPECT_EQ(traced_count(kBoard, "ERROR_set: 9\n"), 0u) << "no drain valve not open\n" << trace(kBoard);
}

}  // namespace
}  // namespace system_test
