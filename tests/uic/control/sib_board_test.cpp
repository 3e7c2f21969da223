// The heating-control board objects against two scripted boards: polling,
// configuration and single writes, start and stop, communication failure.

#include "sib_fixture.h"

#include "params/record_access.h"
#include "testkit/trace_capture.h"

#include <algorithm>

namespace {

using Writes = std::vector<std::pair<std::uint16_t, std::uint16_t>>;

// Follows vat 0 through one whole polling cycle: start, status read, published temperatures, input
// read, then the next status read. The register values are set before the start because the fake
// board answers from them at the moment a request arrives.
TEST_F(SibTest, AStartedBoardIsReadEveryCycleAndItsTemperaturesPublished)
{
    board(0).input[sib::IN_TEMPERATURE] = 3512;
    board(0).input[sib::IN_PROBE_TEMPERATURE] = 3400;
    SIB_start(&sib0, &requester);
    fw.settle();
    EXPECT_EQ(requester.got, std::vector<QSignal>{SIB_REQUEST_DONE_SIG});
    // The delay is pinned from both sides: after 24 of the 25 ticks the line is still quiet, and
    // the 25th sends the first frame.
    tick(SIB_POLL_TICKS - 1);
    EXPECT_TRUE(line.sent().empty());
    tick();
    ASSERT_EQ(line.sent().size(), 1U);
    // Slave 0x10 is vat 0's board. Function 4 asks for 0x31, that is 49 registers from address 0,
    // so the last one read is register 48, where the version words end.
    EXPECT_EQ(line.sent()[0], with_crc({0x10, 0x04, 0x00, 0x00, 0x00, 0x31}));
    tick(MODBUS_SILENCE_TICKS);
    // Both temperatures travel in one event value, the vat's in the low 16 bits and the probe's in
    // the high 16: 3400 * 65536 + 3512 = 222825912. In front of it stand the signal, 27, and the
    // vat, 0.
    EXPECT_EQ(listener.of(SIB_STATUS_TEMPERATURE), (std::vector<Status>{{27, 0, 3512 | 3400u << 16}}));
    EXPECT_EQ(SIB_actualTempGet(&sib0), 3512);
    EXPECT_EQ(SIB_probeTempGet(&sib0), 3400);
    tick(MODBUS_POLL_DELAY_MS / 10);
    ASSERT_EQ(line.sent().size(), 2U);
    // 0x14 asks for 20 discrete inputs from address 0, which the fake board packs into three data
    // bytes.
    EXPECT_EQ(line.sent()[1], with_crc({0x10, 0x02, 0x00, 0x00, 0x00, 0x14}));
    // The cycle: 25 ticks after the input read's reply was taken.
    tick(MODBUS_SILENCE_TICKS);
    // A reply is taken once the line has been silent long enough, so the cycle is measured from
    // here and not from the tick the input read was sent.
    const unsigned input_done = now;
    next_poll(0);
    const auto reads = frames_to(0, MODBUS_FN_READ_INPUT_REGISTERS);
    ASSERT_EQ(reads.size(), 2U);
    // Nothing was cleared from the line, so sent_at runs parallel to sent(): entry 0 is the status
    // read, 1 the input read and 2 the status read that opens the second cycle.
    EXPECT_EQ(line.sent_at[2] - input_done, SIB_POLL_TICKS);
    EXPECT_EQ(listener.count(SIB_STATUS_TEMPERATURE), 2);
    EXPECT_TRUE(frames_to(1).empty()) << "the other board was never started";
}

// The two boards' frames take turns on one line. Four status reads per board in 200 ticks are a
// lower bound, since the exact number depends on how the two cycles fall together.
TEST_F(SibTest, BothBoardsArePolledOnTheOneClient)
{
    board(0).input[sib::IN_TEMPERATURE] = 3000;
    board(1).input[sib::IN_TEMPERATURE] = 3100;
    SIB_start(&sib0, nullptr);
    SIB_start(&sib1, nullptr);
    fw.settle();
    tick(200);
    EXPECT_GE(frames_to(0, MODBUS_FN_READ_INPUT_REGISTERS).size(), 4U);
    EXPECT_GE(frames_to(1, MODBUS_FN_READ_INPUT_REGISTERS).size(), 4U);
    const auto temps = listener.of(SIB_STATUS_TEMPERATURE);
    // Later reads publish the temperature again and both vats' events share one list, so the test
    // looks for a matching entry and not for a position.
    EXPECT_TRUE(std::any_of(temps.begin(), temps.end(), [](const Status& s) { return s.vat == 1 && s.value == 3100; }));
    EXPECT_TRUE(std::any_of(temps.begin(), temps.end(), [](const Status& s) { return s.vat == 0 && s.value == 3000; }));
    EXPECT_EQ(SIB_actualTempGet(&sib1), 3100);
}

// Makes two configuration writes with contrasting settings, first a gas fryer with locale 1, then
// a melting vat on an electric fryer with locale 0, and compares the block each leaves in the fake
// board's holding registers.
TEST_F(SibTest, AConfigurationWriteResetsTheLatchWritesTheBlockAndAppliesIt)
{
    NVM_paramSetValue(LOCALE_TYPE, 1);
    NVM_paramSetValue(BLOWER_TYPE, 2);
    NVM_paramSetValue(SIB_CONFIG_OPTION, 1);
    // The time fields can be followed into the block by their values: 7 and 9 arrive as the
    // minimum-heat times 7000 and 9000, 8 and 24 as the melt times 8000 and 24000 of the second
    // write.
    const std::pair<std::uint8_t, std::uint16_t> tuning[] = {{6, 5},  {11, 10}, {12, 6},  {13, 2}, {14, 3},
                                                             {17, 8}, {18, 30}, {21, 7}, {22, 9}, {23, 24}};
    for (const auto& [field, value] : tuning)
        NVM_vatLibFieldSetValue(field, 0, value);
    // With LOCALE_TYPE 1 the fixture's default echo would be taken for a restarted board. The
    // object would then write a configuration of its own and upset the frames counted below.
    board(0).configured(sib::ECHO_LOCALE_1);
    start_and_poll(0);
    // Frames and their send ticks are cleared together so that the two lists stay paired.
    line.clear_sent();
    line.sent_at.clear();
    SIB_configWrite(&sib0, &requester);
    fw.settle();
    // The bound at tick 1000 lets a missing answer fail the checks below instead of looping for
    // ever.
    while (requester.got.empty() && now < 1000)
        tick();
    // The tick at which the requester was answered is the zero point for the settle time checked
    // further down.
    const unsigned applied = now;
    const auto coils = frames_to(0, MODBUS_FN_WRITE_SINGLE_COIL);
    ASSERT_EQ(coils.size(), 2U);
    EXPECT_EQ(coils[0], with_crc({0x10, 0x05, 0x00, 18, 0xFF, 0x00}));
    // Coil 16 has to come last: at this write the fake board copies its configuration register
    // into the echo input, so an earlier one would echo what the register held before the block.
    EXPECT_EQ(coils[1], with_crc({0x10, 0x05, 0x00, 16, 0xFF, 0x00}));
    ASSERT_EQ(frames_to(0, MODBUS_FN_WRITE_MULTIPLE_REGISTERS).size(), 1U);
    // Byte 1 of a frame is its function code. The coils are already known to come as 18, then 16,
    // so a block write at index 1 lies between them.
    EXPECT_EQ(line.sent()[1][1], MODBUS_FN_WRITE_MULTIPLE_REGISTERS) << "coil 18, block, coil 16 in that order";
    EXPECT_EQ(requester.got, std::vector<QSignal>{SIB_CONFIG_DONE_SIG});

    // The block as the board holds it.
    const auto& h = board(0).holding;
    EXPECT_EQ(h[0], 1) << "gas, tuning field 6 is 5";
    // The low bits hold 3 and the option adds bit 3, so the register reads 3 + 8 = 11.
    EXPECT_EQ(h[1], 3 | 1u << 3) << "AC SWITCH on a gas fryer, option set";
    EXPECT_EQ(h[2], 10);
    EXPECT_EQ(h[3], 6);
    EXPECT_EQ(h[4], 20);
    EXPECT_EQ(h[5], 30);
    EXPECT_EQ(h[6], 7000) << "minimum-heat ON time";
    EXPECT_EQ(h[7], 9000) << "minimum-heat OFF time";
    EXPECT_EQ(h[8], 3950);
    EXPECT_EQ(h[9], 4600);
    EXPECT_EQ(h[10], 3650);
    EXPECT_EQ(h[11], 50);
    EXPECT_EQ(h[12], 30000);
    for (std::uint16_t r : {13, 14, 15, 16, 17, 20})
        EXPECT_EQ(h[r], 0) << r;
    EXPECT_EQ(h[18], 30);
    EXPECT_EQ(h[19], 2000);
    EXPECT_EQ(h[21], 900);
    EXPECT_EQ(SIB_setPointGet(&sib0), 0);

    // No poll during the 150-tick settle; the poll delay starts after it.
    tick(SIB_SETTLE_TICKS + SIB_POLL_TICKS - 1);
    EXPECT_TRUE(frames_to(0, MODBUS_FN_READ_INPUT_REGISTERS).empty());
    tick();
    EXPECT_EQ(frames_to(0, MODBUS_FN_READ_INPUT_REGISTERS).size(), 1U);
    EXPECT_EQ(line.sent_at.back() - applied, SIB_SETTLE_TICKS + SIB_POLL_TICKS);
    EXPECT_EQ(requester.got.size(), 1U);

    // Melting vat, electric fryer, the default locale: melt times, no gas bits.
    std::uint8_t melt = 1;
    NVM_vatViewStateSet(0, &melt);
    NVM_paramSetValue(ENERGY_TYPE, 1);
    NVM_paramSetValue(LOCALE_TYPE, 0);
    NVM_paramSetValue(SIB_CONFIG_OPTION, 0);
    board(0).configured(sib::ECHO_OTHER);
    SIB_configWrite(&sib0, nullptr);
    fw.settle();
    tick(SIB_SETTLE_TICKS + 40);
    // h refers to the fake board's own registers, so it now shows the second block without being
    // fetched again.
    EXPECT_EQ(h[0], 0);
    EXPECT_EQ(h[1], 1u << 4);
    EXPECT_EQ(h[6], 8000) << "melt ON time";
    EXPECT_EQ(h[7], 24000) << "melt OFF time";
    EXPECT_EQ(h[8], 4100);
    EXPECT_EQ(h[10], 3800);
}

// Each case is checked twice: in the object's image right after the call, and in the register
// write that reaches the board some ticks later.
TEST_F(SibTest, TheSetPointIsLimitedUnlessServicingAndZeroInDemoMode)
{
    start_and_poll(1);
    struct Case {
        const char* name;
        std::uint16_t asked;
        std::uint8_t vat1_state;
        std::uint8_t tech;
        std::uint8_t demo;
        std::uint16_t written;
    };
    // The limit includes 3760 itself: 3759 goes out unchanged while 3760 is replaced by 3630,
    // which is 363 F in tenths of a degree. State 11 of the vat and technician mode lift the
    // limit, and demo mode turns 3500 into 0.
    const Case cases[] = {
        {"below the limit", 3759, 3, 0, 0, 3759},
        {"at the limit", 3760, 3, 0, 0, 3630},
        {"at the limit while vat 1 is in state 11", 3760, 11, 0, 0, 3760},
        {"at the limit in technician mode", 3800, 3, 1, 0, 3800},
        {"demo mode", 3500, 3, 0, 1, 0},
    };
    TraceCapture trace;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        services_state().vat_state[1] = c.vat1_state;
        services_state().tech_mode = c.tech;
        setDemoMode(c.demo);
        board(1).register_writes.clear();
        SIB_setPointWrite(&sib1, &requester, c.asked);
        // Demo mode has to be off again before the getter is asked, because in demo mode the
        // getter answers with the lane product's temperature and not with the image. The written
        // value is settled during the call, so switching back here does not change it.
        setDemoMode(0);
        EXPECT_EQ(SIB_setPointGet(&sib1), c.written);
        fw.settle();
        tick(40);
        EXPECT_EQ(board(1).register_writes, (Writes{{sib::REG_SET_POINT, c.written}}));
        EXPECT_EQ(requester.got.back(), SIB_REQUEST_DONE_SIG);
    }
    // Of the five cases just one is limited; the zero of demo mode is written without this
    // message.
    EXPECT_EQ(trace.count("SIB Set point not in range changing to 363F"), 1);
}

// The status read and the input read form one poll that writes must not split. The test places two
// writes while the first of the two reads is unanswered and looks at the order of the frames that
// follow.
TEST_F(SibTest, WritesAskedForDuringAPollFollowItInOrderBeforeTheNextPoll)
{
    start_and_poll(0);
    tick(SIB_POLL_TICKS);  // the next status read is on the line
    ASSERT_EQ(line.sent().back()[1], MODBUS_FN_READ_INPUT_REGISTERS);
    SIB_dutyCycleWrite(&sib0, &requester, 33);
    SIB_setPointWrite(&sib0, &requester, 3500);
    fw.settle();
    // The status read is already counted here, so the frames from this index on are those sent
    // after the writes were asked for.
    const std::size_t before = line.sent().size();
    tick(40);
    std::vector<std::uint8_t> fns;
    for (std::size_t i = before; i < line.sent().size(); ++i)
        fns.push_back(line.sent()[i][1]);
    ASSERT_GE(fns.size(), 3U);
    // The input read still completes the running poll, then the two single-register writes follow
    // in the order they were asked for.
    EXPECT_EQ((std::vector<std::uint8_t>(fns.begin(), fns.begin() + 3)),
              (std::vector<std::uint8_t>{MODBUS_FN_READ_DISCRETE_INPUTS, MODBUS_FN_WRITE_SINGLE_REGISTER,
                                         MODBUS_FN_WRITE_SINGLE_REGISTER}));
    EXPECT_EQ(board(0).register_writes, (Writes{{sib::REG_DUTY_CYCLE, 33}, {sib::REG_SET_POINT, 3500}}));
    EXPECT_EQ(requester.count(SIB_REQUEST_DONE_SIG), 2);
    // The two status reads are the one made by start_and_poll and the one that was on the line
    // when the writes were asked for.
    EXPECT_EQ(frames_to(0, MODBUS_FN_READ_INPUT_REGISTERS).size(), 2U) << "no poll came between the writes";
}

// Queues one call after another and checks the coils and registers the board received, in call
// order. Coils and registers are recorded in separate lists, so the order between a coil and a
// register is not compared.
TEST_F(SibTest, CoilAndRegisterWritesOfTheInterface)
{
    start_and_poll(0);
    NVM_paramSetValue(FRYER_TYPE, 0);
    // One call makes two writes, register 17 with the time and coil 20 switched on. Both reach the
    // board, but the requester is answered once.
    SIB_instantOnTimeWrite(&sib0, &requester, 12);
    EXPECT_EQ(SIB_instantOnTimeGet(&sib0), 12) << "kept in the image at once";
    // A mode change also makes two writes: coil 21 on with MODE_KEY in the mode register, then
    // coil 21 off with 0 in it.
    SIB_modeSet(&sib0, nullptr, 1);
    EXPECT_EQ(sib0.modeGet(), sib::MODE_KEY);
    SIB_modeSet(&sib0, nullptr, 0);
    SIB_blowerSet(&sib0, nullptr, sib::COIL_BLOWER, 1);
    // The output number is not the coil number: output 1 goes to coil 5 and output 7 to coil 10. A
    // value of 1 writes the coil on, a value of 2 writes it off.
    SIB_outputCoilWrite(&sib0, nullptr, 1, 1);
    SIB_outputCoilWrite(&sib0, nullptr, 7, 2);
    SIB_coil15Write(&sib0, 1);
    // Relay on and relay off use two coils, 17 and 18, and both are written with 0xFF00. Off is
    // therefore not a zero written to coil 17.
    SIB_vRelayOnWrite(&sib0, nullptr);
    SIB_vRelayOffWrite(&sib0, nullptr);
    SIB_coil19Write(&sib0, nullptr);
    SIB_coil22Write(&sib0, nullptr);
    SIB_reg14Write(&sib0, nullptr, 1);
    fw.settle();
    tick(200);
    EXPECT_EQ(board(0).coil_writes, (Writes{{20, 0xFF00},
                                            {21, 0xFF00},
                                            {21, 0x0000},
                                            {3, 0xFF00},
                                            {5, 0xFF00},
                                            {10, 0x0000},
                                            {15, 0xFF00},
                                            {17, 0xFF00},
                                            {18, 0xFF00},
                                            {19, 0xFF00},
                                            {22, 0xFF00}}));
    EXPECT_EQ(board(0).register_writes,
              (Writes{{17, 12}, {sib::REG_MODE, sib::MODE_KEY}, {sib::REG_MODE, 0}, {14, 1}}));
    EXPECT_EQ(requester.count(SIB_REQUEST_DONE_SIG), 1) << "only the coil of the instant-on write answers";

    // The blower stays off in demo mode and on the special fryer unless vat 1 melts.
    board(0).coil_writes.clear();
    setDemoMode(1);
    SIB_blowerSet(&sib0, nullptr, sib::COIL_BLOWER, 1);
    setDemoMode(0);
    NVM_paramSetValue(FRYER_TYPE, 1);
    SIB_blowerSet(&sib0, nullptr, sib::COIL_BLOWER, 1);
    std::uint8_t melt = 1;
    NVM_vatViewStateSet(1, &melt);
    SIB_blowerSet(&sib0, nullptr, sib::COIL_BLOWER, 1);
    fw.settle();
    tick(60);
    // A suppressed blower request still reaches the board, as a write of 0 to coil 3. The third
    // call is let through although vat 1 melts and the board is vat 0's.
    EXPECT_EQ(board(0).coil_writes, (Writes{{3, 0}, {3, 0}, {3, 0xFF00}}));
}

// Lets a running board fall silent, counts the retries up to the failure, checks what the failure
// clears, and then brings the board back with SIB_start.
TEST_F(SibTest, ASilentBoardEndsInCommunicationFailureUntilStartedAgain)
{
    board(0).input[sib::IN_TEMPERATURE] = 3300;
    start_and_poll(0);
    ASSERT_EQ(SIB_actualTempGet(&sib0), 3300);
    board(0).silent = true;
    line.clear_sent();
    const unsigned start = now;
    // The poll delay is 25 ticks and each of the 11 attempts waits 50 ticks for a reply, so the
    // failure is due after 25 + 11 * 50 = 575 ticks.
    tick(SIB_POLL_TICKS + 11 * (SIB_REPLY_TIMEOUT_MS / 10));
    EXPECT_EQ(frames_to(0).size(), 11U) << "one status read, ten retries";
    EXPECT_EQ(listener.of(SIB_STATUS_COMM_FAIL), (std::vector<Status>{{26, 0, 0}}));
    EXPECT_EQ(now - start, SIB_POLL_TICKS + 11U * 50);
    // The last good reading was 3300. The failure sets the image to zero, so the getters do not go
    // on reporting an old temperature.
    EXPECT_EQ(SIB_actualTempGet(&sib0), 0);
    EXPECT_EQ(SIB_probeTempGet(&sib0), 0);
    EXPECT_EQ(SIB_commFailLeftGet(&sib0), 1);
    EXPECT_EQ(SIB_commFailRightGet(&sib0), 0);
    EXPECT_EQ(services_state().indicator.back(), (std::pair<std::uint8_t, bool>{0, false}));

    // Nothing more reaches the board, and writes wait, until SIB_start.
    SIB_setPointWrite(&sib0, &requester, 3500);
    tick(500);
    EXPECT_EQ(frames_to(0).size(), 11U);
    EXPECT_EQ(listener.count(SIB_STATUS_COMM_FAIL), 1);

    board(0).silent = false;
    SIB_start(&sib0, &requester);
    fw.settle();
    EXPECT_EQ(requester.got.back(), SIB_REQUEST_DONE_SIG);
    // The failure flag is judged from the configuration echo in a status read, so a whole poll has
    // to run before it can be seen cleared.
    next_poll(0);
    EXPECT_EQ(SIB_actualTempGet(&sib0), 3300);
    EXPECT_EQ(SIB_commFailLeftGet(&sib0), 0) << "cleared by a right configuration echo";
}

TEST_F(SibTest, StopAndStartAnswerTheirOwnRequesters)
{
    // A stop of a stopped board answers at once; without a requester nothing.
    SIB_stop(&sib0, &requester);
    SIB_stop(&sib0, nullptr);
    fw.settle();
    EXPECT_EQ(requester.got, std::vector<QSignal>{SIB_REQUEST_DONE_SIG});

    // A start while a configuration write runs is answered, and so is the
    // write (each request carries its requester).
    Probe vat;
    fw.start(vat, 12, 16);
    start_and_poll(0);
    requester.got.clear();
    SIB_configWrite(&sib0, &vat);
    fw.settle();
    SIB_start(&sib0, &requester);
    fw.settle();
    tick(20);
    EXPECT_EQ(requester.got, std::vector<QSignal>{SIB_REQUEST_DONE_SIG});
    EXPECT_EQ(vat.got, std::vector<QSignal>{SIB_CONFIG_DONE_SIG});

    // Stop while running: answered on entering stopped; polling ends.
    requester.got.clear();
    SIB_stop(&sib0, &requester);
    fw.settle();
    tick(SIB_SETTLE_TICKS);
    EXPECT_EQ(requester.got, std::vector<QSignal>{SIB_REQUEST_DONE_SIG});
    const std::size_t sent = line.sent().size();
    tick(100);
    EXPECT_EQ(line.sent().size(), sent);
    EXPECT_EQ(sib0.enabledGet(), 0);
}

// Stops and restarts the board while a status read is unanswered. The request record is still in
// use by the client at that point, and sending from it again would overwrite a request under way.
TEST_F(SibTest, AStartSoonAfterAStopNeverReusesTheRecordOfARequestStillOnTheLine)
{
    start_and_poll(0);
    board(0).silent = true;
    tick(SIB_POLL_TICKS);  // a status read is on the line, unanswered
    ASSERT_EQ(line.sent().back()[1], MODBUS_FN_READ_INPUT_REGISTERS);
    const unsigned first = line.sent_at.back();
    SIB_stop(&sib0, nullptr);
    SIB_start(&sib0, nullptr);
    fw.settle();
    // The board answers again from here on, so the first attempt is lost and its retry succeeds.
    board(0).silent = false;
    // The old read is retried after the reply time-out and answered; the new
    // run's first poll (due meanwhile) waits until then and the next delay.
    tick(100);
    std::vector<unsigned> reads;
    // Frames and send ticks were not cleared in this test, so one index serves both. The
    // comparison with first drops the read made by start_and_poll.
    for (std::size_t i = 0; i < line.sent().size(); ++i)
        if (line.sent()[i][1] == MODBUS_FN_READ_INPUT_REGISTERS && line.sent_at[i] >= first)
            reads.push_back(line.sent_at[i] - first);
    // With a poll delay of 25 ticks the last entry comes to 75: the lost read at 0, its retry at
    // 50 and the new run's first own read 25 ticks later.
    EXPECT_EQ(reads, (std::vector<unsigned>{0, 50, 50 + 3 + SIB_POLL_TICKS - 3}))
        << "never a second request on the record while the first is out";
    // Its late result is not taken for a failure of the new run.
    EXPECT_EQ(listener.count(SIB_STATUS_COMM_FAIL), 0);
}

// Vats are numbered 0 and 1, so 2 and 5 have no object. The assertion reports go to the trace and
// the calls return, which is why the test can go on after each of them.
TEST_F(SibTest, GettersOfOtherVatsAndMissingObjectsAreReportedNotUsed)
{
    TraceCapture trace;
    EXPECT_EQ(SIB_getAO(2), nullptr);
    EXPECT_TRUE(trace.contains("QP ASSERT !: SIB_getAO"));
    EXPECT_EQ(SIB_getAO(0), &sib0);
    EXPECT_EQ(SIB_actualTempGet(nullptr), 0);
    SIB_start(nullptr, &requester);
    SIB_VRelay_off(5);
    EXPECT_GE(trace.count("QP ASSERT !:"), 3);
    // Polling not enabled: reported, carried out all the same.
    SIB_configWrite(&sib1, nullptr);
    EXPECT_TRUE(trace.contains("QP ASSERT !: SIB_configWrite"));
    SIB_instantOnTimeGet(&sib1);
    EXPECT_TRUE(trace.contains("QP ASSERT !: SIB_instantOnTimeGet"));
}

TEST_F(SibTest, DemoModeFakesTheTemperaturesFromTheLaneProduct)
{
    // Lane 0 holds product 4 cooking at 350 F.
    NVM_paramSetValue(LANE_PRODUCT_BASE, 4);
    std::uint8_t record[640] = {};
    // The temperature is stored low byte first in bytes 588 and 589: 350 is 0x015E, so 0x5E comes
    // before 0x01.
    record[588] = 350 & 0xFF;
    record[589] = 350 >> 8;
    NVM_paramSet(385 + 4, record);
    setDemoMode(1);
    // The faked values are tenths of a degree built on the product's 350 F: the set point is 3500
    // itself, the vat reads 1 degree above it and the probe 10 degrees above it.
    EXPECT_EQ(SIB_actualTempGet(&sib0), 3510);
    EXPECT_EQ(SIB_probeTempGet(&sib0), 3600);
    EXPECT_EQ(SIB_alarmValueGet(&sib0), 3600);
    EXPECT_EQ(SIB_setPointGet(&sib0), 3500);
    setDemoMode(0);
}

TEST_F(SibTest, TechnicianOperationsRestartTheBoardWithTheRelayOnAndHeat)
{
    services_state().tech_mode = 1;
    SIB_VRelay_on(0);
    fw.settle();
    tick(300);
    const auto& coils = board(0).coil_writes;
    // Coil 18 comes first because the restart begins with a configuration write, which resets the
    // latch before the block.
    EXPECT_EQ(coils.front(), (std::pair<std::uint16_t, std::uint16_t>{18, 0xFF00}));
    EXPECT_NE(std::find(coils.begin(), coils.end(), std::pair<std::uint16_t, std::uint16_t>{17, 0xFF00}), coils.end());
    EXPECT_EQ(board(0).block_writes, 1);
    board(0).register_writes.clear();
    SIB_techHeatSet(0, 1);
    fw.settle();
    tick(100);
    // In technician mode a set point of 3760 is not lowered to 3630, which is why tech_mode is set
    // at the start of the test.
    EXPECT_EQ(board(0).register_writes, (Writes{{16, 3760}, {13, 100}, {14, 0}}));
}

TEST_F(SibTest, VersionWordsReachTheParametersOnEveryRead)
{
    board(1).input[46] = 2;
    board(1).input[47] = 7;
    board(1).input[48] = 11;
    start_and_poll(1);
    EXPECT_EQ(NVM_paramGetValue(SIB_VERSION_BASE), 2U);
    EXPECT_EQ(NVM_paramGetValue(SIB_VERSION_BASE + 2), 11U);
    SIB_versionClear(&sib1);
    EXPECT_EQ(NVM_paramGetValue(SIB_VERSION_BASE + 1), 0U);
    // No tick runs between the clear and this store, so no status read can refill the image. Had
    // the clear emptied the parameters alone, the store would bring the 7 back.
    SIB_versionStore(&sib1);
    EXPECT_EQ(NVM_paramGetValue(SIB_VERSION_BASE + 1), 0U) << "the image was cleared too";
}

}  // namespace
