// The filtration main machine's sequences on the simulated fryer with the
// simulated filter board: oil found in the pan while the fryer is idle and
// sent to waste by the board's own button, and a pad change the board raises
// in idle, answered on the panel.
#include "filterboard/filter_sequences.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "system_fixture.h"


namespace system_test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t kBoard = 0;
constexpr std::uint8_t kNode = 1u << kBoard;  // the board's node mask, right vat
constexpr double kTimeScale = 20.0;
constexpr const char* kChangePaper = "CHANGE FILTER PAPER";
constexpr const char* kRemovePan = "REMOVE PAN";
constexpr const char* kFryPotFull = "IS FRY POT FULL OF OIL ?";
constexpr const char* kFillFromPan = "FILL FROM PAN?";
constexpr const char* kPotFull = "IS FRY POT FULL OF OIL?";

class FiltrationSequencesTest : public SystemTest {
protected:
    simfib::FilterBoard& board() { return *fryer().filter_board(); }
    std::string trace() const { return read(kBoard, "/trace.txt"); }
    bool traced(const std::string& text) const { return trace().find(text) != std::string::npos; }
    std::size_t count_traced(const std::string& text) const
    {
        const std::string t = trace();
        std::size_t n = 0;
        for (std::size_t at = t.find(text); at != std::string::npos; at = t.find(text, at + 1))
            ++n;
        return n;
    }
    bool wait_traced(const std::string& text, int timeout_ms = WAIT_MS)
    {
        return wait_until([&] { return traced(text); }, timeout_ms);
    }
    // The operator's answers the panel sent the board (1 yes, 2 no).
    std::vector<std::uint8_t> answers() const
    {
        std::vector<std::uint8_t> out;
        for (const can_frame& f : recorder().frames())
            if ((f.can_id & CAN_SFF_MASK) == simfib::FILTER_ANSWER_ID)
                out.push_back(f.data[1]);
        return out;
    }

        // A one-board fryer at home, its vat off.
    void start_fryer()
    {
        make_fryer({kBoard}, kTimeScale);
        load_settings(kBoard);
        NVM_paramSetValue(ATO_ENABLE, 0);
        NVM_flushDirtyGroups();
        ASSERT_NO_FATAL_FAILURE(start_recorded());
        ASSERT_TRUE(wait_home(kBoard));
        // The filter board found (found during a sequence, it is reset), the
        // vat managers settled in their off state.
        ASSERT_TRUE(wait_traced("filter board present", START_MS));
        wait_settled([&] { return count_traced("Vat off entry"); }, WAIT_MS);
    }
};

// Oil in the pan while idle: the vat is taken over (switched off, the
// fill-from-pan question on its view); the board's button moves the question
// on to pan to waste and then to the bulk-tank question, which takes the heat
// down; the board's disposing shows the count-down from 239; its complete
// closes the panel and the machine is idle again, the oil-in-pan flag down.
TEST_F(FiltrationSequencesTest, OilInThePanWhileIdleIsSentToWasteByTheBoardsButton)
{
    ASSERT_NO_FATAL_FAILURE(start_fryer());
    const simfib::StepTiming t{200ms, 1000ms, 240};
    board().run(simfib::oil_in_pan(kNode));
    ASSERT_TRUE(wait_traced("FillPan_SetState vat 1 0"));
    board().run({simfib::prompt_to(kNode, 0ms)});
    ASSERT_TRUE(wait_traced("FillPan_SetState vat 1 4"));
    board().run({simfib::prompt_to(kNode, 0ms)});
    ASSERT_TRUE(wait_traced("BulkDispose_SetState vat 1 2"));
    board().run({simfib::status_to(kNode, simfib::STATUS_DISPOSING, t.timeout_s, 0ms)});
    ASSERT_TRUE(wait_traced("BulkDispose_SetState vat 1 4"));
    ASSERT_TRUE(wait_traced("BulkDispose_SetTime vat 1 239"));
    board().run({simfib::status_to(kNode, simfib::STATUS_FILTER_COMPLETE, 0x7FFF, 0ms)});
    ASSERT_TRUE(wait_traced("BulkDispose_End vat 1"));
    EXPECT_TRUE(answers().empty());
    EXPECT_EQ(count_traced("its sequence is not built"), 0u) << "no sequence left waiting";
}

// Oil in the pan while idle, returned to the vat on the panel: the
// fill-from-pan question's YES has the board fill (the count-down shown), its
// prompt asks whether the pot is full, that YES has the board complete, and
// the vat's own view comes back.
TEST_F(FiltrationSequencesTest, OilInThePanWhileIdleIsPumpedBackOnThePanelsAnswers)
{
    ASSERT_NO_FATAL_FAILURE(start_fryer());
    const simfib::StepTiming t{200ms, 1500ms, 45};
    board().set_rule(simfib::chain(
        {simfib::answer_rule("oil back to vat", simfib::ANSWER_YES,
                             {simfib::status_to(kNode, simfib::STATUS_FILLING, t.timeout_s, t.step),
                              simfib::prompt_to(kNode, t.running)}),
         simfib::answer_rule("pot full", simfib::ANSWER_YES,
                             {simfib::status_to(kNode, simfib::STATUS_FILTER_COMPLETE, simfib::TIMEOUT_NONE, t.step)})}));
    board().run(simfib::oil_in_pan(kNode));
    ASSERT_TRUE(wait_screen(kBoard, kFillFromPan)) << trace();
    snapshot("fill_from_pan_question.png");
    ASSERT_TRUE(answer_yes(kBoard, kFillFromPan)) << trace();
    ASSERT_TRUE(wait_traced("FillPan_SetState vat 1 2")) << trace();
    ASSERT_TRUE(wait_traced("FillPan_SetTime vat 1 44")) << trace();
    ASSERT_TRUE(wait_screen(kBoard, "FILLING"));
    snapshot("fill_from_pan_filling.png");
    ASSERT_TRUE(wait_screen(kBoard, kPotFull)) << trace();
    snapshot("fill_from_pan_pot_full.png");
    ASSERT_TRUE(answer_yes(kBoard, kPotFull)) << trace();
    ASSERT_TRUE(wait_until([&] { return !shows(kBoard, kPotFull) && !shows(kBoard, "FILLING"); }, WAIT_MS));
    // The recorder hears the answers through the bus, a moment after the panel moved on.
    EXPECT_TRUE(wait_until([&] { return answers().size() >= 2; }, WAIT_MS));
    EXPECT_EQ(answers(), (std::vector<std::uint8_t>{simfib::ANSWER_YES, simfib::ANSWER_YES}));
    EXPECT_TRUE(wait_home(kBoard, WAIT_MS)) << "the vat's powered-off view back";
    snapshot("fill_from_pan_done.png");
}

// A pad change the board raises in idle: both vats in filter mode, the
// change-paper alert on the filtration screen; the operator pulls the pan and
// the board asks for it out and for the paper, the pan goes back and the board
// asks on the vat's view whether the pot is full. Its YES goes to the board
// and ends the change: the view restored, the vat's own view back.
TEST_F(FiltrationSequencesTest, APadChangeRaisedByTheBoardInIdleEndsOnThePanelsVatFullAnswer)
{
    ASSERT_NO_FATAL_FAILURE(start_fryer());
    const simfib::StepTiming t{300ms, 1500ms, 30};
    board().run(simfib::pad_change_request(kNode));
    ASSERT_TRUE(wait_traced("filtration error screen step 6"));
    ASSERT_TRUE(wait_traced("filteration_on_off_state entry"));
    ASSERT_TRUE(wait_screen(kBoard, kChangePaper)) << trace();
    snapshot("pad_change_alert.png");
    board().run(simfib::pad_change_steps(kNode, t));
    ASSERT_TRUE(wait_traced("filtration error screen step 7"));
    ASSERT_TRUE(wait_traced("filtration error screen step 8"));
    ASSERT_TRUE(wait_traced("filtration error vat 0 step 9"));  // on the vat's view: trigger mode 0
    EXPECT_EQ(count_traced("FIB RESET REQUEST SENT"), 0u) << "the vats in filter mode: no reset";
    ASSERT_TRUE(wait_screen(kBoard, kFryPotFull)) << trace();
    snapshot("pad_change_vat_full.png");
    ASSERT_TRUE(answer_yes(kBoard, kFryPotFull)) << trace();
    ASSERT_TRUE(wait_traced("filtration error restore vat 0")) << trace();
    EXPECT_TRUE(wait_until([&] { return !answers().empty(); }, WAIT_MS));
    EXPECT_EQ(answers(), (std::vector<std::uint8_t>{simfib::ANSWER_YES}));
    EXPECT_TRUE(wait_until([&] { return !shows(kBoard, kFryPotFull); }, WAIT_MS));
    EXPECT_TRUE(wait_home(kBoard, WAIT_MS)) << "the vat's powered-off view back";
}

}  // namespace
}  // namespace system_test
