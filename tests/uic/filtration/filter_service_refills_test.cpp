// The filter service's refills: the refill choice at a disposal's end, the
// oil rotation, the fill from bulk and the manual top-off with its accounting.

#include "filter_service_fixture.h"

namespace {

using namespace filter_service_test;

// ---- the refill choice ---------------------------------------------------------------------------

// The refill choice at each disposal's end, by the rotation setting and the
// oil system, then the board's filter complete: the manual fill ends the
// disposal (the unit's exit posts 705 once more), the fill from bulk stops the
// disposal and ends, a bulk disposal with no refill stays where it is.
TEST_F(FilterServiceTest, TheRefillChoiceByRotationAndOilSystem)
{
    struct Case {
        std::uint8_t rotate, system;
        const char* unit;  // the disposal unit's next prompt ("" none)
        const char* bulk;  // the bulk disposal's
        bool lifeReset;
        int unitEnds, bulkEnds;  // 705s at the board's complete (-1: the rotation runs on)
    };
    const Case cases[] = {
        {1, 2, "dispose 1 38", "dispose 1 38", false, -1, -1},  // the rotation, whatever the oil system
        {1, 1, "dispose 1 38", "dispose 1 38", false, -1, -1},
        {1, 0, "dispose 1 38", "dispose 1 38", false, -1, -1},
        {2, 2, "", "bulk 1 0", true, 2, 2},  // only 1 rotates
        {0, 2, "", "bulk 1 0", true, 2, 2},  // fill from bulk (the unit waits for the board first)
        {0, 1, "dispose 1 8", "dispose 1 8", false, 2, 1},
        {0, 0, "dispose 1 8", "", false, 2, 0},  // the bulk disposal stays
        {0, 3, "dispose 1 8", "", false, 2, 0},
    };
    for (const Case& c : cases) {
        for (std::uint8_t waste : {0, 1}) {
            SCOPED_TRACE("rotate " + n(c.rotate) + " system " + n(c.system) + " waste " + n(waste));
            nvm_reset_memory();
            g = World{};
            NVM_paramSetValue(WASTE_OIL_TYPE, waste);
            NVM_paramSetValue(ROTATE_SHORTENING, c.rotate);
            NVM_paramSetValue(OIL_SYSTEM_TYPE, c.system);
            request(WHICH_FILTER__DISPOSE);
            if (waste == 0) {
                publish(FIB_DISPOSE_FINISHED_SIG);
                clear();
                confirm();
                EXPECT_EQ(answers(), std::vector<std::string>{"1"});
            } else {
                publish(FIB_OPEN_DISPOSE_VALVE_SIG);
                clear();
                publish(FIB_BUTTON_REQUEST_SIG);
            }
            const char* next = waste == 0 ? c.unit : c.bulk;
            if (next[0] != 0) {
                EXPECT_TRUE(logged(next));
            } else {
                // Nothing shown: the prompt stays.
                EXPECT_TRUE(std::none_of(g.log.begin(), g.log.end(), [](const std::string& s) {
                    return s.rfind("dispose 1 ", 0) == 0 || s.rfind("bulk 1 ", 0) == 0;
                }));
            }
            EXPECT_TRUE(logged("countdown 1"));
            EXPECT_EQ(NVM_dailyStatsGetValue(5), 3u);
            EXPECT_EQ(logged("oil life reset 1"), c.lifeReset);
            const bool bulkFill = std::string(c.bulk) == "bulk 1 0";
            if (waste == 0 && bulkFill) {
                publish(FIB_BUTTON_REQUEST_SIG);
                EXPECT_TRUE(logged("bulk 1 0"));
            }
            EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 0);
            const int ends = waste == 0 ? c.unitEnds : c.bulkEnds;
            if (ends >= 0) {
                NVM_paramSetValue(DISPOSE_BYPASS_COUNT, 4);
                clear();
                publish(FIB_FILTER_COMPLETE_SIG);
                EXPECT_EQ(count("main 705"), static_cast<std::size_t>(ends));
                if (ends == 0) {
                    EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 0);
                } else if (bulkFill) {
                    EXPECT_EQ(requests(), std::vector<std::string>{"5 2"});
                    EXPECT_TRUE(logged("bulk closed 1"));
                    EXPECT_TRUE(off_before_given_back());
                    EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 1);
                } else {
                    EXPECT_TRUE(logged("dispose done 1"));
                    EXPECT_TRUE(off_before_given_back());
                    EXPECT_EQ(g.view[1], 0);
                    EXPECT_TRUE(logged("oil life reset 1"));
                    EXPECT_EQ(NVM_paramGetValue(DISPOSE_BYPASS_COUNT), 0u);
                    EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 1);
                }
            }
            publish(FIB_RESET_ANSWER_2_SIG);
        }
    }
}

// With a bulk oil system the disposal unit waits for the board before it
// asks to fill from bulk; a board that ends with its filter complete there
// completes the disposal as the manual fill does.
TEST_F(FilterServiceTest, TheUnitsWaitForTheBulkFillEndsWithTheBoardsComplete)
{
    NVM_paramSetValue(OIL_SYSTEM_TYPE, 2);
    request(WHICH_FILTER__DISPOSE);
    publish(FIB_DISPOSE_FINISHED_SIG);
    clear();
    confirm();
    EXPECT_TRUE(std::none_of(g.log.begin(), g.log.end(), [](const std::string& s) {
        return s.rfind("dispose 1 ", 0) == 0 || s.rfind("bulk 1 ", 0) == 0;
    })) << "nothing asked before the board";
    NVM_paramSetValue(DISPOSE_BYPASS_COUNT, 4);
    clear();
    publish(FIB_FILTER_COMPLETE_SIG);
    EXPECT_TRUE(logged("dispose done 1"));
    EXPECT_EQ(count("main 705"), 1u);
    EXPECT_TRUE(off_before_given_back());
    EXPECT_EQ(g.view[1], 0);
    EXPECT_TRUE(logged("oil life reset 1"));
    EXPECT_EQ(NVM_paramGetValue(DISPOSE_BYPASS_COUNT), 0u);
    EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 1);
    EXPECT_EQ(Filtration_State.load(), 0);
    // Nothing of the disposal waits for the board any more.
    clear();
    publish(FIB_BUTTON_REQUEST_SIG);
    EXPECT_TRUE(g.log.empty());
}

// ---- oil rotation -----------------------------------------------------------------------------------

class RotationTest : public ExternalWandTest {
protected:
    void SetUp() override
    {
        ExternalWandTest::SetUp();
        NVM_paramSetValue(ROTATE_SHORTENING, 1);
        NVM_paramSetValue(FILTER_PAN_SWITCH, 0);
        valve(1, 0);
        CAN_FrypotResponseClear();
    }
    // A disposal at its refill step: the rotation's first prompt.
    void toRotation()
    {
        request(WHICH_FILTER__DISPOSE);
        publish(FIB_REMOVE_UNIT_SIG);
    }
    static void valve(std::uint32_t a, std::uint32_t b)
    {
        NVM_paramSetValue(DISPOSE_VALVE_SWITCH_A, a);
        NVM_paramSetValue(DISPOSE_VALVE_SWITCH_B, b);
    }
    static void frypotAnswers(std::uint8_t value)
    {
        CanRxFrame f{};
        f.id = 0x19E;
        f.data[1] = CAN_UiNodeId();
        f.data[2] = value;
        f.dlc = 8;
        CAN_Receive_FrypotResponseMessage(&f);
    }
};

// The selection (no frypot chosen, a cancel re-showing it), the source's
// status asked each second until it answers, the valve steps, the filling
// over the dispose valve and the waste types with its pause and resume, the
// pan out, a no at "pan empty?" giving more time, and the end by the board
// with the vat given back once.
TEST_F(RotationTest, ANormalRunWithItsPausesAndTheEndByTheBoard)
{
    toRotation();
    EXPECT_TRUE(logged("dispose 1 38"));
    walk({
        {"confirm", {"dispose 1 39"}, {}, false},
        {"confirm", {}, {"rotate 0 1"}, false},  // nothing chosen: the request goes, the prompt stays
        {"cancel", {"dispose 1 39"}, {}, false},
    });
    clear();
    fw.tick(25);
    EXPECT_TRUE(logged("dispose 1 39"));
    g.frypot = 4;
    walk({
        {"confirm", {"dispose 1 41"}, {"rotate 4 1"}, false},
        {"tick", {}, {"status 1"}, false},
    });
    frypotAnswers(1);
    walk({
        {"tick", {}, {"answer 1", "rotate 4 1", "status 1"}, false},
        {"tick", {}, {}, false},
        {sig(FIB_BUTTON_REQUEST_SIG), {"dispose 1 40"}, {}, false},
        {sig(FIB_BUTTON_REQUEST_SIG), {"dispose 1 42"}, {}, false},
    });
    EXPECT_EQ(NVM_paramGetValue(FIB_STEP_TIMEOUT), 270u);
    clear();
    fw.tick(100);
    EXPECT_EQ(frames(), std::vector<std::string>{"answer 1"});
    walk({{sig(FIB_BUTTON_REQUEST_SIG), {"dispose 1 43", "time 269"}, {"pump 1"}, false}});
    EXPECT_EQ(rotateOilStep.load(), 4u);
    // The dispose valve open: filling goes on for waste types 0 and 3, pauses for 1 and 2.
    valve(0, 1);
    walk({{"tick", {"time 268"}, {}, false}});
    NVM_paramSetValue(WASTE_OIL_TYPE, 1);
    walk({
        {"tick", {"time 267", "dispose 1 15"}, {"pump 0"}, false},
        {"tick", {}, {}, false},
    });
    valve(1, 0);
    walk({{"tick", {"dispose 1 43", "time 266"}, {"pump 1"}, false}});
    // The pan out interrupts the filling until it is back.
    NVM_paramSetValue(FILTER_PAN_SWITCH, 1);
    walk({{"tick", {"time 265", "dispose 1 14"}, {"pump 0"}, false}});
    NVM_paramSetValue(FILTER_PAN_SWITCH, 0);
    clear();
    fw.tick(50);
    EXPECT_TRUE(logged("dispose 1 42"));
    walk({{sig(FIB_BUTTON_REQUEST_SIG), {"dispose 1 43", "time 264"}, {"pump 1"}, false}});
    // No time to count: the filling ends only through the pan or the board.
    NVM_paramSetValue(FIB_STEP_TIMEOUT, 32767);
    walk({{"tick", {"time 32767"}, {}, false}});
    // The time up: the pan out and a no at "pan empty?" give 270 s more.
    NVM_paramSetValue(FIB_STEP_TIMEOUT, 1);
    walk({{"tick", {"time 0", "dispose 1 12"}, {"pump 0"}, false}});
    NVM_paramSetValue(FILTER_PAN_SWITCH, 1);
    clear();
    fw.tick(50);
    EXPECT_TRUE(logged("dispose 1 13"));
    walk({{"cancel", {"dispose 1 43", "time 269"}, {"pump 1"}, false}});
    NVM_paramSetValue(FIB_STEP_TIMEOUT, 1);
    NVM_paramSetValue(FILTER_PAN_SWITCH, 0);
    publish(TICK_1S_SIG);
    NVM_paramSetValue(FILTER_PAN_SWITCH, 1);
    fw.tick(50);
    walk({{"confirm", {"dispose 1 14"}, {"answer 2", "rotate 4 4"}, false}});
    clear();
    fw.tick(100);  // the pan still out: nothing
    EXPECT_TRUE(frames().empty());
    NVM_paramSetValue(FILTER_PAN_SWITCH, 0);
    fw.tick(100);
    EXPECT_EQ(frames(), std::vector<std::string>{"15 2"});
    g.previous[1] = 7;
    walk({{sig(FIB_FILTER_COMPLETE_SIG), {"dispose done 1", "oil life reset 1", "vat off 1", "view 1 0"}, {}, true}});
    EXPECT_EQ(count("main 705"), 1u);
    EXPECT_EQ(g.frypot, 0);
    EXPECT_EQ(CAN_FrypotResponseGet(), 0);
}

// The rotation declined: by the oil system, fill from bulk after the board's
// step, the manual fill ended by the board, or nothing at all.
TEST_F(RotationTest, DeclinedByTheOilSystem)
{
    NVM_paramSetValue(OIL_SYSTEM_TYPE, 2);
    toRotation();
    walk({
        {"cancel", {}, {"answer 2"}, false},
        {sig(FIB_BUTTON_REQUEST_SIG), {"bulk 1 0"}, {}, false},
    });
    publish(FIB_RESET_ANSWER_2_SIG);
    NVM_paramSetValue(OIL_SYSTEM_TYPE, 1);
    toRotation();
    walk({
        {"cancel", {"dispose 1 8"}, {}, false},
        {"confirm", {}, {"15 2"}, false},
        {sig(FIB_FILTER_COMPLETE_SIG), {"dispose done 1", "vat off 1", "view 1 0", "oil life reset 1"}, {}, true},
    });
    EXPECT_EQ(count("main 705"), 1u);
    NVM_paramSetValue(OIL_SYSTEM_TYPE, 0);
    toRotation();
    walk({{"cancel", {}, {}, false}});
    EXPECT_FALSE(logged("dispose 1 39"));
}

TEST(FilterRotateValveClass, ByTheSwitchPairAndTheWasteType)
{
    // pair state: 2 closed, 1 open, 0 unknown.
    const std::array<std::array<std::uint8_t, 5>, 3> expected{{
        {0, 0, 0, 0, 0},  // unknown
        {2, 1, 1, 2, 2},  // open: waste 0..4
        {2, 2, 2, 2, 2},  // closed
    }};
    for (std::uint8_t pair = 0; pair < 3; ++pair)
        for (std::uint32_t waste = 0; waste < 5; ++waste)
            EXPECT_EQ(FILTER_rotateValveClass(pair, waste), expected[pair][waste]) << int(pair) << " " << waste;
    EXPECT_EQ(FILTER_frypotRequestIndex(0), 0);
    EXPECT_EQ(FILTER_frypotRequestIndex(2), 0);
    EXPECT_EQ(FILTER_frypotRequestIndex(4), 1);
    EXPECT_EQ(FILTER_frypotRequestIndex(1), 255);
}

// ---- fill from bulk ------------------------------------------------------------------------------

TEST_F(FilterServiceTest, FillFromBulkPressHoldReleaseAndComplete)
{
    g.view[1] = 2;
    request(WHICH_FILTER__FVF_BULK);
    EXPECT_TRUE(logged("trigger 1"));
    EXPECT_EQ(g.view[1], VIEW_FILL_FROM_BULK);
    EXPECT_TRUE(logged("sib set point 1 0"));
    EXPECT_EQ(Filtration_State.load(), 1);
    confirm();
    EXPECT_EQ(requests(), std::vector<std::string>{"8 1"});
    publish(FIB_REQUEST_ACCEPTED_SIG);
    publish(FIB_PRESS_AND_HOLD_SIG);
    EXPECT_TRUE(logged("bulk 1 2"));
    for (int cycle = 0; cycle < 2; ++cycle) {
        confirm();                  // pressed
        publish(FIB_FILLING_SIG);   // the board fills
        cancel();                   // released
        publish(FIB_PRESS_AND_HOLD_SIG);
    }
    EXPECT_EQ(answers(), (std::vector<std::string>{"1", "2", "1", "2"}));
    publish(FIB_STOP_FILLING_SIG);
    EXPECT_TRUE(logged("bulk 1 3"));
    cancel();
    EXPECT_TRUE(logged("bulk 1 6"));
    clear();
    publish(FIB_FILTER_COMPLETE_SIG);
    EXPECT_TRUE(logged("bulk closed 1"));
    EXPECT_EQ(count("main 705"), 1u);
    EXPECT_TRUE(off_before_given_back());
    EXPECT_EQ(g.view[1], 0);
    EXPECT_EQ(Filtration_State.load(), 0);
    EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 1);
}

// A release before the board reports filling is kept: the cancel goes out
// as soon as filling is reported, so the board never fills unheld.
TEST_F(FilterServiceTest, AnEarlyReleaseStopsTheFillingAsSoonAsItIsReported)
{
    for (std::uint32_t kind : {WHICH_FILTER__FVF_BULK, WHICH_FILTER__MTO}) {
        SCOPED_TRACE("kind " + n(kind));
        request(kind);
        confirm();
        publish(FIB_REQUEST_ACCEPTED_SIG);
        if (kind == WHICH_FILTER__MTO)
            publish(FIB_STATUS_58_SIG);
        publish(FIB_PRESS_AND_HOLD_SIG);
        can.clear();
        confirm();
        cancel();
        EXPECT_EQ(answers(), std::vector<std::string>{"1"});
        publish(FIB_FILLING_SIG);
        EXPECT_EQ(answers(), (std::vector<std::string>{"1", "2"}));
        // A press and release both before filling leave nothing pending.
        publish(FIB_STOP_FILLING_SIG);
        publish(FIB_PRESS_AND_HOLD_SIG);
        can.clear();
        cancel();
        confirm();
        publish(FIB_FILLING_SIG);
        EXPECT_EQ(answers(), std::vector<std::string>{"1"});
        publish(FIB_RESET_ANSWER_2_SIG);
    }
}

TEST_F(FilterServiceTest, RefusalEndsEitherFillAndACancelAtTheConfirmationWaitsForTheBoard)
{
    for (std::uint32_t kind : {WHICH_FILTER__FVF_BULK, WHICH_FILTER__MTO}) {
        SCOPED_TRACE("kind " + n(kind));
        const std::string k = n(kind);
        request(kind);
        clear();
        cancel();
        EXPECT_EQ(requests(), std::vector<std::string>{k + " 2"});
        EXPECT_TRUE(logged(kind == WHICH_FILTER__MTO ? "top-off closed 1" : "bulk closed 1"));
        EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 0);
        confirm();  // top-off swallows it while it waits; the bulk fill asks again
        EXPECT_EQ(requests().size(), kind == WHICH_FILTER__MTO ? 1u : 2u);
        publish(FIB_REQUEST_REFUSED_SIG);
        // The refusal's own 705 and the exit's; the fill from bulk switches
        // the vat off before either.
        EXPECT_EQ(count("main 705"), 2u);
        EXPECT_EQ(off_before_given_back(), kind == WHICH_FILTER__FVF_BULK);
        EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 1);
    }
}

// Either fill run to the board's end for a vat that is off, faulted (state
// 10) or with a valve in error: the vat is left as it is, its view stays the
// service's, 705 still goes, and the top-off still counts its pump time.
TEST_F(FilterServiceTest, AFillForAVatThatIsOffLeavesItOffAndItsViewAndStillEnds)
{
    struct Case {
        std::uint32_t kind;
        std::uint8_t vatState, valveError;
        std::uint8_t view;  // the service's, kept
    };
    const Case cases[] = {
        {WHICH_FILTER__FVF_BULK, 0, 0, VIEW_FILL_FROM_BULK}, {WHICH_FILTER__FVF_BULK, 10, 0, VIEW_FILL_FROM_BULK},
        {WHICH_FILTER__FVF_BULK, 3, 1, VIEW_FILL_FROM_BULK}, {WHICH_FILTER__MTO, 0, 0, VIEW_TOP_OFF},
        {WHICH_FILTER__MTO, 10, 0, VIEW_TOP_OFF},            {WHICH_FILTER__MTO, 3, 1, VIEW_TOP_OFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + n(c.kind) + " vat state " + n(c.vatState) + " valve error " + n(c.valveError));
        nvm_reset_memory();
        g = World{};
        g.vat_state[1] = c.vatState;
        g.valve_error = c.valveError;
        if (c.kind == WHICH_FILTER__MTO) {
            toReady();
            cycle(0, 5);
        } else {
            request(c.kind);
            // The heating board's set point is taken down only for a vat that runs.
            EXPECT_EQ(logged("sib set point 1 0"), c.vatState != 0);
            confirm();
            publish(FIB_REQUEST_ACCEPTED_SIG);
            publish(FIB_PRESS_AND_HOLD_SIG);
            confirm();
            publish(FIB_FILLING_SIG);
            cancel();
            publish(FIB_STOP_FILLING_SIG);
        }
        EXPECT_EQ(answers(), (std::vector<std::string>{"1", "2"}));
        clear();
        publish(FIB_FILTER_COMPLETE_SIG);
        EXPECT_EQ(count("main 705"), 1u);
        EXPECT_FALSE(logged("vat off 1"));
        EXPECT_EQ(g.view[1], c.view);
        EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 1);
        EXPECT_EQ(NVM_paramGetValue(ATO_HOUR), c.kind == WHICH_FILTER__MTO ? 5u : 0u);
    }
}

// The question after a disposal: YES and NO go to the board as answers and
// the board's filter complete stops the disposal and ends. When the board
// asks for the pan first, the panel asks for it until the pan is back and
// then asks the question again; the board's complete ends it there too.
TEST_F(FilterServiceTest, TheBulkFillAfterADisposalStopsTheDisposalAtTheEnd)
{
    enum class Pan { StaysIn, PutBack, LeftOut };
    for (Pan pan : {Pan::StaysIn, Pan::PutBack, Pan::LeftOut}) {
        SCOPED_TRACE("pan " + n(static_cast<unsigned>(pan)));
        nvm_reset_memory();
        g = World{};
        post(FILTER_SERVICE_BULK_FILL_SIG);
        EXPECT_TRUE(logged("bulk 1 0"));
        EXPECT_EQ(g.view[1], VIEW_FILL_FROM_BULK);
        if (pan != Pan::StaysIn) {
            clear();
            NVM_paramSetValue(FILTER_PAN_SWITCH, 1);
            publish(FIB_INSERT_PAN_SIG);
            EXPECT_EQ(g.log, std::vector<std::string>{"bulk 1 8"});
            fw.tick(100);
            EXPECT_EQ(g.log, std::vector<std::string>{"bulk 1 8"}) << "the pan is still out";
        }
        if (pan == Pan::PutBack) {
            clear();
            NVM_paramSetValue(FILTER_PAN_SWITCH, 0);
            fw.tick(25);
            EXPECT_EQ(g.log, std::vector<std::string>{"bulk 1 0"});
            fw.tick(100);
            EXPECT_EQ(g.log, std::vector<std::string>{"bulk 1 0"}) << "asked once";
        }
        if (pan != Pan::LeftOut) {
            confirm();
            cancel();
            EXPECT_EQ(answers(), (std::vector<std::string>{"1", "2"}));
        }
        clear();
        publish(FIB_FILTER_COMPLETE_SIG);
        EXPECT_EQ(requests(), std::vector<std::string>{"5 2"});
        EXPECT_EQ(count("main 705"), 2u);
        EXPECT_TRUE(off_before_given_back());
        EXPECT_TRUE(logged("bulk closed 1"));
        EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 1);
        clear();
        fw.tick(100);
        EXPECT_TRUE(g.log.empty());
    }
}

// ---- manual top-off ------------------------------------------------------------------------------

using TopOffTest = FilterServiceTest;

TEST_F(TopOffTest, SeveralHoldCyclesAreSummedIntoTheCountersOnce)
{
    NVM_paramSetValue(ATO_HOUR, 100);
    NVM_paramSetValue(ATO_DAY, 1000);
    NVM_paramSetValue(ATO_DISPOSE, 70000);
    g.view[1] = 2;
    toReady();
    EXPECT_EQ(g.view[1], VIEW_TOP_OFF);
    EXPECT_TRUE(logged("top-off 1 5"));
    EXPECT_TRUE(logged("top-off 1 2"));
    cycle(0, 7);
    EXPECT_TRUE(logged("top-off 1 3"));
    EXPECT_EQ(fs.topOffSeconds(), 7);
    publish(FIB_PRESS_AND_HOLD_SIG);
    cycle(20, 32);
    EXPECT_EQ(fs.topOffSeconds(), 19);
    EXPECT_EQ(NVM_paramGetValue(ATO_HOUR), 100u);  // nothing until the end
    // Each press answers yes, each release no; then "continue?" answered.
    EXPECT_EQ(answers(), (std::vector<std::string>{"1", "2", "1", "2"}));
    can.clear();
    confirm();
    cancel();
    EXPECT_EQ(answers(), (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(logged("top-off 1 6"));
    clear();
    publish(FIB_FILTER_COMPLETE_SIG);
    EXPECT_TRUE(logged("top-off closed 1"));
    EXPECT_EQ(count("main 705"), 1u);
    EXPECT_EQ(g.view[1], 3);
    EXPECT_FALSE(logged("vat off 1"));
    EXPECT_EQ(NVM_paramGetValue(ATO_HOUR), 119u);
    EXPECT_EQ(NVM_paramGetValue(ATO_DAY), 1019u);
    EXPECT_EQ(NVM_paramGetValue(ATO_DISPOSE), 70019u);
    EXPECT_EQ(can.frames(ID_SINCE_TOP_OFF).size(), 1u);
    std::array<std::uint8_t, RTC_TIME_DATE_SIZE> stamp{};
    NVM_paramGet(ATO_LAST_TIME, stamp.data());
    std::array<std::uint8_t, RTC_TIME_DATE_SIZE> expected{};
    rtc_to_bytes(g.now, expected.data());
    EXPECT_EQ(stamp, expected);
    EXPECT_EQ(fs.topOffSeconds(), 0);
    EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 1);
}

TEST_F(TopOffTest, ATopOffModeOtherThan0LeavesTheCountersAndTheEventAlone)
{
    for (std::uint32_t mode : {1u, 2u, 255u}) {
        SCOPED_TRACE("TOP_OFF_MODE " + n(mode));
        nvm_reset_memory();
        clear();
        std::array<std::uint8_t, RTC_TIME_DATE_SIZE> before{};
        NVM_paramGet(ATO_LAST_TIME, before.data());
        NVM_paramSetValue(TOP_OFF_MODE, mode);
        toReady();
        cycle(0, 30);
        EXPECT_EQ(fs.topOffSeconds(), 30);
        publish(FIB_FILTER_COMPLETE_SIG);
        EXPECT_EQ(count("main 705"), 1u);
        EXPECT_TRUE(logged("top-off closed 1"));
        EXPECT_EQ(FILTER_SERVICE_idleGet(&fs), 1);
        EXPECT_EQ(NVM_paramGetValue(ATO_HOUR), 0u);
        EXPECT_EQ(NVM_paramGetValue(ATO_DAY), 0u);
        EXPECT_EQ(NVM_paramGetValue(ATO_DISPOSE), 0u);
        std::array<std::uint8_t, RTC_TIME_DATE_SIZE> stamp{};
        NVM_paramGet(ATO_LAST_TIME, stamp.data());
        EXPECT_EQ(stamp, before);
        EXPECT_TRUE(can.frames(ID_SINCE_TOP_OFF).empty());
    }
}

// The clock set back during a run counts that run 0 seconds, never a
// roll-over of the 16-bit sum.
TEST_F(TopOffTest, AClockSetBackDuringARunCountsNothingForIt)
{
    toReady();
    cycle(30, 10);
    EXPECT_EQ(fs.topOffSeconds(), 0);
    publish(FIB_PRESS_AND_HOLD_SIG);
    cycle(10, 15);
    EXPECT_EQ(fs.topOffSeconds(), 5);
    publish(FIB_FILTER_COMPLETE_SIG);
    EXPECT_EQ(NVM_paramGetValue(ATO_HOUR), 5u);
}

}  // namespace
