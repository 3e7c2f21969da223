/*
 * Shows the cooks and disposes of each vat, the date of the last reset and one counter for the
 * whole fryer. On entry the handler picks the rows that fit this board's node, then the shared
 * statistics screen asks for each cell by row and vat. Texts go into a buffer per vat, and the
 * fryer-wide rows answer only for vat 1.
 */
#include "screens/settings/information/fresh_oil.h"

#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/rtc.h"
#include "screens/settings/information/stats_screen.h"
#include "screens/settings/widgets/time_of_day.h"

#include <array>
#include <cstdio>

namespace {

constexpr std::uint16_t kTitle = 623;

// The numbers are the rows asked for in gFreshOil_ValueText and must follow the order of kRows.
enum Row : std::uint32_t { kCooks = 1, kDisposes = 2, kResetDate = 3, kCounter = 4 };

// Per vat (left, right) where a row has a counter per vat.
constexpr std::array<ParamId, 2> kCookCounters = {FRESH_OIL_COOKS_LEFT, FRESH_OIL_COOKS_RIGHT};
constexpr std::array<ParamId, 2> kDisposeCounters = {FRESH_OIL_DISPOSES_LEFT, FRESH_OIL_DISPOSES_RIGHT};

StatsValueTexts g_values;

// The reset date and the counter are the fryer's, shown in the right column.
const std::array<StatsRowSpec, 4> kRows = {
    gStats_Row<gFreshOil_ValueText, kCooks>("1.", 626),
    gStats_Row<gFreshOil_ValueText, kDisposes>("2.", 627),
    gStats_RightRow<gFreshOil_ValueText, kResetDate>("3.", 629),
    gStats_RightRow<gFreshOil_ValueText, kCounter>("4.", 624),
};
constexpr std::uint32_t kAllRows = 0x0F;
// Bits 0 to 2 are rows 1 to 3, so the counter in bit 3 is left out.
constexpr std::uint32_t kWithoutCounter = 0x07;

StatsScreen& screen()
{
    static StatsScreen s{SCREEN_FRESH_OIL, kTitle, kRows, {{kAllRows, false, false}}};
    return s;
}

const char* reset_date(char* out, std::size_t size)
{
    std::array<std::uint8_t, 8> date{};  // day, month, year since 2000
    std::array<std::uint8_t, 8> time{};  // second, minute, hour
    NVM_paramGet(OIL_CHANGE_RESET_DATE, date.data());
    NVM_paramGet(OIL_CHANGE_RESET_TIME, time.data());
    const std::uint32_t packed = rtc_pack_time(time[0], time[1], time[2]);
    const bool month_first = NVM_paramGetValue(DATE_FORMAT) == DATE_FORMAT_MONTH_FIRST;
    // Day and month are padded to two digits. 5 March 2024 begins 03-05-24 with the month first
    // and 05-03-24 otherwise, followed by the time.
    std::snprintf(out, size, "%.2d-%.2d-%d %s", month_first ? date[1] : date[0], month_first ? date[0] : date[1],
                  date[2], gInfo_FormatTimeOfDay(packed, 0));
    return out;
}

}  // namespace

const char* gFreshOil_ValueText(std::uint32_t row, std::uint8_t vat)
{
    // Also keeps the index into the counter pairs below within its two entries.
    if (vat > 1) return "";
    switch (row) {
    case kCooks:
        return g_values.print(vat, "%u", static_cast<unsigned>(NVM_paramGetValue(kCookCounters[vat])));
    case kDisposes:
        return g_values.print(vat, "%u", static_cast<unsigned>(NVM_paramGetValue(kDisposeCounters[vat])));
    case kResetDate:
        return vat == 1 ? reset_date(g_values.data(vat), g_values.size()) : "";
    case kCounter:
        if (vat != 1) return "";
        return g_values.print(vat, "%u", static_cast<unsigned>(NVM_paramGetValue(FRESH_OIL_COUNTER)));
    default:
        return "";
    }
}

int gEvFreshOilHandler(std::size_t, const UiEvent* event)
{
    if (event != nullptr && (event->code == UI_EVT_ENTER || event->code == UI_EVT_SWITCH_WITH_DATA)) {
        const bool master = NVM_paramGetValue(UI_NODE_ID) == UI_NODE_MASTER;
        // Set before the screen handles the entry, so that it is built with the right rows: only
        // the master shows the counter.
        screen().setPages({{master ? kAllRows : kWithoutCounter, false, false}});
    }
    return screen().handle(event);
}

void gFreshOil_Reset() { screen().reset(); }
