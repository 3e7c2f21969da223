#pragma once
// Reliable messages from the filter board: each carries a sequence byte
// (bit 0 toggles for each new message, bits 1..7 count repetitions). The
// receiving board processes each message once and acknowledges every copy
// addressed to it, repetitions included. The handlers of these messages call
// CAN_SequenceCheck after finding their own node bit.

#include <array>
#include <cstdint>

struct ReliableMessage {
    std::uint32_t id;
    std::uint8_t dlc;
    std::uint8_t slot;
    std::uint8_t sequence_byte;  // index in the data
};

inline constexpr std::array<ReliableMessage, 6> RELIABLE_MESSAGES{{
    {0x26, 6, 0, 5},
    {0x28, 2, 1, 1},
    {0x32, 3, 2, 2},
    {0x40, 3, 3, 2},
    {0x46, 3, 4, 2},
    {0x23, 6, 5, 5},
}};

inline constexpr std::uint32_t CAN_ACK_ID = 0x41;
inline constexpr std::uint8_t CAN_ACK_DLC = 4;
inline constexpr std::uint8_t CAN_ACK_ACCEPTED = 0;  // also for a repetition
inline constexpr std::uint8_t CAN_ACK_SEQUENCE_INVALID = 1;
inline constexpr std::uint8_t CAN_SEQUENCE_UNKNOWN = 0xFF;

// Forgets every slot's sequence bit: the next message of each id is accepted.
void CAN_SequenceReset();

// 1 when the message is new and is to be processed, 0 when it is to be
// ignored. Always sends one acknowledgement.
int CAN_SequenceCheck(std::uint32_t id, std::uint8_t sequence_byte);

// Sends the acknowledgement frame 0x41.
void CAN_Send_Ack(std::uint32_t id, std::uint8_t retry, std::uint8_t sequence_bit, std::uint8_t status);
