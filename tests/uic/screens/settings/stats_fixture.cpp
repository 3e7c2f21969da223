/*
 * Puts the statistics and information screens into a known state for each test and drives them
 * through their widgets. Set-up starts the home screen, sets the clock by hand, resets the
 * screens' own state and chooses a full fryer; tear-down returns to the home screen before the
 * base class closes down. The helpers that switch, press or release run the pending GUI work
 * before they return, so a test can read the drawn texts straight away. The boards fixture adds
 * started board objects on top.
 */
#include "stats_fixture.h"

#include "control/boards/vib_registers.h"
#include "params/param_ids.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/settings/information/energy_stats.h"
#include "screens/settings/information/filter_stats.h"
#include "screens/settings/information/fresh_oil.h"
#include "screens/settings/information/information.h"
#include "screens/settings/information/oil_stats.h"
#include "screens/settings/information/report_card.h"
#include "ui/screen_router.h"

#include <gtest/gtest.h>

void reset_stats_screens()
{
    gFilterStats_Reset();
    gInformation_Reset();
    gOilStats_Reset();
    gEnergyStats_Reset();
    gFreshOil_Reset();
    gReportCard_Reset();
}

void StatsTest::SetUp()
{
    UiHomeTest::SetUp();
    RTC_init();
    set_clock(10, 3, 26);
    reset_stats_screens();
    fryer(false);
}

void StatsTest::TearDown()
{
    UI_SwitchScreen(SCREEN_HOME);
    exec();
    UiHomeTest::TearDown();
}

void StatsTest::set_clock(std::uint8_t day, std::uint8_t month, std::uint8_t year, std::uint8_t hour, std::uint8_t minute)
{
    // The weekday is worked out from the date, so a test cannot set a clock whose day and weekday
    // disagree. Seconds start at 0.
    RTC_getAO()->setClock(ClockRecord{0, minute, hour, day, month, year, RTC_weekdayOf(day, month, year)});
}

void StatsTest::fryer(bool split)
{
    // The layout is reloaded after the parameter is written, so that the lane code takes up the
    // new size.
    set_param(VAT_LIB_SIZE, split ? 1 : 0);
    gLaneConf_LoadVatType();
}

void StatsTest::go(ScreenId screen)
{
    UI_SwitchScreen(screen);
    exec();
    // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
    ASSERT_EQ(UI_GetCurrentScreen(), screen);
}

WM_HWIN StatsTest::item(int id) { return WM_GetDialogItem(main_window(), id); }

void StatsTest::tap_id(int id) { tap_item(main_window(), id); }

// Press and release are separate so that a test can hold a button down between them.
void StatsTest::press_id(int id)
{
    const WM_HWIN w = item(id);
    ASSERT_NE(w, 0) << "no widget " << id;
    const GUI_POINT c = centre_of(w);
    press(c.x, c.y);
    exec();
}

void StatsTest::release_id(int id)
{
    const WM_HWIN w = item(id);
    ASSERT_NE(w, 0) << "no widget " << id;
    const GUI_POINT c = centre_of(w);
    release(c.x, c.y);
    exec();
}

bool StatsTest::drawn(const std::string& text) { return GUI_TestView_FindText(text.c_str(), nullptr); }

std::vector<std::string> StatsTest::texts_at(int y)
{
    std::vector<std::string> out;
    for (const GUI_DrawnText& t : GUI_TestView_TextsIn(GUI_RECT{0, y - 30, 799, y + 30})) out.push_back(t.text);
    return out;
}

std::vector<std::string> StatsTest::texts()
{
    std::vector<std::string> out;
    for (const GUI_DrawnText& t : GUI_TestView_Texts()) out.push_back(t.text);
    return out;
}

void FilterBoardsTest::SetUp()
{
    StatsTest::SetUp();
    audio_fw_->start(sib0_, 3, 60);
    audio_fw_->start(sib1_, 4, 60);
    audio_fw_->start(vib_, 5, 60);
    // The board objects' start-up is let finish before the valve states are written as closed.
    audio_fw_->settle();
    for (std::uint8_t v = 0; v < 4; ++v) valve(v, kClosed);
}

void FilterBoardsTest::valve(std::uint8_t v, std::uint16_t state) { vib_.imageSet(vib::REG_VALVE_STATUS + v, state); }
