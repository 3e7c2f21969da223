#pragma once
// The heating-control board (SIB) objects, one per vat. Only the readings the
// CAN messages send so far; completed with the heating-control board object.
// Temperatures are tenths of a degree F.

#include <cstdint>

class SibBoard;

// The object of a vat; nullptr while it is not built.
SibBoard* SIB_getAO(std::uint8_t vat);

// Reads, from any thread; 0 without an object.
std::uint16_t SIB_actualTempGet(SibBoard* sib);
std::uint16_t SIB_probeTempGet(SibBoard* sib);
std::uint16_t SIB_alarmValueGet(SibBoard* sib);
std::uint8_t SIB_heatRelayGet(SibBoard* sib);
// The set point last written to the board.
std::uint16_t SIB_setPointGet(SibBoard* sib);
