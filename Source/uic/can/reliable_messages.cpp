/*
 * Tells new messages from repetitions by comparing the sequence bit with the last one kept for the
 * message's slot. CAN_SequenceCheck finds the slot through a table built at compile time, updates
 * it where needed and acknowledges through CAN_Send_Ack on every path. A reset slot holds 0xFF,
 * which equals neither bit value, so the next message is accepted.
 */
#include "can/reliable_messages.h"

#include "can/can_link.h"
#include "platform/trace.h"

#include <atomic>

namespace {

constexpr std::uint32_t SLOT_TABLE_FIRST_ID = 0x23;
constexpr std::size_t SLOT_TABLE_SIZE = 36;  // ids 0x23..0x46
constexpr std::size_t SLOT_COUNT = RELIABLE_MESSAGES.size();
constexpr std::uint8_t NODE_BIT_LIMIT = 8;

// The slot of each id from 0x23; ids without a reliable message use slot 0.
constexpr std::array<std::uint8_t, SLOT_TABLE_SIZE> SLOT_OF_ID = [] {
    std::array<std::uint8_t, SLOT_TABLE_SIZE> table{};
    // A listed id outside 0x23..0x46 would index past the table and stop the build. Id 0x28 lands
    // at index 5 with slot 1.
    for (const ReliableMessage& m : RELIABLE_MESSAGES)
        table[m.id - SLOT_TABLE_FIRST_ID] = m.slot;
    return table;
}();

std::array<std::atomic<std::uint8_t>, SLOT_COUNT> g_slots{CAN_SEQUENCE_UNKNOWN, CAN_SEQUENCE_UNKNOWN,
                                                          CAN_SEQUENCE_UNKNOWN, CAN_SEQUENCE_UNKNOWN,
                                                          CAN_SEQUENCE_UNKNOWN, CAN_SEQUENCE_UNKNOWN};
static_assert(SLOT_COUNT == 6);

std::uint8_t slot_of(std::uint32_t id)
{
    if (id < SLOT_TABLE_FIRST_ID || id - SLOT_TABLE_FIRST_ID >= SLOT_TABLE_SIZE)
        return 0;
    return SLOT_OF_ID[id - SLOT_TABLE_FIRST_ID];
}

}  // namespace

void CAN_SequenceReset()
{
    for (auto& s : g_slots)
        s.store(CAN_SEQUENCE_UNKNOWN);
}

int CAN_SequenceCheck(std::uint32_t id, std::uint8_t sequence_byte)
{
    const std::uint8_t bit = sequence_byte & 1;
    const std::uint8_t retry = sequence_byte >> 1;
    std::atomic<std::uint8_t>& slot = g_slots[slot_of(id)];
    if (slot.load() != bit) {
        debug_printf("CAN msg handled: %d", static_cast<int>(id));
        slot.store(bit);
        CAN_Send_Ack(id, retry, bit, CAN_ACK_ACCEPTED);
        return 1;
    }
    // Same bit with a repeat count: 0x03 after an accepted 0x01 is bit 1, repetition 1. It is
    // acknowledged as accepted but not processed again.
    if (retry != 0) {
        debug_printf("CAN retry ignored: %d", static_cast<int>(id));
        CAN_Send_Ack(id, retry, bit, CAN_ACK_ACCEPTED);
        return 0;
    }
    debug_printf("CAN sequence bit is invalid: %d", static_cast<int>(id));
    // A first copy whose bit did not toggle is refused, and forgetting the bit lets the next
    // message through whatever its bit.
    slot.store(CAN_SEQUENCE_UNKNOWN);
    CAN_Send_Ack(id, retry, bit, CAN_ACK_SEQUENCE_INVALID);
    return 0;
}

void CAN_Send_Ack(std::uint32_t id, std::uint8_t retry, std::uint8_t sequence_bit, std::uint8_t status)
{
    const std::uint8_t node = CAN_UiNodeId();
    CanMsg msg;
    msg.id = CAN_ACK_ID;
    msg.dlc = CAN_ACK_DLC;
    // A node number of 8 or more has no bit in the byte and sends an empty mask.
    msg.data[0] = node < NODE_BIT_LIMIT ? static_cast<std::uint8_t>(1u << node) : 0;
    msg.data[1] = static_cast<std::uint8_t>(id & 0xFF);
    msg.data[2] = static_cast<std::uint8_t>((retry << 1) | (sequence_bit & 1));
    msg.data[3] = status;
    CAN_Send(&msg);
}
