// The manager's settings list as far as it leads to the date and time,
// language, sound and brightness screens: its rows on their pages, the
// page buttons, the sound screen prepared on the way.

#include "setting_fixture.h"

#include "params/param_ids.h"
#include "screens/settings/sound.h"
#include "screens/settings/stats_screen.h"
#include "ui/manager_settings.h"
#include "ui/screen_router.h"

#include <gtest/gtest.h>

namespace {

using ManagerSettingsTest = SettingScreenTest;

TEST_F(ManagerSettingsTest, TheRowsLeadToTheirScreensFromTheirPages)
{
    go(SCREEN_MANAGER_SETTINGS);
    for (const char* row : {"LANGUAGE", "DATE & TIME", "SOUND"}) EXPECT_TRUE(drawn(row)) << row;
    EXPECT_FALSE(drawn("BRIGHTNESS"));
    EXPECT_EQ(item(STATS_PREVIOUS_PAGE_ID), 0);
    write_png("manager_settings_page0");
    tap_id(STATS_NEXT_PAGE_ID);
    EXPECT_EQ(gManagerSettings_GetPage(), 1u);
    EXPECT_TRUE(drawn("BRIGHTNESS"));
    EXPECT_FALSE(drawn("LANGUAGE"));
    EXPECT_NE(item(STATS_PREVIOUS_PAGE_ID), 0);
    write_png("manager_settings_page1");
    tap_id(MANAGER_SETTINGS_BRIGHTNESS_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_BRIGHTNESS);

    // The manager's code starts again on page 0.
    gManagerSettings_EnterPage0();
    go(SCREEN_MANAGER_SETTINGS);
    EXPECT_EQ(gManagerSettings_GetPage(), 0u);
    EXPECT_TRUE(drawn("LANGUAGE"));
    tap_id(MANAGER_SETTINGS_DATE_TIME_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_DATE_TIME);
    go(SCREEN_MANAGER_SETTINGS);
    tap_id(MANAGER_SETTINGS_LANGUAGE_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_LANGUAGE);
}

// The sound screen shows the stored volume, prepared by the row that opens it.
TEST_F(ManagerSettingsTest, TheSoundRowPreparesTheSoundScreen)
{
    set_param(VOLUME, 4);
    go(SCREEN_MANAGER_SETTINGS);
    tap_id(MANAGER_SETTINGS_SOUND_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_SOUND);
    EXPECT_EQ(gSound_GetVolume(), 4);
    EXPECT_EQ(gSound_AppliedVolume(), 4);
}

}  // namespace
