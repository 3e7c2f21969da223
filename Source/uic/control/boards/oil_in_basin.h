#pragma once
// The oil-in-basin monitors of both vats, part of the valve-interface board
// object's unit. A vat's monitor is started and stopped through
// VIB_OutputDrive (outputs 9 and 10) in the caller's thread, counts its
// melt, preheat or ready phase down in a one-second hook of the framework's
// clock tick (slot 0 vat 0, slot 1 vat 1) and is sampled by the valve
// board's status decode in the board object's thread. Every field is an
// atomic of its own. The getters are declared in vib_board.h.

#include <cstdint>

namespace oib {

inline constexpr std::int16_t MELT_SECONDS = 360;
inline constexpr std::int16_t PREHEAT_SECONDS = 180;
inline constexpr std::int16_t READY_SECONDS = 40;
inline constexpr std::uint8_t AIR_SAMPLES = 20;   // air readings before the air flag
inline constexpr std::uint8_t RING_SAMPLES = 11;  // readings the majority counts over
inline constexpr std::uint8_t E65_AIR_READINGS = 20;
inline constexpr std::uint16_t E65_WATCH_SECONDS = 180;
inline constexpr int READY_BELOW_COOK = 15;  // the ready threshold: cook temperature - 15

// The valve board object is built: the sample rings, their indices and the
// air-sample counts := 0.
void samplesClear();
// The valve board object starts running: both running flags := 0.
void runningClear();

// Both monitors stopped and every field of theirs and of the oil-level watch
// back to its start, as in a fresh process (tests).
void reset();

// VIB_OutputDrive of a vat's monitor output with 1 and with 0.
void monitorStart(std::uint8_t vat);
void monitorStop(std::uint8_t vat);

// The per-second update of a vat, as the clock tick's hook runs it.
void secondUpdate(std::uint8_t vat);

// The status decode: the sensor readings of vat 1 (register 134) and vat 0
// (register 135) into the rings, the air and oil detection, and vat 1's
// oil-level (E65) watch, which the decode calls only while the board is
// present and vat 1's manager is in a state that allows it.
void samplesRecord(std::uint16_t right, std::uint16_t left);
void detect(std::uint16_t right, std::uint16_t left);
void e65Watch(std::uint16_t right);

// The ready threshold T of a vat in whole degrees F.
int readyThreshold(std::uint8_t vat);

}  // namespace oib
