// The filter service's drain to the pan and fill from the pan, walked step by
// step through the board's answers and the operator's.

#include "filter_service_fixture.h"

namespace {

using namespace filter_service_test;

// ---- drain to pan ---------------------------------------------------------------------------------

// The whole run: the heating vat switched off first, the board's steps, the
// operator's answers, the pan count-down confirming by itself with its tune,
// and the hand-off to the oil-in-pan sequence with no 705.
TEST_F(DrainToPanTest, ANormalRunFromAHeatingVatHandsTheVatToOilInPan)
{
    g.vat_status[1] = 3;
    g.view[1] = 2;
    g.main_vat = 1;
    NVM_paramSetValue(FIB_STEP_TIMEOUT, 3);
    walk({{"request", {"vat off 1"}, {}, false}});
    EXPECT_FALSE(logged("drain panel 1 0"));
    g.vat_status[1] = 0;
    clear();
    fw.tick(100);
    EXPECT_TRUE(logged("filter mode 1"));
    EXPECT_TRUE(logged("view 1 10"));
    EXPECT_TRUE(logged("drain panel 1 0"));
    EXPECT_TRUE(logged("sib set point 1 0"));  // the vat was on: heating board to 0
    walk({
        {"confirm", {}, {"6 1"}, false},
        {sig(FIB_START_FILTER_SIG), {"drain panel 1 10"}, {}, false},
        {"confirm", {"v relay 1 1", "sib set point 1 0", "blower 1 1"}, {"answer 1"}, false},
        {sig(FIB_DRAINING_SIG), {"drain panel 1 5", "drain time 3"}, {}, false},
        {"tick", {"drain time 2"}, {}, false},
        {sig(FIB_INSERT_PAN_SIG), {"drain panel 1 2"}, {}, false},
        {sig(FIB_DRAINING_SIG), {"drain panel 1 5"}, {}, false},
        {sig(FIB_BUTTON_REQUEST_SIG), {"drain panel 1 6"}, {}, false},
        {"confirm", {"v relay 1 0", "drain panel 1 12", "tune 2 1"}, {}, false},
    });
    EXPECT_EQ(NVM_dailyStatsGetValue(9), 1u);
    for (int i = 0; i < 9; ++i)
        publish(TICK_1S_SIG);
    EXPECT_TRUE(answers().empty());
    walk({
        {"tick", {"tune 2 0", "drain panel 1 7"}, {"answer 1"}, false},
        {sig(FIB_OIL_IN_PAN_VALVES_CLOSED_SIG), {"trigger 0", "main 681", "view 1 2"}, {}, true},
    });
    EXPECT_FALSE(logged("main 705"));
    EXPECT_EQ(FILTER_currentVat.load(), 1);
}

// The vat as the request finds it: off, or already put in filter mode from
// off by the reservation, the drain asks at once; a vat in filter mode from
// heating is switched off first and the drain waits for it.
TEST_F(DrainToPanTest, AVatFilteringFromOffIsOffEnoughToDrain)
{
    struct Case {
        std::uint32_t status;
        std::uint8_t from_off;
        bool asks_at_once;
    };
    const Case cases[] = {{0, 0, true}, {6, 1, true}, {6, 0, false}, {3, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " from off " + std::to_string(c.from_off));
        publish(FIB_RESET_ANSWER_2_SIG);
        g.vat_status[1] = c.status;
        g.from_off[1] = c.from_off;
        clear();
        request(WHICH_FILTER__DTP);
        EXPECT_EQ(logged("drain panel 1 0"), c.asks_at_once);
        EXPECT_EQ(logged("vat off 1"), !c.asks_at_once);
        if (!c.asks_at_once) {
            // Filtering from off by the next check: the drain asks.
            g.from_off[1] = 1;
            fw.tick(100);
            EXPECT_TRUE(logged("drain panel 1 0"));
        }
    }
}

// The board step's time-out each second: counted down to 0 and kept there;
// 32767 shown unchanged.
TEST_F(DrainToPanTest, TheDrainCountDownStopsAtZeroAndLeaves32767Alone)
{
    struct Case {
        std::uint32_t start;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {2, {"drain time 2", "drain time 1", "drain time 0", "drain time 0"}},
        {32767, {"drain time 32767", "drain time 32767", "drain time 32767", "drain time 32767"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        publish(FIB_RESET_ANSWER_2_SIG);
        NVM_paramSetValue(FIB_STEP_TIMEOUT, c.start);
        request(WHICH_FILTER__DTP);
        clear();
        publish(FIB_DRAINING_SIG);
        for (int i = 0; i < 3; ++i)
            publish(TICK_1S_SIG);
        std::vector<std::string> times;
        for (const std::string& line : g.log)
            if (line.starts_with("drain time"))
                times.push_back(line);
        EXPECT_EQ(times, c.shown);
    }
}

// The refusal and the two cancels.
TEST_F(DrainToPanTest, RefusalAndTheTwoCancels)
{
    g.view[1] = 4;
    // Refused while the question is shown: 705, the view back.
    walk({
        {"request", {"drain panel 1 0", "view 1 10"}, {}, false},
        {sig(FIB_REQUEST_REFUSED_SIG), {"main 705", "view 1 4"}, {}, true},
    });
    // Cancel at the question: the stop, the panel closed, view 0 for a vat
    // that was off at the reservation; more presses wait for the board.
    walk({
        {"request", {"drain panel 1 0"}, {}, false},
        {"cancel", {"drain closed 1", "view 1 0"}, {"6 2"}, false},
        {"cancel", {}, {}, false},
        {"confirm", {}, {}, false},
        {sig(FIB_REQUEST_REFUSED_SIG), {"main 705", "view 1 4"}, {}, true},
    });
    // Cancel at the start prompt: ends at once with 705 and a cancel answer.
    g.status_at_reserve = 3;
    walk({
        {"request", {"drain panel 1 0"}, {}, false},
        {"confirm", {}, {"6 1"}, false},
        {sig(FIB_START_FILTER_SIG), {"drain panel 1 10"}, {}, false},
        {"cancel", {"drain closed 1", "main 705", "view 1 4"}, {"6 2", "answer 2"}, true},
    });
    EXPECT_FALSE(logged("view 1 0"));
}

// The board's prompt-only steps during the drain.
TEST_F(DrainToPanTest, TheBoardsPromptOnlySteps)
{
    request(WHICH_FILTER__DTP);
    const std::pair<QSignal, const char*> cases[] = {
        {FIB_WAND_HOSE_CLOSE_SIG, "drain panel 1 13"},
        {FIB_DISPOSE_VALVE_OPEN_SIG, "drain panel 1 4"},
        {FIB_INSERT_PAN_SIG, "drain panel 1 2"},
        {FIB_START_FILTER_SIG, "drain panel 1 10"},
    };
    for (const auto& [s, prompt] : cases) {
        clear();
        publish(s);
        EXPECT_TRUE(logged(prompt)) << prompt;
        EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 0);
    }
}

// ---- fill from the drain pan ----------------------------------------------------------------------

class FillFromPanTest : public DrainToPanTest {
protected:
    void SetUp() override { NVM_paramSetValue(FILTER_PAN_SWITCH, 0); }
    // Requested, the pan in, confirmed and accepted by the board.
    void toAccepted()
    {
        request(WHICH_FILTER__FVFDP);
        fw.tick(25);
        confirm();
        publish(FIB_REQUEST_ACCEPTED_SIG);
    }
    std::vector<std::string> times() const
    {
        std::vector<std::string> out;
        for (const std::string& line : g.log)
            if (line.starts_with("fill time"))
                out.push_back(line);
        return out;
    }
};

// The pan out a long time (its prompt once), the board's steps, the
// count-down reaching 0 before the board ends (the stop each second), the
// operator's answer and the board's end giving the vat back.
TEST_F(FillFromPanTest, ANormalRunWithThePanOutALongTimeAndTheCountDownEndingFirst)
{
    NVM_paramSetValue(FILTER_PAN_SWITCH, 1);
    NVM_paramSetValue(FIB_STEP_TIMEOUT, 2);
    request(WHICH_FILTER__FVFDP);
    EXPECT_TRUE(logged("view 1 11"));
    EXPECT_TRUE(logged("sib set point 1 0"));
    fw.tick(25 * 20);
    EXPECT_EQ(count("fill panel 1 1"), 1u);
    EXPECT_FALSE(logged("fill panel 1 0"));
    NVM_paramSetValue(FILTER_PAN_SWITCH, 0);
    fw.tick(25);
    EXPECT_TRUE(logged("fill panel 1 0"));
    walk({
        {"confirm", {}, {"7 1"}, false},
        {"confirm", {}, {}, false},
        {sig(FIB_REQUEST_ACCEPTED_SIG), {}, {}, false},
        {sig(FIB_FILLING_SIG), {"fill panel 1 2", "fill time 32767"}, {}, false},
        {"tick", {"fill time 1"}, {}, false},
        {"tick", {"fill time 0"}, {}, false},
        {"tick", {"fill time 0"}, {"15 2"}, false},
        {"tick", {"fill time 0"}, {"15 2"}, false},
        {sig(FIB_RETURN_VALVE_CLOSING_SIG), {"fill panel 1 13"}, {}, false},
        {"tick", {}, {}, false},
        {sig(FIB_BUTTON_REQUEST_SIG), {"fill panel 1 3"}, {}, false},
        {"confirm", {}, {"answer 1"}, false},
        {sig(FIB_FILTER_COMPLETE_SIG), {"fill closed 1", "main 705", "view 1 0", "vat off 1"}, {}, true},
    });
    EXPECT_TRUE(off_before_given_back());
    EXPECT_EQ(FILTER_MAIN_fillTimerReload().load(), 1);
}

// 32767 when filling starts: no count-down shown and nothing sent; a new
// filling step loads the count-down afresh.
TEST_F(FillFromPanTest, NoTimeToCountAndTheReloadOnANewFillingStep)
{
    NVM_paramSetValue(FIB_STEP_TIMEOUT, 0x7FFF);
    toAccepted();
    publish(FIB_FILLING_SIG);
    clear();
    for (int i = 0; i < 3; ++i)
        publish(TICK_1S_SIG);
    EXPECT_EQ(times(), std::vector<std::string>(3, "fill time 32767"));
    EXPECT_TRUE(requests().empty());
    NVM_paramSetValue(FIB_STEP_TIMEOUT, 5);
    publish(FIB_DISPOSE_VALVE_CLOSED_SIG);
    publish(FIB_FILLING_SIG);
    clear();
    publish(TICK_1S_SIG);
    EXPECT_EQ(times(), std::vector<std::string>{"fill time 4"});
}

// The board's other ends and prompt-only steps.
TEST_F(FillFromPanTest, PadChangePumpNotFillingRefusalAndTheBoardsPrompts)
{
    toAccepted();
    walk({{sig(FIB_FILTER_CHANGE_FILTER_PAD_INIT_SIG), {"trigger 0", "main 682", "view 1 0"}, {}, true}});
    EXPECT_FALSE(logged("main 705"));
    toAccepted();
    walk({{sig(FIB_PUMP_NOT_FILLING_SIG), {"e41 0 2 1", "error 8 0", "fill closed 1", "main 705"}, {}, true}});
    request(WHICH_FILTER__FVFDP);
    fw.tick(25);
    walk({
        {"cancel", {"fill closed 1"}, {"7 2"}, false},
        {"cancel", {}, {}, false},
        {sig(FIB_REQUEST_REFUSED_SIG), {"main 705"}, {}, true},
    });
    toAccepted();
    const std::pair<QSignal, const char*> cases[] = {
        {FIB_DISPOSE_VALVE_OPEN_SIG, "fill panel 1 9"},
        {FIB_DISPOSE_VALVE_CLOSED_SIG, "fill panel 1 8"},
        {FIB_WAND_HOSE_OPEN_SIG, "maint filter 1 45"},
        {FIB_WAND_HOSE_CLOSE_SIG, "maint filter 1 46"},
    };
    for (const auto& [s, prompt] : cases) {
        clear();
        publish(s);
        EXPECT_TRUE(logged(prompt)) << prompt;
        EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 0);
    }
}

}  // namespace
