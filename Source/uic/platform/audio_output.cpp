#include "platform/audio_output.h"

#include <atomic>

namespace {

std::atomic<bool> g_muted{false};

}  // namespace

void mute_audio() { g_muted.store(true, std::memory_order_release); }

void unmute_audio() { g_muted.store(false, std::memory_order_release); }

bool is_audio_muted() { return g_muted.load(std::memory_order_acquire); }
