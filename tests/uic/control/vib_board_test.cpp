// The valve-interface board object against a scripted board: polling and
// its decode, configuration and output writes, valve re-drive, valves left
// open, the AIF probe, the air switches, communication failure and recovery.

#include "vib_fixture.h"

#include "testkit/trace_capture.h"
#include "ui/gui_app.h"

namespace {

using Writes = std::vector<std::pair<std::uint16_t, std::uint16_t>>;
using Calls = std::vector<std::string>;

// One tick is 10 ms, so this is the client's reply time-out in ticks. A silent board costs eleven
// of them: one for the read and one for each of its ten retries.
constexpr unsigned REPLY_TICKS = MODBUS_POLL_TIMEOUT_MS / 10;

TEST_F(VibTest, AStartedBoardIsReadEveryCycleIntoItsImage)
{
    auto& r = board.reg;
    r[120] = 3;
    r[121] = 4;
    r[122] = 5;
    r[vib::REG_AIF_TEMP_RIGHT] = 3333;
    r[vib::REG_AIF_TEMP_LEFT] = 2222;
    r[vib::REG_STATUS_642] = 1;
    r[vib::REG_142] = 9;
    r[vib::REG_STATUS_BYTE_0] = 1;
    r[vib::REG_STATUS_BYTE_1] = 2;
    r[vib::REG_STATUS_BYTE_2] = 0x1234;
    board.valve(vib::VALVE_RV4, vib::VALVE_OPEN);
    VIB_start(&vib, &requester);
    fw.settle();
    EXPECT_EQ(requester.got, std::vector<QSignal>{VIB_REQUEST_DONE_SIG});
    tick(VIB_POLL_TICKS - 1);
    EXPECT_TRUE(line.sent().empty());
    tick();
    ASSERT_EQ(line.sent().size(), 1U);
    // Slave 1, function 3, start 0x0078 = 120, count 0x001B = 27: one frame reads registers 120 to
    // 146, and the getters below draw on that single reply.
    EXPECT_EQ(line.sent()[0], with_crc({0x01, 0x03, 0x00, 0x78, 0x00, 0x1B}));
    tick(MODBUS_SILENCE_TICKS);
    const unsigned decoded = now;

    EXPECT_EQ(VIB_valveStatusGet(&vib, vib::VALVE_DV2), vib::VALVE_CLOSED);
    EXPECT_EQ(VIB_valveStatusGet(&vib, vib::VALVE_RV4), vib::VALVE_OPEN);
    EXPECT_EQ(VIB_valveStatusGet(&vib, 4), 0) << "no fifth valve";
    EXPECT_EQ(VIB_aifTempGet(&vib, 1), 3333);
    EXPECT_EQ(VIB_aifTempGet(&vib, 0), 2222);
    EXPECT_EQ(VIB_aifTempGet(&vib, 2), 0);
    EXPECT_EQ(VIB_status642Get(), 1);
    EXPECT_EQ(VIB_reg142Get(), 9);
    EXPECT_EQ(get_VIB_in_all_valve_close(), 1);
    EXPECT_EQ(VIB_statusByte0Get(), 1);
    EXPECT_EQ(VIB_statusByte1Get(), 0) << "only 1 counts";
    EXPECT_EQ(VIB_statusByte2Get(), 0x34) << "the low byte";
    EXPECT_EQ(NVM_paramGetValue(static_cast<ParamId>(VIB_VERSION_BASE + 2)), 5U);
    VIB_versionClear(&vib);
    EXPECT_EQ(NVM_paramGetValue(VIB_VERSION_BASE), 0U);
    // Storing again after the clear tells how far the clear reached. Had the image kept the 3 of
    // register 120, this store would put 3 back into the parameter.
    VIB_versionStore(&vib);
    EXPECT_EQ(NVM_paramGetValue(VIB_VERSION_BASE), 0U) << "the image's copy was cleared too";

    setDemoMode(1);
    EXPECT_EQ(VIB_aifTempGet(&vib, 1), 3600);
    setDemoMode(0);

    // The next read follows 50 ticks after the decode.
    next_poll();
    EXPECT_EQ(frames(MODBUS_FN_READ_HOLDING_REGISTERS).size(), 2U);
    // The interval runs from the decode of one reply to the sending of the next read, not from
    // send to send, so a slow reply pushes the following reads back.
    EXPECT_EQ(line.sent_at[1] - decoded, VIB_POLL_TICKS);
    EXPECT_EQ(VIB_valveStatusGet(&vib, vib::VALVE_RV4), vib::VALVE_OPEN);
}

TEST_F(VibTest, AConfigurationWriteSendsValvesAndEnergyTypeAndSettlesBeforeTheNextRead)
{
    struct Case {
        std::uint32_t valves;
        std::uint32_t energy;
        // The valve count goes out times 16: 3 gives 48 and 1 gives 16. The energy type goes out
        // unchanged in the second register.
        std::uint16_t reg1;
        std::uint16_t reg2;
    };
    // The rows depend on their order. The last two hold values that are refused (valves 4 and 0,
    // energy 2 and 7), so they expect the 16 and 0 that the second row left in the image.
    const Case cases[] = {
        {3, 1, 48, 1},
        {1, 0, 16, 0},
        {4, 2, 16, 0},  // out of range: what the image held stays
        {0, 7, 16, 0},
    };
    start_and_poll();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.valves);
        NVM_paramSetValue(RETURN_VALVES_NUMBER, c.valves);
        NVM_paramSetValue(ENERGY_TYPE, c.energy);
        requester.got.clear();
        line.clear_sent();
        line.sent_at.clear();
        VIB_configWrite(&vib, &requester);
        fw.settle();
        while (requester.got.empty() && now < 100000)
            tick();
        const unsigned done = now;
        ASSERT_EQ(frames(MODBUS_FN_WRITE_MULTIPLE_REGISTERS).size(), 1U);
        // Start register 1, two registers, four data bytes, high byte first: for the first row the
        // data is 00 30 00 01.
        EXPECT_EQ(frames(MODBUS_FN_WRITE_MULTIPLE_REGISTERS)[0],
                  with_crc({0x01, 0x10, 0x00, 0x01, 0x00, 0x02, 0x04, static_cast<std::uint8_t>(c.reg1 >> 8),
                            static_cast<std::uint8_t>(c.reg1), static_cast<std::uint8_t>(c.reg2 >> 8),
                            static_cast<std::uint8_t>(c.reg2)}));
        EXPECT_EQ(requester.got, std::vector<QSignal>{VIB_CONFIG_DONE_SIG});
        next_poll();
        // The pause after a configuration is the settling time plus a full poll interval, counted
        // from the tick at which the requester got its answer.
        EXPECT_EQ(line.sent_at.back() - done, VIB_SETTLE_TICKS + VIB_POLL_TICKS);
    }
}

TEST_F(VibTest, EachOutputWritesItsRegisterAndValvesRememberTheirCommand)
{
    struct Case {
        std::uint8_t output;
        std::uint8_t on;
        std::uint16_t reg;
        int valve;  // whose command is remembered, -1 none
    };
    // The register does not follow from the output by one offset: outputs 0 to 4 use registers 3
    // to 7, outputs 5 to 8 use 10 to 13, and outputs 9 and 10 fall back to 8 and 9. Outputs 5 to 8
    // overwrite the remembered commands of the same valves 0 to 3.
    const Case cases[] = {
        {0, 1, 3, 0},   {1, 1, 4, 1},   {2, 0, 5, 2},   {3, 1, 6, 3},  {4, 1, 7, -1}, {5, 0, 10, 0},
        {6, 1, 11, 1},  {7, 1, 12, 2},  {8, 0, 13, 3},  {9, 0, 8, -1}, {10, 0, 9, -1},
    };
    start_and_poll();
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.output));
        board.writes.clear();
        requester.got.clear();
        VIB_OutputDrive(&vib, c.output, c.on, &requester);
        // Looked at before settle(), so the command has to be stored by the call itself and not
        // when the write is carried out. Rows with -1 are skipped, as the cast would turn it into
        // valve 255.
        if (c.valve >= 0) {
            EXPECT_EQ(vib.valveCommandGet(static_cast<std::uint8_t>(c.valve)), c.on) << "remembered at once";
        }
        fw.settle();
        tick(10);
        EXPECT_EQ(board.writes, (Writes{{c.reg, c.on}}));
        EXPECT_EQ(requester.got, std::vector<QSignal>{VIB_REQUEST_DONE_SIG});
    }
    // An output the board does not have is reported and never sent.
    TraceCapture trace;
    board.writes.clear();
    VIB_OutputDrive(&vib, VIB_OUTPUT_COUNT, 1, &requester);
    fw.settle();
    tick(10);
    EXPECT_TRUE(board.writes.empty());
    EXPECT_TRUE(trace.contains("QP ASSERT !: VIB_OutputDrive"));
}

TEST_F(VibTest, WritesAskedForDuringAReadFollowItInOrder)
{
    start_and_poll();
    tick(VIB_POLL_TICKS);
    ASSERT_EQ(line.sent().back()[1], MODBUS_FN_READ_HOLDING_REGISTERS) << "a read is on the line";
    VIB_OutputDrive(&vib, 0, 1, &requester);
    VIB_OutputDrive(&vib, 1, 1, &requester);
    VIB_configWrite(&vib, &requester);
    fw.settle();
    tick(40);
    std::vector<std::uint8_t> fns;
    for (const auto& f : frames())
        fns.push_back(f[1]);
    // The first 3 belongs to start_and_poll() and the second to the read under way; then come the
    // two output writes and the configuration, in the order they were asked for.
    EXPECT_EQ(fns, (std::vector<std::uint8_t>{3, 3, 6, 6, 16}));
    EXPECT_EQ(requester.got, (std::vector<QSignal>{VIB_REQUEST_DONE_SIG, VIB_REQUEST_DONE_SIG, VIB_CONFIG_DONE_SIG}));
}

TEST_F(VibTest, AValveThatLostItsCommandIsDrivenAgainOncePerRead)
{
    start_and_poll();
    // These give both valves a remembered command, 1 and 0, for the re-drive to repeat. Outputs 0
    // to 3 carry the same numbers as the valves, which is why a valve constant can be passed as an
    // output.
    VIB_OutputDrive(&vib, vib::VALVE_RV4, 1, nullptr);
    VIB_OutputDrive(&vib, vib::VALVE_RV3, 0, nullptr);
    fw.settle();
    tick(10);
    board.writes.clear();
    board.valve(vib::VALVE_RV4, vib::VALVE_REDRIVE);
    board.valve(vib::VALVE_RV3, vib::VALVE_REDRIVE);
    for (int i = 0; i < 3; ++i)
        next_poll();
    tick(10);
    EXPECT_EQ(board.writes, (Writes{{5, 1}, {6, 0}, {5, 1}, {6, 0}, {5, 1}, {6, 0}}));
    board.valve(vib::VALVE_RV4, vib::VALVE_OPEN);
    board.valve(vib::VALVE_RV3, vib::VALVE_CLOSED);
    next_poll();
    next_poll();
    EXPECT_EQ(board.writes.size(), 6U);
}

// One event stands for a pair of valves: a change on a drain valve publishes VIB_VALVE_STATUS_SIG,
// one on a return valve VIB_INPUT_STATUS_SIG, and a read equal to the last publishes neither.
TEST_F(VibTest, ValveStatusChangesPublishTheDrainAndReturnValveEvents)
{
    start_and_poll();
    EXPECT_EQ(listener.got, (std::vector<VibSeen>{{VIB_VALVE_STATUS_SIG, 0}, {VIB_INPUT_STATUS_SIG, 0}}))
        << "the first read reports every valve";
    listener.got.clear();
    next_poll();
    EXPECT_TRUE(listener.got.empty());
    board.valve(vib::VALVE_DV2, vib::VALVE_MOVING);
    next_poll();
    EXPECT_EQ(listener.got, (std::vector<VibSeen>{{VIB_VALVE_STATUS_SIG, 0}}));
    listener.got.clear();
    board.valve(vib::VALVE_RV3, vib::VALVE_OPEN);
    next_poll();
    EXPECT_EQ(listener.got, (std::vector<VibSeen>{{VIB_INPUT_STATUS_SIG, 0}}));
}

// Every valve open after a filtration, vat 1 heating.
class ValvesLeftOpen : public VibTest {
protected:
    // Mixes open and moving valves, as neither status means closed. The all-closed register is
    // written by hand, because the fake board does not derive it from the valves.
    void open_all()
    {
        for (std::uint8_t v = 0; v < vib::VALVE_COUNT; ++v)
            board.valve(v, v % 2 == 0 ? vib::VALVE_OPEN : vib::VALVE_MOVING);
        board.reg[vib::REG_ALL_CLOSED] = 0;
    }
    void close_all()
    {
        for (std::uint8_t v = 0; v < vib::VALVE_COUNT; ++v)
            board.valve(v, vib::VALVE_CLOSED);
        board.reg[vib::REG_ALL_CLOSED] = 1;
    }
};

TEST_F(ValvesLeftOpen, AreReportedOnceEachByTheNumberOfReturnValves)
{
    struct Case {
        std::uint32_t return_valves;
        Calls raised;
    };
    // Each further return valve adds one code: 0 with one valve, then 4, then 6. The drain error
    // is raised for vat 1 in every row.
    const Case cases[] = {
        {1, {"drain_valve_open_error 1", "valve_error_set 0 1"}},
        {2, {"drain_valve_open_error 1", "valve_error_set 0 1", "valve_error_set 4 1"}},
        {3, {"drain_valve_open_error 1", "valve_error_set 0 1", "valve_error_set 4 1", "valve_error_set 6 1"}},
    };
    vib_world().vat_state = {3, 3};
    start_and_poll();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.return_valves);
        NVM_paramSetValue(RETURN_VALVES_NUMBER, c.return_valves);
        vib_world().calls.clear();
        open_all();
        next_poll();
        EXPECT_EQ(vib_world().calls, c.raised);
        // Reported errors keep further reports back, and a valve error set
        // keeps new ones back too.
        next_poll();
        EXPECT_EQ(vib_world().calls, c.raised);
        // Closed again: each error is reset and its mark cleared.
        vib_world().calls.clear();
        close_all();
        next_poll();
        EXPECT_EQ(vib_world().count("valve_error_reset 3"), 1);
        EXPECT_EQ(vib_world().count("valve_error_reset 0"), 1);
        EXPECT_EQ(vib_world().count("valve_error_reset 1"), 1);
        EXPECT_EQ(vib_world().count("valve_error_reset 4"), c.return_valves > 1 ? 1 : 0);
        EXPECT_EQ(vib_world().count("valve_error_reset 6"), c.return_valves > 2 ? 1 : 0);
        EXPECT_EQ(GUI_App_IsAnyValveErrorSetVIB(), 0);
        vib_world().calls.clear();
        next_poll();
        EXPECT_TRUE(vib_world().calls.empty()) << "nothing left to clear";
    }
}

TEST_F(ValvesLeftOpen, RaiseNothingWhileFiltrationOrAnotherValveErrorOrTheVatStateSaysSo)
{
    struct Case {
        const char* name;
        void (*set)();
        std::uint8_t vat_state;
        std::uint16_t all_closed;
    };
    // Each row departs in one thing from the situation that raised errors in the test before: vat
    // state 3, the all-closed register at 0 and no filtration.
    const Case cases[] = {
        {"a filtration runs", [] { vib_world().filter_busy = 1; }, 3, 0},
        {"the filter board serves vat 0", [] { vib_world().filter_vat = 0; }, 3, 0},
        {"a valve error is set", [] { GUI_App_SetValveError(7, 1); }, 3, 0},
        {"the board reports all closed", [] {}, 3, 1},
        {"vat state 13", [] {}, 13, 0},
        {"vat off", [] {}, 0, 0},
        {"vat state 6", [] {}, 6, 0},
        {"vat state 10", [] {}, 10, 0},
    };
    NVM_paramSetValue(RETURN_VALVES_NUMBER, 3);
    start_and_poll();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: the fresh world wipes the row before, then set() makes its change,
        // then the vat states go in. Wiping after set() would undo the very condition under test.
        vib_world() = VibWorld{};
        std::array<std::uint8_t, 8> none{};
        // The third row sets a real valve error. Left standing, it would hold back the reports of
        // later rows and let them pass for the wrong reason.
        NVM_paramSet(VALVE_ERROR_FLAGS, none.data());
        c.set();
        vib_world().vat_state = {c.vat_state, c.vat_state};
        open_all();
        // Has to follow open_all(), which writes 0 to this register.
        board.reg[vib::REG_ALL_CLOSED] = c.all_closed;
        next_poll();
        // "error_set" is also part of "valve_error_set", so one search covers both; the drain
        // valve text does not contain it and is counted on its own. Resets are allowed.
        for (const auto& call : vib_world().calls)
            EXPECT_EQ(call.find("error_set"), std::string::npos) << call;
        EXPECT_EQ(vib_world().count("drain_valve_open_error 1"), 0);
    }
}

TEST_F(VibTest, TheAifProbeFaultIsRaisedAfterSixtyHotReadsAndClearedByAGoodOne)
{
    vib_world().vat_state = {0, 3};
    start_and_poll();
    board.reg[vib::REG_AIF_TEMP_RIGHT] = 5001;
    // Fifty-nine readings above 5000, with a 0 and a 5000 slipped in after the 31st. If those two
    // counted, the fault would come before the loop ends; if they restarted the count, the read
    // after the loop would be only the 29th.
    for (int i = 0; i < 59; ++i) {
        next_poll();
        if (i == 30) {
            // Readings of 0 and of exactly 5000 neither count nor reset.
            board.reg[vib::REG_AIF_TEMP_RIGHT] = 0;
            next_poll();
            board.reg[vib::REG_AIF_TEMP_RIGHT] = 5000;
            next_poll();
            board.reg[vib::REG_AIF_TEMP_RIGHT] = 5001;
        }
    }
    EXPECT_EQ(vib_world().count("error_set 14 1"), 0);
    EXPECT_EQ(VIB_e37FlagGet(1, &vib), 0);
    next_poll();
    EXPECT_EQ(vib_world().calls, (Calls{"error_set 14 1", "lon_alarm 2 1 1"}));
    EXPECT_EQ(VIB_e37FlagGet(1, &vib), 1);
    EXPECT_EQ(VIB_e37FlagGet(0, &vib), 0);
    // Seventy is more than the sixty a new fault needs, so a count that started over would show as
    // a second report.
    for (int i = 0; i < 70; ++i)
        next_poll();
    EXPECT_EQ(vib_world().count("error_set 14 1"), 1) << "raised once";

    vib_world().calls.clear();
    vib_world().top_off_alarm = 1;
    board.reg[vib::REG_AIF_TEMP_RIGHT] = 4000;
    next_poll();
    EXPECT_EQ(vib_world().calls, (Calls{"error_clear 14 1"})) << "the top-off probe alarm keeps the CAN alarm";
    EXPECT_EQ(VIB_e37FlagGet(1, &vib), 0);

    // In demo mode the probe is not watched.
    vib_world().calls.clear();
    setDemoMode(1);
    board.reg[vib::REG_AIF_TEMP_RIGHT] = 5001;
    for (int i = 0; i < 61; ++i)
        next_poll();
    EXPECT_TRUE(vib_world().calls.empty());
}

TEST_F(VibTest, MissingAirOnAnElectricFryerIsPostedToBothVatsOnceUntilBothAreOff)
{
    // The switches are judged here with ENERGY_TYPE at 1. At 0, in the last step, a single read
    // clears the posted mark although air is still missing.
    NVM_paramSetValue(ENERGY_TYPE, 1);
    vib_world().vat_state = {3, 3};
    board.reg[vib::REG_AIR_SWITCH_LEFT] = 1;
    board.reg[vib::REG_AIR_SWITCH_RIGHT] = 1;
    start_and_poll();
    // One switch at 0 is enough. Three reads with missing air stay quiet and the fourth posts the
    // error, to vat 1 before vat 0.
    board.reg[vib::REG_AIR_SWITCH_LEFT] = 0;
    for (int i = 0; i < 3; ++i)
        next_poll();
    EXPECT_EQ(vib_world().count("energy_type_error 1"), 0);
    next_poll();
    EXPECT_EQ(vib_world().calls, (Calls{"energy_type_error 1", "energy_type_error 0"}));
    EXPECT_EQ(NVM_paramGetValue(AIR_SWITCH_ERROR_POSTED), 1U);
    // Air is still missing here; the stored mark keeps the error from being posted again.
    for (int i = 0; i < 5; ++i)
        next_poll();
    EXPECT_EQ(vib_world().count("energy_type_error 1"), 1);

    // Both vats off: posted again once air goes missing again.
    vib_world().vat_state = {0, 0};
    // One read with both vats at state 0 drops the mark, even with air still missing.
    next_poll();
    EXPECT_EQ(NVM_paramGetValue(AIR_SWITCH_ERROR_POSTED), 0U);
    vib_world().vat_state = {0, 3};
    board.reg[vib::REG_AIR_SWITCH_RIGHT] = 0;
    for (int i = 0; i < 4; ++i)
        next_poll();
    EXPECT_EQ(vib_world().count("energy_type_error 1"), 2);

    // An electric fryer never checks them.
    NVM_paramSetValue(ENERGY_TYPE, 0);
    next_poll();
    EXPECT_EQ(NVM_paramGetValue(AIR_SWITCH_ERROR_POSTED), 0U);
}

TEST_F(VibTest, ASilentBoardFailsBothVatsAndTheFirstFailureReopensThePortOnce)
{
    board.reg[vib::REG_AIF_TEMP_RIGHT] = 3000;
    vib_world().filter_step = 16;
    start_and_poll();
    listener.got.clear();
    board.silent = true;
    line.clear_sent();
    tick(VIB_POLL_TICKS + 11 * REPLY_TICKS + MODBUS_SILENCE_TICKS);
    EXPECT_EQ(frames().size(), 11U) << "one read and ten retries";
    EXPECT_EQ(listener.got, (std::vector<VibSeen>{{VIB_STATUS_COMM_FAIL, 0}, {VIB_STATUS_COMM_FAIL, 1}}));
    EXPECT_EQ(vib_world().calls, (Calls{"vib_state_send", "port_reopen"}));
    EXPECT_EQ(VIB_boardMissingGet(), 1);
    EXPECT_EQ(VIB_aifTempGet(&vib, 1), 0) << "the image is cleared";
    tick(500);
    EXPECT_EQ(frames().size(), 11U) << "nothing is sent until VIB_start";

    // Started again while still silent: another failure, no second reopen.
    listener.got.clear();
    vib_world().calls.clear();
    VIB_start(&vib, &requester);
    fw.settle();
    // The requester is answered on starting, before the board has been tried, so this answer says
    // nothing about whether the board is there.
    EXPECT_EQ(requester.got, std::vector<QSignal>{VIB_REQUEST_DONE_SIG});
    tick(VIB_POLL_TICKS + 11 * REPLY_TICKS + MODBUS_SILENCE_TICKS);
    EXPECT_EQ(listener.count(VIB_STATUS_COMM_FAIL), 2);
    EXPECT_EQ(vib_world().count("port_reopen"), 0);
}

TEST_F(VibTest, AfterAFailureTheBoardIsConfiguredOnTheEleventhReadAndFoundSixReadsLater)
{
    start_and_poll();
    board.silent = true;
    tick(VIB_POLL_TICKS + 11 * REPLY_TICKS + MODBUS_SILENCE_TICKS);
    ASSERT_EQ(VIB_boardMissingGet(), 1);
    board.silent = false;
    vib_world().calls.clear();
    VIB_start(&vib, nullptr);
    fw.settle();
    for (int i = 0; i < 10; ++i)
        next_poll();
    EXPECT_EQ(board.config_writes, 0);
    next_poll();
    tick(10);
    EXPECT_EQ(board.config_writes, 1) << "on the eleventh good read";
    tick(VIB_SETTLE_TICKS);
    // The reads that find the board are counted after the configuration: five leave it missing and
    // the sixth finds it, 17 reads after the restart.
    for (int i = 0; i < 5; ++i)
        next_poll();
    EXPECT_EQ(VIB_boardMissingGet(), 1);
    next_poll();
    EXPECT_EQ(VIB_boardMissingGet(), 0);
    EXPECT_EQ(vib_world().calls, (Calls{"duplicate_unit_clear", "vib_state_send"}));
    // The reset is only noted as pending here; the next test, with FILTRATION_ACTIVE set, shows it
    // being sent.
    EXPECT_EQ(NVM_paramGetValue(FIB_RESET_VALUE), 4U);
    EXPECT_EQ(NVM_paramGetValue(FIB_RESET_SEND_PENDING), 1U);
    // Twelve reads exceed the eleven that led to the configuration, so a count that kept running
    // would show as a second write.
    for (int i = 0; i < 12; ++i)
        next_poll();
    EXPECT_EQ(board.config_writes, 1) << "a found board that does not ask is left alone";
}

TEST_F(VibTest, ABoardFoundDuringAFiltrationResetsTheFilterBoardOnceItsRetryCountPassesFive)
{
    NVM_paramSetValue(FILTRATION_ACTIVE, 1);
    start_and_poll();
    board.silent = true;
    tick(VIB_POLL_TICKS + 11 * REPLY_TICKS + MODBUS_SILENCE_TICKS);
    board.silent = false;
    // The board asks for its configuration itself this time.
    board.reg[vib::REG_CONFIG_REQUEST] = 1;
    VIB_start(&vib, nullptr);
    fw.settle();
    next_poll();
    tick(10);
    // The fake board keeps the request until the test takes it back; left at 1, the next read
    // would still carry it.
    board.reg[vib::REG_CONFIG_REQUEST] = 0;
    EXPECT_EQ(board.config_writes, 1);
    tick(VIB_SETTLE_TICKS);
    vib_world().calls.clear();
    for (int i = 0; i < 5; ++i)
        next_poll();
    EXPECT_TRUE(vib_world().calls.empty());
    // The sixth read finds the board; the retry count, which went on while
    // the board was missing, has passed five by then.
    next_poll();
    EXPECT_EQ(VIB_boardMissingGet(), 0);
    EXPECT_EQ(vib_world().calls, (Calls{"duplicate_unit_clear", "vib_state_send", "fib_reset_send 1"}));
    EXPECT_EQ(NVM_paramGetValue(FIB_RESET_SEND_PENDING), 0U);
    for (int i = 0; i < 8; ++i)
        next_poll();
    EXPECT_EQ(vib_world().count("fib_reset_send 1"), 1);
}

TEST_F(VibTest, StopAnswersItsRequesterAndEndsPolling)
{
    start_and_poll();
    VIB_stop(&vib, &requester);
    fw.settle();
    tick(10);
    EXPECT_EQ(requester.got, std::vector<QSignal>{VIB_REQUEST_DONE_SIG});
    EXPECT_EQ(vib.enabledGet(), 0);
    const std::size_t sent = line.sent().size();
    tick(300);
    EXPECT_EQ(line.sent().size(), sent);
    // An output asked for while stopped is lost; a start polls again.
    VIB_OutputDrive(&vib, 0, 1, nullptr);
    VIB_start(&vib, &requester);
    fw.settle();
    next_poll();
    EXPECT_GT(line.sent().size(), sent);
    // Two answers, one for the stop and one for the start; the output between them was given no
    // requester.
    EXPECT_EQ(requester.got.size(), 2U);
}

}  // namespace
