// The filtration main machine on the simulated fryer: an automatic filtration
// raised by the cooks (the vat's cooks-to-filter count run out) that the
// simulated filter board refuses, leaves unanswered, answers with a board
// reset, or answers with a board error. The board is never held: no panel
// opens, the vat cooks on, and the filter-board object asks again later.
#include "filterboard/filter_sequences.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "control/vib_registers.h"
#include "modbus/valve_board.h"
#include "platform/rtc.h"
#include "panel_frame.h"
#include "system_fixture.h"

#include <array>
#include <csignal>
#include <cstdlib>

#include <memory>
#include <optional>

namespace system_test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t kBoard = 0;
constexpr double kTimeScale = 20.0;
constexpr std::uint8_t kRequestReserve = 2;
constexpr std::uint8_t kKindAuto = 3;
constexpr std::uint8_t kValueStart = 1;
constexpr std::uint8_t kValueStop = 2;
constexpr std::uint32_t kFibErrorId = 0x40;
constexpr std::uint32_t kGatewayParamsId = 0x162;  // filter system subcode, code, ..., quick-filter hold
constexpr std::uint8_t kFilterSystemAuto = 10;
constexpr std::uint32_t kSmartFilterStateId = 0x193;
constexpr std::uint8_t kKindAutoBasic = 19;
constexpr std::uint8_t kDrainValveNotOpened = 3;
constexpr const char* kProduct = "FRIES";
constexpr int kStartX = 300;  // the one-vat panel's start key
constexpr int kStartY = 340;
// What the filter-busy overlay and the automatic filtration's panel show.
constexpr const char* kFilterBusy = "FILTER BUSY";
constexpr const char* kFilterNow = "FILTER NOW ?";

class FiltrationMainTest : public SystemTest {
protected:
    simfib::FilterBoard& board() { return *fryer().filter_board(); }
    BusRecorder& bus() { return *bus_; }
    bool traced(const std::string& text) const { return read(kBoard, "/trace.txt").find(text) != std::string::npos; }
    std::size_t count_traced(const std::string& text) const
    {
        const std::string t = read(kBoard, "/trace.txt");
        std::size_t n = 0;
        for (std::size_t at = t.find(text); at != std::string::npos; at = t.find(text, at + 1))
            ++n;
        return n;
    }
    std::size_t requests(std::uint8_t type, std::uint8_t value) const
    {
        std::size_t n = 0;
        for (const can_frame& f : bus_->frames())
            n += (f.can_id & CAN_SFF_MASK) == simfib::FILTER_REQUEST_ID && f.data[1] == type && f.data[2] == value;
        return n;
    }
    std::size_t reservations() const { return requests(kRequestReserve, kValueStart); }

    // A fryer whose right vat's cooks ran out (the smart-filter state still 0,
    // no initial delay), with the board's reservation answered by `answer`
    // (nothing when it has none); started, switched on and cooking.
    void start_with_cooks_run_out(const std::optional<simfib::Sequence>& answer)
    {
        make_fryer({kBoard}, kTimeScale);
        program_lane_product(kBoard, kProduct, 60, 350);
        load_settings(kBoard);
        NVM_paramSetValue(COOKS_TO_FILTER_RIGHT, 0);
        NVM_paramSetValue(SYS_KT2600_SMART_FILTER_STATE, 0);
        NVM_paramSetValue(INITIAL_DELAY_TIMER, 0);
        NVM_paramSetValue(ATO_ENABLE, 0);
        NVM_flushDirtyGroups();
        start_peers();
        bus_ = std::make_unique<BusRecorder>(fryer().bus_path());
        ASSERT_TRUE(bus_->connected());
        if (answer.has_value()) {
            simfib::Rule rule = simfib::reserve_rule();
            rule.answer = *answer;
            board().set_rule(rule);
        } else {
            board().remove_rule(simfib::RESERVE_RULE);
        }
        start_controllers();
        ASSERT_TRUE(wait_home(kBoard));
        // The gateway names the filter system: automatic filtration available.
        ASSERT_TRUE(bus_->send(kGatewayParamsId, {0, 0, kFilterSystemAuto, 0, 0}));
        ASSERT_TRUE(switch_on(kBoard));
        ASSERT_TRUE(wait_screen(kBoard, kProduct, START_MS));
        // The oil is hot at once: a filtration waits for that.
        fryer().serial_ports(kBoard).heating_board(1).set_temperature(3400.0);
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

    // A picture of the panel, in UIC_PNG_DIR when set (else the fryer's root).
    void snapshot(const std::string& name)
    {
        const char* dir = std::getenv("UIC_PNG_DIR");
        const std::string path = std::string(dir != nullptr ? dir : fryer().root().c_str()) + "/" + name;
        EXPECT_TRUE(panel_snapshot(host(kBoard, "/dev/fb0"), path)) << path;
    }
    // What the screen shows, for a failure's message.
    std::string shown() const
    {
        std::string out;
        for (const ScreenText& t : screen(kBoard))
            out += std::to_string(t.x0) + "," + std::to_string(t.y0) + " " + t.text + "\n";
        return out;
    }

private:
    std::unique_ptr<BusRecorder> bus_;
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
    EXPECT_TRUE(traced("Play_Tune 2"));
    ASSERT_TRUE(wait_until([&] { return bus().count(kSmartFilterStateId) >= 1; }, WAIT_MS));
    EXPECT_EQ(requests(kKindAuto, kValueStart), 0u) << "the start waits for the operator";

    board().set_talking(false);
    ASSERT_TRUE(wait_until([&] { return traced("FIB_BOARD_MISSING"); }, WAIT_MS * 3));
    ASSERT_TRUE(wait_until([&] { return traced("Stop_Tune 2"); }, WAIT_MS)) << "the prompt's tune ends with it";
    ASSERT_TRUE(wait_until([&] { return traced("filtration 19 vat 1 ends"); }, WAIT_MS)) << read(kBoard, "/trace.txt");
    EXPECT_FALSE(shows(kBoard, kProduct)) << "the vat is off";
}

// The main road: the prompt confirmed on the panel (a tap on its YES) sends
// the start of the kind (19, the basic automatic filtration of the factory
// settings); the board skims and asks to start; the panel's START goes to
// the board, which drains with the vat's drain valve open, washes, closes it,
// refills through the return valve and closes that too. At filter complete
// the panel gives the vat back to its lanes, the filtration is counted and
// stamped, the cooks to filter reloaded and the machine idle.
TEST_F(FiltrationMainTest, ThePanelsStartWalksTheBoardAndTheValvesThroughTheFiltrationBackToCooking)
{
    constexpr ParamId kLastFilterTimeRight = static_cast<ParamId>(83);
    constexpr ParamId kFiltersDoneRight = static_cast<ParamId>(295);
    ASSERT_NO_FATAL_FAILURE(start_with_cooks_run_out(
        simfib::Sequence{simfib::response(simfib::CONFIRM_ACCEPTED, simfib::STATUS_NONE, 0, 100ms)}));
    simfib::AutoFilterTiming timing;
    timing.step = 1500ms;
    board().set_rule(simfib::auto_filter_start_rule(kKindAutoBasic, 1, simfib::AutoFilterVariant::Normal, timing));
    board().set_rule(simfib::auto_filter_go_rule(1, simfib::AutoFilterVariant::Normal, timing));
    simbus::ValveBoard& valves = fryer().serial_ports(kBoard).valve_board();
    ASSERT_TRUE(answer_yes(kBoard, kFilterNow)) << read(kBoard, "/trace.txt");
    ASSERT_TRUE(wait_until([&] { return requests(kKindAutoBasic, kValueStart) == 1; }, WAIT_MS));
    ASSERT_TRUE(wait_until([&] { return traced("auto filtration vat 1 step 2"); }, WAIT_MS));
    ASSERT_TRUE(wait_until([&] { return traced("auto filtration vat 1 step 3"); }, WAIT_MS));
    ASSERT_TRUE(wait_until([&] { return traced("auto filtration vat 1 step 22"); }, WAIT_MS))
        << read(kBoard, "/trace.txt");
    EXPECT_FALSE(shows(kBoard, kFilterNow));
    EXPECT_FALSE(valves.valve_commanded_open(vib::VALVE_DV2)) << "nothing drains before the start";

    // Draining: its title, or the drain-closing alert in its place when the
    // board's step time (short on this fast board) is under the alert's.
    const auto draining = [&] {
        for (const ScreenText& t : screen(kBoard))
            if (t.text == "DRAINING" || t.text.find("DRAIN CLOSING") != std::string::npos) return true;
        return false;
    };
    ASSERT_TRUE(tap_until(kBoard, kStartX, kStartY, draining, WAIT_MS)) << read(kBoard, "/trace.txt");
    ASSERT_TRUE(wait_until([&] { return valves.valve_status(vib::VALVE_DV2) == vib::VALVE_OPEN; }, WAIT_MS));
    ASSERT_TRUE(wait_until([&] { return traced("auto filtration vat 1 step 5"); }, WAIT_MS));  // washing
    ASSERT_TRUE(wait_until([&] { return traced("auto filtration vat 1 step 6"); }, WAIT_MS));  // filling
    ASSERT_TRUE(wait_until([&] { return valves.valve_status(vib::VALVE_RV1) == vib::VALVE_OPEN; }, WAIT_MS));
    EXPECT_EQ(valves.valve_status(vib::VALVE_DV2), vib::VALVE_CLOSED) << "drained and closed before the refill";
    ASSERT_TRUE(wait_screen(kBoard, kProduct, WAIT_MS * 2)) << read(kBoard, "/trace.txt");
    ASSERT_TRUE(wait_until([&] { return traced("filtration 19 vat 1 ends"); }, WAIT_MS));
    EXPECT_TRUE(wait_until([&] { return valves.valve_status(vib::VALVE_RV1) == vib::VALVE_CLOSED; }, WAIT_MS));
    EXPECT_EQ(seen(kBoard).count("FILLING"), 1u);
    EXPECT_FALSE(shows(kBoard, "FILLING"));

    // What the filtration left in the parameter store.
    ASSERT_EQ(terminate(kBoard), SIGTERM);
    load_settings(kBoard);
    EXPECT_EQ(NVM_paramGetValue(kFiltersDoneRight), 1u) << "counted once";
    std::array<std::uint8_t, RTC_TIME_DATE_SIZE> stamp{};
    ASSERT_EQ(NVM_paramGet(kLastFilterTimeRight, stamp.data()), 1);
    EXPECT_NE(stamp, (std::array<std::uint8_t, RTC_TIME_DATE_SIZE>{})) << "time-stamped";
    EXPECT_GT(NVM_paramGetValue(COOKS_TO_FILTER_RIGHT), 0u) << "the cooks to filter reloaded";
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
    ASSERT_NO_FATAL_FAILURE(start_with_cooks_run_out(
        simfib::Sequence{simfib::response(simfib::CONFIRM_ACCEPTED, simfib::STATUS_NONE, 0, 100ms)}));
    simfib::AutoFilterTiming timing;
    timing.step = 1500ms;
    board().set_rule(simfib::auto_filter_start_rule(kKindAutoBasic, 1, simfib::AutoFilterVariant::Normal, timing));
    board().set_rule(simfib::auto_filter_go_rule(1, simfib::AutoFilterVariant::FillError, timing));
    simbus::ValveBoard& valves = fryer().serial_ports(kBoard).valve_board();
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
    ASSERT_TRUE(step_shown(44)) << read(kBoard, "/trace.txt");
    EXPECT_EQ(valves.valve_status(vib::VALVE_RV1), vib::VALVE_OPEN);
    EXPECT_FALSE(traced("filtration 19 vat 1 ends"));
    snapshot("fill_error_check_prescreen.png");

    ASSERT_TRUE(warning_yes_to(45)) << read(kBoard, "/trace.txt");
    EXPECT_EQ(valves.valve_status(vib::VALVE_RV1), vib::VALVE_OPEN);
    board_pumps();
    ASSERT_TRUE(step_shown(46)) << read(kBoard, "/trace.txt");
    snapshot("fill_error_continue_filling.png");
    // Its YES: a question, so the key stands over its label beside NO.
    const std::size_t pumping = count_traced("auto filtration vat 1 step 45");
    ASSERT_TRUE(tap_until(kBoard, kStartX, kStartY,
                          [&] { return count_traced("auto filtration vat 1 step 45") > pumping; }, WAIT_MS))
        << shown();
    board_pumps();
    ASSERT_TRUE(step_shown(47)) << read(kBoard, "/trace.txt");
    snapshot("fill_error_check_pan.png");
    ASSERT_TRUE(warning_yes_to(48)) << shown();
    snapshot("fill_error_clean_pan.png");
    ASSERT_TRUE(warning_yes_to(49)) << shown();
    snapshot("fill_error_assemble_pan.png");
    board().set_rule(simfib::answer_rule("pan assembled", simfib::ANSWER_YES, simfib::fill_error_end(1, timing)));
    ASSERT_TRUE(warning_yes_to(42)) << read(kBoard, "/trace.txt");
    ASSERT_TRUE(wait_until([&] { return traced("filtration 19 vat 1 ends"); }, WAIT_MS * 2))
        << read(kBoard, "/trace.txt");
    EXPECT_EQ(valves.valve_status(vib::VALVE_RV1), vib::VALVE_CLOSED);
    // The operator's answers on the bus: the start, the second fill's end
    // (no: no more pumping) and the pan assembled (yes).
    std::vector<std::uint8_t> answers;
    for (const can_frame& f : bus().frames())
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
        for (const can_frame& f : bus().frames())
            n += (f.can_id & CAN_SFF_MASK) == simfib::FILTER_ANSWER_ID && f.data[1] == simfib::ANSWER_YES;
        return n;
    };
    ASSERT_TRUE(tap_until(kBoard, kStartX, kStartY, [&] { return yeses() > 2; }, WAIT_MS)) << shown();
    ASSERT_TRUE(wait_until([&] { return valves.valve_status(vib::VALVE_RV1) == vib::VALVE_CLOSED &&
                                        count_traced(" vat 1 ends") > ends && count_traced("Vat off entry") > off; },
                           WAIT_MS * 2))
        << read(kBoard, "/trace.txt");
    EXPECT_EQ(yeses(), 3u);  // one tap, one answer
}

}  // namespace
}  // namespace system_test
