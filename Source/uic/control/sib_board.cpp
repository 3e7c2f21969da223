#include "control/sib_board.h"

#include "platform/trace.h"

#include <array>
#include <atomic>

// Until the board object exists a board only holds the readings it was given.
class SibBoard {
public:
    explicit SibBoard(std::uint8_t i) : index(i) {}
    std::atomic<std::int16_t> actual{0};
    std::atomic<std::int16_t> set_point{0};
    std::atomic<std::int16_t> probe{0};
    const std::uint8_t index;
};

namespace {
constexpr std::int16_t kHotReachedTenths = 2999;
std::array<SibBoard, 2> g_boards{SibBoard{0}, SibBoard{1}};
}  // namespace

SibBoard* SIB_getAO(std::uint8_t vat) { return vat < g_boards.size() ? &g_boards[vat] : nullptr; }

std::int16_t SIB_actualTempGet(const SibBoard* me) { return me != nullptr ? me->actual.load() : 0; }
std::int16_t SIB_setPointGet(const SibBoard* me) { return me != nullptr ? me->set_point.load() : 0; }
std::int16_t SIB_probeTempGet(const SibBoard* me) { return me != nullptr ? me->probe.load() : 0; }

std::uint8_t SIB_hotReachedGet(const SibBoard* me) { return SIB_actualTempGet(me) > kHotReachedTenths ? 1 : 0; }

std::uint8_t SIB_commFailLeftGet() { return 0; }
std::uint8_t SIB_commFailRightGet() { return 0; }

void SIB_setPointWrite(SibBoard* me, QActive*, std::int16_t tenths)
{
    if (me == nullptr) return;
    me->set_point.store(tenths);
    UIC_TRACE("board %u set point %d", me->index, tenths);
}

void SIB_blowerSet(SibBoard* me, QActive*, std::uint8_t coil, std::uint8_t on)
{
    if (me != nullptr) UIC_TRACE("board %u coil %u %u", me->index, coil, on);
}

void SIB_readingsStore(SibBoard* me, std::int16_t actual, std::int16_t set_point, std::int16_t probe)
{
    if (me == nullptr) return;
    me->actual.store(actual);
    me->set_point.store(set_point);
    me->probe.store(probe);
}

void SIB_start(SibBoard* me, QActive*)
{
    if (me != nullptr) UIC_TRACE("board %u start", me->index);
}

void SIB_versionClear(SibBoard* me)
{
    if (me != nullptr) UIC_TRACE("board %u version cleared", me->index);
}

void SIB_versionStore(SibBoard* me)
{
    if (me != nullptr) UIC_TRACE("board %u version stored", me->index);
}
