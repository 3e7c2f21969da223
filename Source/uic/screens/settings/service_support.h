#pragma once
// Small services of the settings screens the UI glue calls: the component
// check's vat and access, the time-of-day text of the
// information screens, the manual filtration's button area. Only what the
// glue and the status bar need so far; completed with those screens.

#include "gui/gui.h"
#include "gui/wm.h"
#include "screens/settings/filter_off.h"  // the filter-off test and keypad check

#include <cstddef>
#include <cstdint>

// The component check: full access (all vats off) and its vat (0 none).
void gComponentCheck_SetFullAccess(std::uint8_t value);
std::uint8_t gComponentCheck_GetFullAccess();
void gComponentCheck_SetVat(std::uint32_t vat);
std::uint32_t gComponentCheck_GetVat();
// 1 while a component-check request waits for the filtration machine; until
// the component check exists none does.
std::uint8_t gComponentCheck_IsRequestPending();
// The id of the component check's close-all-valves timer (0 none); until the
// component check screen exists none runs.
std::uint8_t gComponentCheck_GetCloseTimer();
// The time of day of a packed time (second | minute << 8 | hour << 16):
// "hh:mm" (":ss" with seconds), a blank, and with TIME_FORMAT not 0 the
// 12-hour hour and "AM" or "PM". The text is held until the next call.
const char* gInfo_FormatTimeOfDay(std::uint32_t packed, std::uint8_t with_seconds);

// The screen rectangle of the manual filtration's valve buttons.
GUI_RECT gManualFiltration_GetButtonRect();
// The manual-filtration screen's return-valve screen (the busy flag is in
// manual_filtration.h). A stand-in until the manual-filtration screen is
// built: the screen switch is traced.
void gManualFiltration_ShowReturnValveScreen();
