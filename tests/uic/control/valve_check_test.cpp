// The switch-on valve check on the real valve-interface board object: the
// valves tested and their order, moving valves, the close retry, valve errors
// and the drain valve's fault, the board holding the valves, the filter-board
// reset requests and the wait for both boards.

#include "vat_fixture.h"

#include "can/can_signals.h"
#include "control/errors/error_codes.h"
#include "control/boards/oil_in_basin.h"
#include "control/vat/valve_check.h"
#include "params/param_ids.h"

#include <algorithm>

namespace {

// Reads the whole parameter into a zeroed array. A byte's index is not the valve's number: the
// tests find RV1's error in byte 0 and the drain valve's, whose number is 0, in byte 2.
std::array<std::uint8_t, 8> valve_error_flags()
{
    std::array<std::uint8_t, 8> f{};
    NVM_paramGet(VALVE_ERROR_FLAGS, f.data());
    return f;
}

}  // namespace

class ValveCheckTest : public VatTest {
protected:
    // The writes and statuses that enabling causes are dropped before the request, so later counts
    // hold just what the switch-on brings. No time passes in here after the request; the caller
    // has to run the ticks.
    void switch_on()
    {
        enable(1);
        clear_writes();
        ui1.clear();
        VAT_onRequest(&vat1);
    }
    // One block write is not yet taken as heating: a count of 1 gives false, 2 gives true.
    bool heating() const { return board(1).block_writes > 1; }
    const FakeBoard& board(std::uint8_t id) const { return boards[id]; }
};

TEST_F(ValveCheckTest, TheReturnValvesFittedDecideWhichValvesAreTested)
{
    struct Case {
        std::uint32_t fitted;
        std::vector<std::uint32_t> order;
    };
    // VAT_valveCheckNext() depends on the parameter, so it is written before each walk. With 2
    // return valves the walk goes 0, 1, 3 and then VALVE_CHECK_DONE; with 3, valve 2 comes last,
    // after valve 3.
    for (const Case& c : {Case{1, {0, 1}}, Case{2, {0, 1, 3}}, Case{3, {0, 1, 3, 2}}}) {
        NVM_paramSetValue(RETURN_VALVES_NUMBER, c.fitted);
        std::vector<std::uint32_t> order{VALVE_CHECK_DRAIN};
        for (std::uint32_t v = VAT_valveCheckNext(VALVE_CHECK_DRAIN); v != VALVE_CHECK_DONE; v = VAT_valveCheckNext(v))
            order.push_back(v);
        EXPECT_EQ(order, c.order) << c.fitted << " return valves";
    }

    // The same order on the running vat: three return valves and the drain valve make the four
    // status reports expected below.
    NVM_paramSetValue(RETURN_VALVES_NUMBER, 3);
    switch_on();
    ASSERT_TRUE(run_until([&] { return heating(); }));
    EXPECT_EQ(ui1.count(VAT_STATUS_VALVE_CHECK), 4) << "one check per valve";
    EXPECT_TRUE(writes_to(valves, vib::REG_VALVE_COMMAND + 1).empty()) << "closed valves are not driven again";
}

TEST_F(ValveCheckTest, AMovingValveIsWaitedForThenDrivenClosedAgain)
{
    valves.valve(VALVE_CHECK_RV1, 3);  // moving
    switch_on();
    ASSERT_TRUE(run_until([&] { return !writes_to(valves, vib::REG_VALVE_COMMAND + VALVE_CHECK_RV1).empty(); }));
    // 1 s for the drain valve, 1 s for RV1, then up to 9 s of motion.
    EXPECT_GE(now, 1000u);
    // The list must hold exactly one 0, the close command; driving the valve twice would add an
    // entry.
    EXPECT_EQ(writes_to(valves, vib::REG_VALVE_COMMAND + VALVE_CHECK_RV1), std::vector<std::uint16_t>{0});
    // Until here the valve has reported motion, which used up the wait. Reporting it closed now
    // lets the retry succeed and the check go on.
    valves.valve(VALVE_CHECK_RV1, vib::VALVE_CLOSED);
    ASSERT_TRUE(run_until([&] { return heating(); }));
    EXPECT_EQ(valve_error_flags(), (std::array<std::uint8_t, 8>{}));
    EXPECT_EQ(NVM_paramGetValue(FIB_RESET_VALUE), 1u) << "a successful retry resets the filter board";
    EXPECT_EQ(NVM_paramGetValue(FIB_RESET_SEND_PENDING), 1u);
}

TEST_F(ValveCheckTest, AReturnValveThatStaysOpenSetsItsErrorAndTheVatDoesNotHeat)
{
    valves.valve(VALVE_CHECK_RV1, vib::VALVE_OPEN);
    switch_on();
    ASSERT_TRUE(run_until([&] { return valve_error_flags()[0] == 1; }));
    // Twenty more seconds show that the vat stays in the check, and does not merely heat later.
    seconds(20);
    EXPECT_FALSE(heating());
    EXPECT_EQ(VAT_stateGet(&vat1), VAT_STATE_VALVE_CHECK);
    EXPECT_EQ(NVM_paramGetValue(FIB_RESET_SEND_PENDING), 0u);
    VAT_turnOff(&vat1);
    tick(10);
    EXPECT_EQ(VAT_stateGet(&vat1), VAT_STATE_OFF);
}

TEST_F(ValveCheckTest, ADrainValveThatStaysOpenFaultsTheVatWithE33)
{
    Probe filtration;
    fw.start(filtration, 20, 8);
    // Subscribed before the switch-on, because a published event reaches only those subscribed at
    // that moment.
    filtration.subscribe(FIB_ERROR_SIG);
    valves.valve(VALVE_CHECK_DRAIN, vib::VALVE_OPEN);
    switch_on();
    ASSERT_TRUE(run_until([&] { return VAT_stateGet(&vat1) == VAT_STATE_FAULTED; }));
    // A tick is 10 ms, so 900 ticks are 9 s: 1 s for the drain valve's check and 8 s for the
    // retry.
    EXPECT_GE(now, 900u) << "after the 8 s close retry";
    EXPECT_EQ(writes_to(valves, vib::REG_VALVE_COMMAND + VALVE_CHECK_DRAIN), std::vector<std::uint16_t>{0});
    EXPECT_EQ(valve_error_flags()[2], 1);
    EXPECT_EQ(filtration.count(FIB_ERROR_SIG), 1);
    // Gives the published fault time to become an active error before the mask is read.
    tick(10);
    EXPECT_NE(active_errors(1) & (1u << VAT_ERROR_E33), 0u);
    EXPECT_FALSE(heating());
}

TEST_F(ValveCheckTest, ASwitchOnWhileThisBoardHoldsTheValvesFaultsTheVat)
{
    NVM_paramSetValue(VALVE_OWNER_NODE, 0);  // this board is node 0
    switch_on();
    tick(5);
    EXPECT_EQ(VAT_stateGet(&vat1), VAT_STATE_FAULTED);
    EXPECT_TRUE(writes_to(valves, vib::REG_CLOSE_ALL).empty());
}

TEST_F(ValveCheckTest, TheFilterBoardsLastValveErrorMayAskForItsReset)
{
    struct Case {
        std::uint32_t error;
        std::uint32_t reset;
    };
    for (const Case c : {Case{5, 4}, Case{12, 4}, Case{6, 0}, Case{13, 0}}) {
        NVM_paramSetValue(FIB_LAST_VALVE_ERROR, c.error);
        // Without this the 4 left by error 12 would still be there when error 6 expects 0.
        NVM_paramSetValue(FIB_RESET_VALUE, 0);
        if (!status_seen(1, VAT_STATUS_OFF))
            enable(1);
        VAT_onRequest(&vat1);
        ASSERT_TRUE(run_until([&] { return VAT_modeGet(&vat1) == VAT_MODE_SWITCH_ON; }));
        EXPECT_EQ(NVM_paramGetValue(FIB_RESET_VALUE), c.reset) << "filter board valve error " << c.error;
        VAT_turnOff(&vat1);
        tick(10);
    }
}

TEST_F(ValveCheckTest, TheVatWaitsWhileTheValveBoardReportsAirAtAnOilSensor)
{
    // Vat 0's oil-in-basin monitor has been declared and its sensor reads air.
    NVM_paramSetValue(OIB_QUICK_LEFT, 1);
    VIB_OutputDrive(&vib, VIB_OUTPUT_OIB_LEFT, 1, nullptr);
    tick(VIB_POLL_TICKS * 2);  // the sensor's oil has been read
    // Each pass gives the monitor one second without running a tick. The loop stops once the
    // sensor's state is set, and the assertion after it catches the case where 1000 passes were
    // not enough.
    for (int s = 0; s < 1000 && VIB_oibSensorStateGet(&vib, VAT_ID_LEFT) == 0; ++s)
        oib::secondUpdate(VAT_ID_LEFT);
    ASSERT_NE(VIB_oibSensorStateGet(&vib, VAT_ID_LEFT), 0);
    valves.reg[vib::REG_OIB_LEFT] = vib::OIB_AIR;
    ASSERT_TRUE(run_until([&] { return VIB_airDetectedGet() != 0; }));

    switch_on();
    ASSERT_TRUE(run_until([&] { return VAT_modeGet(&vat1) == VAT_MODE_SWITCH_ON; }));
    // Counted after the vat has reached the switch-on mode, so a write made on the way there does
    // not matter.
    const int blocks = board(1).block_writes;
    seconds(10);
    EXPECT_EQ(board(1).block_writes, blocks) << "no heating while air is reported";
    EXPECT_EQ(VAT_modeGet(&vat1), VAT_MODE_SWITCH_ON);

    valves.reg[vib::REG_OIB_LEFT] = vib::OIB_OIL;
    EXPECT_TRUE(run_until([&] { return heating(); }, 1000)) << "heating once the sensor reads oil";
    oib_reset();
}

TEST_F(ValveCheckTest, AValveBoardStillCountedMissingDoesNotHoldTheVatOnceItAnswers)
{
    enable(1);
    valves.silent = true;
    ASSERT_TRUE(run_until([&] { return VIB_boardMissingGet() != 0; }));
    valves.silent = false;
    // The request follows at once, without waiting for VIB_boardMissingGet() to fall back to 0;
    // that overlap is what is tested.
    VIB_start(&vib, nullptr);
    clear_writes();
    VAT_onRequest(&vat1);
    EXPECT_TRUE(run_until([&] { return heating(); }, 1000));
}

TEST_F(ValveCheckTest, ASwitchOffEndsTheCheck)
{
    valves.valve(VALVE_CHECK_RV1, vib::VALVE_OPEN);
    switch_on();
    // The drain valve gives the first of these statuses, so the second means that RV1's check has
    // begun.
    ASSERT_TRUE(run_until([&] { return ui1.count(VAT_STATUS_VALVE_CHECK) == 2; }));
    VAT_turnOff(&vat1);
    tick(5);
    EXPECT_EQ(VAT_stateGet(&vat1), VAT_STATE_OFF);
    // Longer than the 9 s after which an open or moving valve is driven closed, so a timer left
    // running would show as a write.
    seconds(15);
    EXPECT_TRUE(writes_to(valves, vib::REG_VALVE_COMMAND + VALVE_CHECK_RV1).empty());
}
