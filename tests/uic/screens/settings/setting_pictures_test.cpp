// Pictures of every screen of the date and time, language, display, sound and
// vat tuning settings, for a person to look at; and every screen drawn with
// the stored values a settings file or a CAN message could leave out of range.

#include "setting_fixture.h"

#include "params/factory_defaults.h"
#include "params/param_ids.h"
#include "params/record_access.h"
#include "screens/settings/clock_language/date_time.h"
#include "screens/settings/clock_language/language.h"
#include "screens/settings/manager/screen_saver.h"
#include "screens/settings/manager/sound.h"
#include "screens/settings/information/stats_screen.h"
#include "screens/settings/diagnostics/vat_tuning.h"
#include "ui/screen_router.h"
#include "ui/ui_text.h"

#include <gtest/gtest.h>

namespace {

// Adds a way to tap inside the set date screen, whose buttons belong to a child window and are
// looked up there instead of in the main window.
class SettingPictures : public SettingScreenTest {
protected:
    static void tap_child(int id)
    {
        tap_widget(WM_GetDialogItem(gDate_GetChildWindow(), id));
        exec();
    }
};

TEST_F(SettingPictures, DateTimeLanguageDisplaySoundAndTuning)
{
    // Fixed clock and settings, so that the pictures come out the same on every run.
    set_clock(25, 3, 24, 14, 25);
    set_param(TIME_FORMAT, TIME_FORMAT_PM);
    set_param(DATE_FORMAT, 1);
    set_param(DST_ON_OFF, 1);
    set_param(DST_START_MONTH, 3);
    set_param(DST_START_SUNDAY, 2);
    set_param(DST_END_MONTH, 11);
    set_param(DST_END_SUNDAY, 1);
    set_param(BRIGHTNESS, 80);
    set_param(VOLUME, 6);
    set_param(TONE, 2);
    set_param(PRIMARY_LANGUAGE, 7);
    set_param(VAT_TUNING_ID, 2);
    // The default records are written before the name is set; the other way round they would
    // overwrite it.
    NVM_vatLibDefaultsInit();
    const char name[17] = "ELECTRIC FULL";  // the record's name, under the list's title
    NVM_vatLibFieldSet(1, 2, name);
    set_param(MELT_BAND_TOP, 180);
    set_param(TEMPERATURE_MODE, 1);

    go(SCREEN_DATE_TIME);
    picture("date_time");
    tap_id(DATE_SET_TIME_ID);
    picture("set_time");
    go(SCREEN_SET_DATE);
    picture("set_date_lower_half");
    tap_child(DATE_UPPER_HALF_ID);
    picture("set_date_upper_half");
    go(SCREEN_DST_SETUP);
    picture("dst_setup");
    tap_id(DST_ON_OFF_ROW_ID);
    picture("dst_on_off");
    // The tap on the on/off row left the setup screen, so it is opened again to reach its second
    // row.
    go(SCREEN_DST_SETUP);
    tap_id(DST_SETTINGS_ROW_ID);
    picture("dst_settings");

    go(SCREEN_LANGUAGE);
    picture("language");
    tap_id(LANGUAGE_PRIMARY_ID);
    // Pages count from 1, and the next button is tapped only while another page follows, so the
    // loop ends on the last picture.
    for (int page = 1; page <= LANGUAGE_PAGES; ++page) {
        picture("language_list_p" + std::to_string(page));
        if (page < LANGUAGE_PAGES) tap_id(STATS_NEXT_PAGE_ID);
    }

    go(SCREEN_BRIGHTNESS);
    picture("brightness");
    set_param(BYPASSBUTTONENABLE_TYPE, 0);
    // Prepared after the parameter is stored and before the screen opens, so the picture shows the
    // value set here.
    gBypassButtonDisplay_Prepare();
    go(SCREEN_BYPASS_BUTTON_DISPLAY);
    picture("bypass_button_display");
    gSound_Prepare();
    go(SCREEN_SOUND);
    picture("sound");

    // Puts the list back to its first page, which the page numbers in the picture names depend on.
    gVatTuning_ResetView();
    go(SCREEN_VAT_TUNING);
    for (int page = 1; page <= VAT_TUNING_PAGES; ++page) {
        picture("vat_tuning_p" + std::to_string(page));
        if (page < VAT_TUNING_PAGES) tap_id(STATS_NEXT_PAGE_ID);
    }
    // The idle and cook screen shows the offset selected here, so the selection comes before the
    // screen is opened.
    gVatTuning_SetOffsetSelector(VAT_TUNING_IDLE_OFFSET);
    go(SCREEN_VAT_TUNING_IDLE_COOK);
    picture("vat_tuning_idle_cook");
}

// The longest words of the ten languages on the same screens.
TEST_F(SettingPictures, InEveryLanguage)
{
    set_clock(25, 3, 24, 14, 25);
    NVM_vatLibDefaultsInit();
    for (std::uint8_t language = 0; language < UI_LANGUAGE_COUNT; ++language) {
        // Storing the number alone does not change the words; the load that follows brings in the
        // texts of that language.
        set_param(CURRENT_LANGUAGE, language);
        UI_LoadLanguage();
        const std::string suffix = "_lang" + std::to_string(language);
        go(SCREEN_DATE_TIME);
        picture("date_time" + suffix);
        go(SCREEN_SET_TIME);
        picture("set_time" + suffix);
        go(SCREEN_SET_DATE);
        picture("set_date" + suffix);
        gVatTuning_ResetView();
        go(SCREEN_VAT_TUNING);
        for (int page = 1; page <= VAT_TUNING_PAGES; ++page) {
            picture("vat_tuning_p" + std::to_string(page) + suffix);
            if (page < VAT_TUNING_PAGES) tap_id(STATS_NEXT_PAGE_ID);
        }
        gDST_SetEnableMode(1);  // the four settings rows
        go(SCREEN_DST_ENABLE);
        picture("dst_settings" + suffix);
        go(SCREEN_SOUND);
        picture("sound" + suffix);
        go(SCREEN_LANGUAGE);
        picture("language" + suffix);
    }
    // Goes back to language 0, because the loaded texts would otherwise stay in the last language
    // for whatever runs next.
    set_param(CURRENT_LANGUAGE, 0);
    UI_LoadLanguage();
}

// Values a stick import or a CAN setting can store: every screen draws,
// steps and saves with them.
TEST_F(SettingPictures, OutOfRangeStoredValuesDrawWithoutHarm)
{
    // The values break their ranges in different ways: far too high, as a volume of 200, too low,
    // as month 0, or against each other, as a year base of 65535 above a year limit of 0.
    const std::pair<ParamId, std::uint32_t> stored[] = {
        {DST_START_MONTH, 200},   {DST_START_SUNDAY, 99}, {DST_END_MONTH, 0},      {DST_END_SUNDAY, 255},
        {DST_ON_OFF, 9},          {PRIMARY_LANGUAGE, 77}, {SECONDARY_LANGUAGE, 10}, {CURRENT_LANGUAGE, 3},
        {VOLUME, 200},            {TONE, 99},             {BRIGHTNESS, 255},       {TIME_FORMAT, 9},
        {DATE_FORMAT, 7},         {VAT_TUNING_ID, 9},     {ENERGY_TYPE, 5},        {TEMPERATURE_MODE, 4},
        {MELT_BAND_TOP, 65535},   {YEAR_BASE, 65535},     {YEAR_LIMIT, 0},         {SCREEN_SAVER, 255},
        {BYPASSBUTTONENABLE_TYPE, 8},
    };
    for (auto [id, value] : stored) set_param(id, value);
    set_clock(31, 13, 99, 30, 70);  // a clock that reads nonsense
    const ScreenId screens[] = {SCREEN_DATE_TIME, SCREEN_SET_TIME, SCREEN_SET_DATE, SCREEN_DST_SETUP,
                                SCREEN_DST_ENABLE, SCREEN_LANGUAGE, SCREEN_LANGUAGE_LIST, SCREEN_BRIGHTNESS,
                                SCREEN_BYPASS_BUTTON_DISPLAY, SCREEN_SOUND, SCREEN_VAT_TUNING,
                                SCREEN_VAT_TUNING_IDLE_COOK};
    gSound_Prepare();
    gLanguage_PrepareList(1);
    gBypassButtonDisplay_Prepare();
    // The same screen shows either the on/off choice or the four settings rows, so all screens are
    // drawn once in each mode.
    for (std::uint8_t mode : {0, 1}) {
        gDST_SetEnableMode(mode);
        for (ScreenId s : screens) go(s);
    }
    // Drawing is not enough: the time and date are also stepped and saved from the nonsense clock,
    // and each save has to end in a popup that can be confirmed.
    go(SCREEN_SET_TIME);
    tap_id(TIME_AM_ID);
    tap_id(TIME_SAVE_ID);
    popup_ok();
    go(SCREEN_SET_DATE);
    // The order follows the screen: year and month are stepped first, then the lower half of the
    // month is opened before a day button is tapped, and the save comes last.
    for (int id : {DATE_YEAR_PREVIOUS_ID, DATE_YEAR_NEXT_ID, DATE_MONTH_NEXT_ID, DATE_LOWER_HALF_ID,
                   DATE_FIRST_DAY_ID + 20, DATE_SAVE_ID})
        tap_child(id);
    popup_ok();
    go(SCREEN_SOUND);
    // The stored volume of 200 and tone of 99 are read as 9 and 3, so the screen works with values
    // in range.
    EXPECT_EQ(gSound_GetVolume(), 9);
    EXPECT_EQ(gSound_GetTone(), 3);
    go(SCREEN_VAT_TUNING);
    EXPECT_STREQ(gVatTuning_ValueText(0), "0");  // no record 9
    EXPECT_EQ(gVatTuning_SetFromKeypad(31, 10, "10"), 0);  // no range for energy type 5
    // The screen saver is started with its stored 255 as well, and after a wake the home screen
    // must still open.
    gScreenSaver_Init();
    gScreenSaver_WakeAndRestart();
    go(SCREEN_HOME);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
    picture("out_of_range_home");
}

}  // namespace
