#include "can/can_manager_post.h"

#include <atomic>

namespace {

std::atomic<CanManagerPostHook> g_hook{nullptr};

}  // namespace

void CAN_ManagerPost(std::uint16_t sig)
{
    if (CanManagerPostHook hook = g_hook.load())
        hook(sig);
}

CanManagerPostHook CAN_ManagerPostHookSet(CanManagerPostHook hook) { return g_hook.exchange(hook); }
