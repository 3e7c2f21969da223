#include "can/settings_messages.h"

#include <atomic>

namespace {

std::atomic<std::uint16_t> g_rec_count{0};

}  // namespace

std::uint16_t CAN_SettingsRecCountGet() { return g_rec_count.load(); }

void CAN_SettingsRecCountSet(std::uint16_t count) { g_rec_count.store(count); }
