// The filter service machine on the simulated fryer: the filter-board
// object's oil-quality disposal (a disposal pending, the oil-quality interval
// run out) goes through the filtration main machine's reservation to the
// filter service, which asks to discard the oil now, clears the rotation
// valves, waits for the filter pan to be pulled (without the main machine
// resetting the board for it) and asks whether the pan is empty; the board's
// reset answer then ends the service with the disposal not started.
#include "filter_menu_walk.h"
#include "pan_walk.h"
#include "filtration_walk.h"
#include "wand_walk.h"
#include "filterboard/filter_sequences.h"
#include "panel_frame.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "system_fixture.h"

#include <cstdlib>
#include <thread>

namespace system_test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t kBoard = 0;
constexpr double kTimeScale = 20.0;
constexpr std::uint8_t kRequestReserve = 2;
constexpr std::uint8_t kValueStart = 1;
constexpr std::uint32_t kGatewayParamsId = 0x162;
constexpr std::uint32_t kRotateValvesId = 0x19F;
constexpr std::uint32_t kResetRequestId = 0x109;
constexpr std::uint8_t kFilterSystemAuto = 10;
constexpr const char* kProduct = "FRIES";
constexpr std::uint8_t kNode = 1u << kBoard;  // the board's node mask, right vat
constexpr const char* kPotFull = "IS FRY POT FULL OF OIL?";

class FilterServiceSystemTest : public SystemTest {
protected:
    simfib::FilterBoard& board() { return *fryer().filter_board(); }
    bool traced(const std::string& text) const { return read(kBoard, "/trace.txt").find(text) != std::string::npos; }

    void start_with_disposal_pending()
    {
        make_fryer({kBoard}, kTimeScale);
        program_lane_product(kBoard, kProduct, 60, 350);
        load_settings(kBoard);
        oil_quality_disposal_pending(0);  // the disposal unit
        NVM_paramSetValue(COOKS_TO_FILTER_RIGHT, 50);
        NVM_paramSetValue(INITIAL_DELAY_TIMER, 0);
        NVM_paramSetValue(ATO_ENABLE, 0);
        NVM_flushDirtyGroups();
        ASSERT_NO_FATAL_FAILURE(start_recorded());
        ASSERT_TRUE(wait_home(kBoard));
        ASSERT_TRUE(recorder().send(kGatewayParamsId, {0, 0, kFilterSystemAuto, 0, 0}));
        ASSERT_TRUE(switch_on(kBoard));
        // The pending disposal may take the vat as soon as it melts, before
        // its lanes ever show: either is the vat switched on.
        ASSERT_TRUE(wait_until(
            [&] { return shows(kBoard, kProduct) || recorder().filter_requests(kRequestReserve, kValueStart) >= 1; },
            START_MS));
    }
};

TEST_F(FilterServiceSystemTest, AnOilQualityDisposalIsHandedToTheServiceWhichAsksToDiscardTheOilNow)
{
    ASSERT_NO_FATAL_FAILURE(start_with_disposal_pending());
    ASSERT_TRUE(wait_until([&] { return recorder().filter_requests(kRequestReserve, kValueStart) >= 1; }, WAIT_MS))
        << read(kBoard, "/trace.txt");
    ASSERT_TRUE(wait_until([&] { return traced("Dispose_SetState vat 1 18"); }, WAIT_MS))
        << read(kBoard, "/trace.txt");
    EXPECT_TRUE(recorder().wait_for(kRotateValvesId, WAIT_MS));

    // The operator's yes reaches the machine through the dispose panel (not
    // drawn yet); until then nothing starts on the board.
    EXPECT_EQ(recorder().filter_requests(simfib::REQUEST_DISPOSE, kValueStart), 0u);

    // The pan pulled during the service is the service's, not a reason for
    // the main machine to reset the board.
    const std::size_t resets = recorder().count(kResetRequestId);
    board().set_pan_out(true);
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(recorder().count(kResetRequestId), resets);
    EXPECT_FALSE(traced("filter service kind"));
}

// The filtration menu's services on a one-vat fryer with a bulk oil system:
// the vat off, FILL VAT FROM BULK held on the panel fills while held and
// stops when let go; the vat on and hot, the header's top-off item runs the
// manual top-off over two holds with their seconds counted; CLEAN AND
// FILTER from the menu walks the maintenance filtration to its end, each
// question answered on the panel.
class FilterMenuServicesTest : public PanWalk<SystemTest> {
protected:
    Press touch()
    {
        return [this](int x, int y) { tap(kBoard, x, y); };
    }
    HoldPress touch_hold()
    {
        return [this](int x, int y, int ms) { hold(kBoard, x, y, ms); };
    }
};

TEST_F(FilterMenuServicesTest, FillFromBulkHeldTopOffOverTwoHoldsAndTheMaintenanceFiltrationAnsweredToItsEnd)
{
    ASSERT_NO_FATAL_FAILURE(start_bulk_fryer(kBoard, kProduct, kTimeScale));
    ASSERT_NO_FATAL_FAILURE(fill_from_bulk_walk(kBoard, touch(), touch_hold()));
    ASSERT_TRUE(switch_on(kBoard));
    ASSERT_TRUE(wait_screen(kBoard, kProduct, START_MS));
    fryer().serial_ports(kBoard).heating_board(1).set_temperature(3400.0);
    constexpr int kTopOffHoldMs = 2000;
    ASSERT_NO_FATAL_FAILURE(top_off_walk(kBoard, touch(), touch_hold(), kTopOffHoldMs));
    ASSERT_NO_FATAL_FAILURE(maintenance_walk(kBoard, touch()));
    ASSERT_NO_FATAL_FAILURE(maintenance_rest_walk(kBoard, touch()));

    // The two holds' pump seconds counted once each (the board reports
    // filling a step after the press and stopping a step after the release).
    ASSERT_EQ(terminate(kBoard), SIGTERM);
    load_settings(kBoard);
    EXPECT_GE(NVM_paramGetValue(TOP_OFF_SECONDS_SINCE_DISPOSAL), 2u);
    // The holds last real time, the seconds are counted in the fryer's.
    const auto held_s = static_cast<std::uint32_t>(2 * kTopOffHoldMs * fryer().options().controller_time_scale / 1000);
    EXPECT_LE(NVM_paramGetValue(TOP_OFF_SECONDS_SINCE_DISPOSAL), held_s + 2);
}

// DISPOSE from the filtration menu of a one-vat fryer with the disposal unit,
// the vat on: every prompt answered on the dispose view, the simulated board
// playing the disposal; its end leaves the vat off, the oil life of the
// disposed oil in the history and the disposal counted.
TEST_F(FilterMenuServicesTest, ADisposalWalkedThroughItsPromptsCountsItAndLeavesTheVatOff)
{
    constexpr std::uint32_t kCooks = 7;
    make_fryer({kBoard}, kTimeScale);
    program_lane_product(kBoard, kProduct, 60, 350);
    bulk_oil_settings(kBoard);
    NVM_paramSetValue(OIL_SYSTEM_TYPE, 1);  // a reservoir: the vat refilled by hand
    NVM_paramSetValue(WASTE_OIL_TYPE, 0);   // the disposal unit
    NVM_paramSetValue(ROTATE_SHORTENING, 0);
    NVM_paramSetValue(OIL_LIFE_SINCE_DISPOSAL_RIGHT, kCooks);
    NVM_paramSetValue(FRESH_OIL_COOKS_RIGHT, 0);
    NVM_paramSetValue(FRESH_OIL_DISPOSES_RIGHT, 0);
    NVM_flushDirtyGroups();
    start_peers();
    start_controllers();
    ASSERT_TRUE(wait_home(kBoard));
    ASSERT_TRUE(wait_traced(kBoard, "filter board present", START_MS));
    ASSERT_TRUE(switch_on(kBoard));
    ASSERT_TRUE(wait_screen(kBoard, kProduct, START_MS));

    ASSERT_NO_FATAL_FAILURE(dispose_walk(kBoard, touch(), [&] { fryer().filter_board()->set_pan_out(true); }));
    ASSERT_NO_FATAL_FAILURE(expect_disposal_ended(kBoard));
    expect_disposal_counted(kBoard, kCooks);
}

// The vat drained to the pan from the filtration menu's DRAIN TO PAN and
// filled back from it: DRAIN NOW ? answered YES, the start key, the board's
// draining with its count-down, VAT EMPTY ? YES, the drain-closing alert
// answering the board by itself; the oil in the pan is then the main
// machine's, whose FILL FROM PAN? YES has the board pump it back, and the
// pot-full YES ends it on the vat's powered-off view.
TEST_F(FilterMenuServicesTest, DrainedToThePanFromTheMenuAndFilledBackFromThePan)
{
    ASSERT_NO_FATAL_FAILURE(start_bulk_fryer(kBoard, kProduct, kTimeScale));
    const Press press = touch();
    ASSERT_NO_FATAL_FAILURE(drain_to_pan_walk(kBoard, press, [&](const std::string& name) { snapshot(name); }));
    // The alert's own yes had the board close the valves with the oil in
    // the pan: the main machine asks to fill the vat back from it.
    EXPECT_EQ(board_answers(), (std::vector<std::uint8_t>{simfib::ANSWER_YES, simfib::ANSWER_YES}));
    const simfib::StepTiming t{200ms, 1500ms, 45};
    fryer().filter_board()->set_rule(simfib::chain(
        {simfib::answer_rule("oil back to vat", simfib::ANSWER_YES,
                             {simfib::status_to(kNode, simfib::STATUS_FILLING, t.timeout_s, t.step),
                              simfib::prompt_to(kNode, t.running)}),
         simfib::answer_rule("pot full", simfib::ANSWER_YES,
                             {simfib::status_to(kNode, simfib::STATUS_FILTER_COMPLETE, simfib::TIMEOUT_NONE, t.step)})}));
    snapshot("drain_to_pan_fill_back_question.png");
    ASSERT_TRUE(answer_yes(kBoard, FILL_FROM_PAN)) << trace(kBoard);
    ASSERT_TRUE(wait_screen(kBoard, "FILLING")) << trace(kBoard);
    snapshot("drain_to_pan_filling_back.png");
    ASSERT_TRUE(answer_yes(kBoard, kPotFull)) << trace(kBoard);
    ASSERT_TRUE(wait_until([&] { return !shows(kBoard, kPotFull) && !shows(kBoard, "FILLING"); }, WAIT_MS));
    EXPECT_EQ(board_answers().size(), 4u);
    EXPECT_TRUE(wait_home(kBoard, WAIT_MS)) << "the vat's powered-off view back";
    snapshot("drain_to_pan_filled_back.png");
}

// DRAIN TO PAN with the oil left in the pan (FILL FROM PAN? NO, PAN TO
// WASTE? NO: the board ends), then filled back by FILL VAT FROM PAN from the
// menu: FILL FROM PAN? YES, the board fills with the view's count-down, IS
// FRY POT FULL OF OIL? YES, the board's complete gives the vat's view back.
TEST_F(FilterMenuServicesTest, DrainedToThePanThenFilledBackByFillVatFromPanFromTheMenu)
{
    ASSERT_NO_FATAL_FAILURE(start_bulk_fryer(kBoard, kProduct, kTimeScale));
    const Press press = touch();
    ASSERT_NO_FATAL_FAILURE(drain_to_pan_walk(kBoard, press, [](const std::string&) {}));
    fryer().filter_board()->set_rule(simfib::chain(
        {simfib::answer_rule("not filled back", simfib::ANSWER_NO, {simfib::prompt_to(kNode, 200ms)}),
         simfib::answer_rule("kept in the pan", simfib::ANSWER_NO,
                             {simfib::status_to(kNode, simfib::STATUS_FILTER_COMPLETE, simfib::TIMEOUT_NONE, 200ms)})}));
    ASSERT_TRUE(answer(kBoard, "NO", FILL_FROM_PAN, press)) << trace(kBoard);
    ASSERT_TRUE(answer(kBoard, "NO", "PAN TO WASTE", press)) << trace(kBoard);
    ASSERT_TRUE(wait_home(kBoard, WAIT_MS)) << trace(kBoard);

    ASSERT_NO_FATAL_FAILURE(advanced_row(kBoard, press, text_in(LANGUAGE_ENGLISH, TEXT_FILL_VAT_FROM_PAN)));
    ASSERT_TRUE(wait_traced(kBoard, "FillPan_SetState vat 1 0")) << trace(kBoard);
    ASSERT_TRUE(wait_screen(kBoard, FILL_FROM_PAN)) << trace(kBoard);
    snapshot("fill_vat_from_pan_question.png");
    const auto fill_starts = [&] {
        std::size_t n = 0;
        for (const can_frame& f : fryer().filter_board()->received())
            n += (f.can_id & CAN_SFF_MASK) == simfib::FILTER_REQUEST_ID && f.data[1] == simfib::REQUEST_FILL_FROM_PAN &&
                 f.data[2] == kValueStart;
        return n;
    };
    ASSERT_TRUE(answer(kBoard, "YES", FILL_FROM_PAN, press)) << trace(kBoard);
    ASSERT_TRUE(wait_screen(kBoard, "FILLING")) << trace(kBoard);
    EXPECT_TRUE(wait_until([&] { return shows_countdown(kBoard); }, WAIT_MS)) << trace(kBoard);
    snapshot("fill_vat_from_pan_filling.png");
    ASSERT_TRUE(answer(kBoard, "YES", kPotFull, press)) << trace(kBoard);
    EXPECT_TRUE(wait_home(kBoard, WAIT_MS)) << "the vat's powered-off view back";
    EXPECT_EQ(fill_starts(), 1u);
    // Answers: the drain's two yeses, the two noes, the pot full.
    EXPECT_EQ(board_answers(), (std::vector<std::uint8_t>{simfib::ANSWER_YES, simfib::ANSWER_YES, simfib::ANSWER_NO,
                                                          simfib::ANSWER_NO, simfib::ANSWER_YES}));
}

}  // namespace
}  // namespace system_test
