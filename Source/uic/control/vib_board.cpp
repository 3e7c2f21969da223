#include "control/vib_board.h"

#include "platform/trace.h"

#include <array>
#include <atomic>

// Until the board object exists it only holds the valve states it was given.
class VibBoard {
public:
    std::array<std::atomic<std::uint16_t>, 4> valves{};
};

namespace {
VibBoard g_board;
}  // namespace

VibBoard* VIB_getAO() { return &g_board; }

std::uint16_t VIB_valveStatusGet(const VibBoard* me, std::uint8_t, std::uint8_t valve)
{
    if (me == nullptr || valve >= me->valves.size()) return 0;
    return me->valves[valve].load();
}

std::int16_t VIB_oibTempGet(const VibBoard*, std::uint8_t) { return 0; }
std::uint8_t VIB_oibSensorStateGet(const VibBoard*, std::uint8_t, std::uint8_t) { return 0; }
std::uint8_t VIB_vatFlagGet(std::uint8_t) { return 0; }
std::uint8_t VIB_vatCounterGet(std::uint8_t) { return 0; }
std::uint8_t VIB_airDetectedGet() { return 0; }
std::uint16_t VIB_reg143Get(const VibBoard*) { return 0; }

void VIB_OutputDrive(VibBoard*, std::uint8_t output, std::uint8_t on, QActive*)
{
    UIC_TRACE("valve board output %u %u", output, on);
}

void VIB_valveStatusStore(std::uint8_t valve, std::uint16_t status)
{
    if (valve < g_board.valves.size()) g_board.valves[valve].store(status);
}

void VIB_start(VibBoard*, QActive*) { UIC_TRACE("valve board start"); }

void VIB_versionClear(VibBoard*) { UIC_TRACE("valve board version cleared"); }

void VIB_versionStore(VibBoard*) { UIC_TRACE("valve board version stored"); }
