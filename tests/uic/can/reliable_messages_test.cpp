#include "can/reliable_messages.h"
#include "link_fixture.h"

namespace {

// The filter response handler's part in the scheme: its own node bit first,
// then the sequence check; processed messages are recorded.
void filter_response(const CanRxFrame* f)
{
    if ((f->data[0] & (1u << CAN_UiNodeId())) == 0)
        return;
    if (CAN_SequenceCheck(f->id, f->data[5]) == 1)
        record<1>(f);
}
const CanRxTableRow FILTER_BOARD[] = {{0x26, filter_response, 6}, {SENTINEL_ID, record<9>, 1}};

TEST_F(LinkTest, ScriptedFilterBoardGetsTheAcknowledgementOfEachMessage)
{
    set_node(2);
    tables = {FILTER_BOARD, {}, {}};
    start();
    struct Step {
        std::uint8_t mask;
        std::uint8_t sequence;
        bool processed;
        bool acknowledged;
        std::uint8_t status;
    };
    const Step steps[] = {
        {0x04, 0, true, true, 0},    // first message after start
        {0x04, 2, false, true, 0},   // repeated (bit 0, retry 1): handled once
        {0x04, 1, true, true, 0},    // next message
        {0x04, 1, false, true, 1},   // new message that did not toggle: invalid
        {0x01, 0, false, false, 0},  // for another board: neither checked nor acknowledged
        {0x04, 1, true, true, 0},    // after an invalid one, any bit is accepted
        {0x04, 3, false, true, 0},   // repeated (bit 1, retry 1)
        {0x44, 0, true, true, 0},    // left vat of a split fryer
    };
    std::size_t processed = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "mask " << int(s.mask) << " sequence " << int(s.sequence));
        send_then_sentinel({can_frame_make(0x26, {s.mask, 0x01, 0x0B, 0x00, 0x00, s.sequence})});
        if (s.processed)
            ++processed;
        std::size_t count = 0;
        for (const Received& r : received())
            count += r.handler == 1 ? 1 : 0;
        EXPECT_EQ(count, processed);
        if (s.acknowledged) {
            EXPECT_TRUE(same_frame(next_on_bus(), can_frame_make(0x41, {0x04, 0x26, s.sequence, s.status})));
        }
    }
    EXPECT_TRUE(trace.contains("CAN msg handled: 38"));
    EXPECT_TRUE(trace.contains("CAN retry ignored: 38"));
    EXPECT_TRUE(trace.contains("CAN sequence bit is invalid: 38"));
}

TEST(CanSequenceCheck, EachReliableMessageHasItsOwnSlot)
{
    TempRoot root;
    CAN_SequenceReset();
    struct Case {
        std::uint32_t id;
        std::uint8_t sequence;
        int result;
    };
    const Case cases[] = {
        {0x26, 0, 1}, {0x28, 0, 1}, {0x32, 0, 1}, {0x40, 0, 1}, {0x46, 0, 1}, {0x23, 0, 1},
        {0x26, 1, 1}, {0x28, 0, 0},  // 0x28 kept its own bit
        {0x23, 2, 0}, {0x23, 1, 1},
        // Ids without a reliable message share slot 0 (0x26's), in range or not.
        {0x30, 1, 0}, {0x600, 1, 1}, {0x26, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CAN_SequenceCheck(c.id, c.sequence), c.result) << std::hex << c.id << " " << int(c.sequence);
    CAN_SequenceReset();
    for (const ReliableMessage& m : RELIABLE_MESSAGES)
        EXPECT_EQ(CAN_SequenceCheck(m.id, 0), 1);
}

TEST_F(LinkTest, AcknowledgementCarriesTheNodeBit)
{
    tables = {};
    start();
    for (const auto& [node, bit] : {std::pair{0, 0x01}, {5, 0x20}, {7, 0x80}, {8, 0x00}, {9, 0x00}}) {
        set_node(static_cast<std::uint8_t>(node));
        CAN_Send_Ack(0x140, 5, 1, CAN_ACK_SEQUENCE_INVALID);
        EXPECT_TRUE(same_frame(next_on_bus(), can_frame_make(0x41, {static_cast<std::uint8_t>(bit), 0x40, 11, 1})))
            << node;
    }
}

}  // namespace
