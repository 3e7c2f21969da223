#include "control/vib_board.h"

// No valve-interface board object or monitor exists yet: every reading is 0
// (no short melt cycle, no count, no threshold).
VibBoard* VIB_getAO() { return nullptr; }

std::uint16_t VIB_valveStatusGet(VibBoard* /*vib*/, std::uint8_t /*valve*/) { return 0; }

std::uint16_t VIB_aifTempGet(VibBoard* /*vib*/, std::uint8_t /*vat*/) { return 0; }

std::uint8_t VIB_boardMissingGet() { return 0; }

std::uint8_t VIB_e37FlagGet(std::uint8_t /*vat*/, VibBoard* /*vib*/) { return 0; }

std::uint16_t VIB_reg142Get() { return 0; }

std::uint8_t VIB_statusByte0Get() { return 0; }

std::uint8_t VIB_statusByte1Get() { return 0; }

std::uint8_t VIB_statusByte2Get() { return 0; }

std::uint8_t VIB_oibSensorStateGet(VibBoard* /*vib*/, std::uint8_t /*vat*/) { return 0; }

std::uint8_t VIB_vatFlagGet(VibBoard* /*vib*/, std::uint8_t /*vat*/) { return 0; }

std::uint8_t VIB_shortMeltCycleGet() { return 0; }

std::int16_t VIB_oibTimeCountGet(std::uint8_t) { return 0; }

std::int16_t VIB_meltThresholdGet(std::uint8_t) { return 0; }
