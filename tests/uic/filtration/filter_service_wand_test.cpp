// The filter service's disposals with the front wand and the external wand,
// and the wand's count-down.

#include "filter_service_fixture.h"

namespace {

using namespace filter_service_test;

// ---- disposal with the front wand -----------------------------------------------------------------

class FrontWandTest : public DrainToPanTest {
protected:
    void SetUp() override
    {
        NVM_paramSetValue(WASTE_OIL_TYPE, 2);
        NVM_paramSetValue(OIL_SYSTEM_TYPE, 1);
        NVM_paramSetValue(FILTER_PAN_SWITCH, 0);
    }
};

// The whole run with the pan steps, the board's status 85 question, the
// pan cleaning chain and the manual fill at the end.
TEST_F(FrontWandTest, ANormalRunWithThePanCleaningAndTheManualFill)
{
    NVM_paramSetValue(FIB_STEP_TIMEOUT, 30);
    walk({{"dispose", {"view 1 9", "dispose 1 32"}, {}, false}});
    walk({{"confirm", {"dispose 1 21"}, {}, false}});
    NVM_paramSetValue(FILTER_PAN_SWITCH, 1);
    fw.tick(25);
    EXPECT_TRUE(logged("dispose 1 19"));
    walk({{"confirm", {"dispose 1 14"}, {}, false}});
    NVM_paramSetValue(FILTER_PAN_SWITCH, 0);
    clear();
    fw.tick(25);
    EXPECT_TRUE(logged("dispose 1 20"));
    EXPECT_EQ(NVM_dailyStatsGetValue(9), 1u);
    walk({
        {"confirm", {"v relay 1 1", "sib set point 1 0", "blower 1 1", "output 9 0", "oil life reset 1"}, {"5 1"}, false},
        {sig(FIB_DRAINING_SIG), {"countdown 1", "dispose 1 10", "time 30", "disposal recorded 1"}, {}, false},
        {"tick", {"time 29"}, {}, false},
        {sig(FIB_BUTTON_REQUEST_SIG), {"dispose 1 31"}, {}, false},
        {"cancel", {"dispose 1 10"}, {"answer 2"}, false},
        {sig(FIB_BUTTON_REQUEST_SIG), {"dispose 1 31"}, {}, false},
        {"confirm", {}, {"answer 1"}, false},
        {sig(FIB_BUTTON_REQUEST_SIG), {"v relay 1 0", "dispose 1 7"}, {}, false},
        {"confirm", {}, {"answer 1"}, false},
        {sig(FIB_DRAIN_CLOSING_SIG), {"dispose 1 22", "tune 2 1"}, {}, false},
        {sig(FIB_BUTTON_REQUEST_SIG), {"tune 2 0", "dispose 1 25"}, {}, false},
        {"confirm", {}, {"answer 1"}, false},
        {sig(FIB_BUTTON_REQUEST_SIG), {"dispose 1 4"}, {}, false},
        {"confirm", {}, {"answer 1"}, false},
        {sig(FIB_DISPOSING_SIG), {"dispose 1 27"}, {}, false},
        {sig(FIB_DISPOSE_QUESTION_SIG), {"dispose 1 45"}, {}, false},
        {"cancel", {}, {"answer 2"}, false},
        {sig(FIB_REMOVE_PAN_SIG), {"dispose 1 12"}, {}, false},
        {sig(FIB_BUTTON_REQUEST_SIG), {"dispose 1 19"}, {}, false},
        {"confirm", {"dispose 1 29"}, {"answer 1"}, false},
        {"confirm", {"dispose 1 30"}, {"answer 1"}, false},
        {sig(FIB_INSERT_PAN_SIG), {"dispose 1 14"}, {}, false},
        {sig(FIB_BUTTON_REQUEST_SIG), {"dispose 1 28"}, {"answer 1"}, false},
        {sig(FIB_REMOVE_UNIT_SIG), {"dispose 1 26"}, {}, false},
        {"confirm", {"countdown 1", "dispose 1 8"}, {}, false},
        {"confirm", {}, {"answer 1"}, false},
        {sig(FIB_FILTER_COMPLETE_SIG), {"dispose done 1", "main 705", "vat off 1", "view 1 0", "oil life reset 1"}, {}, true},
    });
    EXPECT_TRUE(off_before_given_back());
}

// The oil-quality form: prompt 18, straight to the start without the pan
// steps; the pan already in; the return valve's end; the cancels.
TEST_F(FrontWandTest, OilQualityFormReturnValveEndAndCancels)
{
    g.tpm_done = 1;
    tpmDisplayPending.store(1);
    walk({
        {"dispose", {"dispose 1 18"}, {}, false},
        {"confirm", {"dispose 1 20"}, {}, false},
        {sig(FIB_STATUS_58_SIG), {"countdown 1", "dispose 1 23"}, {}, false},
        {sig(FIB_FILTER_COMPLETE_SIG), {"dispose done 1", "main 705", "vat off 1", "view 1 0"}, {}, true},
    });
    EXPECT_TRUE(off_before_given_back());
    EXPECT_EQ(NVM_paramGetValue(OQS_DISPOSE_PENDING), 1u);
    tpmDisplayPending.store(0);
    g.tpm_done = 0;
    // The pan already in at the insert check: no prompt 14.
    request(WHICH_FILTER__DISPOSE);
    confirm();
    NVM_paramSetValue(FILTER_PAN_SWITCH, 1);
    fw.tick(25);
    NVM_paramSetValue(FILTER_PAN_SWITCH, 0);
    clear();
    confirm();
    fw.tick(25);
    EXPECT_FALSE(logged("dispose 1 14"));
    EXPECT_TRUE(logged("dispose 1 20"));
    // Cancel at prompt 20: back to the vat's view and 705.
    walk({{"cancel", {"aif stop", "dispose closed 1", "main 705"}, {"5 2"}, true}});
    // Cancel at the pan-empty question before the disposal: stop, 705.
    g.tpm_done = 1;
    request(WHICH_FILTER__DISPOSE);
    confirm();
    NVM_paramSetValue(FILTER_PAN_SWITCH, 1);
    fw.tick(25);
    walk({{"cancel", {"dispose closed 1", "main 705"}, {"5 2"}, true}});
    EXPECT_EQ(NVM_paramGetValue(DISPOSE_BYPASS_COUNT), 1u);
}

// ---- disposal with the external wand --------------------------------------------------------------


// The whole run: the board reports disposing before the operator answered
// prompt 34 (the count-down starts at once), the count-down answers the board
// at 0, a cancel at "frypot empty?" restarts it at 119, the pan cleaning with
// the wand on the pan, and the manual fill.
TEST_F(ExternalWandTest, ANormalRunWithTheWandCountDownRestartedOnANo)
{
    walk({
        {"dispose", {"view 1 9", "dispose 1 33"}, {}, false},
        {"confirm", {"dispose 1 36"}, {}, false},
        {"confirm", {"dispose 1 20"}, {}, false},
        {"confirm",
         {"v relay 1 1", "sib set point 1 0", "blower 1 1", "output 9 0", "countdown 1", "dispose 1 34"},
         {"5 1"},
         false},
        {sig(FIB_DISPOSING_SIG), {"oil life reset 1", "dispose 1 5", "time 32767", "disposal recorded 1"}, {}, false},
        {"tick", {"time 119"}, {}, false},
    });
    EXPECT_EQ(NVM_dailyStatsGetValue(9), 1u);
    ticks(117);
    walk({
        {"tick", {"time 1"}, {}, false},
        {"tick", {"time 0", "dispose 1 31"}, {"answer 1"}, false},
        {"cancel", {"dispose 1 5", "time 32767"}, {}, false},
        {"tick", {"time 119"}, {}, false},
    });
    ticks(119);
    EXPECT_TRUE(logged("dispose 1 31"));
    walk({
        {"confirm", {}, {"answer 1"}, false},
        {sig(FIB_REMOVE_PAN_SIG), {"v relay 1 0", "dispose 1 12"}, {}, false},
        {sig(FIB_BUTTON_REQUEST_SIG), {"dispose 1 19"}, {}, false},
        {"cancel", {"dispose 1 35"}, {}, false},
        {"confirm", {"dispose 1 37"}, {}, false},
        {"confirm", {"dispose 1 29"}, {}, false},
        {"confirm", {"dispose 1 7"}, {}, false},
        {"confirm", {"dispose 1 30"}, {}, false},
        {"confirm", {}, {"answer 1"}, false},
        {sig(FIB_INSERT_PAN_SIG), {"dispose 1 14"}, {}, false},
        {sig(FIB_WAND_HOSE_CLOSE_SIG), {"dispose 1 44"}, {}, false},
        {sig(FIB_REMOVE_UNIT_SIG), {"countdown 1", "dispose 1 8"}, {}, false},
        {"confirm", {}, {"answer 1"}, false},
        {sig(FIB_FILTER_COMPLETE_SIG), {"dispose done 1", "main 705", "vat off 1", "view 1 0", "oil life reset 1"}, {}, true},
    });
    EXPECT_TRUE(off_before_given_back());
}

// The oil-quality form (prompt 18, the disposal marked pending), a yes at
// "pan empty?" straight to the wand on the pan, the cancels at prompts 33, 36
// and 20 (no answer to the board, back to idle by the self-post) and the
// refill by rotation.
TEST_F(ExternalWandTest, OilQualityFormCancelsAndTheRotation)
{
    g.tpm_done = 1;
    walk({{"dispose", {"dispose 1 18"}, {}, false}});
    EXPECT_EQ(NVM_paramGetValue(OQS_DISPOSE_PENDING), 1u);
    walk({{"cancel", {"aif stop", "dispose closed 1", "main 705"}, {"5 2"}, true}});
    EXPECT_EQ(NVM_paramGetValue(DISPOSE_BYPASS_COUNT), 1u);
    g.tpm_done = 0;
    for (int confirms : {1, 2}) {
        SCOPED_TRACE(confirms);
        request(WHICH_FILTER__DISPOSE);
        for (int i = 0; i < confirms; ++i)
            confirm();
        walk({{"cancel", {"dispose closed 1", "main 705"}, {"5 2"}, true}});
    }
    request(WHICH_FILTER__DISPOSE);
    publish(FIB_REMOVE_PAN_SIG);  // not waited for at the first prompt
    EXPECT_FALSE(logged("dispose 1 12"));
    publish(FIB_DISPOSING_SIG);
    ticks(120);
    publish(FIB_REMOVE_PAN_SIG);
    walk({
        {sig(FIB_BUTTON_REQUEST_SIG), {"dispose 1 19"}, {}, false},
        {"confirm", {"dispose 1 37"}, {}, false},
    });
    NVM_paramSetValue(ROTATE_SHORTENING, 1);
    walk({{sig(FIB_REMOVE_UNIT_SIG), {"countdown 1", "dispose 1 38"}, {}, false}});
}

TEST(FilterWandCountDown, LoadsOnTheFlagStopsAtZeroAndLeaves32767Alone)
{
    struct Case {
        std::uint8_t reload;
        std::uint16_t seconds;
        std::uint16_t shown;
        bool done;
    };
    const Case cases[] = {
        {1, 0, 119, false}, {1, 32767, 119, false}, {0, 119, 118, false}, {0, 1, 0, true},
        {0, 0, 0, true},    {0, 32767, 32767, false},
    };
    for (const Case& c : cases) {
        std::atomic<std::uint8_t> reload{c.reload};
        std::uint16_t seconds = c.seconds;
        const WandTick t = FILTER_wandCountDown(reload, seconds);
        EXPECT_EQ(t.shown, c.shown) << c.seconds;
        EXPECT_EQ(t.done, c.done) << c.seconds;
        EXPECT_EQ(reload.load(), 0);
        EXPECT_EQ(seconds, c.shown);
    }
}

}  // namespace
