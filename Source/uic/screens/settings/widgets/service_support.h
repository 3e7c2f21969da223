#pragma once
// Small services of the settings screens the UI glue calls: the component
// check's vat and access, the time-of-day text of the information screens,
// the manual filtration's oil-temperature area.

#include "gui/gui.h"
#include "gui/wm.h"
#include "screens/settings/diagnostics/component_check.h"
#include "screens/settings/filtration/filter_off.h"  // the filter-off test and keypad check
#include "screens/settings/filtration/manual_filtration.h"

#include <cstddef>
#include <cstdint>

// The component check: full access (all vats off) and its vat (0 none).
void gComponentCheck_SetFullAccess(std::uint8_t value);
std::uint8_t gComponentCheck_GetFullAccess();
void gComponentCheck_SetVat(std::uint32_t vat);
std::uint32_t gComponentCheck_GetVat();
// The time of day of a packed time (second | minute << 8 | hour << 16):
// "hh:mm" (":ss" with seconds), a blank, and with TIME_FORMAT not 0 the
// 12-hour hour and "AM" or "PM". The text is held until the next call.
const char* gInfo_FormatTimeOfDay(std::uint32_t packed, std::uint8_t with_seconds);

// Where the return-valve screen shows the oil temperature (the glue redraws it).
GUI_RECT gManualFiltration_GetButtonRect();
