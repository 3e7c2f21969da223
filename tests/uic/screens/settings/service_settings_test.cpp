// The service settings list and the configuration screens it opens: the row
// states, the system items, return valves and flush times, the on/off
// option screens, fryer type and the keypad checks behind them.

#include "config_fixture.h"

#include "params/param_ids.h"
#include "platform/install_root.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/settings/manager/ato_alarm_settings.h"
#include "screens/settings/upgrade/auto_menu_upgrade.h"
#include "screens/settings/manager/basic_auto_filter.h"
#include "screens/settings/manager/energy_savings.h"
#include "screens/settings/filtration/flush_times.h"
#include "screens/settings/service/fryer_type.h"
#include "screens/settings/manager/on_off_settings.h"
#include "screens/settings/widgets/option_screen.h"
#include "screens/settings/service/service_settings.h"
#include "screens/settings/service/system_type.h"
#include "screens/settings/diagnostics/temp_mode.h"
#include "testkit/can_capture.h"
#include "ui/popup_window.h"
#include "ui/ui_common.h"
#include "ui/screen_router.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The colour getters of these screens are compared with these two values. A choice button is
// either chosen or not, so a test that expects no selection checks every button for grey.
constexpr std::uint32_t kGreen = OPTION_CHOSEN;
constexpr std::uint32_t kGrey = OPTION_NOT_CHOSEN;
// The frame that carries the flush times to the bus. The return valves test expects none after
// choosing one valve and at least one after choosing two.
constexpr std::uint32_t kFilterTimeSettingsId = 0x167;

// Fixture that puts the service settings list back to its start around each test. The list keeps
// its page and its selected system item between calls, so without the reset a test would begin
// where the one before it stopped.
class ServiceSettingsTest : public ConfigScreensTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so both resets run while its
        // screens and parameters are still there.
        ConfigScreensTest::SetUp();
        gServiceSettings_Reset();
    }
    void TearDown() override
    {
        gServiceSettings_Reset();
        ConfigScreensTest::TearDown();
    }
    // Puts a small stub file at the agent's path under the test root. The directories are made
    // first because an ofstream creates none and would fail without a word. The file gets no
    // execute permission, so the tests can only rely on it being there.
    static void install_agent(const char* program)
    {
        const std::string path = root_path(program);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << "#!/bin/sh\n";
    }
};

// Works through a table of inputs and compares the rows after each update. Connectivity is enabled
// only in the cases with the agent installed and node 0. With hidden code 1 it is not shown at
// all, even where it is enabled, and OQS setup turns grey.
TEST_F(ServiceSettingsTest, TheRowStatesFollowTheFryerTheNodeTheAgentsAndTheCode)
{
    struct Case {
        std::uint32_t fryer, energy, demo, node, oqs;
        bool agent;
        std::uint8_t hidden_code;
        std::uint32_t vat_type_text;
        bool basic_auto_filter, oqs_setup, connectivity_enabled, connectivity_shown;
    };
    // Basic auto filter is expected on only for energy type 0, a fryer type other than 1 and demo
    // mode off. The second case changes just the energy type from 0 to 1, which moves the label
    // from 1145 to 1146 and greys the filter row. The order counts: the last case has fryer type
    // 2, which has no label of its own, and expects the 1145 left by the case before it.
    const Case cases[] = {
        {0, 0, 0, 0, 0, true, 0, 1145, true, true, true, true},
        {0, 1, 0, 0, 0, true, 0, 1146, false, true, true, true},
        {1, 0, 0, 0, 0, false, 0, 1106, false, true, false, true},
        {1, 1, 0, 1, 0, true, 0, 1107, false, true, false, true},
        {0, 0, 1, 0, 0, true, 1, 1145, false, false, true, false},
        {0, 0, 0, 0, 33, true, 1, 1145, true, false, true, false},
        {2, 0, 0, 0, 0, false, 0, 1145, true, true, false, true},  // keeps the label shown before
    };
    for (const Case& c : cases) {
        // An agent installed for an earlier case would still be found, so the directory goes
        // before each case decides whether to install it.
        std::filesystem::remove_all(root_path("/opt/tobrix"));
        if (c.agent) install_agent("/opt/tobrix/iotagent_hivemq/bin/iotagent_hivemq");
        set_param(FRYER_TYPE, c.fryer);
        set_param(ENERGY_TYPE, c.energy);
        set_param(DEMO_MODE, c.demo);
        set_param(UI_NODE_ID, c.node);
        set_param(510, c.oqs);
        gServiceSettings_EnterProgramMode(c.hidden_code);
        // The row states are worked out here from the values stored above, so each input has to be
        // set before this call.
        gServiceSettings_UpdateRows();
        EXPECT_EQ(gServiceSettings_RowText(SERVICE_VAT_TYPE_ID), c.vat_type_text) << c.fryer << c.energy;
        EXPECT_FALSE(gServiceSettings_IsRowEnabled(SERVICE_VAT_TYPE_ID));
        EXPECT_TRUE(gServiceSettings_IsRowEnabled(SERVICE_FRYER_TYPE_ID));
        EXPECT_EQ(gServiceSettings_IsRowEnabled(SERVICE_BASIC_AUTO_FILTER_ID), c.basic_auto_filter);
        EXPECT_EQ(gServiceSettings_IsRowEnabled(SERVICE_OQS_SETUP_ID), c.oqs_setup);
        EXPECT_EQ(gServiceSettings_IsRowEnabled(SERVICE_CONNECTIVITY_ID), c.connectivity_enabled);
        EXPECT_EQ(gServiceSettings_IsRowShown(SERVICE_CONNECTIVITY_ID), c.connectivity_shown);
        EXPECT_TRUE(gServiceSettings_IsRowShown(SERVICE_RETURN_VALVES_ID));
    }
}

// On a split fryer the row leads to the choice of a vat. On a full one there is nothing to choose,
// so it leads straight to the setting and the vat is fixed to 1.
TEST_F(ServiceSettingsTest, AutoTopOffVatOpensTheVatChoiceOnlyOnASplitFryer)
{
    set_param(VAT_LIB_SIZE, 1);
    gLaneConf_LoadVatType();
    gServiceSettings_UpdateRows();
    EXPECT_EQ(gServiceSettings_RowTarget(SERVICE_ATO_VAT_ID), SCREEN_ATO_VAT_SELECT);
    full_vat();
    // Vat 0 is selected beforehand so that the 1 checked at the end cannot be a leftover; the full
    // fryer's row has to bring it about.
    gAtoVat_SelectVat(0);
    gServiceSettings_UpdateRows();
    EXPECT_EQ(gServiceSettings_RowTarget(SERVICE_ATO_VAT_ID), SCREEN_ATO_VAT);
    EXPECT_EQ(gAtoVat_GetVat(), 1);
}

TEST_F(ServiceSettingsTest, TheListPagesDownToReturnValvesAndAGreyRowDoesNothing)
{
    open(SCREEN_SERVICE_SETTINGS);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_SERVICE_SETTINGS);
    // The vat type row is grey for every fryer in the row state test, so a tap on it must leave
    // the list open.
    tap(SERVICE_VAT_TYPE_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_SERVICE_SETTINGS);
    picture("service_settings_page0");
    // Taps once less than there are pages, which ends on the last one. Writing p + 1 on the left
    // avoids subtracting from an unsigned count.
    for (std::size_t p = 0; p + 1 < SERVICE_PAGES; ++p) tap(SERVICE_PAGE_DOWN_ID);
    picture("service_settings_page6");
    EXPECT_EQ(gServiceSettings_Page(), SERVICE_PAGES - 1);
    EXPECT_EQ(WM_GetDialogItem(main_window(), SERVICE_PAGE_DOWN_ID), 0) << "no page below the last";
    // Stored before the row is tapped, because the screen it opens paints the button that matches
    // the stored number.
    set_param(RETURN_VALVES_NUMBER, 1);
    tap(SERVICE_RETURN_VALVES_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_RETURN_VALVES);
    EXPECT_EQ(gReturnValves_ButtonColour(1), kGreen);
    picture("return_valves");
}

// Two valves need at least 100 for the flush times. Choosing two lifts the boilout time from 60 to
// 100 and the OQS flush time from 5 to 100, while the polish time of 300 is already above the
// limit and stays.
TEST_F(ServiceSettingsTest, ReturnValvesRaiseTheFlushTimesAndSendThem)
{
    set_param(RETURN_VALVES_NUMBER, 1);
    set_param(BOILOUT_TIME, 60);
    set_param(POLISH_TIME, 300);
    set_param(OQS_FILTER_FLUSH_TIME, 5);
    open(SCREEN_RETURN_VALVES);
    // The capture begins once the screen is open, so the check for no frames is about the tap on
    // one valve.
    CanCapture can;
    tap(RETURN_VALVES_ONE_ID);
    EXPECT_EQ(value(BOILOUT_TIME), 60u) << "one valve changes no flush time";
    EXPECT_TRUE(can.frames(kFilterTimeSettingsId).empty());
    press_ok();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_SERVICE_SETTINGS);
    // Confirming the popup went back to the service list, so the screen has to be opened again
    // before the second choice.
    open(SCREEN_RETURN_VALVES);
    tap(RETURN_VALVES_TWO_ID);
    EXPECT_EQ(value(RETURN_VALVES_NUMBER), 2u);
    EXPECT_EQ(value(BOILOUT_TIME), 100u);
    EXPECT_EQ(value(POLISH_TIME), 300u);
    EXPECT_EQ(value(OQS_FILTER_FLUSH_TIME), 100u);
    EXPECT_FALSE(can.frames(kFilterTimeSettingsId).empty());
    EXPECT_EQ(UI_GetPopupId(), 13);
    EXPECT_EQ(gReturnValves_ButtonColour(2), kGreen);
    EXPECT_EQ(gReturnValves_ButtonColour(1), kGrey);
}

TEST_F(ServiceSettingsTest, AStoredValveNumberOutsideTheButtonsPaintsNoneAndStoresNothing)
{
    // The buttons stand for 1 to 3. The values tried lie just below, just above and far above that
    // range, and preparing the screen must neither clamp them nor write anything back.
    for (std::uint32_t stored : {0u, 4u, 200u}) {
        set_param(RETURN_VALVES_NUMBER, stored);
        gReturnValves_Prepare();
        for (std::size_t v = 1; v <= 3; ++v) EXPECT_EQ(gReturnValves_ButtonColour(v), kGrey) << stored;
        EXPECT_EQ(value(RETURN_VALVES_NUMBER), stored);
    }
}

// One screen serves five settings. The row that was tapped decides the item, and the item decides
// the title, the buttons shown, the highlighted one and the parameter that a press stores.
TEST_F(ServiceSettingsTest, EachSystemItemLaysOutHighlightsAndStores)
{
    struct Case {
        int row;
        std::uint8_t item;
        ParamId parameter;
        std::uint32_t stored;
        std::size_t green;  // SYSTEM_TYPE_OPTIONS: none
        std::array<bool, SYSTEM_TYPE_OPTIONS> shown;
        std::uint32_t title;
        int press;
        std::uint32_t after;
    };
    // The position of a button is not always the value it stores. For the locale, a stored 1
    // highlights option 0 and the second button stores 0; for the oil system the second button
    // stores 2. A stored oil system of 0 matches neither shown button, so its green index of 6
    // stands for none. The sediment tray uses options 4 and 5 instead, and its 0 highlights option
    // 5.
    const Case cases[] = {
        {SERVICE_LOCALE_ID, 0, LOCALE_TYPE, 1, 0, {true, true, false, false, false, false}, 333,
         SYSTEM_TYPE_SECOND_ID, 0},
        {SERVICE_ENERGY_TYPE_ID, 1, ENERGY_TYPE, 0, 0, {true, true, false, false, false, false}, 178,
         SYSTEM_TYPE_SECOND_ID, 1},
        {SERVICE_OIL_SYSTEM_ID, 2, OIL_SYSTEM_TYPE, 0, 6, {true, true, false, false, false, false}, 407,
         SYSTEM_TYPE_SECOND_ID, 2},
        {SERVICE_WASTE_OIL_ID, 3, WASTE_OIL_TYPE, 2, 2, {true, true, true, true, false, false}, 601,
         SYSTEM_TYPE_FOURTH_ID, 3},
        {SERVICE_SEDIMENT_TRAY_ID, 5, SEDIMENT_TRAY, 0, 5, {false, false, false, false, true, true}, 933,
         SYSTEM_TYPE_ENABLE_ID, 1},
    };
    for (const Case& c : cases) {
        set_param(c.parameter, c.stored);
        // Takes the highlight off all buttons, so a green one seen later was painted for this case
        // and not left by the item before it.
        gSystemType_Highlight(SYSTEM_TYPE_OPTIONS);
        open(SCREEN_SERVICE_SETTINGS);
        // Pages down to where the row lives: items 0 and 1 are on page 0, items 2 and 3 on page 1
        // and item 5 on page 4. The loop can only go down, so it relies on the list starting at
        // the first page.
        while (gServiceSettings_Page() < static_cast<std::size_t>(c.item == 5 ? 4 : c.item == 0 || c.item == 1 ? 0 : 1)) {
            tap(SERVICE_PAGE_DOWN_ID);
        }
        tap(c.row);
        // Stops the test here if the wrong screen opened, because the taps that follow would land
        // on widgets of another screen.
        ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_SYSTEM_TYPE) << c.row;
        EXPECT_EQ(gServiceSettings_GetSystemItem(), c.item);
        EXPECT_EQ(gSystemType_Title(), c.title);
        for (std::size_t o = 0; o < SYSTEM_TYPE_OPTIONS; ++o) {
            EXPECT_EQ(gSystemType_ButtonShown(o), c.shown[o]) << c.row << " option " << o;
            // The colour is compared only for the buttons this item shows; a hidden button may
            // have either.
            if (c.shown[o]) {
                EXPECT_EQ(gSystemType_ButtonColour(o), o == c.green ? kGreen : kGrey) << c.row << o;
            }
        }
        picture("system_type_" + std::to_string(c.item));
        CanCapture can;
        tap(c.press);
        EXPECT_EQ(value(c.parameter), c.after) << c.row;
        EXPECT_EQ(UI_GetPopupId(), 13);
        EXPECT_EQ(value(662), 1u);
        press_ok();
        EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_SERVICE_SETTINGS);
        // Leaves the list before its state is reset, so the next case opens it afresh on the first
        // page.
        open(SCREEN_MAIN_MENU);
        gServiceSettings_Reset();
    }
}

// The second argument of the store call is the position of the option, not the value. Locale
// option 0 therefore stores 1, and moving the locale from 0 to 1 also sets the blower type to 2.
// The result is 1 when something was stored and 0 when the item or the option has no meaning.
TEST_F(ServiceSettingsTest, ElectricSwitchesBasicAutoFilterOnAndALocaleChangeTheBlower)
{
    set_param(ENERGY_TYPE, 0);
    set_param(BASIC_AUTO_FILTER, 0);
    EXPECT_EQ(gSystemType_Store(SYSTEM_ITEM_ENERGY, 1), 1);
    EXPECT_EQ(value(ENERGY_TYPE), 1u);
    EXPECT_EQ(value(BASIC_AUTO_FILTER), 1u);
    set_param(LOCALE_TYPE, 0);
    set_param(BLOWER_TYPE, 0);
    EXPECT_EQ(gSystemType_Store(SYSTEM_ITEM_LOCALE, 0), 1);
    EXPECT_EQ(value(LOCALE_TYPE), 1u);
    EXPECT_EQ(value(BLOWER_TYPE), 2u);
    EXPECT_EQ(gSystemType_Store(SYSTEM_ITEM_OIL_SYSTEM, 3), 0) << "WAND EXTERNAL means nothing for the oil system";
    // The item numbers run 0, 1, 2, 3 and 5, so 4 is a gap inside the range and has to be refused
    // like any unknown number.
    EXPECT_EQ(gSystemType_Store(4, 0), 0) << "no item 4";
}

// The lower limit depends on the valves: purpose 41 takes 5 with one valve but refuses it with
// two, where 100 passes. At the upper end 5999 passes and 6000 does not.
TEST_F(ServiceSettingsTest, FlushTimeLimitsFollowTheValveCountAndTheTextLength)
{
    struct Case {
        std::uint32_t valves;
        std::uint8_t purpose;
        std::uint32_t value;
        const char* text;
        std::uint8_t stored;
    };
    // The text is judged apart from the value. "00100" is accepted for purpose 42 but is too long
    // for purpose 41, though both mean 100. An empty text or "INVALID" is refused even beside a
    // value of 50. Purpose 40 is not a flush time, so nothing is stored for it.
    const Case cases[] = {
        {1, 41, 5, "5", 1},       {2, 41, 5, "5", 0},         {2, 41, 100, "100", 1},
        {1, 41, 6000, "6000", 0}, {1, 42, 100, "00100", 1},   {1, 41, 100, "00100", 0},
        {1, 43, 50, "", 0},       {1, 44, 50, "INVALID", 0},  {1, 73, 5999, "5999", 1},
        {1, 84, 14, "14", 0},     {3, 84, 15, "15", 1},       {1, 40, 50, "50", 0},
    };
    for (const Case& c : cases) {
        set_param(RETURN_VALVES_NUMBER, c.valves);
        EXPECT_EQ(gFlushTimes_SetFromKeypad(c.purpose, c.value, c.text), c.stored)
            << int(c.purpose) << " " << c.value << " " << c.text;
    }
    set_param(RETURN_VALVES_NUMBER, 1);
    // Cleared first, so the 1 read below shows that this entry marked the times as waiting to be
    // sent.
    set_param(FILTER_TIMES_SEND_PENDING, 0);
    EXPECT_EQ(gFlushTimes_SetFromKeypad(42, 250, "250"), 1);
    EXPECT_EQ(value(BOILOUT_TIME), 250u);
    EXPECT_EQ(value(FILTER_TIMES_SEND_PENDING), 1u);
}

// Type 9 belongs to neither button, so loading it leaves both grey. Choosing type 0 sets the lane
// assignment to 1 and keeps basic auto filter at 1, so the 0 read after choosing type 1 is that
// second choice's doing.
TEST_F(ServiceSettingsTest, FryerTypeStoresItsDefaults)
{
    set_param(FRYER_TYPE, 9);
    gFryerType_Load();
    EXPECT_EQ(gFryerType_ButtonColour(0), kGrey);
    EXPECT_EQ(gFryerType_ButtonColour(1), kGrey);
    set_param(BASIC_AUTO_FILTER, 1);
    set_param(LANE_ASSIGNMENT, 0);
    gFryerType_Choose(0);
    EXPECT_EQ(value(FRYER_TYPE), 0u);
    EXPECT_EQ(value(LANE_ASSIGNMENT), 1u);
    EXPECT_EQ(value(BASIC_AUTO_FILTER), 1u) << "KT10 leaves basic auto filter";
    gFryerType_Choose(1);
    EXPECT_EQ(value(FRYER_TYPE), 1u);
    EXPECT_EQ(value(BASIC_AUTO_FILTER), 0u);
    EXPECT_EQ(gFryerType_ButtonColour(1), kGreen);
}

// Enabling basic auto filter switches automatic top-off off for both vats and sets its type to 1.
// Switching basket lift on sets the lane assignment to 1, while switching it off leaves the stored
// 3 alone.
TEST_F(ServiceSettingsTest, BasicAutoFilterAndBasketLift)
{
    set_param(BASIC_AUTO_FILTER, 0);
    set_param(ATO_ENABLE, 1);
    set_param(ATO_ENABLE_LEFT, 1);
    gBasicAutoFilter_Prepare();
    open(SCREEN_BASIC_AUTO_FILTER);
    // Colour index 0 is the enable button and 1 the disable button, so a stored 0 shows as green
    // on index 1.
    EXPECT_EQ(gBasicAutoFilter_ButtonColour(1), kGreen);
    tap(static_cast<int>(BASIC_AUTO_FILTER_ENABLE_BUTTON));
    EXPECT_EQ(value(BASIC_AUTO_FILTER), 1u);
    EXPECT_EQ(value(ATO_ENABLE), 0u);
    EXPECT_EQ(value(ATO_ENABLE_LEFT), 0u);
    EXPECT_EQ(value(ATO_TYPE), 1u);
    EXPECT_EQ(UI_GetPopupId(), 28);
    press_ok();
    // Neither 0 nor 1, so preparing the screen finds no button to paint and the green of the
    // enable tap above remains.
    set_param(BASIC_AUTO_FILTER, 2);
    gBasicAutoFilter_Prepare();
    EXPECT_EQ(gBasicAutoFilter_ButtonColour(0), kGreen) << "an odd value leaves the colours";

    set_param(BASKET_LIFT, 0);
    set_param(LANE_ASSIGNMENT, 3);
    gBasketLift_Prepare();
    open(SCREEN_BASKET_LIFT);
    tap(BASKET_LIFT_OFF_BUTTON);
    EXPECT_EQ(value(LANE_ASSIGNMENT), 3u);
    press_ok();
    open(SCREEN_BASKET_LIFT);
    tap(BASKET_LIFT_ON_BUTTON);
    EXPECT_EQ(value(BASKET_LIFT), 1u);
    EXPECT_EQ(value(LANE_ASSIGNMENT), 1u);
    EXPECT_EQ(UI_GetPopupId(), 44);
}

// The type decides what happens to the enables: BOTH keeps them, push button clears the two of
// them. The second half needs that cleared state, since it expects the off button to be green at
// first.
TEST_F(ServiceSettingsTest, AtoTypeAndPerVatEnables)
{
    set_param(ATO_TYPE, 7);
    gAtoType_LoadSelection();
    set_param(ATO_ENABLE, 1);
    set_param(ATO_ENABLE_LEFT, 1);
    open(SCREEN_ATO_TYPE);
    tap(ATO_TYPE_BOTH_ID);
    EXPECT_EQ(value(ATO_TYPE), 2u);
    EXPECT_EQ(value(ATO_ENABLE), 1u) << "BOTH leaves the enables";
    EXPECT_EQ(UI_GetPopupId(), 36);
    press_ok();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_SERVICE_SETTINGS);
    open(SCREEN_ATO_TYPE);
    tap(ATO_TYPE_PUSH_BUTTON_ID);
    EXPECT_EQ(value(ATO_ENABLE), 0u);
    EXPECT_EQ(value(ATO_ENABLE_LEFT), 0u);
    press_ok();

    // Vat 0 works on the left enable. Switching it on must leave the other vat's enable at 0.
    gAtoVat_SelectVat(0);
    EXPECT_EQ(gAtoVat_ButtonColour(1), kGreen);
    open(SCREEN_ATO_VAT);
    tap(ATO_VAT_ON_ID);
    EXPECT_EQ(value(ATO_ENABLE_LEFT), 1u);
    EXPECT_EQ(value(ATO_ENABLE), 0u);
    EXPECT_EQ(UI_GetPopupId(), 27);
}

// Purpose 50 is the shake time and 51 the hold time. Both stop at 60 and 0 is refused, but only
// the hold time takes a text of five characters, so "00060" passes for 51 and fails for 50. An
// invalid text is refused even when the value beside it is in range.
TEST_F(ServiceSettingsTest, AlarmTimesAreCheckedAndStored)
{
    EXPECT_EQ(gAlarmTime_SetFromKeypad(50, 30, "30"), 1);
    EXPECT_EQ(value(SHAKE_TIMER), 30u);
    EXPECT_EQ(gAlarmTime_SetFromKeypad(51, 60, "00060"), 1);
    EXPECT_EQ(value(HOLD_TIMER), 60u);
    EXPECT_EQ(gAlarmTime_SetFromKeypad(50, 60, "00060"), 0) << "five characters for the shake time";
    EXPECT_EQ(gAlarmTime_SetFromKeypad(50, 61, "61"), 0);
    EXPECT_EQ(gAlarmTime_SetFromKeypad(51, 0, "0"), 0);
    EXPECT_EQ(gAlarmTime_SetFromKeypad(52, 10, "10"), 0);
    EXPECT_EQ(gAlarmTime_SetFromKeypad(50, 10, "INVALID"), 0);
}

TEST_F(ServiceSettingsTest, TheOnOffScreensStoreTheirSettingAndRaiseTheirPopup)
{
    struct Case {
        ScreenId screen;
        ParamId parameter;
        int popup;
    };
    const Case cases[] = {
        {SCREEN_AIF_ATO_TEMP_DISPLAY, AIF_ATO_TEMPERATURE_DISPLAY, 47},
        {SCREEN_TEMPERATURE_SETTINGS, TEMPERATURE_DISPLAY, 41},
        {SCREEN_LOW_TEMP_ALARM, LOW_TEMP_ALARM, 46},
        {SCREEN_DEMO_MODE, DEMO_MODE, 45},
        {SCREEN_DISPLAY_COOKS_REMAINING, DISPLAY_COOKS_REMAINING, 76},
    };
    // Each setting starts at 0 so that the tap on the on button makes a real change. The popup
    // must be confirmed before the screen is opened again for the off button.
    for (const Case& c : cases) {
        set_param(c.parameter, 0);
        open(c.screen);
        tap(UI_BUTTON_ON);
        EXPECT_EQ(value(c.parameter), 1u) << c.screen;
        EXPECT_EQ(UI_GetPopupId(), c.popup);
        EXPECT_EQ(gOnOffSettings_ButtonColour(c.screen, 0), kGreen);
        press_ok();
        open(c.screen);
        tap(UI_BUTTON_OFF);
        EXPECT_EQ(value(c.parameter), 0u) << c.screen;
        press_ok();
    }
    // The loop left demo mode at 0, so the tap below changes nothing in the setting itself and the
    // 25 can only come from the off button's side effect.
    set_param(CHANGE_FILTER_PAD, 7);
    open(SCREEN_DEMO_MODE);
    tap(UI_BUTTON_OFF);
    EXPECT_EQ(value(CHANGE_FILTER_PAD), 25u) << "demo off resets the pad time even when it was off";
}

TEST_F(ServiceSettingsTest, TheTemperatureToggleWorksOnZeroAndOneOnly)
{
    for (auto [before, after] : {std::pair{0u, 1u}, std::pair{1u, 0u}, std::pair{2u, 2u}}) {
        set_param(TEMPERATURE_MODE, before);
        // Cleared on each pass, because the toggle sets this parameter to 1 even for mode 2, where
        // the mode itself stays as it was.
        set_param(662, 0);
        gTempMode_Toggle();
        EXPECT_EQ(value(TEMPERATURE_MODE), after);
        EXPECT_EQ(value(662), 1u);
    }
    set_param(FILTER_PROMPT_TYPE, 2);
    EXPECT_EQ(isFilterPromptTypeTwo(), 1);
    set_param(FILTER_PROMPT_TYPE, 1);
    EXPECT_EQ(isFilterPromptTypeTwo(), 0);
}

// The setpoint is stored in degrees F whatever unit is shown. In mode 0 a stored 300 is shown as
// (300 - 32) * 5 / 9 = 148.9, rounded to 149, and an entered 190 is stored as 190 * 9 / 5 + 32 =
// 374.
TEST_F(ServiceSettingsTest, EnergySavingsInBothUnitsWithAndWithoutChanges)
{
    struct Case {
        std::uint32_t mode;
        const char* shown;
        std::uint32_t unit;
    };
    // The unit label follows the conversion: every mode but 0 is degrees F.
    const Case cases[] = {{1, "300", 107}, {0, "149", 1114}, {2, "300", 107}};
    for (const Case& c : cases) {
        set_param(TEMPERATURE_MODE, c.mode);
        set_param(ENERGY_SAVING_ENABLE, 1);
        set_param(ENERGY_SAVING_SETPONT_TEMP, 300);
        set_param(ENERGY_SAVING_IDLE_TIME_MIN, 20);
        // Loads the stored values into the screen, so it must follow the parameters set above and
        // come before any text is read or saved.
        gEnergySavings_Prepare();
        EXPECT_STREQ(gEnergySavings_SetbackText(), c.shown) << c.mode;
        EXPECT_EQ(gEnergySavings_UnitText(), c.unit) << c.mode;
        EXPECT_EQ(gEnergySavings_ToggleText(), 399u);
        CanCapture can;
        // Saving without a change still raises the popup, but the stored setpoint must stay at
        // 300.
        gEnergySavings_Save();
        EXPECT_EQ(value(ENERGY_SAVING_SETPONT_TEMP), 300u) << "nothing changed, nothing stored";
        EXPECT_EQ(UI_GetPopupId(), 8);
        gEnergySavings_Toggle();
        EXPECT_EQ(gEnergySavings_ToggleText(), 411u);
        gEnergySavings_SetSetbackTempText(c.mode == 0 ? 190 : 350);
        gEnergySavings_Save();
        EXPECT_EQ(value(ENERGY_SAVING_ENABLE), 0u);
        EXPECT_EQ(value(ENERGY_SAVING_SETPONT_TEMP), c.mode == 0 ? 374u : 350u);
        EXPECT_EQ(value(ENERGY_SAVING_IDLE_TIME_MIN), 20u);
    }
}

// Hours run to 23 and minutes to 59. Purpose 57 is the hour of the first menu change and 72 the
// minute of the eighth, whose parameter lies seven after the first minute, so 65 is the first
// minute and 73 is outside the block.
TEST_F(ServiceSettingsTest, AutoMenuChangeTimesAndTheUpgradeTimeZeroZero)
{
    EXPECT_EQ(gAutoMenuChange_SetTimeFromKeypad(57, 24, "24"), 0);
    EXPECT_EQ(value(AUTOMENU_CHANGE_RECIPE1_HRS), 0u);
    EXPECT_EQ(gAutoMenuChange_SetTimeFromKeypad(57, 23, "23"), 1);
    EXPECT_EQ(value(AUTOMENU_CHANGE_RECIPE1_HRS), 23u);
    // The entries are counted from 1 here, and the flag picks the minutes instead of the hours.
    EXPECT_STREQ(gAutoMenuChange_FieldText(1, false), "23");
    EXPECT_EQ(gAutoMenuChange_SetTimeFromKeypad(72, 59, "59"), 1);
    EXPECT_EQ(value(AUTOMENU_CHANGE_RECIPE1_MIN + 7), 59u);
    EXPECT_STREQ(gAutoMenuChange_FieldText(8, true), "59");
    EXPECT_EQ(gAutoMenuChange_SetTimeFromKeypad(65, 60, "60"), 0);
    EXPECT_EQ(gAutoMenuChange_SetTimeFromKeypad(73, 1, "1"), 0);

    // A time of 0:00 is not stored as such: both parameters become 255. Any other time, such as
    // 4:30 below, is stored as entered.
    gAutoSwUpgradeTime_SetHoursText(0);
    gAutoSwUpgradeTime_SetMinutesText(0);
    gAutoSwUpgradeTime_Save();
    EXPECT_EQ(value(AUTO_UPGRADE_TIME_HR), 255u);
    EXPECT_EQ(value(AUTO_UPGRADE_TIME_MIN), 255u);
    EXPECT_EQ(UI_GetPopupId(), 63);
    gAutoSwUpgradeTime_SetHoursText(4);
    gAutoSwUpgradeTime_SetMinutesText(30);
    gAutoSwUpgradeTime_Save();
    EXPECT_EQ(value(AUTO_UPGRADE_TIME_HR), 4u);
    EXPECT_EQ(value(AUTO_UPGRADE_TIME_MIN), 30u);
}

}  // namespace
