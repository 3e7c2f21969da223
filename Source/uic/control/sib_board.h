#pragma once
// The heating-control boards (one per vat). Only what the screens and the UI
// glue need so far (the readings and the set-point write); completed with the
// heating-control board object.

#include "qf/qf_event.h"

#include <cstdint>

class SibBoard;
class QActive;

// The board of a vat id (0 or 1; a one-vat fryer's is 1); nullptr otherwise.
SibBoard* SIB_getAO(std::uint8_t vat);
// Readings in tenths of a degree F: the vat temperature, the set point last
// written and the second (top-off) probe.
std::int16_t SIB_actualTempGet(const SibBoard* me);
std::int16_t SIB_setPointGet(const SibBoard* me);
std::int16_t SIB_probeTempGet(const SibBoard* me);
// 1 once the temperature went above 299.9 F.
std::uint8_t SIB_hotReachedGet(const SibBoard* me);
// 1 while the left / right board does not answer.
std::uint8_t SIB_commFailLeftGet();
std::uint8_t SIB_commFailRightGet();
// Queues the set-point write (tenths of a degree F; 0 switches heating off).
void SIB_setPointWrite(SibBoard* me, QActive* requester, std::int16_t tenths);
// Queues a coil write.
void SIB_blowerSet(SibBoard* me, QActive* requester, std::uint8_t coil, std::uint8_t on);

// Board communication on (requester) and the firmware version kept in the
// parameters: cleared, or stored from the board.
void SIB_start(SibBoard* me, QActive* requester);
void SIB_versionClear(SibBoard* me);
void SIB_versionStore(SibBoard* me);

// The readings the board reported (until the object polls the board, the
// simulator and the tests supply them).
void SIB_readingsStore(SibBoard* me, std::int16_t actual, std::int16_t set_point, std::int16_t probe);
