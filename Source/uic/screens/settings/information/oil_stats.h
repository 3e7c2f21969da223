#pragma once
// OIL STATISTICS (28): per-vat figures since the last oil disposal, the
// current oil life and the oil dragout estimated from the auto top-off
// time; ROTATE SHORTENING (133), the oil-rotation option; OIL DRAGOUT (102),
// the dragout flow and its adjustment. GUI task only.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

int gEvOilStatsHandler(std::size_t size, const UiEvent* event);          // 28
int gEvRotateShorteningHandler(std::size_t size, const UiEvent* event);  // 133
int gEvOilDragoutHandler(std::size_t size, const UiEvent* event);        // 102

// SCREEN_OIL_STATISTICS back to page 1; the page shown (0 = page 1).
void gOilStats_Init();
std::size_t gOilStats_Page();
// Calendar days from the vat's last disposal date to today, modulo 65536
// (no disposal recorded counts from the last day of 1999).
std::uint16_t gOilStats_DaysSinceDispose(std::uint8_t vat);
// The dragout text of a number of top-off seconds: flow x adjust x seconds
// / 6 000 000 pounds, "%.3f lbs".
const char* gOilStats_DragoutText(std::uint32_t seconds);
// The value texts of row 1..10, vat 0 or 1.
const char* gOilStats_ValueText(std::uint32_t row, std::uint8_t vat);

// A confirmed keypad entry for purpose 52 (FLOW, 100..4000, 1..4
// characters) or 53 (FLOW ADJUST, 10..200, 1..5 characters): stored with
// the setting-changed notice and sent to the other boards; 1 when stored,
// else 0 and nothing stored or sent.
int gOilDragout_SetFromKeypad(std::int32_t purpose, std::int32_t value, const char* entry);

// Every screen back to its start (tests and start-up).
void gOilStats_Reset();
