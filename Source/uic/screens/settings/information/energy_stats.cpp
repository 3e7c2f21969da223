/*
 * Shows gas consumption per vat over five periods, or placeholders when the fryer is not set to
 * gas. On entry the handler sets the row labels for the stored energy type, then the shared
 * statistics screen calls back for each value. A value is read as a 64-bit count, scaled to text
 * in one buffer and then printed into the text of its vat.
 */
#include "screens/settings/information/energy_stats.h"

#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/byte_order.h"
#include "screens/settings/information/stats_screen.h"
#include "ui/ui_text.h"

#include <array>
#include <cstdio>

namespace {

constexpr std::uint32_t kGas = 0;   // ENERGY_TYPE
constexpr std::uint16_t kTextK = 313;
constexpr std::uint16_t kTextM = 1087;
constexpr std::uint16_t kTextG = 257;
constexpr std::uint16_t kTextBtu = 39;
constexpr std::uint64_t kThousand = 1000;
constexpr std::uint64_t kMillion = 1000000;
constexpr std::uint64_t kBillion = 1000000000;

// Both label lists are indexed by row number minus 1 and must keep the same order.
constexpr std::array<std::uint16_t, 5> kGasLabels = {253, 252, 255, 256, 254};
constexpr std::array<std::uint16_t, 5> kElectricLabels = {171, 170, 173, 174, 172};

std::array<char, 48> g_gas{};
StatsValueTexts g_values;

template <std::uint32_t Row>
constexpr StatsRowSpec row(const char* number)
{
    return gStats_Row<gEnergyStats_ValueText, Row>(number, kGasLabels[Row - 1]);
}
const std::array<StatsRowSpec, 5> kRows = {row<1>("1."), row<2>("2."), row<3>("3."), row<4>("4."), row<5>("5.")};

StatsScreen& energy_screen()
{
    // Bit n of a page's mask stands for row n + 1: 0x0F shows rows 1 to 4, 0x10 row 5.
    static StatsScreen s{SCREEN_ENERGY_STATISTICS, 184, kRows, {{0x0F, false, true}, {0x10, true, false}}};
    return s;
}

}  // namespace

const char* gEnergyStats_GasText(std::uint64_t count)
{
    std::uint16_t prefix = kTextK;
    std::uint64_t divisor = kThousand;
    if (count >= kBillion) {
        prefix = kTextG;
        divisor = kBillion;
    } else if (count >= kMillion) {
        prefix = kTextM;
        divisor = kMillion;
    }
    // 1999999 divided by a million gives 1 and prints as 1.00000, so the decimals are zeros.
    const auto q = static_cast<float>(count / divisor);
    std::snprintf(g_gas.data(), g_gas.size(), "%.5f%s %s", static_cast<double>(q), UI_GetText(prefix),
                  UI_GetText(kTextBtu));
    return g_gas.data();
}

const char* gEnergyStats_ValueText(std::uint32_t row, std::uint8_t vat)
{
    if (vat > 1 || row < 1 || row > kRows.size()) return "";
    // No electric unit is defined: the electric counters are not shown.
    if (NVM_paramGetValue(ENERGY_TYPE) != kGas) return STATS_NOT_AVAILABLE;
    std::array<std::uint8_t, 8> raw{};
    // The parameters lie in pairs, left vat first: row 3 of vat 1 is GAS_USAGE_FIRST + 5.
    NVM_paramGet(static_cast<ParamId>(GAS_USAGE_FIRST + 2 * (row - 1) + vat), raw.data());
    // The low word is stored first. The high word is widened before the shift, as a 32-bit value
    // cannot be shifted by 32.
    const std::uint64_t count = get_le32(raw.data()) | (static_cast<std::uint64_t>(get_le32(raw.data() + 4)) << 32);
    return g_values.print(vat, "%s", gEnergyStats_GasText(count));
}

int gEvEnergyStatsHandler(std::size_t, const UiEvent* event)
{
    if (event != nullptr && (event->code == UI_EVT_ENTER || event->code == UI_EVT_SWITCH_WITH_DATA)) {
        const bool gas = NVM_paramGetValue(ENERGY_TYPE) == kGas;
        for (std::size_t i = 0; i < kRows.size(); ++i) energy_screen().setRowText(i, gas ? kGasLabels[i] : kElectricLabels[i]);
    }
    return energy_screen().handle(event);
}

std::size_t gEnergyStats_Page() { return energy_screen().page(); }
void gEnergyStats_Reset() { energy_screen().reset(); }
