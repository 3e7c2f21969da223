/*
 * Checks a filtration time typed on the keypad and stores it. The purpose selects a table row, the
 * number and its text must both pass, and only then is the parameter written and the send flag
 * raised.
 */
#include "screens/settings/flush_times.h"

#include "can/can_send.h"
#include "params/param_db.h"
#include "params/param_ids.h"

#include <array>
#include <cstring>

namespace {

constexpr std::uint32_t kMost = 5999;
constexpr std::uint32_t kLeastOneValve = 5;
constexpr std::uint32_t kLeastMoreValves = 100;
constexpr std::uint32_t kLeastScrapePad = 15;
constexpr std::uint8_t kPurposeScrapePad = 84;

struct FlushRow {
    std::uint8_t purpose;
    ParamId parameter;
    std::uint8_t setting;
    std::size_t max_chars;
    bool part2;  // also sent with the second filter-time message
};
constexpr std::array<FlushRow, 6> kRows = {{
    {41, POLISH_TIME, 144, 4, false},
    {42, BOILOUT_TIME, 145, 5, false},
    {43, AUTO_FILTER_FLUSH_TIME, 146, 4, false},
    {44, CLEAN_FILTER_FLUSH_TIME, 147, 4, false},
    {73, OQS_FILTER_FLUSH_TIME, 148, 4, true},
    {kPurposeScrapePad, SCRAPE_PAD_TIME, 101, 4, true},
}};

std::uint8_t g_page = 0;

}  // namespace

void gFlushTimes_ShowFirstPage() { g_page = 0; }
std::uint8_t gFlushTimes_Page() { return g_page; }

std::uint8_t gFlushTimes_SetFromKeypad(std::uint8_t purpose, std::uint32_t value, const char* entry)
{
    const FlushRow* row = nullptr;
    for (const FlushRow& r : kRows) {
        if (r.purpose == purpose) row = &r;
    }
    if (row == nullptr) return 0;
    // 15 s is the floor for the scrape pad time whatever the number of valves. For the other
    // purposes the valve count decides: 60 is accepted with one return valve and refused with two,
    // as it is below 100.
    std::uint32_t least = kLeastScrapePad;
    if (purpose != kPurposeScrapePad) {
        least = NVM_paramGetValue(RETURN_VALVES_NUMBER) == 1 ? kLeastOneValve : kLeastMoreValves;
    }
    if (value < least || value > kMost) return 0;
    // The null test comes first because the comparisons read the text.
    if (entry == nullptr || entry[0] == '\0' || std::strcmp(entry, "INVALID") == 0) return 0;
    if (std::strlen(entry) > row->max_chars) return 0;
    // The limits above keep the value at 5999 or less, so the cut to 16 bits loses nothing.
    const auto v = static_cast<std::uint16_t>(value);
    NVM_paramSetNotify16(row->parameter, &v, row->setting);
    if (row->part2) CAN_Send_FilterTimePart2Param_Cmd();
    NVM_paramSetValue(FILTER_TIMES_SEND_PENDING, 1);
    return 1;
}
