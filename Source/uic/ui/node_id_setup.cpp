// Stand-in for the board-number set-up screen: see node_id_setup.h.

#include "ui/node_id_setup.h"

#include "platform/trace.h"

#include <atomic>

namespace {
std::atomic<std::uint32_t> g_mode{0};
}  // namespace

void gNodeIdSetup_Init(std::uint32_t mode)
{
    g_mode.store(mode);
    UIC_TRACE("node id setup mode %u", mode);
}

std::uint32_t gNodeIdSetup_GetMode() { return g_mode.load(); }
