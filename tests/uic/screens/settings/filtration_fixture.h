#pragma once
// The filtration settings, filter-off, night filter, cleaning and
// connectivity screens under test: the setting screens' fixture with these
// modules at their start, and the stored filter-off table by window.

#include "setting_fixture.h"

#include <array>
#include <cstdint>

class FiltrationTest : public SettingScreenTest {
protected:
    void SetUp() override;

    // Writes / reads the stored table's window w {start h, start m, end h, end m}.
    static void set_window(std::size_t w, const std::array<std::uint16_t, 4>& values);
    static std::array<std::uint16_t, 4> stored_window(std::size_t w);
};
