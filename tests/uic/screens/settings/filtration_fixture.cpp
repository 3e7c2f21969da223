/*
 * Puts the screen modules back to their start before each test, zeroes the stored filter-off table
 * and clears can_ last, so that a test sees only its own traffic. The two window helpers work on
 * the same stored table, 96 bytes holding 12 windows of four 16-bit values.
 */
#include "filtration_fixture.h"

#include "params/param_db.h"
#include "params/param_ids.h"
#include "screens/settings/filtration/clean_screen.h"
#include "screens/settings/service/connectivity.h"
#include "screens/settings/filtration/filter_off.h"
#include "screens/settings/filtration/filtration_settings.h"
#include "screens/settings/filtration/night_filter.h"

void FiltrationTest::SetUp()
{
    SettingScreenTest::SetUp();
    gFilterOffSettings_Reset();
    gFiltrationSettings_Reset();
    gNightFilter_Reset();
    gCleanScreen_Reset();
    gConnectivity_Reset();
    std::array<std::uint8_t, 96> zero{};
    NVM_paramSet(FILTER_OFF_TIME_TABLE, zero.data());
    can_.clear();
}

void FiltrationTest::set_window(std::size_t w, const std::array<std::uint16_t, 4>& values)
{
    std::array<std::uint8_t, 96> bytes{};
    // The table is one parameter, so it is read whole first; writing without this would zero the
    // other windows.
    NVM_paramGet(FILTER_OFF_TIME_TABLE, bytes.data());
    for (std::size_t i = 0; i < 4; ++i) {
        // Low byte first: value 1 of window 2 is at (2 * 4 + 1) * 2 = 18 and 19. w must stay below
        // 12.
        bytes[(w * 4 + i) * 2] = static_cast<std::uint8_t>(values[i] & 0xFF);
        bytes[(w * 4 + i) * 2 + 1] = static_cast<std::uint8_t>(values[i] >> 8);
    }
    NVM_paramSet(FILTER_OFF_TIME_TABLE, bytes.data());
}

std::array<std::uint16_t, 4> FiltrationTest::stored_window(std::size_t w)
{
    std::array<std::uint8_t, 96> bytes{};
    NVM_paramGet(FILTER_OFF_TIME_TABLE, bytes.data());
    std::array<std::uint16_t, 4> out{};
    for (std::size_t i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint16_t>(bytes[(w * 4 + i) * 2] | bytes[(w * 4 + i) * 2 + 1] << 8);
    return out;
}
