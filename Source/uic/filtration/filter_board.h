#pragma once
// The filter-board active object. Only what the CAN side, the vat managers
// and the main supervisor need so far; completed with the filter-board
// object.

#include "qf/qf.h"

#include <cstdint>

// The object; nullptr before it is built.
QActive* FIB_GetAO();
// Posts the start event: the idle object looks for the filter board.
void FIB_start();
// The vat the filter board serves now: 0 or 1, 2 for none.
std::uint8_t FIB_activeVatGet(QActive* me);
// 1 once the filter board answered the start-up poll, 0 after the object
// returned to idle.
std::uint8_t FIB_isPresent(QActive* me);
// The "Duplicate unit found" flag.
std::uint8_t FIB_isDuplicateUnit();
// 1 after the filter board asked to close the dispose valve, 0 after it asked
// to open it.
std::uint8_t FIB_disposeValveClosedGet(QActive* me);
// Vat 0 or 1: 1 once the return-valve state change of that vat reached the
// object; 0 for any other vat. A stand-in until the object is built.
std::uint8_t FIB_returnDoneGet(std::uint8_t vat);
