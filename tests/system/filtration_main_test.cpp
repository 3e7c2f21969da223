// The filtration main machine on the simulated fryer: an automatic filtration
// raised by the cooks (the vat's cooks-to-filter count run out) that the
// simulated filter board refuses, leaves unanswered, answers with a board
// reset, or answers with a board error (the board never held: no panel
// opens, the vat cooks on, and the filter-board object asks again later);
// the prompt cancelled; a board falling silent; a fill error's recovery.
// The main road, confirmed and started by clicks on the front page, is in
// front_panel_auto_filter_test.cpp.
#include "auto_filter_walk.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "system_fixture.h"

#include <csignal>
#include <optional>

namespace system_test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t kBoard = 0;
constexpr std::uint8_t kRequestReserve = 2;
constexpr std::uint8_t kKindAuto = 3;
constexpr std::uint8_t kValueStart = 1;
constexpr std::uint8_t kValueStop = 2;
constexpr std::uint32_t kFibErrorId = 0x40;
constexpr std::uint32_t kSmartFilterStateId = 0x193;
constexpr std::uint8_t kKindAutoBasic = AUTO_FILTER_KIND_BASIC;
constexpr std::uint8_t kDrainValveNotOpened = 3;
constexpr const char* kProduct = AUTO_FILTER_PRODUCT;
constexpr int kStartX = AUTO_FILTER_START_X;
constexpr int kStartY = AUTO_FILTER_START_Y;
// What the filter-busy overlay and the automatic filtration's panel show.
constexpr const char* kFilterBusy = "FILTER BUSY";
constexpr const char* kFilterNow = FILTER_NOW;

class FiltrationMainTest : public AutoFilterWalk<SystemTest> {
protected:
    simfib::FilterBoard& board() { return filter_board(); }
    bool traced(const std::string& text) const { return read(kBoard, "/trace.txt").find(text) != std::string::npos; }
    std::size_t count_traced(const std::string& text) const { return AutoFilterWalk::count_traced(kBoard, text); }
    std::size_t reservations() const { return requests(kRequestReserve, kValueStart); }

    // A fryer whose right vat's cooks ran out (the smart-filter state still 0,
    // no initial delay), with the board's reservation answered by `answer`
    // (nothing when it has none); started, switched on and cooking.
    void start_with_cooks_run_out(const std::optional<simfib::Sequence>& answer, int speed = test_time_scale())
    {
        ASSERT_NO_FATAL_FAILURE(start_due_fryer(kBoard, answer, 0, 60, speed));
        ASSERT_NO_FATAL_FAILURE(switch_on_hot(kBoard));
    }
    // Neither the busy overlay nor the filtration's panel came; the vat's
    // lane is still there.
    void expect_cooking_on()
    {
        EXPECT_TRUE(shows(kBoard, kProduct));
        EXPECT_FALSE(shows(kBoard, kFilterBusy));
        EXPECT_FALSE(shows(kBoard, kFilterNow));
        EXPECT_EQ(seen(kBoard).count(kFilterBusy), 0u);
        EXPECT_EQ(seen(kBoard).count(kFilterNow), 0u);
    }

};

// Refused: idle with the automatic filtration stopped (no stop to the board,
// the prompt not shown); the filter-board object asks again.
TEST_F(FiltrationMainTest, ARefusedAutomaticFiltrationLeavesTheVatCookingAndIsAskedAgain)
{
    ASSERT_NO_FATAL_FAILURE(start_with_cooks_run_out(
        simfib::Sequence{simfib::response(simfib::CONFIRM_BUSY, simfib::STATUS_NONE, 0, 100ms)}));
    ASSERT_TRUE(wait_until([&] { return reservations() >= 1; }, WAIT_MS)) << read(kBoard, "/trace.txt");
    EXPECT_TRUE(traced("AIF: quick filter vat 1"));
    ASSERT_TRUE(wait_until([&] { return reservations() >= 2; }, WAIT_MS));
    EXPECT_EQ(requests(kKindAuto, kValueStop), 0u);
    EXPECT_EQ(requests(kKindAuto, kValueStart), 0u);
    expect_cooking_on();
}

// Unanswered: after the reservation's time-out the stop of the kind goes to
// the board, the machine is idle and takes the next request.
TEST_F(FiltrationMainTest, AnUnansweredReservationSendsTheStopOfItsKindAndGoesIdle)
{
    ASSERT_NO_FATAL_FAILURE(start_with_cooks_run_out(std::nullopt));
    ASSERT_TRUE(wait_until([&] { return reservations() >= 1; }, WAIT_MS)) << read(kBoard, "/trace.txt");
    ASSERT_TRUE(wait_until([&] { return requests(kKindAuto, kValueStop) >= 1; }, WAIT_MS));
    EXPECT_EQ(reservations(), 1u) << "the stop comes before any new reservation";
    ASSERT_TRUE(wait_until([&] { return reservations() >= 2; }, WAIT_MS));
    expect_cooking_on();
}

// A board reset answer (1) instead of the reservation's answer: idle at once,
// without the stop a time-out sends; the vat was not switched off by the
// filtration, so it stays on. A board error instead: the error is no
// filtration's (none runs yet), so the reservation times out as unanswered.
TEST_F(FiltrationMainTest, AResetAnswerDuringTheReservationBringsIdleWithTheVatOn)
{
    ASSERT_NO_FATAL_FAILURE(
        start_with_cooks_run_out(simfib::Sequence{{simfib::RESET_ANSWER_ID, {0, 1}, 100ms}}));
    ASSERT_TRUE(wait_until([&] { return reservations() >= 1; }, WAIT_MS)) << read(kBoard, "/trace.txt");
    ASSERT_TRUE(board().wait_received(simfib::FILTER_REQUEST_ID, 1, WAIT_MS));
    ASSERT_TRUE(wait_until([&] { return reservations() >= 2; }, WAIT_MS));
    EXPECT_EQ(requests(kKindAuto, kValueStop), 0u);
    expect_cooking_on();
}

TEST_F(FiltrationMainTest, ABoardErrorDuringTheReservationEndsItAsUnansweredWithTheVatOn)
{
    ASSERT_NO_FATAL_FAILURE(start_with_cooks_run_out(simfib::Sequence{
        {kFibErrorId, {simfib::request_byte(0), kDrainValveNotOpened, 0}, 100ms}}));
    ASSERT_TRUE(wait_until([&] { return reservations() >= 1; }, WAIT_MS)) << read(kBoard, "/trace.txt");
    ASSERT_TRUE(wait_until([&] { return requests(kKindAuto, kValueStop) >= 1; }, WAIT_MS));
    EXPECT_EQ(reservations(), 1u);
    ASSERT_TRUE(wait_until([&] { return reservations() >= 2; }, WAIT_MS));
    expect_cooking_on();
}

// Accepted: the automatic filtration's prompt comes on the vat's panel with
// its tune and the smart-filter state 0 goes to the gateway; the board then
// falls silent mid-filtration: E64, the vat switched off and the machine
// idle, ready for the board's return.
TEST_F(FiltrationMainTest, TheAcceptedPromptShowsAndASilentBoardEndsItWithTheVatOff)
{
    ASSERT_NO_FATAL_FAILURE(start_with_cooks_run_out(
        simfib::Sequence{simfib::response(simfib::CONFIRM_ACCEPTED, simfib::STATUS_NONE, 0, 100ms)}));
    ASSERT_TRUE(wait_until([&] { return traced("auto filtration vat 1 step 0"); }, WAIT_MS))
        << read(kBoard, "/trace.txt");
    // The panel (the GUI task) and the tune (the filtration machine) come
    // from two threads: either may be traced first.
    EXPECT_TRUE(wait_until([&] { return traced("Play_Tune 2"); }, WAIT_MS));
    ASSERT_TRUE(wait_until([&] { return recorder().count(kSmartFilterStateId) >= 1; }, WAIT_MS));
    EXPECT_EQ(requests(kKindAuto, kValueStart), 0u) << "the start waits for the operator";

    board().set_talking(false);
    ASSERT_TRUE(wait_until([&] { return traced("FIB_BOARD_MISSING"); }, WAIT_MS * 3));
    ASSERT_TRUE(wait_until([&] { return traced("Stop_Tune 2"); }, WAIT_MS)) << "the prompt's tune ends with it";
    ASSERT_TRUE(wait_until([&] { return traced("filtration 19 vat 1 ends"); }, WAIT_MS)) << read(kBoard, "/trace.txt");
    EXPECT_FALSE(shows(kBoard, kProduct)) << "the vat is off";
}

// The prompt cancelled on the panel (a tap on its NO): the vat gets its
// lanes back, the skip moves the smart filtration on, the next prompt is
// scheduled by the skipped-filter rule (the cooks to filter set again and
// the lockout counted) and the machine is idle.
TEST_F(FiltrationMainTest, ThePromptCancelledOnThePanelMovesTheSmartFiltrationOnAndSchedulesTheNextPrompt)
{
    constexpr int kButtonAboveLabel = 45;  // the NO label stands under its button
    constexpr ParamId kFiltersSkippedRight = static_cast<ParamId>(297);
    constexpr ParamId kSkippedLockoutCount = static_cast<ParamId>(586);
    ASSERT_NO_FATAL_FAILURE(start_with_cooks_run_out(
        simfib::Sequence{simfib::response(simfib::CONFIRM_ACCEPTED, simfib::STATUS_NONE, 0, 100ms)}));
    ASSERT_TRUE(wait_screen(kBoard, kFilterNow, WAIT_MS * 3)) << read(kBoard, "/trace.txt");
    ASSERT_TRUE(tap_until(
        kBoard, 0, 0, [&] { return !shows(kBoard, kFilterNow); }, WAIT_MS,
        [&] {
            int x = 0;
            int y = 0;
            if (centre_of(kBoard, "NO", x, y))
                tap(kBoard, x, y - kButtonAboveLabel);
        }))
        << read(kBoard, "/trace.txt");
    ASSERT_TRUE(wait_until([&] { return traced("filtration 19 vat 1 ends"); }, WAIT_MS)) << read(kBoard, "/trace.txt");
    ASSERT_TRUE(wait_screen(kBoard, kProduct, WAIT_MS));
    EXPECT_EQ(requests(kKindAutoBasic, kValueStart), 0u) << "nothing started";
    EXPECT_TRUE(traced("Stop_Tune 2"));

    ASSERT_EQ(terminate(kBoard), SIGTERM);
    load_settings(kBoard);
    // The board object armed the smart filtration (state 1) before it asked:
    // a skip while it is armed is not counted, it moves the state on.
    EXPECT_EQ(NVM_paramGetValue(kFiltersSkippedRight), 0u);
    EXPECT_EQ(NVM_paramGetValue(SYS_KT2600_SMART_FILTER_STATE), 2u);
    EXPECT_EQ(NVM_paramGetValue(kSkippedLockoutCount), 1u);
    EXPECT_GT(NVM_paramGetValue(COOKS_TO_FILTER_RIGHT), 0u) << "the next prompt after that many cooks";
}

// A fill error: the board reports the vat not filling during the refill and
// prompts; the panel asks for the prescreen filter to be checked, the
// return valve still open on the valve board and the filtration not ended.
// The page's YES (beside its COMPLETED) has the board pump again; when its
// pumping time runs out with no oil back the panel offers a second fill from
// the pan, whose end takes the operator through checking, cleaning and
// assembling the pan. That last YES goes to the board, which closes the
// return valve and completes: the panel closes and the filtration ends. Then
// the pump-error recovery: the board asks whether the vat is full.
TEST_F(FiltrationMainTest, AFillErrorWalksThroughTheSecondFillAndThePanChecksToTheEnd)
{
    constexpr int kWarningYesX = 720;
    constexpr int kWarningYesY = 352;
    constexpr std::uint16_t kPumpingSeconds = 3;  // the board's pumping time, kept short
    constexpr std::uint8_t kRightVatNode = 1u << kBoard;
    // The fryer's time 4 times the real: the board's 1.5 s steps must still
    // outlast the valve board's real line time, the valves checked at once.
    ASSERT_NO_FATAL_FAILURE(start_with_cooks_run_out(
        simfib::Sequence{simfib::response(simfib::CONFIRM_ACCEPTED, simfib::STATUS_NONE, 0, 100ms)}, 4));
    simfib::AutoFilterTiming timing;
    timing.step = 1500ms;
    board().set_rule(simfib::auto_filter_start_rule(kKindAutoBasic, 1, simfib::AutoFilterVariant::Normal, timing));
    board().set_rule(simfib::auto_filter_go_rule(1, simfib::AutoFilterVariant::FillError, timing));
    simbus::ValveBoard& valve_board = valves(kBoard);
    const auto step_shown = [&](unsigned step) {
        return wait_until([&] { return traced("auto filtration vat 1 step " + std::to_string(step)); }, WAIT_MS * 2);
    };
    const auto warning_yes_to = [&](unsigned step) {
        return tap_until(kBoard, kWarningYesX, kWarningYesY,
                         [&] { return traced("auto filtration vat 1 step " + std::to_string(step)); }, WAIT_MS);
    };
    // The board pumps for a while: its filling status with a short time.
    const auto board_pumps = [&] {
        board().run({simfib::status_to(kRightVatNode, simfib::STATUS_FILLING, kPumpingSeconds, 0ms)});
    };
    ASSERT_TRUE(answer_yes(kBoard, kFilterNow)) << read(kBoard, "/trace.txt");
    ASSERT_TRUE(step_shown(22)) << read(kBoard, "/trace.txt");
    ASSERT_TRUE(tap_until(kBoard, kStartX, kStartY, [&] { return traced("auto filtration vat 1 step 4"); }, WAIT_MS))
        << read(kBoard, "/trace.txt");
    board().remove_rule(simfib::AUTO_FILTER_GO_RULE);  // its yes is given; the recovery's answers are others
    // The valve board is driven over its serial line: its state follows the
    // panel's steps, a while later on a loaded machine.
    const auto rv1_is = [&](std::uint16_t state) {
        return wait_until([&] { return valve_board.valve_status(vib::VALVE_RV1) == state; }, WAIT_MS);
    };
    ASSERT_TRUE(step_shown(44)) << read(kBoard, "/trace.txt");
    EXPECT_TRUE(rv1_is(vib::VALVE_OPEN));
    EXPECT_FALSE(traced("filtration 19 vat 1 ends"));
    snapshot("fill_error_check_prescreen.png");

    ASSERT_TRUE(warning_yes_to(45)) << read(kBoard, "/trace.txt");
    EXPECT_EQ(valve_board.valve_status(vib::VALVE_RV1), vib::VALVE_OPEN);
    board_pumps();
    ASSERT_TRUE(step_shown(46)) << read(kBoard, "/trace.txt");
    snapshot("fill_error_continue_filling.png");
    // Its YES: a question, so the key stands over its label beside NO.
    const std::size_t pumping = count_traced("auto filtration vat 1 step 45");
    ASSERT_TRUE(tap_until(kBoard, kStartX, kStartY,
                          [&] { return count_traced("auto filtration vat 1 step 45") > pumping; }, WAIT_MS))
        << screen_dump(kBoard);
    board_pumps();
    ASSERT_TRUE(step_shown(47)) << read(kBoard, "/trace.txt");
    snapshot("fill_error_check_pan.png");
    ASSERT_TRUE(warning_yes_to(48)) << screen_dump(kBoard);
    snapshot("fill_error_clean_pan.png");
    ASSERT_TRUE(warning_yes_to(49)) << screen_dump(kBoard);
    snapshot("fill_error_assemble_pan.png");
    board().set_rule(simfib::answer_rule("pan assembled", simfib::ANSWER_YES, simfib::fill_error_end(1, timing)));
    ASSERT_TRUE(warning_yes_to(42)) << read(kBoard, "/trace.txt");
    ASSERT_TRUE(wait_until([&] { return traced("filtration 19 vat 1 ends"); }, WAIT_MS * 2))
        << read(kBoard, "/trace.txt");
    EXPECT_TRUE(rv1_is(vib::VALVE_CLOSED));
    // The operator's answers on the bus: the start, the second fill's end
    // (no: no more pumping) and the pan assembled (yes).
    std::vector<std::uint8_t> answers;
    for (const can_frame& f : recorder().frames())
        if ((f.can_id & CAN_SFF_MASK) == simfib::FILTER_ANSWER_ID)
            answers.push_back(f.data[1]);
    EXPECT_EQ(answers, (std::vector<std::uint8_t>{simfib::ANSWER_YES, simfib::ANSWER_NO, simfib::ANSWER_YES}));

    // The pump-error recovery: the board, its pump having failed, asks whether
    // the vat is full. The panel's YES goes to the board, which closes the
    // return valve and completes; the panel closes and the vat is switched off.
    board().remove_rule("pan assembled");
    board().set_rule(simfib::answer_rule("vat full", simfib::ANSWER_YES, simfib::fill_error_end(1, timing)));
    const std::size_t ends = count_traced(" vat 1 ends");
    const std::size_t asked = count_traced("auto filtration vat 1 step 30");
    const std::size_t off = count_traced("Vat off entry");
    board().run({simfib::status_to(kRightVatNode, simfib::STATUS_IS_VAT_FULL_E41, 0, 0ms)});
    ASSERT_TRUE(wait_until([&] { return count_traced("auto filtration vat 1 step 30") > asked; }, WAIT_MS))
        << read(kBoard, "/trace.txt");
    snapshot("pump_error_is_vat_full.png");
    const auto yeses = [&] {
        std::size_t n = 0;
        for (const can_frame& f : recorder().frames())
            n += (f.can_id & CAN_SFF_MASK) == simfib::FILTER_ANSWER_ID && f.data[1] == simfib::ANSWER_YES;
        return n;
    };
    ASSERT_TRUE(tap_until(kBoard, kStartX, kStartY, [&] { return yeses() > 2; }, WAIT_MS)) << screen_dump(kBoard);
    ASSERT_TRUE(wait_until([&] { return valve_board.valve_status(vib::VALVE_RV1) == vib::VALVE_CLOSED &&
                                        count_traced(" vat 1 ends") > ends && count_traced("Vat off entry") > off; },
                           WAIT_MS * 2))
        << read(kBoard, "/trace.txt");
    EXPECT_EQ(yeses(), 3u);  // one tap, one answer
}

}  // namespace
}  // namespace system_test
