// The Modbus client against a scripted line: frames byte for byte, replies
// judged and copied, retries, time-outs, pauses and deferral, and requests
// the client refuses.

#include "control/boards/modbus_client.h"

#include "scripted_line.h"
#include "testkit/trace_capture.h"

#include "qf/qf_test.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

namespace {

// Drives the Modbus client through a scripted serial line and checks the frames it sends, the data
// it copies and the result signal it posts. A test scripts replies, issues a request, then lets
// the framework settle and tick until the probe receives a result. Time is the fixture's tick
// counter, which the line also reads, so gaps between transmissions can be checked exactly.
// Requests that follow one another in a test share the client and its pause, so most tests tick
// through the pause before the next one.
constexpr std::uint8_t SIB0 = 0x10;
constexpr std::uint8_t SIB1 = 0x11;
// One tick stands for 10 ms, so the millisecond settings are divided by 10 to get ticks.
constexpr unsigned TIMEOUT_TICKS = MODBUS_POLL_TIMEOUT_MS / 10;
constexpr unsigned PAUSE_TICKS = MODBUS_POLL_DELAY_MS / 10;

// Joins one client, two requesters and the scripted line under a framework that moves only when a
// test settles or ticks it. Nothing happens between those calls, which is what makes exact tick
// counts possible.
class ModbusClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Buffers and port are given to the client before it is started, so it has them from its
        // first event.
        QpModbusClient_setBuffers(&client, tx.data(), rx.data(), static_cast<std::uint16_t>(tx.size()),
                                  static_cast<std::uint16_t>(rx.size()));
        QpModbusClient_portSet(&client, UART_PORT_PBUS);
        fw.start(client, 2, 60);
        fw.start(probe, 10, 60);
        fw.start(other, 11, 60);
        // The line reads the counter through this pointer and so stamps its transmissions in the
        // fixture's ticks.
        line.clock = &now;
    }
    void TearDown() override { UART_InitClient(UART_PORT_PBUS); }

    void tick(unsigned n = 1)
    {
        for (unsigned i = 0; i < n; ++i) {
            // The counter moves first, so a frame sent while this tick is handled carries the
            // number of this tick and not of the one before.
            ++now;
            fw.tick();
        }
    }
    // Ticks until the probe has a result or the limit passes.
    void run_until_result(unsigned limit = 2000)
    {
        // The count is taken before settling, so a result posted while settling ends the wait
        // without a tick. Only the probe is watched, not the other requester. At the limit the
        // method simply returns; the default of 2000 ticks covers the longest wait here, 11
        // time-outs of 100 ticks.
        const std::size_t before = probe.got.size();
        fw.settle();
        for (unsigned i = 0; i < limit && probe.got.size() == before; ++i)
            tick();
    }
    bool read_regs(std::uint8_t slave, std::uint16_t start, std::uint16_t qty, std::uint8_t retries = 10)
    {
        // Data and status go to the shared regs and req, so a second request that overlaps this
        // one needs its own array and record.
        return QpModbusClient_holdingRegistersRead(&client, slave, start, qty, retries, regs, &req, &probe);
    }
    // A good function-3 reply for the request (values 0x0100 + i).
    static Bytes fn3_reply(std::uint8_t slave, std::uint16_t qty)
    {
        // The third byte counts data bytes, two per register. For slave 0x10 and 2 registers the
        // frame is 10 03 04 01 00 01 01 and then the CRC, 9 bytes in all.
        Bytes b{slave, 3, static_cast<std::uint8_t>(2 * qty)};
        for (std::uint16_t i = 0; i < qty; ++i) {
            b.push_back(1);
            b.push_back(static_cast<std::uint8_t>(i));
        }
        return with_crc(b);
    }

    QpModbusClient client;
    Probe probe;
    Probe other;
    qf_test::Deterministic fw;
    // Takes the address of the client, which is declared above it and therefore already
    // constructed.
    ScriptedLine line{&client};
    std::array<std::uint8_t, MODBUS_BUFFER_SIZE> tx{};
    std::array<std::uint8_t, MODBUS_BUFFER_SIZE> rx{};
    // Covers register numbers 0 to 255, because image transfers use the register number itself as
    // the index.
    std::array<std::uint16_t, 256> regs{};
    std::array<std::uint8_t, 8> bits{};
    ModbusRequest req;
    unsigned now = 0;
};

// One request and the complete frame it must put on the line, CRC included. The issue function
// first fills the shared data array where the request needs data.
struct FrameCase {
    const char* name;
    std::function<bool(ModbusClientTest&, QpModbusClient*, ModbusRequest*, QActive*)> issue;
    Bytes expected;
};

TEST_F(ModbusClientTest, EveryFunctionIsFramedByteForByteWithTheCrcLowByteFirst)
{
    // The classic example frame pins the CRC and its byte order.
    EXPECT_EQ(QpModbusClient_crc16(Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}), 0xCDC5);
    // No bytes leave the CRC at its start value.
    EXPECT_EQ(QpModbusClient_crc16({}), 0xFFFF);

    std::array<std::uint16_t, 256>& d = regs;
    const std::vector<FrameCase> cases{
        {"read coils",
         [&](auto&, auto* c, auto* r, auto* q) { return QpModbusClient_coilsRead(c, SIB0, 0x13, 37, 0, bits, r, q); },
         {0x10, 0x01, 0x00, 0x13, 0x00, 0x25, 0x0F, 0x55}},
        {"read discrete inputs",
         [&](auto&, auto* c, auto* r, auto* q) {
             return QpModbusClient_discreteInputsRead(c, SIB0, 0, 20, 0, bits, r, q);
         },
         {0x10, 0x02, 0x00, 0x00, 0x00, 0x14, 0x7B, 0x44}},
        {"read holding registers",
         [&](auto&, auto* c, auto* r, auto* q) {
             return QpModbusClient_holdingRegistersRead(c, SIB1, 22, 4, 0, d, r, q);
         },
         {0x11, 0x03, 0x00, 0x16, 0x00, 0x04, 0xA7, 0x5D}},
        {"read input registers",
         [&](auto&, auto* c, auto* r, auto* q) {
             return QpModbusClient_inputRegistersRead(c, SIB0, 0, 49, 0, d, r, q);
         },
         {0x10, 0x04, 0x00, 0x00, 0x00, 0x31, 0x32, 0x9F}},
        {"write single coil",
         [&](auto&, auto* c, auto* r, auto* q) {
             // The coil state travels as a 16-bit value taken from the first data element, here FF
             // 00 on the line.
             d[0] = MODBUS_COIL_ON;
             return QpModbusClient_singleCoilWrite(c, SIB0, 18, 0, d, r, q);
         },
         {0x10, 0x05, 0x00, 0x12, 0xFF, 0x00, 0x2F, 0x7E}},
        {"write single register",
         [&](auto&, auto* c, auto* r, auto* q) {
             d[0] = 3630;
             // 3630 is 0x0E2E, sent high byte first as 0E 2E, unlike the CRC.
             return QpModbusClient_singleRegisterWrite(c, SIB1, 16, 0, d, r, q);
         },
         {0x11, 0x06, 0x00, 0x10, 0x0E, 0x2E, 0x0E, 0xE3}},
        {"write multiple coils: one packed byte from the low byte of each element",
         [&](auto&, auto* c, auto* r, auto* q) {
             // Ten coils need two packed bytes, and each comes from its own element: CD from
             // 0x12CD, whose high byte 0x12 is dropped, and 01 from 0x0001.
             d[0] = 0x12CD;
             d[1] = 0x0001;
             return QpModbusClient_coilsWrite(c, SIB0, 4, 10, 0, d, r, q);
         },
         {0x10, 0x0F, 0x00, 0x04, 0x00, 0x0A, 0x02, 0xCD, 0x01, 0xB1, 0xBC}},
        {"write multiple registers",
         [&](auto&, auto* c, auto* r, auto* q) {
             d[0] = 0x0001;
             d[1] = 0x1234;
             d[2] = 0xABCD;
             return QpModbusClient_holdingRegistersWrite(c, SIB0, 0, 3, 0, d, r, q);
         },
         {0x10, 0x10, 0x00, 0x00, 0x00, 0x03, 0x06, 0x00, 0x01, 0x12, 0x34, 0xAB, 0xCD, 0x1D, 0x42}},
        {"write multiple registers to the image slave: from the image at start 81",
         [&](auto&, auto* c, auto* r, auto* q) {
             // 0xDEAD at the array start is a marker: it would show up in the frame if the data
             // were taken from index 0 and not from index 81.
             d[0] = 0xDEAD;
             d[81] = 0x5151;
             d[82] = 0x5252;
             return QpModbusClient_holdingRegistersWrite(c, 1, 81, 2, 0, d, r, q);
         },
         {0x01, 0x10, 0x00, 0x51, 0x00, 0x02, 0x04, 0x51, 0x51, 0x52, 0x52, 0xCA, 0xEF}},
        {"write multiple registers to the image slave at start 80: from the array start",
         [&](auto&, auto* c, auto* r, auto* q) {
             // The opposite of the case before: start 80 is still outside the image rule for
             // writes, so the marker now sits at index 80 and the data at 0.
             d[0] = 0x5151;
             d[1] = 0x5252;
             d[80] = 0xDEAD;
             return QpModbusClient_holdingRegistersWrite(c, 1, 80, 2, 0, d, r, q);
         },
         with_crc({0x01, 0x10, 0x00, 0x50, 0x00, 0x02, 0x04, 0x51, 0x51, 0x52, 0x52})},
        {"write file record",
         [&](auto&, auto* c, auto* r, auto* q) {
             d[0] = 0xBEEF;
             // The 9 is the byte count after the function code: 7 bytes describing the record (06,
             // file 4, record 7, length 1) plus 2 bytes of data. The data comes from index 0
             // although the slave is 1, so the image rule does not apply to this function.
             return QpModbusClient_fileRecordWrite(c, 1, 4, 9, 7, 1, 0, d, r, q);
         },
         {0x01, 0x15, 0x09, 0x06, 0x00, 0x04, 0x00, 0x07, 0x00, 0x01, 0xBE, 0xEF, 0xB6, 0xAE}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        line.clear_sent();
        ASSERT_TRUE(c.issue(*this, &client, &req, &probe));
        // The record is already pending when the call returns, before the client has handled the
        // event; the frame goes out only while settling.
        EXPECT_EQ(req.status, MODBUS_STATUS_PENDING);
        fw.settle();
        ASSERT_EQ(line.sent().size(), 1U);
        EXPECT_EQ(line.sent()[0], c.expected);
        run_until_result();
        // Nothing is scripted, so with 0 retries each request ends in a time-out after a single
        // frame. The pause that follows must run out before the next case, or its frame would not
        // go out while settling.
        EXPECT_EQ(probe.got.back(), MBC_REPLY_TIMEOUT);
        tick(PAUSE_TICKS);
    }
}

TEST_F(ModbusClientTest, RegisterAndBitRepliesAreCopiedAndTheImageRuleFollowsTheRequest)
{
    // Slave 0x10, start 22, 4 registers: data[0..3].
    line.script({fn3_reply(SIB0, 4)});
    ASSERT_TRUE(read_regs(SIB0, 22, 4));
    run_until_result();
    EXPECT_EQ(probe.got.back(), MBC_REPLY_OK_SIG);
    EXPECT_EQ(req.status, MODBUS_STATUS_GOOD);
    EXPECT_EQ((std::array<std::uint16_t, 4>{regs[0], regs[1], regs[2], regs[3]}),
              (std::array<std::uint16_t, 4>{0x100, 0x101, 0x102, 0x103}));
    // Had the start address been used as an index for this slave, the first value would have
    // landed here.
    EXPECT_EQ(regs[22], 0);

    // The same reply from slave 1 to a request to slave 1: data[22..25].
    regs.fill(0);
    tick(PAUSE_TICKS);
    line.script({fn3_reply(1, 4)});
    ASSERT_TRUE(read_regs(1, 22, 4));
    run_until_result();
    EXPECT_EQ(probe.got.back(), MBC_REPLY_OK_SIG);
    EXPECT_EQ(regs[0], 0);
    // For slave 1 the register number is the index, so 4 registers from 22 fill 22 to 25 and index
    // 0 stays clear.
    EXPECT_EQ(regs[22], 0x100);
    EXPECT_EQ(regs[25], 0x103);

    // Inputs 0..19 as three packed bytes.
    tick(PAUSE_TICKS);
    line.script({with_crc({SIB0, 2, 3, 0x01, 0x10, 0x06})});
    ASSERT_TRUE(QpModbusClient_discreteInputsRead(&client, SIB0, 0, 20, 10, bits, &req, &probe));
    run_until_result();
    EXPECT_EQ(probe.got.back(), MBC_REPLY_OK_SIG);
    // Twenty inputs take three bytes, copied without unpacking; the fourth stays 0, so nothing is
    // written past the reply.
    EXPECT_EQ((std::array<std::uint8_t, 4>{bits[0], bits[1], bits[2], bits[3]}),
              (std::array<std::uint8_t, 4>{0x01, 0x10, 0x06, 0x00}));
}

// One reply, given to every transmission of a request, with the number of transmissions and the
// final signal it must lead to.
struct MalformedCase {
    const char* name;
    std::optional<Bytes> reply;  // nullopt: silence
    std::size_t sends;           // transmissions with 2 retries
    QSignal result;
};

TEST_F(ModbusClientTest, MalformedRepliesAreRetriedAndEndInTheirResult)
{
    // A request for registers 0..1 of slave 0x10, given 2 retries.
    const Bytes good = with_crc({SIB0, 3, 4, 0, 7, 0, 8});
    Bytes bad_crc = good;
    // Flipping one bit of the last CRC byte leaves address, function, count and data correct, so
    // only the CRC check can reject the frame.
    bad_crc.back() ^= 0x01;
    // Rejected or missing replies use up the 2 retries, giving 3 transmissions. An exception for
    // the requested function (3 with the top bit set, 0x83) is a valid answer, so it ends the
    // request after 1. The same frame with 0x84 belongs to function 4 and counts as a bad reply.
    const std::vector<MalformedCase> cases{
        {"good", good, 1, MBC_REPLY_OK_SIG},
        {"short: three bytes", Bytes{SIB0, 3, 4}, 3, MBC_BAD_REPLY_FOUND},
        {"short: the CRC of a cut frame", with_crc({SIB0, 3, 4, 0, 7}), 3, MBC_BAD_REPLY_FOUND},
        {"long: one register too many", with_crc({SIB0, 3, 6, 0, 7, 0, 8, 0, 9}), 3, MBC_BAD_REPLY_FOUND},
        {"long: a byte after the CRC", [&] { Bytes b = good; b.push_back(0); return b; }(), 3, MBC_BAD_REPLY_FOUND},
        {"byte count not the one asked for", with_crc({SIB0, 3, 2, 0, 7, 0, 8}), 3, MBC_BAD_REPLY_FOUND},
        {"wrong CRC", bad_crc, 3, MBC_BAD_REPLY_FOUND},
        {"wrong address: the other board", with_crc({SIB1, 3, 4, 0, 7, 0, 8}), 3, MBC_BAD_REPLY_FOUND},
        {"wrong function", with_crc({SIB0, 4, 4, 0, 7, 0, 8}), 3, MBC_BAD_REPLY_FOUND},
        {"exception reply", with_crc({SIB0, 0x83, 2}), 1, MBC_ERROR_RETURNED},
        {"exception of another function", with_crc({SIB0, 0x84, 2}), 3, MBC_BAD_REPLY_FOUND},
        {"silence", std::nullopt, 3, MBC_REPLY_TIMEOUT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The pattern differs from the scripted values, so any write to the array shows.
        regs.fill(0xAAAA);
        line.clear_sent();
        line.script({c.reply, c.reply, c.reply});
        ASSERT_TRUE(read_regs(SIB0, 0, 2, 2));
        run_until_result();
        EXPECT_EQ(line.sent().size(), c.sends);
        EXPECT_EQ(probe.got.back(), c.result);
        if (c.result == MBC_REPLY_OK_SIG) {
            EXPECT_EQ(regs[0], 7);
            EXPECT_EQ(regs[1], 8);
        } else {
            EXPECT_EQ(regs[0], 0xAAAA) << "nothing copied from a rejected reply";
        }
        // The request covers registers 0 and 1, so index 2 must stay untouched even after the good
        // reply.
        EXPECT_EQ(regs[2], 0xAAAA);
        tick(PAUSE_TICKS);
    }
}

TEST_F(ModbusClientTest, RetryCountsAndTimingOfRetriesTimeOutsAndPauses)
{
    // 0 retries: sent once; 10 retries: 11 times, about (R + 1) x 100 ticks.
    ASSERT_TRUE(read_regs(SIB0, 0, 1, 0));
    run_until_result();
    EXPECT_EQ(line.sent().size(), 1U);
    tick(PAUSE_TICKS);

    line.clear_sent();
    line.sent_at.clear();
    const unsigned start = now;
    ASSERT_TRUE(read_regs(SIB0, 0, 1, 10));
    run_until_result();
    EXPECT_EQ(line.sent().size(), 11U);
    // The total is exactly eleven time-outs, so a retry after silence goes out in the tick of the
    // time-out, with no pause added between attempts.
    EXPECT_EQ(now - start, 11 * TIMEOUT_TICKS);
    EXPECT_EQ(req.status, MODBUS_STATUS_NO_REPLY);
    tick(PAUSE_TICKS);

    // A damaged reply is followed at once by a new transmission, in the tick
    // the reply was judged (3 ticks of silence), without the pause.
    line.clear_sent();
    line.sent_at.clear();
    Bytes bad = fn3_reply(SIB0, 1);
    // Changes a data byte and keeps the old CRC, so the frame has the right length but fails the
    // check.
    bad[3] ^= 0xFF;
    line.script({bad, fn3_reply(SIB0, 1)});
    ASSERT_TRUE(read_regs(SIB0, 0, 1));
    run_until_result();
    ASSERT_EQ(line.sent_at.size(), 2U);
    EXPECT_EQ(line.sent_at[1] - line.sent_at[0], MODBUS_SILENCE_TICKS);
    EXPECT_EQ(probe.got.back(), MBC_REPLY_OK_SIG);
    tick(PAUSE_TICKS);

    // Two requests back to back: the second waits for the end of the first
    // and then the 2-tick pause.
    ModbusRequest second;
    std::array<std::uint16_t, 4> other_regs{};
    line.clear_sent();
    line.sent_at.clear();
    line.script({fn3_reply(SIB0, 1), fn3_reply(SIB1, 1)});
    ASSERT_TRUE(read_regs(SIB0, 0, 1));
    ASSERT_TRUE(QpModbusClient_holdingRegistersRead(&client, SIB1, 0, 1, 10, other_regs, &second, &other));
    fw.settle();
    EXPECT_EQ(line.sent().size(), 1U);
    tick(MODBUS_SILENCE_TICKS);
    EXPECT_EQ(probe.got.back(), MBC_REPLY_OK_SIG);
    // The first reply is judged after 3 ticks and the pause takes 2. One tick into the pause the
    // line must still be quiet, and the next tick, the fifth, sends the second request.
    tick(PAUSE_TICKS - 1);
    EXPECT_EQ(line.sent().size(), 1U);
    tick();
    ASSERT_EQ(line.sent().size(), 2U);
    EXPECT_EQ(line.sent()[1][0], SIB1);
    tick(MODBUS_SILENCE_TICKS);
    EXPECT_EQ(other.got, std::vector<QSignal>{MBC_REPLY_OK_SIG});
    EXPECT_EQ(other_regs[0], 0x100);
}

TEST_F(ModbusClientTest, AReplySignalledBeforeTheTransmitDoneEventIsStillTaken)
{
    // Swaps the usual order of the two events: the client learns of received bytes before it
    // learns that its own frame is out. It must keep those bytes, and the single transmission
    // shows that it did not need a retry.
    line.rx_before_tx_done = true;
    line.script({fn3_reply(SIB0, 1)});
    ASSERT_TRUE(read_regs(SIB0, 0, 1));
    fw.settle();
    tick(MODBUS_SILENCE_TICKS);
    EXPECT_EQ(probe.got, std::vector<QSignal>{MBC_REPLY_OK_SIG});
    EXPECT_EQ(line.sent().size(), 1U);
}

TEST_F(ModbusClientTest, AReplyThatStopsInTheMiddleIsJudgedThreeTicksAfterItsLastByte)
{
    const Bytes reply = fn3_reply(SIB0, 2);
    // The full reply has 9 bytes. The first attempt gets 4 of them, the retry gets all.
    line.script({Bytes(reply.begin(), reply.begin() + 4), reply});
    ASSERT_TRUE(read_regs(SIB0, 0, 2, 1));
    fw.settle();
    tick(2);
    line.arrive(Bytes(reply.begin() + 4, reply.begin() + 6));  // more, but never the end
    fw.settle();
    // The two extra bytes arrive at tick 2 and restart the silence count, so the reply is judged
    // at tick 5 and not at tick 3. At tick 4 nothing may have been sent again.
    tick(MODBUS_SILENCE_TICKS - 1);
    EXPECT_EQ(line.sent().size(), 1U);
    tick();
    EXPECT_EQ(line.sent().size(), 2U) << "judged short and sent again";
    run_until_result();
    EXPECT_EQ(probe.got.back(), MBC_REPLY_OK_SIG);
}

TEST_F(ModbusClientTest, AReplyLongerThanTheReceiveBufferIsBadAndNeverOverrunsIt)
{
    TraceCapture trace;
    Bytes flood(300, 0x55);
    line.script({flood});
    // With 0 retries the first verdict is also the final result, so the flood is judged once.
    ASSERT_TRUE(read_regs(SIB0, 0, 2, 0));
    run_until_result();
    EXPECT_EQ(probe.got.back(), MBC_BAD_REPLY_FOUND);
    EXPECT_TRUE(trace.contains("QP ASSERT !: QpModbusClient_resp_packet_build"));
}

// A refused request is reported twice: the call returns false, and the requester still gets a
// cancelled signal, so one that waits only for signals is not left hanging. This holds even
// without a client or a record.
TEST_F(ModbusClientTest, ImpossibleRequestsAreAnsweredWithCancelledAndNeverSent)
{
    TraceCapture trace;
    std::array<std::uint16_t, 4> small{};
    ModbusRequest r;
    struct Refused {
        const char* name;
        std::function<bool()> issue;
    };
    // The quantities sit just outside the Modbus limits of 125 registers and 2000 inputs per read.
    // The image read would need indices 250 to 259 of a 256-element array, and the short array has
    // 4 elements for 5 registers.
    const std::vector<Refused> cases{
        {"no registers", [&] { return read_regs(SIB0, 0, 0); }},
        {"126 registers", [&] { return read_regs(SIB0, 0, 126); }},
        {"an array shorter than the quantity",
         [&] { return QpModbusClient_inputRegistersRead(&client, SIB0, 0, 5, 1, small, &r, &probe); }},
        {"an image read past register 255", [&] { return read_regs(1, 250, 10); }},
        {"no data array",
         [&] { return QpModbusClient_singleCoilWrite(&client, SIB0, 3, 1, {}, &r, &probe); }},
        {"no client", [&] { return QpModbusClient_holdingRegistersRead(nullptr, SIB0, 0, 1, 1, regs, &r, &probe); }},
        {"no record", [&] { return QpModbusClient_holdingRegistersRead(&client, SIB0, 0, 1, 1, regs, nullptr, &probe); }},
        {"2001 inputs", [&] { return QpModbusClient_discreteInputsRead(&client, SIB0, 0, 2001, 1, bits, &r, &probe); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case so that the comparison proves exactly one signal, not merely a
        // last one.
        probe.got.clear();
        EXPECT_FALSE(c.issue());
        fw.settle();
        EXPECT_EQ(probe.got, std::vector<QSignal>{MBC_REQUEST_CANCELLED});
    }
    EXPECT_TRUE(line.sent().empty());
    // Each refusal must leave at least one trace line; more than one is accepted.
    EXPECT_GE(trace.count("QP ASSERT !: QpModbusClient_"), static_cast<int>(cases.size()));
}

TEST_F(ModbusClientTest, ARegisterWriteTooLargeForTheTransmitBufferIsCancelled)
{
    // 60 registers need a 129-byte frame; give the client 64 bytes.
    QpModbusClient_setBuffers(&client, tx.data(), rx.data(), 64, static_cast<std::uint16_t>(rx.size()));
    EXPECT_FALSE(QpModbusClient_holdingRegistersWrite(&client, SIB0, 0, 60, 1, regs, &req, &probe));
    fw.settle();
    EXPECT_EQ(probe.got, std::vector<QSignal>{MBC_REQUEST_CANCELLED});
    EXPECT_EQ(req.status, MODBUS_STATUS_CANCELLED);
    // 27 registers (63 bytes) fit, 28 (65 bytes) do not.
    EXPECT_FALSE(QpModbusClient_holdingRegistersWrite(&client, SIB0, 0, 28, 1, regs, &req, &probe));
    fw.settle();
    // The answer to a multiple write repeats only the start and quantity, here 0 and 27, and
    // carries no data.
    line.script({with_crc({SIB0, 0x10, 0, 0, 0, 27})});
    EXPECT_TRUE(QpModbusClient_holdingRegistersWrite(&client, SIB0, 0, 27, 1, regs, &req, &probe));
    run_until_result();
    EXPECT_EQ(probe.got.back(), MBC_REPLY_OK_SIG);
}

TEST_F(ModbusClientTest, ARequestTheFullDeferralQueueCannotHoldIsAnsweredCancelled)
{
    TraceCapture trace;
    // Two more than the queue holds: one for the request in progress and one that finds the queue
    // full. Each has its own record and requester, so the refused one can be identified.
    std::array<ModbusRequest, MODBUS_DEFER_DEPTH + 2> records;
    std::array<Probe, MODBUS_DEFER_DEPTH + 2> requesters;
    for (std::size_t i = 0; i < requesters.size(); ++i)
        fw.start(requesters[i], static_cast<std::uint8_t>(20 + i), 8);
    line.respond([](const Bytes&) { return fn3_reply(SIB0, 1); });
    // One in progress, sixteen waiting, one refused.
    for (std::size_t i = 0; i < records.size(); ++i)
        ASSERT_TRUE(QpModbusClient_holdingRegistersRead(&client, SIB0, 0, 1, 0, regs, &records[i], &requesters[i]));
    fw.settle();
    EXPECT_EQ(requesters.back().got, std::vector<QSignal>{MBC_REQUEST_CANCELLED});
    EXPECT_EQ(records.back().status, MODBUS_STATUS_CANCELLED);
    EXPECT_TRUE(trace.contains("QP ASSERT !: QpModbusClient_busy"));
    // The others are all served in turn.
    tick(20 * (MODBUS_SILENCE_TICKS + PAUSE_TICKS));
    for (std::size_t i = 0; i + 1 < records.size(); ++i)
        EXPECT_EQ(requesters[i].got, std::vector<QSignal>{MBC_REPLY_OK_SIG}) << i;
    // One frame per served request; the refused one never reached the line.
    EXPECT_EQ(line.sent().size(), MODBUS_DEFER_DEPTH + 1);
}

TEST_F(ModbusClientTest, BytesThatArriveWhileNoReplyIsAwaitedAreDiscardedBeforeTheNextSend)
{
    // Left in the buffer, these 3 bytes would stand in front of the 7-byte reply and spoil it. As
    // only one reply is scripted, the retries would then meet silence and the request would end in
    // a time-out.
    line.arrive({0x01, 0x02, 0x03});
    fw.settle();
    line.script({fn3_reply(SIB0, 1)});
    ASSERT_TRUE(read_regs(SIB0, 0, 1));
    run_until_result();
    EXPECT_EQ(probe.got.back(), MBC_REPLY_OK_SIG);
}

TEST_F(ModbusClientTest, TheReplyTimeOutIsClientWideAndTakesEffectAtTheNextArming)
{
    QpModbusClient_setPollTimeOut(&client, 500);
    EXPECT_EQ(QpModbusClient_pollTimeOutGet(&client), 500);
    const unsigned start = now;
    ASSERT_TRUE(read_regs(SIB0, 0, 1, 1));
    run_until_result();
    // 500 ms are 50 ticks, and 1 retry makes two waits, so the request ends after 100 ticks.
    EXPECT_EQ(now - start, 2 * 50U);
    EXPECT_EQ(QpModbusClient_portGet(&client), UART_PORT_PBUS);
}

}  // namespace
