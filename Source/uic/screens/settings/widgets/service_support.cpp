/*
 * Keeps the component check's vat and access values in atomics, turns a packed time into display
 * text, and gives a fixed screen rectangle. Each atomic is read and written whole, but the two are
 * not updated together as a pair. The formatted text lives in one static buffer, so a caller that
 * needs it past the next call must copy it.
 */
#include "screens/settings/widgets/service_support.h"

#include "params/param_ids.h"
#include "platform/trace.h"
#include "ui/ui_text.h"

#include <atomic>
#include <cstdio>

namespace {
constexpr std::uint32_t kTwentyFourHours = 0;  // TIME_FORMAT
constexpr unsigned kNoon = 12;
constexpr std::uint16_t kTextAm = 17;
constexpr std::uint16_t kTextPm = 427;
char g_time[32] = "";
std::atomic<std::uint8_t> g_full_access{0};
std::atomic<std::uint32_t> g_vat{0};
}  // namespace

void gComponentCheck_SetFullAccess(std::uint8_t value) { g_full_access.store(value); }
std::uint8_t gComponentCheck_GetFullAccess() { return g_full_access.load(); }
void gComponentCheck_SetVat(std::uint32_t vat) { g_vat.store(vat); }
std::uint32_t gComponentCheck_GetVat() { return g_vat.load(); }

const char* gInfo_FormatTimeOfDay(std::uint32_t packed, std::uint8_t with_seconds)
{
    const unsigned second = packed & 0xFFU;
    const unsigned minute = (packed >> 8) & 0xFFU;
    unsigned hour = (packed >> 16) & 0xFFU;
    const char* suffix = "";
    if (NVM_paramGetValue(TIME_FORMAT) != kTwentyFourHours) {
        suffix = UI_GetText(hour >= kNoon ? kTextPm : kTextAm);
        // Remainder 0 shows as 12: hour 0 gives 12 AM, 12 gives 12 PM, and 15 gives 3 PM.
        hour = hour % kNoon == 0 ? kNoon : hour % kNoon;
    }
    if (with_seconds != 0) {
        std::snprintf(g_time, sizeof g_time, "%02u:%02u:%02u %s", hour, minute, second, suffix);
    } else {
        std::snprintf(g_time, sizeof g_time, "%02u:%02u %s", hour, minute, suffix);
    }
    return g_time;
}

GUI_RECT gManualFiltration_GetButtonRect() { return GUI_RECT{540, 360, 595, 385}; }
