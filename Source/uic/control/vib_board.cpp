#include "control/vib_board.h"

// Until the monitors exist: no short melt cycle, no count, no threshold.
std::uint8_t VIB_shortMeltCycleGet() { return 0; }

std::int16_t VIB_oibTimeCountGet(std::uint8_t) { return 0; }

std::int16_t VIB_meltThresholdGet(std::uint8_t) { return 0; }
