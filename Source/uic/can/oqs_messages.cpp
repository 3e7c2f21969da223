#include "can/oqs_messages.h"

#include <atomic>

namespace {
std::atomic<std::uint8_t> g_oil_type_messages{0};
}  // namespace

std::uint8_t CAN_OQSOilTypeMsgCountGet() { return g_oil_type_messages.load(); }
