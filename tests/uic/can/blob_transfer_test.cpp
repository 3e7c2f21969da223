// The block transfer on a hand-driven tick, its frames byte for byte:
// configuration values and product records from the gateway, blocks sent to
// it, the refusals, time-outs and retries, and the gateway's status,
// vat-library and identify requests.
#include "can/blob_transfer.h"
#include "can/can_dispatch.h"
#include "can/can_signals.h"
#include "can/gateway_messages.h"
#include "can_world.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "params/settings_files.h"
#include "platform/soft_timer.h"
#include "qf/qf_test.h"
#include "testkit/can_capture.h"
#include "testkit/can_rx.h"
#include "testkit/temp_root.h"
#include "ui/gui_app_blob.h"
#include "upgrade/image_integrity.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <numeric>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t NODE = 1;
// Node 1 is bit 1, 0x02, in the masks by which the gateway's frames name the boards they are for.
constexpr std::uint8_t BIT = 1 << NODE;
// Frames of node 1.
constexpr std::uint32_t CTS_OUT = 0x25F;
constexpr std::uint32_t ACK_OUT = 0x274;
constexpr std::uint32_t ANNOUNCE_OUT = 0x258;
constexpr std::uint32_t DATA_OUT = 0x266;
constexpr std::uint32_t CRC_OUT = 0x26D;
// The 2-byte energy-saving set point.
constexpr std::uint16_t CONFIG_INDEX = 224;

// The sum covers the whole block, so a configuration block's index and length bytes are included.
std::uint16_t crc_of(const Bytes& b) { return crc16_compute(b.data(), static_cast<std::uint32_t>(b.size())); }


// The entry is read low byte first: stored bytes 0x5E 0x01 give 0x015E, which is 350.
std::uint16_t config_value()
{
    std::uint8_t v[2] = {};
    NVM_DB_configGet(CONFIG_INDEX, v, 2);
    return static_cast<std::uint16_t>(v[0] | v[1] << 8);
}

// Runs the transfer object on a tick that moves only when a test asks for it. The settings,
// gateway messages and blink state outlive a fixture, so they are reset both before and after each
// test.
class BlobTest : public ::testing::Test {
protected:
    BlobTest()
    {
        nvm_reset_memory();
        CAN_gatewayMessagesReset();
        TIMER_Init();
        BLOB_blinkReset();
        // Set after the memory reset, which would wipe it, and before the object starts, so that
        // it answers as node 1.
        NVM_paramSetValue(UI_NODE_ID, NODE);
        BLOB_init();
        // The last argument is the queue length: 16 events, room for a full block's nine frames.
        fw.start(*BLOB_getAO(), 25, 16);
        fw.settle();
    }
    ~BlobTest() override
    {
        BLOB_blinkReset();
        CAN_gatewayMessagesReset();
        nvm_reset_memory();
    }

    // Hands one frame to the dispatch, which has to take it, and then lets the object run until it
    // is idle. When this returns, the object's immediate answers are already in the capture.
    void receive(std::uint32_t id, const Bytes& data)
    {
        EXPECT_TRUE(CAN_RxDispatch(rx_frame(id, data))) << std::hex << id;
        fw.settle();
    }
    // The gateway's side of a block: data in frames of 8, then the CRC.
    void gateway_block(const Bytes& block, std::uint16_t crc, std::uint32_t data_id = BLOB_DATA_ID,
                       std::uint32_t crc_id = BLOB_CRC_ID)
    {
        // The last frame carries what is left over: a 26-byte record goes as 8, 8, 8 and 2 bytes.
        // Nothing here announces the block or waits for the clear to send, so the caller must
        // announce it first.
        for (std::size_t at = 0; at < block.size(); at += 8)
            receive(data_id, Bytes(block.begin() + static_cast<std::ptrdiff_t>(at),
                                   block.begin() + static_cast<std::ptrdiff_t>(std::min(at + 8, block.size()))));
        // The CRC travels high byte first, unlike the value inside a configuration block.
        receive(crc_id, {static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)});
    }
    std::vector<SentFrame> frames() const { return sent.sent_frames(); }
    std::size_t count(std::uint32_t id) const { return sent.frames(id).size(); }
    void ticks(unsigned n) { fw.tick(n); }

    // Members are destroyed in reverse order, so the capture takes its observer off before the
    // framework, the CAN world and the temporary root go.
    TempRoot root;
    CanWorld w;
    qf_test::Deterministic fw;
    CanCapture sent;
};

// ---------------------------------------------------------------------------
// Receiving

TEST_F(BlobTest, AConfigurationValueIsWrittenAndAcknowledged)
{
    // Bytes 0 and 1 are the index, high byte first (0x00E0 is 224), byte 2 is the value's length,
    // and the value follows low byte first: 0x5E 0x01 is 350.
    const Bytes block{0x00, 0xE0, 2, 0x5E, 0x01};
    receive(BLOB_ANNOUNCE_ID, {3, BIT});
    gateway_block(block, crc_of(block));
    EXPECT_EQ(frames(), (std::vector<SentFrame>{{CTS_OUT, {1}}, {ACK_OUT, {1}}}));
    EXPECT_EQ(config_value(), 350);

    // The second id set behaves alike.
    sent.clear();
    // The entry still holds 0x5E 0x01. Replacing only its first byte would leave 0x0107, which is
    // 263, so reading 7 proves that the second byte was cleared.
    const Bytes again{0x00, 0xE0, 1, 0x07};
    receive(BLOB_ANNOUNCE_ID_2, {3, BIT});
    gateway_block(again, crc_of(again), BLOB_DATA_ID_2, BLOB_CRC_ID_2);
    EXPECT_EQ(frames(), (std::vector<SentFrame>{{CTS_OUT, {1}}, {ACK_OUT, {1}}}));
    EXPECT_EQ(config_value(), 7) << "a shorter value zero-fills its entry";

    // Index 300 (a one-byte entry), big-endian in the block.
    sent.clear();
    const Bytes index_300{0x01, 0x2C, 1, 0xAB};
    receive(BLOB_ANNOUNCE_ID, {3, BIT});
    gateway_block(index_300, crc_of(index_300));
    EXPECT_EQ(frames(), (std::vector<SentFrame>{{CTS_OUT, {1}}, {ACK_OUT, {1}}}));
    std::uint8_t stored = 0;
    NVM_DB_configGet(300, &stored, 1);
    EXPECT_EQ(stored, 0xAB);
}

TEST_F(BlobTest, ABlockThatCannotBeAppliedIsAcknowledgedZeroAndWritesNothing)
{
    // The header and value are the valid ones of the good block, and the CRC will match too. Only
    // the length of 61, one more than the buffer holds, can cause the refusal.
    Bytes overflow{0x00, 0xE0, 2, 0x11, 0x22};
    overflow.resize(61, 0xAA);
    const Bytes good{0x00, 0xE0, 2, 0x11, 0x22};
    // Apart from the first case the CRC is right for the bytes sent, so each refusal comes from
    // the cause its label names and not from the checksum.
    struct Case {
        const char* what;
        Bytes block;
        std::uint16_t crc;
        bool short_crc_frame;
    };
    const Case cases[] = {
        {"bad CRC", good, static_cast<std::uint16_t>(crc_of(good) ^ 1), false},
        {"invalid index", {0x00, 0x04, 1, 0x11}, crc_of({0x00, 0x04, 1, 0x11}), false},
        {"index past the map", {0x05, 0xC5, 1, 0x11}, crc_of({0x05, 0xC5, 1, 0x11}), false},
        {"value longer than its entry", {0x00, 0xE0, 3, 1, 2, 3}, crc_of({0x00, 0xE0, 3, 1, 2, 3}), false},
        {"value past the bytes received", {0x00, 0xE0, 2, 0x11}, crc_of({0x00, 0xE0, 2, 0x11}), false},
        {"short block", {0x00, 0xE0}, crc_of({0x00, 0xE0}), false},
        {"more than 60 bytes", overflow, crc_of(overflow), false},
        {"CRC frame of one byte", good, crc_of(good), true},
    };
    for (const Case& c : cases) {
        // Written afresh for each case, so a value that slipped through would show and could not
        // carry over into the next case.
        NVM_paramSetValue(ENERGY_SAVING_SETPONT_TEMP, 0x1234);
        sent.clear();
        receive(BLOB_ANNOUNCE_ID, {3, BIT});
        // gateway_block() sends two CRC bytes, so the short CRC frame is built by hand. The block
        // has five bytes and fits one data frame.
        if (c.short_crc_frame) {
            receive(BLOB_DATA_ID, c.block);
            receive(BLOB_CRC_ID, {static_cast<std::uint8_t>(c.crc >> 8)});
        } else {
            gateway_block(c.block, c.crc);
        }
        // The clear to send is still 1, as the announcement carries only a type and a mask. The
        // block's contents are judged once the CRC has arrived.
        EXPECT_EQ(frames(), (std::vector<SentFrame>{{CTS_OUT, {1}}, {ACK_OUT, {0}}})) << c.what;
        EXPECT_EQ(config_value(), 0x1234) << c.what;
        EXPECT_LE(BLOB_getAO()->receivedCount(), BLOB_BUFFER_SIZE) << c.what;
    }
}

TEST_F(BlobTest, AFullBlockWhoseFramesComeBeforeTheObjectRunsIsTakenWhole)
{
    // The gateway sends a block's eight data frames and its CRC back to
    // back: all nine wait in the object's queue of 16 at once, and none may
    // fall to the flood guard on the receive side.
    Bytes block(BLOB_BUFFER_SIZE);
    // The bytes run from 1 to 60. They need not form a meaningful record, since this block type is
    // acknowledged here on its length and CRC.
    std::iota(block.begin(), block.end(), std::uint8_t{1});
    const std::uint16_t crc = crc_of(block);
    // The counter is not reset by the fixture, so the test compares it with its value from before
    // the burst.
    const std::uint32_t dropped = qf::outside_input_dropped();
    receive(BLOB_ANNOUNCE_ID, {BLOB_TYPE_VATLIB, BIT});
    // Dispatched directly and not through receive(), which would let the object run after each
    // frame and keep the queue short. Sixty bytes make seven full frames and one of four; the CRC
    // is the ninth event.
    for (std::size_t at = 0; at < block.size(); at += 8)
        EXPECT_TRUE(CAN_RxDispatch(rx_frame(BLOB_DATA_ID, Bytes(block.begin() + static_cast<std::ptrdiff_t>(at),
                                                              block.begin() + static_cast<std::ptrdiff_t>(
                                                                                  std::min(at + 8, block.size()))))));
    EXPECT_TRUE(CAN_RxDispatch(rx_frame(BLOB_CRC_ID, {static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)})));
    EXPECT_EQ(BLOB_getAO()->queueLength(), 9u);
    fw.settle();
    EXPECT_EQ(qf::outside_input_dropped(), dropped);
    EXPECT_EQ(BLOB_getAO()->receivedCount(), BLOB_BUFFER_SIZE);
    EXPECT_EQ(frames(), (std::vector<SentFrame>{{CTS_OUT, {1}}, {ACK_OUT, {1}}}));
}

// A gateway that answers a frame of ours while it is being sent: its
// frames reach the object's queue before our frame's hand-over does.
class FastGateway {
public:
    using Reaction = std::function<void(const CanMsg&)>;
    // The observer is a plain function, so the reaction and the earlier observer live in statics,
    // and only one FastGateway may exist at a time. It must be made after the capture, whose
    // observer it saves and keeps calling.
    explicit FastGateway(Reaction r)
    {
        reaction() = std::move(r);
        previous() = CAN_SendObserverSet(&FastGateway::observe);
    }
    // The observer comes off first, so no frame can reach a reaction that is being cleared. The
    // reactions refer to the test's locals, which makes this order matter.
    ~FastGateway()
    {
        CAN_SendObserverSet(previous());
        reaction() = nullptr;
    }

private:
    static Reaction& reaction()
    {
        static Reaction r;
        return r;
    }
    static CanSendObserver& previous()
    {
        static CanSendObserver p = nullptr;
        return p;
    }
    static void observe(const CanMsg& m)
    {
        // The earlier observer goes first: the capture records our frame before the reaction can
        // cause another one, which keeps the recorded order true.
        if (previous() != nullptr) previous()(m);
        if (reaction()) reaction()(m);
    }
};

TEST_F(BlobTest, DataAndCrcThatComeBeforeOurClearToSendIsHandedOverAreKept)
{
    // The length byte says 2, so the value is 350 and the five nines are padding that is not
    // applied. They stretch the block to ten bytes so that it needs two data frames.
    const Bytes block{0x00, 0xE0, 2, 0x5E, 0x01, 9, 9, 9, 9, 9};
    const std::uint16_t crc = crc_of(block);
    // These frames are dispatched from inside the send of our clear to send. Nothing settles here;
    // they wait in the queue until the object has finished its current step.
    FastGateway gateway([&](const CanMsg& m) {
        if (m.id != CTS_OUT) return;
        CAN_RxDispatch(rx_frame(BLOB_DATA_ID, Bytes(block.begin(), block.begin() + 8)));
        CAN_RxDispatch(rx_frame(BLOB_DATA_ID, Bytes(block.begin() + 8, block.end())));
        CAN_RxDispatch(rx_frame(BLOB_CRC_ID, {static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)}));
    });
    receive(BLOB_ANNOUNCE_ID, {3, BIT});
    EXPECT_EQ(frames(), (std::vector<SentFrame>{{CTS_OUT, {1}}, {ACK_OUT, {1}}}));
    EXPECT_EQ(config_value(), 350);
    EXPECT_EQ(BLOB_getAO()->receivedCount(), block.size());
}

TEST_F(BlobTest, TheNextBlockAnnouncedBeforeOurAcknowledgementIsHandedOverIsReceived)
{
    // The gateway announces its next block as soon as it sees our
    // acknowledgement; an announcement for another board meanwhile is not
    // kept in its place.
    const Bytes first{0x00, 0xE0, 2, 0x5E, 0x01};
    const Bytes second{0x00, 0xE0, 1, 0x07};
    int acks = 0;
    FastGateway gateway([&](const CanMsg& m) {
        // Reacts to the first acknowledgement only. Without the count, the second block's
        // acknowledgement would bring another announcement and the test would not end in idle.
        if (m.id != ACK_OUT || ++acks != 1) return;
        // The mask 0x04 names node 2. It comes first, so keeping simply the earliest announcement
        // would lose the one meant for this board.
        CAN_RxDispatch(rx_frame(BLOB_ANNOUNCE_ID, {3, 0x04}));
        CAN_RxDispatch(rx_frame(BLOB_ANNOUNCE_ID, {3, BIT}));
    });
    receive(BLOB_ANNOUNCE_ID, {3, BIT});
    gateway_block(first, crc_of(first));
    // The last clear to send answers the announcement that came in during the acknowledgement; the
    // test did not repeat it.
    EXPECT_EQ(frames(), (std::vector<SentFrame>{{CTS_OUT, {1}}, {ACK_OUT, {1}}, {CTS_OUT, {1}}}));
    gateway_block(second, crc_of(second));
    EXPECT_EQ(count(ACK_OUT), 2u);
    EXPECT_EQ(config_value(), 7);
    // Back in idle with nothing kept: the next announcement is answered once.
    sent.clear();
    receive(BLOB_ANNOUNCE_ID, {3, BIT});
    EXPECT_EQ(frames(), (std::vector<SentFrame>{{CTS_OUT, {1}}}));
}

TEST_F(BlobTest, ClearToSendDependsOnTheBlockTypeAndTheVats)
{
    struct Case {
        std::uint8_t type;
        std::uint8_t size;
        std::array<std::uint8_t, 2> states;
        std::uint8_t cts;
    };
    // Only type 0 depends on the vats, and a state of 3 holds it off. With size 0 only the second
    // state counts, so {0, 3} is refused and {3, 0} is cleared, while with size 1 a 3 in the first
    // state refuses too. Types 1 and 3 are cleared whatever the vats do; types 2 and 9 are
    // refused.
    const Case cases[] = {
        {0, 0, {0, 0}, 1}, {0, 0, {0, 3}, 0}, {0, 0, {3, 0}, 1},  // a full vat looks at vat 1 only
        {0, 1, {3, 0}, 0}, {0, 1, {0, 0}, 1}, {1, 0, {3, 3}, 1},  {3, 1, {3, 3}, 1},
        {2, 0, {0, 0}, 0}, {9, 0, {0, 0}, 0},
    };
    for (const Case& c : cases) {
        NVM_paramSetValue(VAT_LIB_SIZE, c.size);
        w->vat_state = c.states;
        sent.clear();
        receive(BLOB_ANNOUNCE_ID, {c.type, BIT});
        EXPECT_EQ(frames(), (std::vector<SentFrame>{{CTS_OUT, {c.cts}}})) << int(c.type) << " " << int(c.size);
        // Nothing follows: back to idle after the data wait.
        ticks(BLOB_WAIT_TICKS);
    }
}

TEST_F(BlobTest, AnAnnouncementForAnotherBoardIsIgnoredAndOneForUsFollows)
{
    receive(BLOB_ANNOUNCE_ID, {3, 0x04});
    receive(BLOB_ANNOUNCE_ID, {3, 0x40 | BIT});  // bits above 5 are not part of the target
    // Two announcements but one answer: 0x04 lacks this node's bit, while 0x42 has it.
    EXPECT_EQ(frames(), (std::vector<SentFrame>{{CTS_OUT, {1}}}));
}

TEST_F(BlobTest, ReceivingGivesUpAfterTwoSecondsWithoutDataOrCrc)
{
    // Each data frame starts the wait anew. The second one comes 10 ticks before the end, so the
    // transfer outlives the first deadline.
    receive(BLOB_ANNOUNCE_ID, {3, BIT});
    receive(BLOB_DATA_ID, {0x00, 0xE0, 2});
    // Frames within two seconds of each other keep it waiting.
    ticks(BLOB_WAIT_TICKS - 10);
    receive(BLOB_DATA_ID, {0x05});
    ticks(BLOB_WAIT_TICKS - 10);
    // An announcement meanwhile is not heard.
    receive(BLOB_ANNOUNCE_ID, {3, BIT});
    // The ignored announcement must not extend the wait either. It falls 10 ticks before the
    // deadline, so the 10 ticks that follow complete the wait counted from the last data frame.
    EXPECT_EQ(count(CTS_OUT), 1u);
    ticks(10);
    // Given up: the CRC comes too late and is not acknowledged.
    receive(BLOB_CRC_ID, {0, 0});
    // A block given up gets no acknowledgement at all, which differs from the zero sent for a
    // block that was refused.
    EXPECT_EQ(count(ACK_OUT), 0u);
    receive(BLOB_ANNOUNCE_ID, {3, BIT});
    EXPECT_EQ(count(CTS_OUT), 2u);
}

TEST_F(BlobTest, AProductRecordIsHandedToTheProductGlue)
{
    // A product record has 26 bytes: the product's number, its name from byte 1, and two-byte
    // numbers from byte 16. These are high byte first, so 0x01 0x2C is 300, the reverse of a
    // configuration value's order.
    Bytes record(26, 0);
    record[0] = 5;
    std::memcpy(&record[1], "WINGS", 5);
    record[16] = 0x01;  // cook time 300 s
    record[17] = 0x2C;
    record[18] = 0x01;  // 350 F
    record[19] = 0x5E;
    receive(BLOB_ANNOUNCE_ID, {0, BIT});
    gateway_block(record, crc_of(record));
    EXPECT_EQ(count(CTS_OUT), 1u);
    EXPECT_EQ(sent.frames(ACK_OUT).at(0).data[0], 1);
    EXPECT_EQ(NVM_productFieldGetValue(2, 5), 300);
    EXPECT_EQ(NVM_productFieldGetValue(3, 5), 350);
}

// ---------------------------------------------------------------------------
// Sending

class BlobSendTest : public BlobTest {
protected:
    BlobSendTest()
    {
        // Products 5 and 7 edited and not yet sent.
        NVM_paramSetValue(BLOB_MENU_UPDATED_LO, (1u << 5) | (1u << 7));
        // The marks are written to the stored settings first and then loaded, so the product
        // glue's working copy agrees with them.
        GUI_App_LoadBlobMenuUpdated();
        // The record's bytes run from 5 to 29. The first one is the product number, so
        // acknowledging this record clears the mark of product 5.
        std::iota(record.begin(), record.end(), std::uint8_t{5});
    }
    // A result of 1 means that the request was accepted for the queue, not that anything is sent.
    // An object that is receiving or parked drops it silently.
    void request() { ASSERT_EQ(BLOB_sendRequest(25, record.data(), BLOB_TYPE_PRODUCT), 1); fw.settle(); }
    void cts(std::uint8_t value = 1, std::uint8_t bit = BIT) { receive(BLOB_CTS_FROM_GATEWAY_ID, {value, bit}); }
    void ack(std::uint8_t value) { receive(BLOB_ACK_FROM_GATEWAY_ID, {value}); }
    std::uint32_t marks() const { return NVM_paramGetValue(BLOB_MENU_UPDATED_LO); }

    std::array<std::uint8_t, 25> record{};
};

TEST_F(BlobSendTest, ABlockGoesOutInFramesOfEightWithItsCrcAndItsAcknowledgementClearsItsProduct)
{
    request();
    EXPECT_EQ(frames(), (std::vector<SentFrame>{{ANNOUNCE_OUT, {0}}}));
    cts(1, 0x04);  // for another board
    EXPECT_EQ(frames().size(), 1u);
    cts();
    // The 25 bytes go out as 8, 8, 8 and 1, followed by the CRC with its high byte first.
    const Bytes all(record.begin(), record.end());
    const std::uint16_t crc = crc_of(all);
    const std::vector<SentFrame> expected{
        {ANNOUNCE_OUT, {0}},
        {DATA_OUT, Bytes(all.begin(), all.begin() + 8)},
        {DATA_OUT, Bytes(all.begin() + 8, all.begin() + 16)},
        {DATA_OUT, Bytes(all.begin() + 16, all.begin() + 24)},
        {DATA_OUT, Bytes(all.begin() + 24, all.end())},
        {CRC_OUT, {static_cast<std::uint8_t>(crc >> 8), static_cast<std::uint8_t>(crc)}},
    };
    EXPECT_EQ(frames(), expected);
    sent.clear();
    ack(1);
    // The product of the record's first byte (5) is sent; 7 still waits and,
    // the object idle again, is announced at once.
    EXPECT_EQ(marks(), 1u << 7);
    EXPECT_EQ(frames(), (std::vector<SentFrame>{{ANNOUNCE_OUT, {0}}}));
}

// A product saved while a block comes in finds the object deaf to send
// requests: its mark brings it out once the block is in, and once its own
// block is acknowledged the next marked product follows.
TEST_F(BlobSendTest, AProductMarkedWhileABlockComesInIsSentOnceTheBlockIsIn)
{
    const Bytes config{0x00, 0xE0, 2, 0x5E, 0x01};
    receive(BLOB_ANNOUNCE_ID, {3, BIT});
    // The request is accepted but lost, because the object is waiting for data. The record that
    // goes out later is built from the stored product that the mark names.
    request();
    EXPECT_EQ(count(ANNOUNCE_OUT), 0u) << "the request finds nobody listening";
    gateway_block(config, crc_of(config));
    EXPECT_EQ(count(ACK_OUT), 1u);
    EXPECT_EQ(count(ANNOUNCE_OUT), 1u) << "the lowest marked product goes";
    cts();
    EXPECT_EQ(sent.frames(DATA_OUT).at(0).data[0], 5) << "product 5's own record";
    sent.clear();
    ack(1);
    EXPECT_EQ(marks(), 1u << 7);
    EXPECT_EQ(count(ANNOUNCE_OUT), 1u) << "product 7 follows";
    cts();
    ack(1);
    EXPECT_EQ(marks(), 0u);
    sent.clear();
    // Time enough for a repeated announcement to show, had a mark or a retry been left behind.
    ticks(1000);
    EXPECT_TRUE(frames().empty()) << "nothing is left to send";
}

// A block that was never acknowledged leaves its mark for the next send:
// the object does not announce it again by itself.
TEST_F(BlobSendTest, AProductWhoseBlockWasDroppedWaitsForTheNextSend)
{
    request();
    // Each round lets one announcement go unanswered. The extra step ticks leave room for the
    // object's own next step before the following wait begins.
    for (int n = 0; n < BLOB_RETRIES; ++n)
        ticks(BLOB_CTS_WAIT_TICKS + BLOB_STEP_TICKS);
    EXPECT_EQ(marks(), (1u << 5) | (1u << 7));
    sent.clear();
    ticks(3000);
    EXPECT_TRUE(frames().empty());
}

TEST_F(BlobSendTest, ARefusedClearToSendIsWaitedOutAndAnnouncedAgain)
{
    request();
    // A refusal does not shorten the wait. The next announcement comes on the very tick at which
    // silence would have brought it, which the two checks around the last tick pin down.
    cts(0);
    EXPECT_EQ(count(DATA_OUT), 0u);
    ticks(BLOB_CTS_WAIT_TICKS - 1);
    EXPECT_EQ(count(ANNOUNCE_OUT), 1u);
    ticks(1);
    EXPECT_EQ(count(ANNOUNCE_OUT), 2u);
}

TEST_F(BlobSendTest, TenUnansweredAnnouncementsDropTheBlock)
{
    request();
    // Twelve waits are two more than the retries allow, so a count that stays at ten shows that
    // the object stopped by itself.
    for (int i = 0; i < 12; ++i)
        ticks(BLOB_CTS_WAIT_TICKS);
    EXPECT_EQ(count(ANNOUNCE_OUT), BLOB_RETRIES);
    EXPECT_EQ(marks(), (1u << 5) | (1u << 7)) << "a failed transfer keeps its mark";
    // A clear to send that arrives after the drop finds no block to send.
    cts();
    EXPECT_EQ(count(DATA_OUT), 0u) << "dropped";
    sent.clear();
    // A fresh request starts with its retries restored.
    request();
    EXPECT_EQ(count(ANNOUNCE_OUT), 1u);
}

TEST_F(BlobSendTest, RefusedBlocksAreSentAgainUntilTheRetriesRunOut)
{
    request();
    // The first send and ten more after refusals; the eleventh refusal drops it.
    for (std::uint8_t send = 0; send <= BLOB_RETRIES; ++send) {
        // No tick passes in this loop, so a refusal brings the next announcement at once. Eleven
        // passes make eleven announcements, and the last refusal brings no twelfth.
        EXPECT_EQ(count(ANNOUNCE_OUT), send + 1u);
        cts();
        EXPECT_EQ(count(CRC_OUT), send + 1u);
        ack(0);
    }
    EXPECT_EQ(count(ANNOUNCE_OUT), BLOB_RETRIES + 1u);
    EXPECT_EQ(marks(), (1u << 5) | (1u << 7));
}

TEST_F(BlobSendTest, MissingAcknowledgementsDropTheBlockAfterTenSends)
{
    request();
    // Here the gateway takes each block but never acknowledges it, so the end of the wait causes
    // the next announcement. The tenth silence drops the block, one send earlier than with
    // refusals.
    for (std::uint8_t send = 1; send <= BLOB_RETRIES; ++send) {
        cts();
        EXPECT_EQ(count(CRC_OUT), send);
        ticks(BLOB_WAIT_TICKS);
    }
    EXPECT_EQ(count(ANNOUNCE_OUT), BLOB_RETRIES);
    cts();
    EXPECT_EQ(count(CRC_OUT), BLOB_RETRIES) << "dropped";
    EXPECT_EQ(marks(), (1u << 5) | (1u << 7));
}

TEST_F(BlobSendTest, UnansweredAnnouncementsCountOverTheWholeBlock)
{
    request();
    // The first announcement and nine repeats make ten, of which nine went unanswered.
    for (int i = 0; i < 9; ++i)
        ticks(BLOB_CTS_WAIT_TICKS);
    cts();
    // The refusal brings the eleventh announcement at once. The clear to send before it has not
    // reset the count of unanswered ones, so a single further wait is enough to drop the block.
    ack(0);
    EXPECT_EQ(count(ANNOUNCE_OUT), 11u);
    // The tenth unanswered announcement in all drops the block.
    ticks(BLOB_CTS_WAIT_TICKS);
    EXPECT_EQ(count(ANNOUNCE_OUT), 11u);
    cts();
    EXPECT_EQ(count(CRC_OUT), 1u);
}

TEST_F(BlobSendTest, RequestsThatDoNotFitAreRefusedAndNothingIsSent)
{
    std::array<std::uint8_t, 64> big{};
    // The limits are checked from both sides: 61 and 0 bytes are refused, as is a null record,
    // while 60 bytes are accepted below.
    EXPECT_EQ(BLOB_sendRequest(61, big.data(), BLOB_TYPE_PRODUCT), 0);
    EXPECT_EQ(BLOB_sendRequest(0, big.data(), BLOB_TYPE_PRODUCT), 0);
    EXPECT_EQ(BLOB_sendRequest(5, nullptr, BLOB_TYPE_PRODUCT), 0);
    // The data frame takes 1..8 bytes.
    EXPECT_EQ(CAN_Send_Blob_Data(DATA_OUT, nullptr, 1), CAN_RESULT_NO_FRAME);
    EXPECT_EQ(CAN_Send_Blob_Data(DATA_OUT, big.data(), 0), CAN_RESULT_NO_FRAME);
    EXPECT_EQ(CAN_Send_Blob_Data(DATA_OUT, big.data(), 9), CAN_RESULT_NO_FRAME);
    fw.settle();
    EXPECT_TRUE(frames().empty());
    EXPECT_EQ(BLOB_sendRequest(60, big.data(), BLOB_TYPE_VATLIB), 1);
    fw.settle();
    cts();
    // Sixty bytes are seven frames of eight and one of four.
    EXPECT_EQ(count(DATA_OUT), 8u);
}

TEST_F(BlobSendTest, AFirmwareTransferOrTheTechnicianModeParksTheObjectForGood)
{
    // Static because the event is published by address and has to stay valid while it waits in
    // queues.
    static constexpr QEvt kOff{CAN_PERIODIC_TX_OFF_SIG, 0, 0};
    QF_publish_(&kOff);
    fw.settle();
    receive(BLOB_ANNOUNCE_ID, {3, BIT});
    // The request is still accepted, since it is only queued. The parked object then ignores it,
    // and the announcement before it as well.
    EXPECT_EQ(BLOB_sendRequest(25, record.data(), BLOB_TYPE_PRODUCT), 1);
    fw.settle();
    ticks(BLOB_CTS_WAIT_TICKS);
    EXPECT_TRUE(frames().empty());
}

TEST_F(BlobSendTest, ATransferMidBlockIsParkedToo)
{
    request();
    static constexpr QEvt kOff{CAN_PERIODIC_TX_OFF_SIG, 0, 0};
    QF_publish_(&kOff);
    fw.settle();
    // The block was announced before the stop, so an object still sending would answer this with
    // data. Two full waits then show that it does not announce again either.
    cts();
    ticks(BLOB_CTS_WAIT_TICKS * 2);
    EXPECT_EQ(frames(), (std::vector<SentFrame>{{ANNOUNCE_OUT, {0}}}));
}

// ---------------------------------------------------------------------------
// The gateway's requests

TEST_F(BlobTest, TheStatusRequestSendsTheConfigurationStatisticsAndAlarmsOfTheVats)
{
    // The ids are listed in sending order. 0x24E and 0x242 come once per vat, with the vats
    // grouped under each id, so size 0 gives one of each and size 1 gives two. Size 2 leaves only
    // the first two frames.
    struct Case {
        std::uint8_t size;
        std::vector<std::uint32_t> ids;
    };
    const Case cases[] = {
        {0, {0x002, 0x1D0, 0x24E, 0x242}},
        {1, {0x002, 0x1D0, 0x24E, 0x24E, 0x242, 0x242}},
        {2, {0x002, 0x1D0}},
    };
    for (const Case& c : cases) {
        NVM_paramSetValue(VAT_LIB_SIZE, c.size);
        sent.clear();
        receive(BLOB_STATUS_REQUEST_ID, {});
        std::vector<std::uint32_t> ids;
        for (const SentFrame& s : frames())
            ids.push_back(s.id);
        EXPECT_EQ(ids, c.ids) << int(c.size);
    }
}

TEST_F(BlobTest, TheVatLibraryRequestSendsTheRecordAsATypeOneBlock)
{
    char id_text[11] = "0123456789";
    NVM_paramSet(10, id_text);
    std::array<char, 17> lib_name{};
    // The name has 16 characters but the record keeps 15 and a zero, so it goes out as "KT2600
    // SPLIT GA".
    std::memcpy(lib_name.data(), "KT2600 SPLIT GAS", 16);
    NVM_vatLibFieldSet(1, gAR_Base_GetVATTuningId(), lib_name.data());
    const auto record = BLOB_vatLibRecord();
    // The expected record has 27 bytes: ten of the id text, a zero, fifteen of the name and a
    // closing zero.
    Bytes expected(10, 0);
    std::memcpy(expected.data(), "0123456789", 10);
    expected.push_back(0);
    std::array<std::uint8_t, 17> name{};
    std::uint8_t* name_at = nullptr;
    ASSERT_EQ(NVM_vatLibFieldGet(1, gAR_Base_GetVATTuningId(), &name_at), 60);
    std::memcpy(name.data(), name_at, name.size());
    expected.insert(expected.end(), name.begin(), name.begin() + 15);
    expected.push_back(0);
    EXPECT_EQ(Bytes(record.begin(), record.end()), expected);
    // Guards the comparison above, which would also hold if both names were blank.
    EXPECT_EQ(name[0], 'K');

    receive(BLOB_VATLIB_REQUEST_ID, {0x04});
    EXPECT_TRUE(frames().empty()) << "not asked";
    // The mask 0x06 asks two boards at once; this one answers because its bit is among them.
    receive(BLOB_VATLIB_REQUEST_ID, {0x04 | BIT});
    EXPECT_EQ(frames(), (std::vector<SentFrame>{{ANNOUNCE_OUT, {1}}}));
    receive(BLOB_CTS_FROM_GATEWAY_ID, {1, BIT});
    // Joins the data frames again. The 27 bytes arrive as 8, 8, 8 and 3, so the comparison covers
    // both their order and the short last frame.
    Bytes data;
    for (const CanMsg& m : sent.frames(DATA_OUT))
        for (std::uint8_t b : CanCapture::bytes(m))
            data.push_back(b);
    EXPECT_EQ(data, expected);
}

TEST_F(BlobTest, NoVatLibraryRecordIsSentDuringAConfigurationDownload)
{
    // Services that do nothing, so that the download frames only change the state that the request
    // checks.
    static const GatewayServices kQuiet{
        [](std::uint8_t) {}, [](std::uint8_t) {}, [](std::uint8_t) {}, [](std::uint8_t) {},
        [] {},               [] {},               [] {},               [](std::uint8_t) {},
    };
    CAN_setGatewayServices(&kQuiet);
    // A first byte of 0 starts the download and 1 ends it. The capture is cleared in between,
    // because only the answer to the library request matters.
    receive(0x163, {0, 1});
    sent.clear();
    receive(BLOB_VATLIB_REQUEST_ID, {BIT});
    EXPECT_TRUE(frames().empty());
    receive(0x163, {1, 1});
    receive(BLOB_VATLIB_REQUEST_ID, {BIT});
    EXPECT_EQ(count(ANNOUNCE_OUT), 1u);
    // The services pointer is shared by the whole program, so it is put back for the tests that
    // follow.
    CAN_setGatewayServices(nullptr);
}

class IdentifyTest : public BlobTest {
protected:
    IdentifyTest()
    {
        // The fixture's root has /sys but not this folder, so it is made before the blink writes
        // the brightness file there.
        root.mkdir("/sys/class/backlight/backlight");
        NVM_paramSetValue(BRIGHTNESS, 80);
    }
    std::string level() const { return root.read("/sys/class/backlight/backlight/brightness"); }
    // Ticks the soft timers until the blink's next step; false when it has none.
    bool next_second()
    {
        // A step shows as a changed count or a changed timer slot. Both are watched because the
        // last step frees the timer. The limit of 200 ticks is twice the timer's reload of 100, so
        // a stalled blink returns false instead of looping forever.
        const std::uint32_t before = BLOB_blinkCount();
        const int slot = BLOB_blinkTimerSlot();
        for (int i = 0; i < 200 && slot != 0; ++i) {
            TIMER_Tick();
            if (BLOB_blinkCount() != before || BLOB_blinkTimerSlot() != slot)
                return true;
        }
        return false;
    }
};

TEST_F(IdentifyTest, TheBacklightBlinksForAMinuteAndTheBrightnessComesBack)
{
    receive(BLOB_IDENTIFY_ID, {});
    ASSERT_NE(BLOB_blinkTimerSlot(), 0);
    EXPECT_EQ(TIMER_State(BLOB_blinkTimerSlot()).reload, 100u);
    std::vector<std::string> levels;
    for (int s = 0; s < 60; ++s) {
        ASSERT_TRUE(next_second()) << s;
        levels.push_back(level());
    }
    // Odd steps of the blink, at even places in this list, are bright and the others dim. The
    // sixtieth would be dim, but it ends the blink and writes the level of the 80 % setting.
    EXPECT_EQ(levels[0], "7");  // 100 %
    EXPECT_EQ(levels[1], "5");  // 50 %
    EXPECT_EQ(levels[58], "7");
    // The sixtieth second ends the blink with the setting's brightness (80 %).
    EXPECT_EQ(levels[59], "6");
    EXPECT_EQ(BLOB_blinkTimerSlot(), 0);
    EXPECT_EQ(BLOB_blinkCount(), 0u);
}

TEST_F(IdentifyTest, ASecondIdentifyRestartsTheBlink)
{
    receive(BLOB_IDENTIFY_ID, {});
    for (int s = 0; s < 30; ++s)
        ASSERT_TRUE(next_second());
    EXPECT_EQ(BLOB_blinkCount(), 30u);
    receive(BLOB_IDENTIFY_ID, {});
    // The count returns to zero with the request itself, before any tick.
    EXPECT_EQ(BLOB_blinkCount(), 0u);
    int seconds = 0;
    // The limit of 100 keeps a blink that never ends from hanging the test. A restart that kept
    // the old count would finish after 30 steps.
    while (BLOB_blinkTimerSlot() != 0 && seconds < 100) {
        ASSERT_TRUE(next_second());
        ++seconds;
    }
    EXPECT_EQ(seconds, 60) << "a full minute from the second request";
    EXPECT_EQ(level(), "6");
    // Only one timer was left behind: none.
    for (int slot = 1; slot < TIMER_SLOTS; ++slot)
        EXPECT_EQ(TIMER_State(slot).type, TIMER_TYPE_FREE) << slot;
}

}  // namespace

// ---------------------------------------------------------------------------
// The product glue: the edited-product marks, the product message, received
// product records.

class ProductGlueTest : public BlobSendTest {
protected:
    static constexpr auto kValid = static_cast<std::uint8_t>(ProductFieldId::Valid);
    static constexpr auto kGroup = static_cast<std::uint8_t>(ProductFieldId::Group);
    static constexpr auto kImage = static_cast<std::uint8_t>(ProductFieldId::ImageIndex);
    // Stores a product that exists, field by field. In the product message the numbers follow from
    // byte 16 in the order cook, temp, a1, a2, hold, which is not the order of their field
    // numbers.
    static void product(std::uint8_t p, const char* name, std::uint16_t cook, std::uint16_t temp, std::uint16_t a1,
                        std::uint16_t a2, std::uint16_t hold)
    {
        // The length includes the terminating zero.
        NVM_productFieldSet(0, p, name, std::strlen(name) + 1);
        NVM_productFieldSetValue(kValid, p, 1);
        NVM_productFieldSetValue(2, p, cook);
        NVM_productFieldSetValue(3, p, temp);
        NVM_productFieldSetValue(5, p, a1);
        NVM_productFieldSetValue(6, p, a2);
        NVM_productFieldSetValue(1, p, hold);
    }
    static std::string name_of(std::uint8_t p)
    {
        const char* n = nullptr;
        // The name comes back as a pointer to the stored text, so the size passed is that of the
        // pointer.
        NVM_productFieldGet(0, p, &n, sizeof n);
        return n != nullptr ? n : "";
    }
    // Sets both words of marks: the first holds products 0 to 31, the second starts at product 32.
    // It hides the base fixture's marks(), which reads the stored low word.
    void marks(std::uint32_t low, std::uint32_t high)
    {
        GUI_App_BlobMaskSet(low, 1);
        GUI_App_BlobMaskSet(high, 2);
    }
};

TEST_F(ProductGlueTest, TheProductMessageByteForByte)
{
    // The numbers are chosen so that swapped bytes or swapped fields would show: 0x0123 has two
    // different bytes, 350 is 0x015E, and 600 is 0x0258.
    product(9, "NUGGETS", 0x0123, 350, 30, 0x0A0B, 600);
    const auto m = GUI_App_BuildProductMessage(9);
    // The first four letters of the name appear twice, at byte 1 and at byte 10, each time
    // followed by a zero.
    const Bytes expected{9,   'N', 'U', 'G', 'G', 0,    0,    0,    0,    0,    'N', 'U',  'G',
                         'G', 0,   'T', 0x01, 0x23, 0x01, 0x5E, 0x00, 0x1E, 0x0A, 0x0B, 0x02, 0x58};
    EXPECT_EQ(Bytes(m.begin(), m.end()), expected);
}

// A product that does not exist goes without a name; a name cut after four
// bytes keeps only whole characters.
TEST_F(ProductGlueTest, ADeletedProductGoesWithoutANameAndANameIsCutAtAWholeCharacter)
{
    struct Case {
        const char* name;
        bool exists;
        Bytes sent;  // bytes 1..4
    };
    // In UTF-8 É takes two bytes, so "AÉR" fills the four exactly, while in "ABCÉ" it would need a
    // fifth byte and is left out whole. The first character of the last name takes three bytes and
    // leaves one unused.
    const Case cases[] = {
        {"NUGGETS", false, {0, 0, 0, 0}},
        {"AÉRO", true, {'A', 0xC3, 0x89, 'R'}},
        {"ABCÉ", true, {'A', 'B', 'C', 0}},
        {"日本", true, {0xE6, 0x97, 0xA5, 0}},
    };
    for (const Case& c : cases) {
        product(9, c.name, 200, 350, 0, 0, 0);
        // Only the valid flag is cleared; the stored name remains, so the zeros sent for the first
        // case come from the flag.
        NVM_productFieldSetValue(kValid, 9, c.exists ? 1 : 0);
        const auto m = GUI_App_BuildProductMessage(9);
        EXPECT_EQ(Bytes(m.begin() + 1, m.begin() + 5), c.sent) << c.name;
        EXPECT_EQ(Bytes(m.begin() + 5, m.begin() + 10), Bytes(5, 0)) << c.name;
    }
}

// What another board sends makes the product exist here, with a picture of
// this board's library; a record without a name deletes it, as a deletion on
// this board does.
TEST_F(ProductGlueTest, AReceivedRecordCreatesOrDeletesTheProduct)
{
    Bytes created(26, 0);
    created[0] = 12;
    std::memcpy(&created[1], "LUNC", 4);
    created[16] = 0x00;  // 60 s
    created[17] = 0x3C;
    created[18] = 0x01;  // 340 F
    created[19] = 0x54;
    // The product starts out as missing and with an unusable picture number, so both have to be
    // changed by the received record.
    NVM_productFieldSetValue(kValid, 12, 0);
    NVM_productFieldSetValue(kImage, 12, 200);
    GUI_App_BlobReceiveProduct(created.data(), 26, 0);
    EXPECT_EQ(NVM_productFieldGetValue(kValid, 12), 1);
    EXPECT_EQ(name_of(12), "LUNC");
    EXPECT_EQ(NVM_productFieldGetValue(2, 12), 60);
    EXPECT_EQ(NVM_productFieldGetValue(3, 12), 340);
    EXPECT_EQ(NVM_productFieldGetValue(kImage, 12), 0) << "no library has 200 pictures";

    // Given a group first, so that the deletion can be seen to clear it.
    NVM_productFieldSetValue(kGroup, 12, 3);
    // Apart from the product number the record is zero, and a name that starts with a zero asks
    // for deletion.
    Bytes deleted(26, 0);
    deleted[0] = 12;
    GUI_App_BlobReceiveProduct(deleted.data(), 26, 0);
    EXPECT_EQ(NVM_productFieldGetValue(kValid, 12), 0);
    EXPECT_EQ(NVM_productFieldGetValue(kGroup, 12), 0);
}

TEST_F(ProductGlueTest, TheSearchTakesTheLowestMarkLowWordFirstAnd255WhenNone)
{
    struct Case {
        std::uint32_t low, high;
        std::uint8_t first;
    };
    // With no mark (also one beyond product 39) nothing goes out.
    for (const Case& c : {Case{0, 0, 255}, Case{0, 1u << 8, 255}}) {
        // Bit 8 of the high word would be product 40, one past the last, so it counts as no mark.
        marks(c.low, c.high);
        EXPECT_EQ(GUI_App_BlobSendNextProduct(), 255);
        fw.settle();
        EXPECT_TRUE(frames().empty());
    }
    // Bit 7 of the high word is product 32 + 7 = 39, the last one.
    marks(0, 1u << 7);
    EXPECT_EQ(GUI_App_BlobSendNextProduct(), 39);
    fw.settle();
    EXPECT_EQ(count(ANNOUNCE_OUT), 1u);
    // The search order; the block transfer queues or refuses the sends.
    for (const Case& c : {Case{1u << 31, 1u << 0, 31}, Case{0, 1u << 0, 32}, Case{(1u << 4) | (1u << 20), 1, 4}}) {
        // The announcement of product 39 is still unanswered, so only the search result is checked
        // in these cases.
        marks(c.low, c.high);
        EXPECT_EQ(GUI_App_BlobSendNextProduct(), c.first) << c.low << " " << c.high;
    }
}

TEST_F(ProductGlueTest, MarksOnBothSidesOfTheWordBoundaryAreClearedOnlyAfterASuccess)
{
    // Marks products 0, 31, 32 and 39: both ends of each word.
    marks((1u << 31) | 1u, 1u | (1u << 7));
    // The first argument is the result of the transfer, and 0 is success. A cleared mark has to go
    // from the stored setting as well, or it would return with the next load.
    GUI_App_ClearBlobMenuUpdated(1, 31);  // failed: kept
    EXPECT_EQ(GUI_App_BlobMaskGet(1), (1u << 31) | 1u);
    GUI_App_ClearBlobMenuUpdated(0, 31);
    EXPECT_EQ(GUI_App_BlobMaskGet(1), 1u);
    EXPECT_EQ(NVM_paramGetValue(BLOB_MENU_UPDATED_LO), 1u);
    GUI_App_ClearBlobMenuUpdated(0, 32);
    EXPECT_EQ(GUI_App_BlobMaskGet(2), 1u << 7);
    EXPECT_EQ(NVM_paramGetValue(BLOB_MENU_UPDATED_HI), 1u << 7);
    // These numbers lie beyond the last product and may not clear a bit in either word.
    for (std::uint8_t beyond : {std::uint8_t{40}, std::uint8_t{64}, std::uint8_t{255}})
        GUI_App_ClearBlobMenuUpdated(0, beyond);
    EXPECT_EQ(GUI_App_BlobMaskGet(1), 1u);
    EXPECT_EQ(GUI_App_BlobMaskGet(2), 1u << 7);
}

TEST_F(ProductGlueTest, NothingIsSentForAProductBeyondThirtyNine)
{
    sent.clear();
    // Product 40 is the first number past the end and 255 is what the search returns when it finds
    // no mark.
    GUI_App_BlobSendProduct(40);
    GUI_App_BlobSendProduct(255);
    fw.settle();
    EXPECT_TRUE(frames().empty());
}

TEST_F(ProductGlueTest, NothingIsSentDuringAConfigurationDownloadAndTheMarkStays)
{
    static const GatewayServices kQuiet{
        [](std::uint8_t) {}, [](std::uint8_t) {}, [](std::uint8_t) {}, [](std::uint8_t) {},
        [] {},               [] {},               [] {},               [](std::uint8_t) {},
    };
    CAN_setGatewayServices(&kQuiet);
    receive(0x163, {0, 1});
    sent.clear();
    // The result names the product the search found, even when the download keeps it from being
    // sent. A caller cannot take it as proof of sending.
    EXPECT_EQ(GUI_App_BlobSendNextProduct(), 5);
    fw.settle();
    EXPECT_TRUE(frames().empty());
    EXPECT_EQ(GUI_App_BlobMaskGet(1), (1u << 5) | (1u << 7));
    receive(0x163, {1, 1});
    sent.clear();
    // The mark was kept, so once the download has ended the same call finds product 5 again and
    // announces it.
    EXPECT_EQ(GUI_App_BlobSendNextProduct(), 5);
    fw.settle();
    EXPECT_EQ(count(ANNOUNCE_OUT), 1u);
    CAN_setGatewayServices(nullptr);
}

TEST_F(ProductGlueTest, MalformedProductBlocksWriteNothing)
{
    product(3, "FRIES", 180, 340, 0, 0, 420);
    // Each bad block is a copy of this record with one thing changed, so each refusal has a single
    // cause.
    Bytes good(26, 0);
    good[0] = 3;
    std::memcpy(&good[1], "WING", 4);
    good[16] = 0x01;  // 300 s
    good[17] = 0x2C;
    Bytes no_end = good;
    // Fills bytes 1 to 9, which leaves no terminating zero within the name.
    std::memset(&no_end[1], 'X', 9);
    Bytes beyond = good;
    beyond[0] = 40;
    Bytes longer = good;
    longer.resize(61, 0);
    // The lengths are 25, 26, 26 and 61: one byte short, two of the right size with bad contents,
    // and one longer than a block can be.
    for (const Bytes& bad : {Bytes(good.begin(), good.begin() + 25), no_end, beyond, longer}) {
        GUI_App_BlobReceiveProduct(bad.data(), static_cast<std::uint32_t>(bad.size()), 0);
        EXPECT_EQ(name_of(3), "FRIES") << bad.size();
        EXPECT_EQ(NVM_productFieldGetValue(2, 3), 180) << bad.size();
    }
    GUI_App_BlobReceiveProduct(good.data(), 26, 1);  // another block type
    EXPECT_EQ(name_of(3), "FRIES");
    // The unchanged record is accepted at last, which shows that the refusals above came from
    // their changes and from the block type.
    GUI_App_BlobReceiveProduct(good.data(), 26, 0);
    EXPECT_EQ(name_of(3), "WING");
    EXPECT_EQ(NVM_productFieldGetValue(2, 3), 300);
}
