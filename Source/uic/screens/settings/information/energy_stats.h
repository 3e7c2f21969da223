#pragma once
// ENERGY STATISTICS (29): each vat's energy consumption of the last hour,
// day, week, year and in total, gas counts in BTU with a decimal prefix.
// GUI task only.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

int gEvEnergyStatsHandler(std::size_t size, const UiEvent* event);

// "%.5f%s BTU" of a gas count: K below 1 000 000, M up to 999 999 999, G
// above; the count is divided in whole numbers first.
const char* gEnergyStats_GasText(std::uint64_t count);
// The value text of row 1..5, vat 0 or 1 ("---" on an electric fryer).
const char* gEnergyStats_ValueText(std::uint32_t row, std::uint8_t vat);
// The page shown (0 = page 1); back to page 1 (tests and start-up).
std::size_t gEnergyStats_Page();
void gEnergyStats_Reset();
