// The sound screen, the vat tuning list and its idle/cook offset screen:
// limits, undo, the ranges by energy type and the exit-melt temperature in
// either unit.

#include "setting_fixture.h"

#include "params/param_ids.h"
#include "params/record_access.h"
#include "screens/settings/manager/sound.h"
#include "screens/settings/information/stats_screen.h"
#include "screens/settings/diagnostics/vat_tuning.h"
#include "ui/keypad_entry.h"
#include "ui/screen_router.h"
#include "ui/text_utils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Drives the sound screen through its buttons and compares four views of a setting: the copy on
// the screen, the volume applied to the hardware side, the stored parameter and the change
// notices. The tests turn on when these may differ, since a volume change is applied at once but
// stored only by the save button.
class SoundTest : public SettingScreenTest {
protected:
    // The parameters go in first because gSound_Prepare takes the screen's volume and tone from
    // them; the screen is entered last, so it draws the prepared values.
    static void open_sound(std::uint32_t volume, std::uint32_t tone)
    {
        set_param(VOLUME, volume);
        set_param(TONE, tone);
        gSound_Prepare();
        go(SCREEN_SOUND);
    }
};

TEST_F(SoundTest, PrepareKeepsStoredValuesWithinTheirRanges)
{
    struct Case {
        std::uint32_t volume, tone;
        std::uint8_t shown_volume, shown_tone;
    };
    // Volume is held to 1 to 9 and tone to 1 to 3. The pair 0/0 is raised to 1/1, while 10/4, one
    // above each upper limit, and the far larger 255/200 both come down to 9/3.
    for (const Case c : {Case{5, 2, 5, 2}, Case{0, 0, 1, 1}, Case{10, 4, 9, 3}, Case{255, 200, 9, 3}}) {
        open_sound(c.volume, c.tone);
        EXPECT_EQ(gSound_GetVolume(), c.shown_volume) << c.volume;
        EXPECT_EQ(gSound_GetTone(), c.shown_tone) << c.tone;
        // The applied volume follows the limited value, not the raw stored one: a stored 10 is
        // applied as 9.
        EXPECT_EQ(gSound_AppliedVolume(), c.shown_volume);
        EXPECT_TRUE(drawn(std::to_string(c.shown_volume)));
    }
}

TEST_F(SoundTest, VolumeStopsAtNineAndOneAndIsAppliedAsItChanges)
{
    open_sound(8, 2);
    const int clicks = key_clicks();
    // The first tap takes 8 to 9 and the second has no room left, so 9 is expected twice.
    for (std::uint8_t expected : {9, 9}) {
        tap_id(SOUND_VOLUME_PLUS_ID);
        EXPECT_EQ(gSound_GetVolume(), expected);
        EXPECT_EQ(gSound_AppliedVolume(), expected);
    }
    // Eight of these taps bring 9 down to 1; the last two press against the lower limit.
    for (int i = 0; i < 10; ++i) tap_id(SOUND_VOLUME_MINUS_ID);
    EXPECT_EQ(gSound_GetVolume(), 1);
    EXPECT_EQ(gSound_AppliedVolume(), 1);
    // Two plus taps and ten minus taps make 12, so a tap that changes nothing at a limit still
    // clicks.
    EXPECT_EQ(key_clicks() - clicks, 12);
    // Leaving without saving gives the stored volume back.
    go(SCREEN_HOME);
    EXPECT_EQ(gSound_AppliedVolume(), 8);
    EXPECT_EQ(NVM_paramGetValue(VOLUME), 8u);
    EXPECT_TRUE(notices().empty());
}

TEST_F(SoundTest, ToneStopsAtThreeAndOneWithoutBeingApplied)
{
    open_sound(4, 3);
    tap_id(SOUND_TONE_PLUS_ID);
    EXPECT_EQ(gSound_GetTone(), 3);
    // From 3 the tone goes to 2, then 1, and the third tap leaves it at 1.
    for (int i = 0; i < 3; ++i) tap_id(SOUND_TONE_MINUS_ID);
    EXPECT_EQ(gSound_GetTone(), 1);
    EXPECT_EQ(gSound_AppliedVolume(), 4);
    // Until a save the stored tone is untouched, although the screen already shows 1.
    EXPECT_EQ(NVM_paramGetValue(TONE), 3u);
}

TEST_F(SoundTest, SaveStoresBothAndReturnsToTheManagerSettings)
{
    open_sound(4, 3);
    tap_id(SOUND_VOLUME_PLUS_ID);
    tap_id(SOUND_TONE_MINUS_ID);
    tap_id(SOUND_SAVE_ID);
    EXPECT_EQ(NVM_paramGetValue(VOLUME), 5u);
    EXPECT_EQ(NVM_paramGetValue(TONE), 2u);
    // The last two numbers of each notice are the new and the old value: volume went from 4 to 5
    // and tone from 3 to 2.
    EXPECT_EQ(notices(), (std::vector<Notice>{{16, 5, 4}, {17, 2, 3}}));
    EXPECT_EQ(popup(), 3);
    popup_ok();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_MANAGER_SETTINGS);
    // After a save, leaving the screen keeps the new volume applied, unlike the unsaved exit,
    // which brings the stored one back.
    EXPECT_EQ(gSound_AppliedVolume(), 5);
}

// ---- vat tuning ------------------------------------------------------------------------------

class VatTuningTest : public SettingScreenTest {
protected:
    // Selects tuning record 2, the same number that field() and set_field() have built in; the two
    // must stay equal or the checks would look at another record. Tests needing another energy
    // type or unit override the starting values.
    void SetUp() override
    {
        SettingScreenTest::SetUp();
        set_param(VAT_TUNING_ID, 2);
        set_param(ENERGY_TYPE, 0);
        set_param(TEMPERATURE_MODE, 1);
    }
    static std::uint16_t field(std::uint8_t f) { return NVM_vatLibFieldGetValue(f, 2); }
    static void set_field(std::uint8_t f, std::uint16_t v) { NVM_vatLibFieldSetValue(f, 2, v); }
    // The number is cut to 16 bits, so 65536 parsed in full would arrive as 0, a value purpose 22
    // could take. The text goes along with it, and both that entry and an empty one are expected
    // to be refused.
    static std::uint8_t enter(std::uint8_t purpose, const char* text)
    {
        return gVatTuning_SetFromKeypad(purpose, static_cast<std::uint16_t>(UI_DecimalTextToInt(text)), text);
    }
};

// Each row: ENERGY_TYPE, the purpose, the entry, whether it is taken, and
// the field (0: parameter 44) that then holds it.
TEST_F(VatTuningTest, RangesByEnergyType)
{
    struct Case {
        std::uint32_t energy;
        std::uint8_t purpose;
        const char* entry;
        bool accepted;
        std::uint8_t field;
    };
    // Most rows sit on or next to a limit. For purpose 31, energy type 0 refuses 4 and takes 5,
    // while type 1 takes 4 and refuses 2. Type 2 refuses purposes 31 and 34 even for a middling
    // entry such as 30, which type 0 takes for purpose 34.
    const Case cases[] = {
        {0, 17, "0", true, 11},    {0, 17, "30", true, 11},   {0, 17, "31", false, 11},
        {0, 18, "30", true, 12},   {0, 18, "31", false, 12},  {0, 21, "255", true, 15},
        {0, 21, "256", false, 15}, {0, 22, "500", true, 16},  {0, 22, "501", false, 16},
        {0, 31, "4", false, 21},   {1, 31, "4", true, 21},    {0, 31, "5", true, 21},
        {1, 31, "2", false, 21},   {0, 31, "31", false, 21},  {2, 31, "10", false, 21},
        {0, 32, "5", true, 22},    {0, 32, "21", false, 22},  {1, 32, "3", true, 22},
        {0, 33, "5", false, 17},   {1, 33, "3", true, 17},    {0, 33, "17", false, 17},
        {0, 34, "23", false, 23},  {0, 34, "24", true, 23},   {1, 34, "12", true, 23},
        {0, 34, "41", false, 23},  {2, 34, "30", false, 23},  {0, 36, "0", true, 26},
        {0, 36, "60", true, 26},   {0, 36, "61", false, 26},  {0, 36, "", false, 26},
        {0, 17, "", false, 11},    {0, 22, "65536", false, 16},
    };
    for (const Case& c : cases) {
        set_param(ENERGY_TYPE, c.energy);
        // No accepted entry in the table is 99, so finding 99 afterwards proves that a refused
        // entry wrote nothing.
        set_field(c.field, 99);
        const std::uint8_t r = enter(c.purpose, c.entry);
        EXPECT_EQ(r, c.accepted ? 1 : 0) << "energy " << c.energy << " purpose " << int(c.purpose) << " " << c.entry;
        const std::uint16_t expected = c.accepted ? static_cast<std::uint16_t>(UI_DecimalTextToInt(c.entry)) : 99;
        EXPECT_EQ(field(c.field), expected) << "purpose " << int(c.purpose) << " " << c.entry;
    }
    // The offset rows and purposes no row has are refused.
    for (std::uint8_t purpose : {0, 16, 19, 20, 23, 30, 37}) EXPECT_EQ(enter(purpose, "5"), 0) << int(purpose);
}

TEST_F(VatTuningTest, MeltTimesSetTheCycleLength)
{
    set_field(17, 10);
    set_field(23, 40);
    EXPECT_EQ(enter(33, "16"), 1);
    EXPECT_EQ(field(17), 16);
    // Field 18 is the sum of fields 17 and 23, renewed when either is entered: 16 + 40 = 56 here,
    // then 16 + 30 = 46 below.
    EXPECT_EQ(field(18), 56);
    EXPECT_EQ(enter(34, "30"), 1);
    EXPECT_EQ(field(23), 30);
    EXPECT_EQ(field(18), 46);
    // 50 is above the upper limit of 40 for this energy type, so neither the time nor the sum may
    // move.
    EXPECT_EQ(enter(34, "50"), 0);
    EXPECT_EQ(field(18), 46);
}

// Each row: TEMPERATURE_MODE, the entry, whether it is taken and the stored °F.
TEST_F(VatTuningTest, ExitMeltTemperatureInEitherUnit)
{
    struct Case {
        std::uint32_t mode;
        const char* entry;
        bool accepted;
        std::uint32_t fahrenheit;
    };
    // Mode 0 takes Celsius and mode 1 Fahrenheit, but the limits are 50 to 345 °F for both. 174 °C
    // is 345.2 °F and is stored as 345; 175 °C is 347 °F and 9 °C is 48.2 °F, so both are refused.
    const Case cases[] = {
        {0, "10", true, 50},    {0, "9", false, 180},   {0, "174", true, 345}, {0, "175", false, 180},
        {0, "346", false, 180}, {0, "40000", false, 180}, {1, "50", true, 50},   {1, "49", false, 180},
        {1, "345", true, 345},  {1, "346", false, 180}, {0, "", false, 180},
    };
    for (const Case& c : cases) {
        set_param(TEMPERATURE_MODE, c.mode);
        // Put back before every row; no accepted entry yields 180, so it marks a refusal.
        set_param(MELT_BAND_TOP, 180);
        EXPECT_EQ(enter(35, c.entry), c.accepted ? 1 : 0) << c.mode << " " << c.entry;
        EXPECT_EQ(NVM_paramGetValue(MELT_BAND_TOP), c.fahrenheit) << c.mode << " " << c.entry;
    }
    set_param(MELT_BAND_TOP, 212);
    set_param(TEMPERATURE_MODE, 0);
    // The stored value stays in Fahrenheit and only the text is converted: (212 - 32) * 5 / 9 =
    // 100.
    EXPECT_STREQ(gVatTuning_ValueText(10), "100");
    set_param(TEMPERATURE_MODE, 1);
    EXPECT_STREQ(gVatTuning_ValueText(10), "212");
}

TEST_F(VatTuningTest, FourPagesOfThreeRowsWithTheirValues)
{
    set_field(11, 12);
    // A negative offset is kept as its 16-bit two's complement, 65529 for -7, and the list has to
    // read it as signed to show " - -7".
    set_field(13, static_cast<std::uint16_t>(-7));
    set_field(26, 45);
    gVatTuning_ResetView();
    go(SCREEN_VAT_TUNING);
    EXPECT_EQ(UI_PasscodeRequest(0, 0), 16);
    EXPECT_EQ(gVatTuning_GetPage(), 0);
    EXPECT_TRUE(drawn("PROPORTIONAL IDLE BAND"));
    EXPECT_TRUE(drawn(" - 12"));
    EXPECT_TRUE(drawn(" - -7"));
    EXPECT_EQ(item(STATS_PREVIOUS_PAGE_ID), 0);
    const char* firsts[] = {"PROPORTIONAL IDLE BAND", "OFFSET COOK", "MINIMUM HEAT ON TIME", "MELT CYCLE OFF TIME"};
    for (std::uint8_t page = 1; page < VAT_TUNING_PAGES; ++page) {
        tap_id(STATS_NEXT_PAGE_ID);
        EXPECT_EQ(gVatTuning_GetPage(), page);
        EXPECT_TRUE(drawn(firsts[page]));
        EXPECT_FALSE(drawn(firsts[page - 1]));
    }
    EXPECT_EQ(item(STATS_NEXT_PAGE_ID), 0);
    EXPECT_TRUE(drawn(" - 45"));
    // A keypad row sets its purpose and opens the keypad; an accepted entry
    // comes back to the list on the same page.
    tap_id(VAT_TUNING_ROW_IDS[11]);
    // The purpose was 16 on entering the list, a number the keypad setter refuses; the tapped row
    // replaces it with 36, whose entries land in field 26.
    EXPECT_EQ(UI_PasscodeRequest(0, 0), 36);
    EXPECT_EQ(UI_IsKeypadActive(), 1);
    // A refused entry leaves the keypad open, so the next entry can follow without tapping the row
    // again.
    keypad_enter("61");  // beyond its range
    EXPECT_TRUE(keypad_open());
    keypad_enter("30");
    EXPECT_FALSE(keypad_open());
    EXPECT_EQ(popup(), 14);
    popup_ok();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_VAT_TUNING);
    // Row 11 is on page 3 at three rows a page, and the trip through the keypad must not reset
    // that.
    EXPECT_EQ(gVatTuning_GetPage(), 3);
    EXPECT_TRUE(drawn(" - 30"));
    tap_id(STATS_PREVIOUS_PAGE_ID);
    EXPECT_EQ(gVatTuning_GetPage(), 2);
    gVatTuning_ResetView();
    EXPECT_EQ(gVatTuning_GetPage(), 0);
}

TEST_F(VatTuningTest, OffsetRowsOpenTheOffsetScreenForTheirOffset)
{
    set_field(13, static_cast<std::uint16_t>(-3));
    set_field(14, 6);
    struct Case {
        std::size_t row;
        std::uint8_t selector;
        std::int16_t shown;
    };
    for (const Case c : {Case{2, VAT_TUNING_IDLE_OFFSET, -3}, Case{3, VAT_TUNING_COOK_OFFSET, 6}}) {
        gVatTuning_ResetView();
        go(SCREEN_VAT_TUNING);
        // Row 2 is the last on page 0 and row 3 the first on page 1, so only the second case has
        // to turn the page.
        if (c.row >= 3) tap_id(STATS_NEXT_PAGE_ID);
        tap_id(VAT_TUNING_ROW_IDS[c.row]);
        EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_VAT_TUNING_IDLE_COOK);
        EXPECT_EQ(gVatTuning_OffsetSelector(), c.selector);
        EXPECT_EQ(gVatTuning_GetOffsetCopy(), c.shown);
        EXPECT_TRUE(drawn(std::to_string(c.shown)));
        EXPECT_TRUE(drawn("VATTUNING IDLE/COOK"));
    }
}

// Each row: the stored offset, the button pressed (repeatedly), the copy
// after it.
TEST_F(VatTuningTest, OffsetsStayWithinFifteenEitherWay)
{
    struct Case {
        std::int16_t stored;
        int id;
        int presses;
        std::int16_t after;
    };
    // A stored offset already outside -15 to 15 is frozen rather than pulled in: -20 stays under
    // either button, and 20 stays even when pressed towards the range. Twenty presses from 0 stop
    // at 15 or -15.
    const Case cases[] = {
        {15, VAT_TUNING_PLUS_ID, 1, 15},    {-15, VAT_TUNING_MINUS_ID, 1, -15}, {-20, VAT_TUNING_PLUS_ID, 1, -20},
        {-20, VAT_TUNING_MINUS_ID, 1, -20}, {20, VAT_TUNING_MINUS_ID, 1, 20},   {0, VAT_TUNING_PLUS_ID, 20, 15},
        {0, VAT_TUNING_MINUS_ID, 20, -15},  {14, VAT_TUNING_PLUS_ID, 1, 15},
    };
    // The screen is entered directly here, not through a list row, so the selector has to be set
    // by hand.
    gVatTuning_SetOffsetSelector(VAT_TUNING_IDLE_OFFSET);
    for (const Case& c : cases) {
        set_field(13, static_cast<std::uint16_t>(c.stored));
        go(SCREEN_VAT_TUNING_IDLE_COOK);
        for (int i = 0; i < c.presses; ++i) tap_id(c.id);
        EXPECT_EQ(gVatTuning_GetOffsetCopy(), c.after) << c.stored;
        EXPECT_EQ(static_cast<std::int16_t>(field(13)), c.stored);  // only the save stores it
        // Leaving ends the edit, so the next row starts from its own stored offset and not from
        // the copy left by this one.
        go(SCREEN_HOME);
    }
}

TEST_F(VatTuningTest, OffsetSaveWritesItsFieldAndLeavingUnsavedForgetsTheCopy)
{
    gVatTuning_SetOffsetSelector(VAT_TUNING_COOK_OFFSET);
    // The two offsets start with different values so that a save into the wrong field would show:
    // three presses take the cook offset from 2 to -1 while field 13 keeps its 1.
    set_field(13, 1);
    set_field(14, 2);
    go(SCREEN_VAT_TUNING_IDLE_COOK);
    tap_id(VAT_TUNING_MINUS_ID);
    tap_id(VAT_TUNING_MINUS_ID);
    tap_id(VAT_TUNING_MINUS_ID);
    tap_id(VAT_TUNING_SAVE_ID);
    EXPECT_EQ(static_cast<std::int16_t>(field(14)), -1);
    EXPECT_EQ(field(13), 1);
    EXPECT_EQ(popup(), 51);
    popup_ok();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_VAT_TUNING);
    // Any other selector reads and writes nothing.
    gVatTuning_SetOffsetSelector(7);
    go(SCREEN_VAT_TUNING_IDLE_COOK);
    tap_id(VAT_TUNING_PLUS_ID);
    tap_id(VAT_TUNING_SAVE_ID);
    EXPECT_EQ(field(13), 1);
    EXPECT_EQ(static_cast<std::int16_t>(field(14)), -1);
}

}  // namespace
