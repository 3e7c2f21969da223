#pragma once
// The oil-quality sensor's messages. Only what the clock object needs so far;
// completed with the oil-quality sensor messages, whose oil-type exchange
// counts the counter below.

#include <cstdint>

// The oil-type message counter, 0..100.
std::uint8_t CAN_OQSOilTypeMsgCountGet();
