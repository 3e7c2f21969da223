#pragma once
// The statistics and information screens under test: the started screen
// framework on the home screen, a clock (not running) set by hand, a full
// or split fryer, and helpers to open a screen by id, press and release its
// widgets and read what it drew.

#include "uic/ui/ui_fixture.h"

#include "control/clock/clock_ao.h"
#include "control/boards/sib_board.h"
#include "control/boards/vib_board.h"
#include "gui/test_view.h"

#include <cstdint>
#include <string>
#include <vector>

// The statistics and information screens back at their start.
void reset_stats_screens();

class StatsTest : public UiHomeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    static void set_clock(std::uint8_t day, std::uint8_t month, std::uint8_t year, std::uint8_t hour = 14,
                          std::uint8_t minute = 25);
    static void fryer(bool split);
    static void go(ScreenId screen);
    static WM_HWIN item(int id);
    static void tap_id(int id);
    static void press_id(int id);
    static void release_id(int id);
    static bool drawn(const std::string& text);
    // Texts drawn on one row band (screen y of its middle, +-30).
    static std::vector<std::string> texts_at(int y);
    static std::vector<std::string> texts();
};

// The same with the heating and valve boards' objects taking the commands'
// posts (no Modbus behind them) and every valve reported closed.
class FilterBoardsTest : public StatsTest {
protected:
    void SetUp() override;

    static constexpr std::uint16_t kClosed = 1;
    static constexpr std::uint16_t kOpened = 2;
    // The status a valve reports.
    void valve(std::uint8_t v, std::uint16_t state);

    SibBoard sib0_{0, nullptr};
    SibBoard sib1_{1, nullptr};
    VibBoard vib_{nullptr};
};
