#pragma once
// The valve-interface board. Only what the screens and the UI glue need so
// far (valve states, readings, output commands); completed with the
// valve-interface board object.

#include <cstdint>

class VibBoard;
class QActive;

VibBoard* VIB_getAO();
// The status word of valve 0..3 (1 closed, 2 open); 0 for another valve.
std::uint16_t VIB_valveStatusGet(const VibBoard* me, std::uint8_t unused, std::uint8_t valve);
// The oil temperature of a vat in tenths of a degree F.
std::int16_t VIB_oibTempGet(const VibBoard* me, std::uint8_t vat);
// The oil sensor state of a vat (2 = oil present).
std::uint8_t VIB_oibSensorStateGet(const VibBoard* me, std::uint8_t unused, std::uint8_t vat);
// The per-vat status byte and counter.
std::uint8_t VIB_vatFlagGet(std::uint8_t vat);
std::uint8_t VIB_vatCounterGet(std::uint8_t vat);
// 1 while air is detected at the oil sensor.
std::uint8_t VIB_airDetectedGet();
// Input register 143.
std::uint16_t VIB_reg143Get(const VibBoard* me);
// Queues an output command.
void VIB_OutputDrive(VibBoard* me, std::uint8_t output, std::uint8_t on, QActive* requester);

// Board communication on and the firmware version kept in the parameters.
void VIB_start(VibBoard* me, QActive* requester);
void VIB_versionClear(VibBoard* me);
void VIB_versionStore(VibBoard* me);

// The states the board reported (until the object polls the board, the
// simulator and the tests supply them).
void VIB_valveStatusStore(std::uint8_t valve, std::uint16_t status);
