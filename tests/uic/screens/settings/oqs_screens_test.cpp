// The oil-quality settings: OQS SETUP's row rules, the oil-type list and the
// stepping of the sensor to a chosen type, the value screens with their
// keypad checks, the oil-life decision (its three threads are
// oil_life_race_test.cpp), the TPM statistics, the blower type,
// the software-version rows and the small notice screens.

#include "setting_fixture.h"

#include "can/oqs_messages.h"
#include "params/daily_stats.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/byte_order.h"
#include "platform/soft_timer.h"
#include "screens/settings/diagnostics/blower_type.h"
#include "screens/settings/information/info_notices.h"
#include "screens/settings/information/oil_life.h"
#include "screens/settings/information/oqs_badge.h"
#include "screens/settings/filtration/oqs_oil_type.h"
#include "screens/settings/filtration/oqs_setup.h"
#include "screens/settings/manager/screen_saver.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/settings/information/software_version.h"
#include "screens/settings/information/tpm_stats.h"
#include "ui/desktop.h"
#include "ui/keypad_entry.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The oil-type names lie in OQS_OIL_TYPE_COUNT ids in a row from here. Types count from 1, so type
// n has its name at kNamesFirst + n - 1: type 1 at 485, type 6 at 490.
constexpr ParamId kNamesFirst = 485;
constexpr ParamId kOilLifeDays = 601;
// The first data byte of these frames is the command (next, previous or set), which is the part
// requests() picks out.
constexpr std::uint32_t kOqsRequest = 0x522;  // node 0
constexpr std::uint32_t kOqsSettings = 0x14F;

// The modules under test keep their state outside the fixture, so each test starts by putting them
// back by hand. The helpers stand in for the sensor, feeding its frames in and reading back the
// requests sent to it.
class OqsScreensTest : public SettingScreenTest {
protected:
    // The base fixture comes first, then the module resets, then the parameters and the clock.
    // Noon on 15 June 2026 is the "today" that the tests measure their stamps against, unless they
    // set another clock.
    void SetUp() override
    {
        SettingScreenTest::SetUp();
        CAN_oqsMessagesReset();
        gOqsSetup_Reset();
        gOilLife_Reset();
        gTpmStats_Reset();
        gSoftwareVersion_Reset();
        gInfoNotices_Reset();
        for (ParamId i = 0; i < OQS_OIL_TYPE_COUNT; ++i) name(static_cast<ParamId>(kNamesFirst + i), "");
        set_clock(15, 6, 26, 12, 0);
    }
    // The CAN state is cleared here as well as in SetUp, so a completed type list does not outlive
    // the test that built it.
    void TearDown() override
    {
        CAN_oqsMessagesReset();
        SettingScreenTest::TearDown();
    }
    // The buffer holds ten bytes and starts as zeros. Up to nine characters therefore keep a
    // terminating zero, ten fill the buffer with no end mark, and longer text is cut at ten.
    static void name(ParamId id, const std::string& text)
    {
        std::array<char, 10> b{};
        std::memcpy(b.data(), text.data(), std::min(text.size(), b.size()));
        NVM_paramSet(id, b.data());
    }
    // Calls the receive handlers directly, so their effect is there when rx returns. A frame with
    // an id other than 0x510 or 0x530 reaches no handler and is dropped without a word.
    static void rx(std::uint32_t id, std::array<std::uint8_t, 8> data)
    {
        CanRxFrame f{};
        f.id = id;
        f.data = data;
        f.dlc = 8;
        if (id == 0x510) CAN_Receive_OQS_Identification(&f);
        if (id == 0x530) CAN_Receive_OQS_Oil_Type(&f);
    }
    // A sensor with three types, at type 2, stepped once round: the list is
    // complete.
    static void complete_list()
    {
        // The order matters: the sensor names itself, reports type 2, then steps 3, 2, 3 until a
        // type comes round again. Byte 1 of the later frames is the type number. The last report
        // is 3, so a test that goes on from here must take the sensor to be at type 3.
        rx(0x530, {'O', 'A', 0, 0, 0, 0, 0, 0});
        rx(0x510, {0xFF, 2, 0, 0, 0, 0, 0, 0});
        rx(0x530, {0xFF, 3, 0, 0, 0, 0, 0, 0});
        rx(0x530, {0xFF, 2, 0, 0, 0, 0, 0, 0});
        rx(0x530, {0xFF, 3, 0, 0, 0, 0, 0, 0});
        // A failed ASSERT in a helper leaves just the helper; the test that called it carries on,
        // and its later checks may fail as a result.
        ASSERT_EQ(CAN_OQSOilTypeListReady(), 1);
    }
    // Covers the frames recorded since the last can_.clear(), so a test clears first when it wants
    // the requests of one action alone.
    std::vector<std::uint8_t> requests() const
    {
        std::vector<std::uint8_t> out;
        for (const CanMsg& m : can_.frames(kOqsRequest)) out.push_back(m.data[0]);
        return out;
    }
    // Byte 2 is the hour, byte 3 the day, byte 4 the month and byte 5 the two-digit year. The
    // default hour matches the noon clock of SetUp, while tests that want a stamp from earlier the
    // same day pass 8.
    static void stamp(ParamId id, std::uint8_t day, std::uint8_t month, std::uint8_t year, std::uint8_t hour = 12)
    {
        const std::array<std::uint8_t, 7> b{0, 0, hour, day, month, year, 1};
        NVM_paramSet(id, b.data());
    }
};

// ---- OQS SETUP ------------------------------------------------------------------------------

TEST_F(OqsScreensTest, RowsFollowTheOqsTypeAndOilTypeWaitsForTheSensorsList)
{
    // The order here is the column order of Case::disabled. OQS_ROW_TYPE_ID is left out because it
    // stays enabled for each type and is checked on its own.
    const std::array<int, 6> rows = {OQS_ROW_OIL_TYPE_ID,     OQS_ROW_DISPLAY_TYPE_ID,  OQS_ROW_DISCARD_NOW_ID,
                                     OQS_ROW_DISCARD_SOON_ID, OQS_ROW_DISPOSE_DELAY_ID, OQS_ROW_ADVANCE_NOTICE_ID};
    struct Case {
        std::uint32_t type;
        bool ready;
        std::array<bool, 6> disabled;
    };
    // Type 0 closes all six rows. Type 1 closes the advance notice, types 2 and 3 open it. The
    // oil-type row needs both a type other than 0 and a complete list, so it is the one column
    // that changes with ready.
    const Case cases[] = {
        {0, false, {true, true, true, true, true, true}},    {0, true, {true, true, true, true, true, true}},
        {1, false, {true, false, false, false, false, true}}, {1, true, {false, false, false, false, false, true}},
        {2, false, {true, false, false, false, false, false}}, {2, true, {false, false, false, false, false, false}},
        {3, false, {true, false, false, false, false, false}}, {3, true, {false, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        // Without this reset the list completed by one case would still be ready in the next one,
        // which may expect it not to be.
        CAN_oqsMessagesReset();
        if (c.ready) complete_list();
        set_param(OQS_ENABLE, c.type);
        gOqsSetup_UpdateRows();
        EXPECT_FALSE(gOqsSetup_IsRowDisabled(OQS_ROW_TYPE_ID));
        for (std::size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(gOqsSetup_IsRowDisabled(rows[i]), c.disabled[i]) << "type " << c.type << " ready " << c.ready << " row " << rows[i];
    }
}

// Seven rows at four to a page: DISCARD SOON is the fifth and so must be missing from page 0 and
// drawn on page 1.
TEST_F(OqsScreensTest, SetupShowsFourRowsThenThreeAndOpensTheTypeScreenWithItsSelection)
{
    set_param(OQS_ENABLE, 2);
    go(SCREEN_OQS_SETUP);
    EXPECT_TRUE(drawn("OQS SETUP"));
    EXPECT_TRUE(drawn("OQS TYPE"));
    EXPECT_TRUE(drawn("DISCARD NOW"));
    EXPECT_FALSE(drawn("DISCARD SOON"));
    picture("oqs_setup_page1");
    tap_id(OQS_SETUP_DOWN_ID);
    EXPECT_EQ(gOqsSetup_Page(), 1u);
    EXPECT_TRUE(drawn("DISCARD SOON"));
    EXPECT_TRUE(drawn("ADVANCE NOTICE - CHANGE OIL"));
    picture("oqs_setup_page2");
    tap_id(OQS_SETUP_UP_ID);
    EXPECT_EQ(gOqsSetup_Page(), 0u);

    tap_id(OQS_ROW_TYPE_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_OQS_TYPE);
    EXPECT_EQ(gOqsType_Selected(), 2);
    picture("oqs_type");
    // Drops the frames sent while the screens were opened, so the single settings frame counted
    // below belongs to the choice.
    can_.clear();
    tap_id(OQS_TYPE_PREDICTIVE_ID);
    EXPECT_EQ(NVM_paramGetValue(OQS_ENABLE), 3u);
    // A notice holds the setting's number, the new value and the old one: here the type goes from
    // 2 to 3.
    EXPECT_EQ(notices(), (std::vector<Notice>{{135, 3, 2}}));
    ASSERT_EQ(can_.frames(kOqsSettings).size(), 1u);
    EXPECT_EQ(can_.frames(kOqsSettings)[0].data[0], 3);
    EXPECT_EQ(popup(), 29);
    // The choice is stored and sent before the popup is answered; its OK button just leads back to
    // the setup screen.
    popup_ok();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_OQS_SETUP);
}

// Choosing the number display stores 1 at once, with no save button, and that one tap gives one
// notice, one settings frame and the popup.
TEST_F(OqsScreensTest, DisplayTypeStoresWithItsSettingAndSends)
{
    set_param(OQS_ENABLE, 1);
    set_param(OQS_DISPLAY_TYPE, 0);
    go(SCREEN_OQS_SETUP);
    tap_id(OQS_ROW_DISPLAY_TYPE_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_OQS_DISPLAY_TYPE);
    EXPECT_EQ(gOqsDisplayType_Selected(), 0);
    picture("oqs_display_type");
    tap_id(OQS_DISPLAY_NUMBER_ID);
    EXPECT_EQ(NVM_paramGetValue(OQS_DISPLAY_TYPE), 1u);
    EXPECT_EQ(notices(), (std::vector<Notice>{{137, 1, 0}}));
    EXPECT_EQ(can_.frames(kOqsSettings).size(), 1u);
    EXPECT_EQ(popup(), 31);
}

// ---- oil types --------------------------------------------------------------------------------

TEST_F(OqsScreensTest, OilTypePagesHaveNoGapsAndArrowsOnlyWhereAPageFollows)
{
    struct Case {
        std::vector<ParamId> filled;  // offsets 0..23 of the names stored
        // The count of names divided by four and rounded up: 5 names need 2 pages, 9 need 3, 24
        // need 6.
        std::size_t pages;
    };
    // The offsets are scattered on purpose. With {0, 3, 9, 17, 23} the fifth listed name is type
    // 24 and must stand at page 1, row 0, although its own number would put it on the sixth page.
    const Case cases[] = {
        {{}, 0}, {{7}, 1}, {{0, 1, 2, 3}, 1}, {{0, 3, 9, 17, 23}, 2}, {{1, 2, 4, 5, 6, 8, 10, 11, 12}, 3},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}, 6},
    };
    for (const Case& c : cases) {
        // Names from the case before must go first, or they would be counted with the new ones.
        for (ParamId i = 0; i < OQS_OIL_TYPE_COUNT; ++i) name(static_cast<ParamId>(kNamesFirst + i), "");
        for (ParamId i : c.filled) name(static_cast<ParamId>(kNamesFirst + i), "OIL" + std::to_string(i));
        // The list is built from the stored names here, so Init has to follow the writes.
        gOqsOilType_Init();
        ASSERT_EQ(gOqsOilType_ListedCount(), c.filled.size());
        // Entry p of the list is at page p / 4, row p % 4. The + 1 turns an offset into a type
        // number, so the lone offset 7 is expected as type 8 at page 0, row 0.
        for (std::size_t p = 0; p < c.filled.size(); ++p)
            EXPECT_EQ(gOqsOilType_TypeAt(p / 4, p % 4), c.filled[p] + 1) << p;
        // Runs over all possible pages, also those past the last filled one, where neither arrow
        // may show. With no names at all even page 0 has no down arrow.
        for (std::size_t page = 0; page < OQS_OIL_TYPE_PAGES; ++page) {
            EXPECT_EQ(gOqsOilType_HasDownArrow(page), page + 1 < c.pages) << c.filled.size() << " page " << page;
            EXPECT_EQ(gOqsOilType_HasUpArrow(page), page > 0 && page < c.pages) << c.filled.size() << " page " << page;
        }
    }
}

TEST_F(OqsScreensTest, ANameStoredWithoutItsEndIsReadToEightCharacters)
{
    // Ten characters fill the stored field and leave no end mark. The reader has to stop at eight
    // by itself, and must not run on into the second name.
    name(kNamesFirst, "ABCDEFGHIJ");
    name(kNamesFirst + 1, "OSUN");
    gOqsOilType_Init();
    EXPECT_STREQ(gOqsOilType_Name(1), "ABCDEFGH");
    EXPECT_STREQ(gOqsOilType_Name(2), "OSUN");
}

TEST_F(OqsScreensTest, ChoosingStepsTheSensorUpDownAndNotAtAllWhenEqual)
{
    complete_list();
    // The sensor answers each request with its new type.
    std::uint8_t sensor = 3;
    // Plays the sensor: takes the waiting requests, moves its type and reports it. Each report may
    // bring out the next request, so this goes on until a round finds none. The limit of 30 rounds
    // ends the test if the stepping never settles.
    const auto answer = [&] {
        for (int round = 0; round < 30; ++round) {
            const std::vector<std::uint8_t> r = requests();
            // The requests are copied and cleared before they are answered, because the answers
            // set off new requests that must be kept for the next round.
            can_.clear();
            if (r.empty()) return;
            for (std::uint8_t command : r) {
                if (command == OQS_REQUEST_NEXT) ++sensor;
                if (command == OQS_REQUEST_PREVIOUS) --sensor;
                // A SET gets no report; other commands are answered with the type the sensor is
                // now at.
                if (command != OQS_REQUEST_SET) rx(0x530, {0xFF, sensor, 0, 0, 0, 0, 0, 0});
            }
        }
    };
    can_.clear();
    // From 3 to 6 takes three steps, yet the choice itself sends one NEXT. The others follow one
    // by one as the reports of 4 and 5 come in.
    gOqsOilType_Choose(6);
    EXPECT_EQ(NVM_paramGetValue(OQS_OIL_TYPE), 6u);
    EXPECT_EQ(gOqsOilType_IsSelectionPending(), 1);
    EXPECT_EQ(gOqsOilType_GetSelectedType(), 6);
    EXPECT_EQ(can_.frames(kOqsSettings).size(), 1u);
    EXPECT_EQ(requests(), std::vector<std::uint8_t>{OQS_REQUEST_NEXT});
    answer();
    EXPECT_EQ(sensor, 6);
    EXPECT_EQ(CAN_OQSOilTypeGet(), 6);

    can_.clear();
    gOqsOilType_Choose(4);
    EXPECT_EQ(requests(), std::vector<std::uint8_t>{OQS_REQUEST_PREVIOUS});
    answer();
    EXPECT_EQ(sensor, 4);

    can_.clear();
    // The sensor already reports 4, so no command of any kind goes out, not even a SET.
    gOqsOilType_Choose(4);
    EXPECT_TRUE(requests().empty());
}

TEST_F(OqsScreensTest, TheOilTypeScreenChoosesARowAndRaisesTheRestartPopup)
{
    // The oil-type row stays disabled until the list is complete, so without this the tap on it
    // could not open the screen.
    complete_list();
    set_param(OQS_ENABLE, 1);
    for (ParamId i = 0; i < 6; ++i) name(static_cast<ParamId>(kNamesFirst + i), "OIL" + std::to_string(i + 1));
    set_param(OQS_OIL_TYPE, 2);
    go(SCREEN_OQS_SETUP);
    tap_id(OQS_ROW_OIL_TYPE_ID);
    ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_OQS_OIL_TYPE);
    EXPECT_EQ(gOqsOilType_SelectedRow(), 2);
    EXPECT_TRUE(drawn("OIL4"));
    EXPECT_FALSE(drawn("OIL5"));
    picture("oqs_oil_type_page1");
    tap_id(OQS_OIL_TYPE_DOWN_ID);
    EXPECT_EQ(gOqsOilType_Page(), 1u);
    EXPECT_TRUE(drawn("OIL5"));
    picture("oqs_oil_type_page2");
    // The names have no gaps, so the fifth place in the list and type 5 are the same here.
    tap_id(OQS_OIL_TYPE_ROW_ID_BASE + 5);
    EXPECT_EQ(NVM_paramGetValue(OQS_OIL_TYPE), 5u);
    EXPECT_EQ(gOqsOilType_SelectedRow(), 5);
    EXPECT_EQ(popup(), 30);
    popup_ok();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_OQS_SETUP);
}

// ---- value screens ----------------------------------------------------------------------------

TEST_F(OqsScreensTest, DiscardLimitsAreCheckedAgainstEachOther)
{
    set_param(OQS_ENABLE, 1);
    set_param(OQS_DISCARD_SOON, 15);
    set_param(OQS_DISCARD_NOW, 25);
    go(SCREEN_OQS_SETUP);
    tap_id(OQS_ROW_DISCARD_NOW_ID);
    ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_OQS_DISCARD_NOW);
    EXPECT_STREQ(gOqsDiscardNow_Text(), "25");
    picture("oqs_discard_now");
    tap_id(OQS_DISCARD_NOW_BOX_ID);
    // A refused value leaves the keypad open, so the next keypad_enter goes into the same keypad
    // without another tap on the box.
    keypad_enter("15");  // not above DISCARD SOON
    EXPECT_TRUE(keypad_open());
    // 41 is well above DISCARD SOON, so it is the upper bound of the entry that refuses it.
    keypad_enter("41");
    EXPECT_TRUE(keypad_open());
    keypad_enter("16");
    EXPECT_FALSE(keypad_open());
    // An accepted entry changes the text on the screen; the parameter follows with the save
    // button, which is why the frames are cleared just before that.
    EXPECT_STREQ(gOqsDiscardNow_Text(), "16");
    can_.clear();
    tap_id(OQS_DISCARD_NOW_SAVE_ID);
    EXPECT_EQ(NVM_paramGetValue(OQS_DISCARD_NOW), 16u);
    EXPECT_EQ(NVM_paramGetValue(SYSTEM_SETTINGS_SEND_PENDING), 1u);
    EXPECT_EQ(notices(), (std::vector<Notice>{{138, 16, 25}}));
    EXPECT_EQ(can_.frames(kOqsSettings).size(), 1u);
    EXPECT_EQ(popup(), 32);
    popup_ok();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_OQS_SETUP);

    tap_id(OQS_SETUP_DOWN_ID);
    tap_id(OQS_ROW_DISCARD_SOON_ID);
    ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_OQS_DISCARD_SOON);
    tap_id(OQS_DISCARD_SOON_BOX_ID);
    // Checked against the 16 saved a moment ago, not the 25 the test began with. Against 25 this
    // entry would have been in order.
    keypad_enter("16");  // not below DISCARD NOW
    EXPECT_TRUE(keypad_open());
    keypad_enter("31");
    EXPECT_TRUE(keypad_open());
    keypad_enter("10");
    EXPECT_FALSE(keypad_open());
    EXPECT_STREQ(gOqsDiscardSoon_Text(), "10");
}

TEST_F(OqsScreensTest, ADisposeDelayOfNoneIsStoredAs255AndShownAsNought)
{
    set_param(OQS_ENABLE, 1);
    set_param(OQS_DISPOSE_DELAY_TIME_HRS, 2);
    set_param(OQS_DISPOSE_DELAY_TIME_MIN, 30);
    go(SCREEN_OQS_SETUP);
    tap_id(OQS_SETUP_DOWN_ID);
    tap_id(OQS_ROW_DISPOSE_DELAY_ID);
    ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_OQS_DISPOSE_DELAY);
    EXPECT_STREQ(gOqsDisposeDelay_HoursText(), "2");
    EXPECT_STREQ(gOqsDisposeDelay_MinutesText(), "30");
    picture("oqs_dispose_delay");
    tap_id(OQS_DISPOSE_HOURS_BOX_ID);
    // Eight hours go with 0 minutes only, and the minutes still stand at 30. The hours are set to
    // 0 first, then the minutes.
    keypad_enter("8");  // the minutes are not 0
    EXPECT_TRUE(keypad_open());
    keypad_enter("0");
    tap_id(OQS_DISPOSE_MINUTES_BOX_ID);
    keypad_enter("0");
    EXPECT_FALSE(keypad_open());
    tap_id(OQS_DISPOSE_SAVE_ID);
    EXPECT_EQ(NVM_paramGetValue(OQS_DISPOSE_DELAY_TIME_HRS), 255u);
    EXPECT_EQ(NVM_paramGetValue(OQS_DISPOSE_DELAY_TIME_MIN), 255u);
    EXPECT_EQ(popup(), 34);
    popup_ok();
    // The texts still hold the typed noughts, so they are loaded again from the parameters. This
    // shows that a stored 255 is turned back into 0 for display.
    gOqsDisposeDelay_LoadText();
    EXPECT_STREQ(gOqsDisposeDelay_HoursText(), "0");
    EXPECT_STREQ(gOqsDisposeDelay_MinutesText(), "0");
}

TEST_F(OqsScreensTest, AdvanceNoticeTakesUpTo250Days)
{
    set_param(OQS_ENABLE, 2);
    set_param(OQS_ADVANCE_OIL_NOTICE, 3);
    go(SCREEN_OQS_SETUP);
    tap_id(OQS_SETUP_DOWN_ID);
    tap_id(OQS_ROW_ADVANCE_NOTICE_ID);
    ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_ADVANCE_OIL_NOTICE);
    picture("oqs_advance_notice");
    tap_id(OQS_ADVANCE_NOTICE_BOX_ID);
    // One above the limit is refused and the keypad stays open; 250 itself is then accepted.
    keypad_enter("251");
    EXPECT_TRUE(keypad_open());
    keypad_enter("250");
    tap_id(OQS_ADVANCE_NOTICE_SAVE_ID);
    EXPECT_EQ(NVM_paramGetValue(OQS_ADVANCE_OIL_NOTICE), 250u);
    // The 8-bit setter's notice carries the byte sign-extended.
    ASSERT_EQ(notices().size(), 1u);
    EXPECT_EQ(notices()[0].setting, 142);
    // As a signed byte 250 is -6 (250 - 256), so the whole value cannot be compared with 250. The
    // mask keeps the low byte: -6 & 0xFF is 250.
    EXPECT_EQ(notices()[0].now & 0xFF, 250);
    EXPECT_EQ(popup(), 59);
}

// ---- the oil-life decision ----------------------------------------------------------------------

TEST_F(OqsScreensTest, TheDecisionByTypeDaysNoticeAndReading)
{
    // With a stamp from today the days decide: a life of 0 is discard now, a life up to and
    // including the notice is discard soon, more is good. So 5 days are soon with a notice of 5
    // and good with a notice of 4. With an older stamp type 2 keeps its state, and type 3 turns to
    // the sensor reading.
    struct Case {
        std::uint32_t type;
        std::uint8_t received_day;  // of June 2026; the clock is at the 15th
        std::uint32_t life;
        std::uint32_t notice;
        // 199 is 19.9, just under the limit of 20, and raises nothing. 200 to 249 raise the notice
        // flag; 250 reaches discard now and asks for disposal instead.
        std::uint32_t tpm;  // tenths
        std::uint8_t state;
        std::uint32_t dispose;
        std::uint8_t notice_flag;
    };
    // Limits: discard soon 20, discard now 25.
    const Case cases[] = {
        {1, 15, 5, 5, 0, OIL_LIFE_NOT_APPLICABLE, 0, 0},
        {0, 15, 0, 5, 300, OIL_LIFE_NOT_APPLICABLE, 0, 0},
        {2, 15, 5, 5, 0, OIL_LIFE_DISCARD_SOON, 0, 0},
        {2, 15, 5, 4, 0, OIL_LIFE_GOOD, 0, 0},
        {2, 15, 0, 4, 0, OIL_LIFE_DISCARD_NOW, 1, 0},
        {3, 15, 6, 5, 0, OIL_LIFE_GOOD, 0, 0},
        {2, 12, 10, 5, 0, OIL_LIFE_GOOD, 0, 0},  // not from today: the button blinks, the state stays
        {3, 12, 10, 5, 199, OIL_LIFE_SENSOR_BASED, 0, 0},
        {3, 12, 10, 5, 200, OIL_LIFE_SENSOR_BASED, 0, 1},
        {3, 12, 10, 5, 249, OIL_LIFE_SENSOR_BASED, 0, 1},
        {3, 12, 10, 5, 250, OIL_LIFE_SENSOR_BASED, 1, 0},
    };
    for (const Case& c : cases) {
        // One case expects the state to stay as it was, so it must start from the reset state and
        // not from what the case before it decided.
        gOilLife_Reset();
        UI_SetOqsCloudBlink(0);
        set_param(OQS_ENABLE, c.type);
        set_param(OQS_DISCARD_SOON, 20);
        set_param(OQS_DISCARD_NOW, 25);
        set_param(OQS_ADVANCE_OIL_NOTICE, c.notice);
        set_param(kOilLifeDays, c.life);
        set_param(OQS_LAST_TPM, c.tpm);
        // The decision sets this flag and the notice flag below, so both start at 0 and a 1 found
        // afterwards comes from this case.
        set_param(OQS_DISPOSE_PENDING, 0);
        stamp(OIL_CHANGE_DATE, c.received_day, 6, 26);
        gDiscardSoon_SetNoticePending(0);
        gCheckUpdateForOilLife();
        const std::string what = "type " + std::to_string(c.type) + " day " + std::to_string(c.received_day) +
                                 " life " + std::to_string(c.life) + " notice " + std::to_string(c.notice) +
                                 " tpm " + std::to_string(c.tpm);
        EXPECT_EQ(gOqsBadge_GetLevel(), c.state) << what;
        EXPECT_EQ(NVM_paramGetValue(OQS_DISPOSE_PENDING), c.dispose) << what;
        EXPECT_EQ(gDiscardSoon_IsNoticePending(), c.notice_flag) << what;
        // Type 3 does not blink on an old stamp, since it has the sensor to fall back on.
        EXPECT_EQ(UI_IsOqsCloudBlink(), c.type == 2 && c.received_day != 15 ? 1 : 0) << what;
    }
}

TEST_F(OqsScreensTest, AVirtualDecisionIsWrittenIntoTodaysRecordAndANowClearsTheNotice)
{
    set_param(OQS_ENABLE, 2);
    set_param(OQS_ADVANCE_OIL_NOTICE, 5);
    set_param(kOilLifeDays, 3);
    stamp(OIL_CHANGE_DATE, 15, 6, 26, 8);
    gCheckUpdateForOilLife();
    EXPECT_EQ(gOqsBadge_GetLevel(), OIL_LIFE_DISCARD_SOON);
    EXPECT_EQ(NVM_dailyStatsGetValue(DAILY_STATS_OIL_STATUS_RIGHT), OIL_STATUS_DISCARD_SOON);
    // Set by hand because a discard-soon decision made from the days leaves this flag at 0. The
    // discard-now decision that follows must clear it.
    gDiscardSoon_SetNoticePending(1);
    set_param(kOilLifeDays, 0);
    gCheckUpdateForOilLife();
    EXPECT_EQ(gOqsBadge_GetLevel(), OIL_LIFE_DISCARD_NOW);
    EXPECT_EQ(gDiscardSoon_IsNoticePending(), 0);
    EXPECT_EQ(NVM_paramGetValue(OQS_DISPOSE_PENDING), 1u);
    EXPECT_EQ(NVM_dailyStatsGetValue(DAILY_STATS_OIL_STATUS_RIGHT), OIL_STATUS_DISCARD_NOW);
}

TEST_F(OqsScreensTest, TheClockSetBackRestampsTheReceiveTime)
{
    stamp(OIL_CHANGE_DATE, 10, 6, 26);
    EXPECT_EQ(gGetCloudMsgReceivedDays(), 5);
    // The 20th lies after the clock's 15th. The call does more than read: it gives 0 instead of a
    // negative count and writes the present date into the stamp.
    stamp(OIL_CHANGE_DATE, 20, 6, 26);
    EXPECT_EQ(gGetCloudMsgReceivedDays(), 0);
    std::array<std::uint8_t, 7> b{};
    NVM_paramGet(OIL_CHANGE_DATE, b.data());
    EXPECT_EQ(b[3], 15);
    EXPECT_EQ(b[4], 6);
    // The oil life now counts from today: a life of 3 days with a notice of 5
    // is discard soon at once.
    set_param(OQS_ENABLE, 2);
    set_param(OQS_ADVANCE_OIL_NOTICE, 5);
    set_param(kOilLifeDays, 3);
    // No one asks for the received days beforehand this time, so the decision itself has to bring
    // the future stamp back to today.
    stamp(OIL_CHANGE_DATE, 30, 6, 26);
    gCheckUpdateForOilLife();
    EXPECT_EQ(gOqsBadge_GetLevel(), OIL_LIFE_DISCARD_SOON);
}

TEST_F(OqsScreensTest, AfterDisposalTheOilIsGoodEvenWithANoticeOf255)
{
    // An ordinary notice, the largest one that leaves room for one day more, and the largest a
    // byte can hold.
    for (std::uint32_t notice : {5u, 254u, 255u}) {
        gOilLife_Reset();
        set_param(OQS_ENABLE, 2);
        set_param(OQS_ADVANCE_OIL_NOTICE, notice);
        set_param(kOilLifeDays, 0);
        stamp(OIL_CHANGE_DATE, 15, 6, 26);
        gCheckUpdateForOilLife();
        ASSERT_EQ(gOqsBadge_GetLevel(), OIL_LIFE_DISCARD_NOW);
        // The badge is shown first, so that the last check can tell that the disposal hid it.
        gOqsBadge_SetVisible(1);
        gUpdateOilLifeAfterDispose();
        // The new life is one day more than the notice, the least that counts as good: 5 gives 6
        // and 254 gives 255. A notice of 255 is held at 255, which equals the notice and so counts
        // as within it.
        EXPECT_EQ(NVM_paramGetValue(kOilLifeDays), std::min(notice + 1, 255u)) << notice;
        // 255 days with a notice of 255 is within the notice: discard soon, never now.
        EXPECT_EQ(gOqsBadge_GetLevel(), notice == 255 ? OIL_LIFE_DISCARD_SOON : OIL_LIFE_GOOD) << notice;
        if (notice != 255) {
            EXPECT_EQ(NVM_paramGetValue(OQS_DISPOSE_PENDING), 0u) << notice;
        }
        EXPECT_EQ(UI_IsOqsBadgeVisible(), 0) << notice;
    }
}

TEST_F(OqsScreensTest, TheDiscardSoonNoticeIsAcknowledgedBackToHome)
{
    gDiscardSoon_SetNoticePending(1);
    go(SCREEN_DISCARD_SOON_NOTICE);
    EXPECT_TRUE(drawn("DISCARD SOON"));
    picture("discard_soon_notice");
    tap_id(DISCARD_SOON_CONFIRM_ID);
    EXPECT_EQ(gDiscardSoon_IsNoticePending(), 0);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
}

// ---- TPM statistics ------------------------------------------------------------------------------

TEST_F(OqsScreensTest, TpmCellsDatesAndTheRemainingLife)
{
    // The day before 1 March is 29 February in this year, which the second date below must show.
    set_clock(1, 3, 24);  // a leap year
    set_param(DATE_FORMAT, 0);
    std::array<std::uint8_t, DAILY_STATS_SIZE> record{};
    // The reading is a 16-bit little-endian number of tenths at offset 34, so 245 is shown as
    // 24.5. It goes into the record after today's, which is yesterday's, shown in row 2.
    put_le16(&record[34], 245);
    NVM_paramSet(DAILY_STATS_TODAY + 1, record.data());
    record.fill(0);
    NVM_paramSet(DAILY_STATS_TODAY, record.data());
    set_param(OQS_ENABLE, 3);
    set_param(kOilLifeDays, 12);
    stamp(OIL_CHANGE_DATE, 1, 3, 24, 8);
    gTpmStats_Prepare();
    EXPECT_STREQ(gTpmStats_DateText(1), "  01-03-2024");
    EXPECT_STREQ(gTpmStats_DateText(2), "  29-02-2024");
    EXPECT_STREQ(gTpmStats_TpmText(1), "---");
    EXPECT_STREQ(gTpmStats_TpmText(2), "24.5");
    EXPECT_TRUE(gTpmStats_LifeShown());
    EXPECT_STREQ(gTpmStats_LifeText(), "12");
    go(SCREEN_TPM_STATISTICS);
    EXPECT_TRUE(drawn("TPM STATISTICS"));
    EXPECT_TRUE(drawn("24.5"));
    EXPECT_TRUE(drawn("12"));
    picture("tpm_statistics_page1");
    tap_id(2119);
    EXPECT_EQ(gTpmStats_Page(), 1u);
    EXPECT_TRUE(drawn("16."));
    picture("tpm_statistics_page2");

    // The life parameter is still 12, but its stamp is no longer from today, so the figure is not
    // shown.
    stamp(OIL_CHANGE_DATE, 26, 2, 24, 8);
    gTpmStats_Prepare();
    EXPECT_STREQ(gTpmStats_LifeText(), "UNAVAILABLE");
    set_param(OQS_ENABLE, 1);
    EXPECT_FALSE(gTpmStats_LifeShown());
    // A format number with no layout gives an empty text, not a date in some default order.
    set_param(DATE_FORMAT, 7);
    gTpmStats_BuildDates();
    EXPECT_STREQ(gTpmStats_DateText(1), "");
}

// ---- blower type ---------------------------------------------------------------------------------

TEST_F(OqsScreensTest, BlowerRowsByLocaleAndTheConfirmStoresTheRow)
{
    // The place of a row in this array is also the value stored for it: BLOWER_DC_NO_SWITCH_ID is
    // 1, BLOWER_DC_SWITCH_ID is 3.
    const std::array<int, 4> rows = {BLOWER_AC_NO_SWITCH_ID, BLOWER_DC_NO_SWITCH_ID, BLOWER_AC_SWITCH_ID,
                                     BLOWER_DC_SWITCH_ID};
    for (std::uint32_t locale : {0u, 1u}) {
        set_param(LOCALE_TYPE, locale);
        set_param(BLOWER_TYPE, 1);
        go(SCREEN_BLOWER_TYPE);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(gBlowerType_IsSelected(rows[i]), i == 1) << locale;
            // Locale 1 closes the two rows without a switch. The stored type 1 is one of these,
            // and its row still shows as selected.
            EXPECT_EQ(gBlowerType_IsDisabled(rows[i]), locale == 1 && i < 2) << locale;
        }
        if (locale == 1) picture("blower_type_locale1");
        go(SCREEN_HOME);
    }
    set_param(LOCALE_TYPE, 0);
    go(SCREEN_BLOWER_TYPE);
    can_.clear();
    tap_id(BLOWER_DC_SWITCH_ID);
    EXPECT_EQ(popup(), 25);
    // The tap just raises the question; the old type stays until the popup is confirmed.
    EXPECT_EQ(NVM_paramGetValue(BLOWER_TYPE), 1u);
    popup_ok();
    EXPECT_EQ(NVM_paramGetValue(BLOWER_TYPE), 3u);
    EXPECT_EQ(NVM_paramGetValue(BLOWER_TYPE_SEND_PENDING), 1u);
    EXPECT_EQ(notices(), (std::vector<Notice>{{159, 3, 1}}));
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_TECH_MODES);
}

TEST_F(OqsScreensTest, ABlowerWindowThatIsNoRowChangesNothing)
{
    set_param(BLOWER_TYPE, 2);
    set_param(BLOWER_TYPE_SEND_PENDING, 0);
    go(SCREEN_BLOWER_TYPE);
    // Neither 0 nor the main window is a row. Both must leave the type alone and must not ask for
    // a send.
    gBlowerType_SetFromButton(0);
    gBlowerType_SetFromButton(main_window());
    EXPECT_EQ(NVM_paramGetValue(BLOWER_TYPE), 2u);
    EXPECT_EQ(NVM_paramGetValue(BLOWER_TYPE_SEND_PENDING), 0u);
}

// ---- software version ----------------------------------------------------------------------------

TEST_F(OqsScreensTest, SoftwareVersionRowTexts)
{
    const auto set3 = [](ParamId first, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        set_param(first, a);
        set_param(static_cast<ParamId>(first + 1), b);
        set_param(static_cast<ParamId>(first + 2), c);
    };
    // Major and minor are padded to two digits and the last part to three, so 1, 2, 3 reads
    // V01.02.003 and 10, 0, 146 reads V10.00.146.
    set3(UI_SW_VERSION_MAJOR, 10, 0, 146);
    set3(SIB_VERSION_BASE, 1, 2, 3);
    set3(719, 4, 5, 6);
    // The node is stored from 0 and shown from 1, so 2 appears as "3" in row 9.
    set_param(UI_NODE_ID, 2);
    for (ParamId i = 0; i < 4; ++i) set_param(static_cast<ParamId>(722 + i), 192 - i * 20);
    set_param(726, 4);
    const std::uint32_t mac[] = {0x0A, 0xFF, 0x01, 0x23, 0x45, 0xBC};
    for (ParamId i = 0; i < 6; ++i) set_param(static_cast<ParamId>(747 + i), mac[i]);
    set_param(ATO_TYPE, 1);
    std::array<char, 28> empty{};
    NVM_paramSet(754, empty.data());
    std::array<char, 28> sim{};
    std::memcpy(sim.data(), "8944123456789012345", 19);
    NVM_paramSet(755, sim.data());
    const std::pair<std::size_t, const char*> rows[] = {
        {1, "V10.00.146"}, {2, "V01.02.003"}, {8, " --- "}, {9, "3"}, {10, "V04.05.006"},
        {12, "192.172.152.132"}, {13, "4/5"}, {14, "0A:FF:01:23:45:BC"}, {16, "-"}, {17, "8944123456789012345"},
    };
    for (auto [row, text] : rows) EXPECT_STREQ(gSoftwareVersion_Value(row), text) << row;
    // Several values share a text, and 8 and 9 give an empty one.
    const std::pair<std::uint32_t, const char*> status[] = {
        {0, "NOT CONNECTED"}, {1, "CONNECTED"}, {2, "NOT CONNECTED"}, {4, "NOT REGISTERED"},
        {5, "MODEM NOT DETECTED"}, {6, "MISSING CERT"}, {7, "NOT CONNECTED"}, {8, ""}, {9, ""},
    };
    for (auto [value, text] : status) {
        set_param(756, value);
        EXPECT_STREQ(gSoftwareVersion_Value(11), text) << value;
    }
    // Each row's text has its own buffer.
    EXPECT_NE(gSoftwareVersion_Value(1), gSoftwareVersion_Value(2));
}

TEST_F(OqsScreensTest, SoftwareVersionPagesAndTheirRefresh)
{
    gSoftwareVersion_ResetPage();
    go(SCREEN_SOFTWARE_VERSION);
    EXPECT_TRUE(drawn("UIX SOFTWARE VERSION"));
    EXPECT_FALSE(gSoftwareVersion_Refreshing());
    picture("software_version_page1");
    // Entry 0 belongs to page 1, as page 0 was checked before the loop. Pages 1 and 2 refresh
    // themselves, the others do not. A further page needs a further entry here.
    const bool refresh[] = {true, true, false, false};
    for (std::size_t page = 1; page < SW_VERSION_PAGES; ++page) {
        tap_id(2119);
        EXPECT_EQ(gSoftwareVersion_Page(), page);
        EXPECT_EQ(gSoftwareVersion_Refreshing(), refresh[page - 1]) << page;
        picture("software_version_page" + std::to_string(page + 1));
    }
    EXPECT_TRUE(drawn("CELLULAR SIM CARD NUMBER"));
    tap_id(2118);
    EXPECT_EQ(gSoftwareVersion_Page(), 3u);
    go(SCREEN_HOME);
    EXPECT_FALSE(gSoftwareVersion_Refreshing());
}

// The versions are one value per row: no vat column titles on a split fryer.
TEST_F(OqsScreensTest, SoftwareVersionsHaveNoVatColumnsOnASplitFryer)
{
    set_param(VAT_LIB_SIZE, 1);
    // The parameter alone does not change the layout; it takes effect when it is loaded. The end
    // of the test sets it back in the same two steps.
    gLaneConf_LoadVatType();
    gSoftwareVersion_ResetPage();
    go(SCREEN_SOFTWARE_VERSION);
    EXPECT_TRUE(drawn("LAST OCCURRENCE"));
    EXPECT_FALSE(drawn("LEFT VAT"));
    EXPECT_FALSE(drawn("RIGHT VAT"));
    go(SCREEN_HOME);
    set_param(VAT_LIB_SIZE, 0);
    gLaneConf_LoadVatType();
}

TEST_F(OqsScreensTest, TheInitializingScreenLeftBeforeItsTimerCancelsTheSwitch)
{
    go(SCREEN_SOFTWARE_VERSION_INIT);
    EXPECT_TRUE(drawn("INITIALIZING..."));
    picture("software_version_init");
    EXPECT_NE(gSwVersionInit_TimerSlot(), 0);
    go(SCREEN_INFORMATION);
    EXPECT_EQ(gSwVersionInit_TimerSlot(), 0);
    // Longer than the 1001 ticks that are enough for the switch below, so a timer left running
    // would have changed the screen by now.
    tick(1100);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_INFORMATION);

    go(SCREEN_SOFTWARE_VERSION_INIT);
    tick(1001);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_SOFTWARE_VERSION);
    EXPECT_EQ(gSwVersionInit_TimerSlot(), 0);
}

// ---- small screens ---------------------------------------------------------------------------------

TEST_F(OqsScreensTest, ScreenSaverValueStaysWithinNoughtAnd120)
{
    // A press goes to the next multiple of 5 in its direction, so 7 becomes 10 or 5. The result is
    // held within 0 and 120: 118 pressed up twice stays at 120, and a stored 200 ends at 120
    // whichever button is pressed.
    struct Case {
        std::uint32_t stored;
        int button;
        int presses;
        std::uint8_t shown;
    };
    const Case cases[] = {
        {115, SCREEN_SAVER_UP_ID, 1, 120}, {120, SCREEN_SAVER_UP_ID, 3, 120}, {5, SCREEN_SAVER_DOWN_ID, 3, 0},
        {7, SCREEN_SAVER_UP_ID, 1, 10},    {7, SCREEN_SAVER_DOWN_ID, 1, 5},    {3, SCREEN_SAVER_DOWN_ID, 2, 0},
        {118, SCREEN_SAVER_UP_ID, 2, 120}, {200, SCREEN_SAVER_UP_ID, 1, 120}, {200, SCREEN_SAVER_DOWN_ID, 1, 120},
    };
    for (const Case& c : cases) {
        set_param(SCREEN_SAVER, c.stored);
        go(SCREEN_SCREEN_SAVER);
        for (int i = 0; i < c.presses; ++i) tap_id(c.button);
        EXPECT_EQ(gScreenSaver_EditValue(), c.shown) << c.stored;
        EXPECT_STREQ(gScreenSaver_ValueText(), std::to_string(c.shown).c_str());
        // Leaving the screen lets the next case open it afresh and load its own stored value.
        go(SCREEN_HOME);
    }
    set_param(SCREEN_SAVER, 10);
    go(SCREEN_SCREEN_SAVER);
    picture("screen_saver");
    tap_id(SCREEN_SAVER_UP_ID);
    tap_id(SCREEN_SAVER_SAVE_ID);
    EXPECT_EQ(NVM_paramGetValue(SCREEN_SAVER), 15u);
    EXPECT_EQ(NVM_paramGetValue(SCREEN_SAVER_SEND_PENDING), 1u);
    EXPECT_EQ(gScreenSaver_GetDelay(), 15);
    EXPECT_NE(gScreenSaver_TimerSlot(), 0);
    EXPECT_EQ(popup(), 24);
    popup_ok();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_MANAGER_SETTINGS);
}

TEST_F(OqsScreensTest, RecoveryStatisticsOnAFullVatFryer)
{
    fryer(false);
    // 95 seconds are one minute and 35 seconds, hence "01:35".
    set_param(LAST_RECOVERY_TIME_RIGHT, 95);
    EXPECT_STREQ(gRecoveryStats_RightText(), "01:35");
    EXPECT_STREQ(gRecoveryStats_RightHeader(), "TIME ( MM:SS )");
    go(SCREEN_RECOVERY_STATISTICS);
    EXPECT_TRUE(drawn("RECOVERY STATISTICS"));
    EXPECT_TRUE(drawn("01:35"));
    EXPECT_TRUE(drawn("TIME ( MM:SS )"));
    picture("recovery_statistics");
}

TEST_F(OqsScreensTest, TheSmallNoticeScreens)
{
    go(SCREEN_RECIPES_NOT_AVAILABLE);
    EXPECT_TRUE(drawn("E69 - RECIPES NOT AVAILABLE"));
    picture("recipes_not_available");
    go(SCREEN_RESET_VAT_SELECT);
    EXPECT_TRUE(drawn("SELECT VAT TO RESET"));
    picture("reset_vat_select");
    // The passcode request has to be in place before the vat is tapped, as the tap then leads on
    // to the done screen.
    UI_PasscodeRequest(45, 1);
    tap_id(RESET_VAT_RIGHT_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_USAGE_RESET_DONE);
    EXPECT_EQ(gUsageResetDone_TextId(), 625);
    picture("usage_reset_done");
    gCommon_DiagnosticsCaller(29, 1);
    go(SCREEN_OQS_COMMISSIONED);
    EXPECT_TRUE(drawn("REPLACE OQS SENSOR"));
    EXPECT_EQ(NVM_paramGetValue(OQS_SENSOR_DAYS), 1u);
    picture("oqs_commissioned");
}

}  // namespace

namespace {

TEST_F(OqsScreensTest, TheHomeScreenShowsTheOilQualityButtonOfADiscardSoonDecision)
{
    set_param(OQS_ENABLE, 2);
    set_param(OQS_ADVANCE_OIL_NOTICE, 5);
    set_param(kOilLifeDays, 3);
    stamp(OIL_CHANGE_DATE, 15, 6, 26, 8);
    go(SCREEN_HOME);
    // The decision is taken with the home screen already open, and exec() then lets the GUI do its
    // pending work before the button's window is looked for.
    gCheckUpdateForOilLife();
    exec();
    EXPECT_EQ(gOqsBadge_GetLevel(), OIL_LIFE_DISCARD_SOON);
    EXPECT_NE(UI_OqsButtonWindow(), 0);
    picture("home_oqs_button");

}

}  // namespace
