#pragma once
// FRESH OIL (82): the fresh-oil counters kept by the oil record (cooks and
// disposals per vat since the last reset, the reset's date and time, the
// fresh-oil counter). The counter row is the master board's only (node 0).
// GUI task only.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

int gEvFreshOilHandler(std::size_t size, const UiEvent* event);

// The value texts: row 1 cooks, 2 disposals (vat 0 left, 1 right), 3 the
// reset date and time of day, 4 the counter ("" for a row or vat that has
// no value).
const char* gFreshOil_ValueText(std::uint32_t row, std::uint8_t vat);
// Forgets the widgets (tests and start-up).
void gFreshOil_Reset();
