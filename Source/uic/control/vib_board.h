#pragma once
// The valve-interface board object and its oil-in-basin monitors. Only what
// the heating-control board object and the CAN messages read so far;
// completed with the valve-interface board.

#include <cstdint>

class VibBoard;

// The object; nullptr while it is not built.
VibBoard* VIB_getAO();

// Status of valve 0..3 (0 drain valve, 1 return valve 1, 2 return valve 4,
// 3 return valve 3): 1 closed, 2 open; 0 for other values.
std::uint16_t VIB_valveStatusGet(VibBoard* vib, std::uint8_t valve);
// The AIF probe temperature of vat 0 or 1, tenths of a degree F; 0 for other
// vats.
std::uint16_t VIB_aifTempGet(VibBoard* vib, std::uint8_t vat);
// 1 while the board is missing.
std::uint8_t VIB_boardMissingGet();
// The AIF probe fault flag of vat 1; 0 for vat 0.
std::uint8_t VIB_e37FlagGet(std::uint8_t vat, VibBoard* vib);
// Register 142: 0 while the board reports no valve data.
std::uint16_t VIB_reg142Get();
// The three status bytes the CAN messages carry.
std::uint8_t VIB_statusByte0Get();
std::uint8_t VIB_statusByte1Get();
std::uint8_t VIB_statusByte2Get();
// The oil-in-basin sensor state of a vat while its monitor runs (1 air, 2
// oil), else 0.
std::uint8_t VIB_oibSensorStateGet(VibBoard* vib, std::uint8_t vat);
// The vat's confirmed-air flag; 0 for other vats.
std::uint8_t VIB_vatFlagGet(VibBoard* vib, std::uint8_t vat);

// The short melt cycle flag, shared by both vats.
std::uint8_t VIB_shortMeltCycleGet();
// The oil-in-basin monitor's seconds left, of vat 1 when the selector is not
// 0, else of vat 0.
std::int16_t VIB_oibTimeCountGet(std::uint8_t selector);
// The melt threshold T in whole degrees F, chosen the same way.
std::int16_t VIB_meltThresholdGet(std::uint8_t selector);
