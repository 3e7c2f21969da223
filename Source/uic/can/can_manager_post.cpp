/*
 * Keeps the hook in one atomic pointer, so it can be swapped while threads post.
 */
#include "can/can_manager_post.h"

#include <atomic>

namespace {

std::atomic<CanManagerPostHook> g_hook{nullptr};

}  // namespace

CanManagerPostHook CAN_ManagerPostHookSet(CanManagerPostHook hook) { return g_hook.exchange(hook); }

CanManagerPostHook CAN_ManagerPostHookGet() { return g_hook.load(); }
