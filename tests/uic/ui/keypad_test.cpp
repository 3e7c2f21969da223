// The 12-key keypad: every passcode purpose against its own codes, another
// level's code and the override; the number purposes at and beyond their
// limits; the new-passcode dialogue; the keys; OK and cancel; the result
// popups; the frames accepted entries send; and the 13-key keypad.

#include "keyboard_fixture.h"

#include "can/can_link.h"
#include "platform/fryer_config.h"
#include "screens/settings/diagnostics/component_check.h"
#include "screens/settings/filtration/night_filter.h"
#include "screens/settings/filtration/oqs_setup.h"
#include "screens/settings/main_menu/passcode_setup.h"
#include "screens/settings/upgrade/auto_menu_upgrade.h"
#include "testkit/can_capture.h"
#include "ui/deferred_action.h"
#include "ui/gui_app.h"
#include "ui/gui_app_filtration.h"
#include "ui/header_bar.h"
#include "ui/nav_keys.h"
#include "ui/popup_window.h"
#include "ui/text_utils.h"
#include "ui/ui_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// The two refusals as they appear in the entry field: this one for a code that does not match,
// kInvalid for a number out of its limits. A refused entry leaves the keypad open, so field() can
// read the message afterwards.
constexpr const char* kWrongPassword = "WRONG PASSWORD!";
constexpr const char* kInvalid = "INVALID";
// The frame sent for an accepted access code, with the level in its third byte. kAccessLoginId
// below is the frame without data that the access login code sends in addition.
constexpr std::uint32_t kProgramModeId = 0x651;
constexpr std::uint32_t kAccessLoginId = 0x254;

// A distinct code in every access code.
const std::map<ParamId, std::string> kCodes = {
    {PASSCODE_SETTINGS_MANAGER, "6801"}, {PASSCODE_SETTINGS_ALL, "6902"},       {PASSCODE_MENUS, "7003"},
    {PASSCODE_RECIPES, "7104"},          {PASSCODE_RESET, "7205"},              {PASSCODE_DIAGNOSTICS_MANAGER, "7806"},
    {PASSCODE_DIAGNOSTICS_ALL, "7907"},  {PASSCODE_TECHNICIAN, "8408"},         {PASSCODE_VAT_PROMPT, "9209"},
    {PASSCODE_SERVICE, "9810"},          {PASSCODE_ACCESS_LOGIN, "99112345678901"},
};

// Stores a different code under every access code before each test, so a match can come from one
// parameter only. No override is set here; a test that needs one writes it itself.
class KeypadTest : public KeyboardTest {
protected:
    void SetUp() override
    {
        KeyboardTest::SetUp();
        // set_code() keeps 14 characters, which the longest code in the table fills exactly.
        for (const auto& [id, code] : kCodes) set_code(id, code.c_str());
        set_param(VAT_LIB_SIZE, 0);
    }
    // Back to the home screen with nothing open.
    void reset_screen()
    {
        // The order matters: while an entry is open UI_SwitchScreen() has no effect, so the keypad
        // must be cancelled before the switch to the home screen.
        UI_ClosePopup();
        if (keypad_open()) cancel();
        UI_ClearKeypadActive();
        UI_SwitchScreen(SCREEN_HOME);
        exec();
    }
    // A purpose's entry from a screen, with the keypad's target: the keypad
    // closed and the target entered (accepted) or the message in the field.
    bool accepts(std::uint32_t purpose, std::uint32_t target, const std::string& entry,
                 std::uint32_t from = SCREEN_HOME)
    {
        // Every entry starts from the home screen with nothing open. The result of the previous
        // entry is lost here, so its field, popup or screen has to be checked before the next call
        // of accepts().
        reset_screen();
        // Needed where the purpose belongs to a screen that should be showing while its keypad is
        // open, as for the number purposes.
        if (from != SCREEN_HOME) UI_SwitchScreen(from);
        open_keypad(purpose, target);
        // Without this check a keypad that never opened would count as an accepted entry, because
        // the result below is only that no keypad is open.
        EXPECT_TRUE(keypad_open()) << purpose;
        enter(entry);
        return !keypad_open();
    }
};

// ---- passcodes --------------------------------------------------------------------

TEST_F(KeypadTest, EachPasscodePurposeTakesItsCodesRefusesAnotherLevelsAndTakesTheOverride)
{
    // A purpose with every code it takes, the screen it leads to and one code it must refuse.
    struct Case {
        std::uint32_t purpose;
        std::vector<ParamId> codes;
        std::uint32_t target;
        ParamId other;  // a code of another level
    };
    const Case cases[] = {
        {0, {PASSCODE_SETTINGS_MANAGER, PASSCODE_SETTINGS_ALL}, SCREEN_MANAGER_SETTINGS, PASSCODE_MENUS},
        {1, {PASSCODE_SETTINGS_ALL, PASSCODE_SERVICE}, SCREEN_SERVICE_SETTINGS, PASSCODE_SETTINGS_MANAGER},
        {2, {PASSCODE_MENUS}, SCREEN_MENU_GROUPS, PASSCODE_RECIPES},
        {3, {PASSCODE_RECIPES}, SCREEN_RECIPE_EDIT, PASSCODE_MENUS},
        {5, {PASSCODE_RESET}, SCREEN_RESET_CONFIRM, PASSCODE_SETTINGS_MANAGER},
        {12, {PASSCODE_DIAGNOSTICS_MANAGER, PASSCODE_DIAGNOSTICS_ALL}, SCREEN_DIAG_MANAGER_MENU, PASSCODE_TECHNICIAN},
        {13,
         {PASSCODE_DIAGNOSTICS_ALL, PASSCODE_TECHNICIAN, PASSCODE_SERVICE, PASSCODE_ACCESS_LOGIN},
         SCREEN_DIAG_SERVICE_MENU,
         PASSCODE_DIAGNOSTICS_MANAGER},
        {24, {PASSCODE_VAT_PROMPT}, SCREEN_HOME, PASSCODE_SERVICE},
        {25, {PASSCODE_VAT_PROMPT}, SCREEN_HOME, PASSCODE_SERVICE},
        {26, {PASSCODE_VAT_PROMPT}, SCREEN_HOME, PASSCODE_SERVICE},
        {45, {PASSCODE_RESET}, SCREEN_RESET_CONFIRM, PASSCODE_SETTINGS_ALL},
        {79, {PASSCODE_RESET}, SCREEN_RESET_CONFIRM, PASSCODE_DIAGNOSTICS_ALL},
    };
    // The file ends in a newline while the entries below have none, so the match also shows that
    // the line end is not part of the code.
    set_override("0042\n");
    for (const Case& c : cases) {
        // Each code is tried alone: purpose 13 must open with any one of its four, and not just
        // with the first.
        for (ParamId code : c.codes) {
            EXPECT_TRUE(accepts(c.purpose, c.target, kCodes.at(code))) << c.purpose << " code " << code;
            // The recipe editor entered without a product goes on to the product selection.
            const std::uint32_t shown = c.target == SCREEN_RECIPE_EDIT ? std::uint32_t{SCREEN_PRODUCT_SELECTION} : c.target;
            EXPECT_EQ(UI_GetCurrentScreen(), static_cast<std::int32_t>(shown)) << c.purpose;
            EXPECT_EQ(UI_IsKeypadActive(), 0) << c.purpose;
        }
        // The refused entry is a code that is valid elsewhere, so the keypad has to compare it
        // with the codes of this purpose and not with all that are stored.
        EXPECT_FALSE(accepts(c.purpose, c.target, kCodes.at(c.other))) << c.purpose;
        EXPECT_EQ(field(), kWrongPassword) << c.purpose;
        EXPECT_TRUE(accepts(c.purpose, c.target, "0042")) << c.purpose << " override";
    }
    // The crew's high-limit test behind the service code leaves for the
    // home screen by itself.
    EXPECT_TRUE(accepts(14, SCREEN_DIAGNOSTICS, kCodes.at(PASSCODE_SERVICE)));
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
    // The technician's code opens purpose 13 but not this one, so the two service purposes do not
    // share a list of codes.
    EXPECT_FALSE(accepts(14, SCREEN_DIAGNOSTICS, kCodes.at(PASSCODE_TECHNICIAN)));
    EXPECT_TRUE(accepts(14, SCREEN_DIAGNOSTICS, "0042"));
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
}

TEST_F(KeypadTest, OverrideOnlyPurposesOpenWithTheOverrideAndNothingElse)
{
    // Each round starts without an override file, because the one before ended by removing it; the
    // codes are therefore refused with no override in place.
    for (std::uint32_t purpose : {16u, 23u, 27u}) {
        for (const auto& [id, code] : kCodes) EXPECT_FALSE(accepts(purpose, SCREEN_TECH_MODES, code)) << purpose;
        EXPECT_FALSE(accepts(purpose, SCREEN_TECH_MODES, ""));
        EXPECT_EQ(field(), kWrongPassword);
        // Without an override setting nothing opens them.
        set_override("");
        EXPECT_FALSE(accepts(purpose, SCREEN_TECH_MODES, ""));
        // The carriage return and the newline are both cut off: the entry that matches has only
        // the eight digits.
        set_override("31415926\r\n");
        EXPECT_TRUE(accepts(purpose, SCREEN_TECH_MODES, "31415926")) << purpose;
        root_.remove(KEYPAD_OVERRIDE_PASSCODE_PATH);
        // The same entry that was just accepted is refused once the file is gone, so the override
        // must be looked up for each entry and not remembered.
        EXPECT_FALSE(accepts(purpose, SCREEN_TECH_MODES, "31415926")) << purpose;
    }
}

TEST_F(KeypadTest, TheOverrideIsTheFirstLineOfItsFileAndNoLongerThanACode)
{
    struct Case {
        const char* file;
        const char* entry;
        bool opens;
    };
    // The limit is 14 characters: the file with 14 digits opens, the one with 15 does not, even
    // for the same 15 typed. A file that starts with a blank line has no override, as the search
    // does not go on to the next line. "27181" against "2718" shows that a matching start is not
    // enough.
    const Case cases[] = {
        {"2718\nsecond line\n", "2718", true},  {"2718\nsecond line\n", "second line", false},
        {"12345678901234", "12345678901234", true}, {"123456789012345", "123456789012345", false},
        {"\n2718\n", "2718", false},           {"2718", "27181", false},
        {"2718", "", false},
    };
    for (const Case& c : cases) {
        set_override(c.file);
        EXPECT_EQ(accepts(16, SCREEN_VAT_TUNING, c.entry), c.opens) << c.file << " / " << c.entry;
    }
}

TEST_F(KeypadTest, TheWholeEntryIsComparedSoALongerEntryNeverMatches)
{
    // 14 characters stored: the same digits and one more are another code.
    EXPECT_FALSE(accepts(13, SCREEN_DIAG_SERVICE_MENU, kCodes.at(PASSCODE_ACCESS_LOGIN) + "5"));
    // The stored code itself is accepted, so the refusal above comes from the one extra digit and
    // not from the length of the code.
    EXPECT_TRUE(accepts(13, SCREEN_DIAG_SERVICE_MENU, kCodes.at(PASSCODE_ACCESS_LOGIN)));
    // Case and spaces count.
    set_code(PASSCODE_MENUS, "ab12");
    EXPECT_FALSE(accepts(2, SCREEN_MENU_GROUPS, "AB12"));
    EXPECT_FALSE(accepts(2, SCREEN_MENU_GROUPS, "ab12 "));
    EXPECT_TRUE(accepts(2, SCREEN_MENU_GROUPS, "ab12"));
}

// An access code can arrive empty from another board; the level it guards
// then opens with its other codes or the override, never with an empty entry.
TEST_F(KeypadTest, AnEmptyStoredCodeOpensNothing)
{
    // The override must go on opening every level while one of its codes is empty, which the last
    // check of each round tries.
    set_override("0042\n");
    struct Case {
        std::uint32_t purpose;
        ParamId emptied;
        std::uint32_t target;
        ParamId other;  // another code of the purpose, 0 when it has none
    };
    const Case cases[] = {
        {0, PASSCODE_SETTINGS_MANAGER, SCREEN_MANAGER_SETTINGS, PASSCODE_SETTINGS_ALL},
        {2, PASSCODE_MENUS, SCREEN_MENU_GROUPS, 0},
        {5, PASSCODE_RESET, SCREEN_RESET_CONFIRM, 0},
        {13, PASSCODE_ACCESS_LOGIN, SCREEN_DIAG_SERVICE_MENU, PASSCODE_TECHNICIAN},
    };
    for (const Case& c : cases) {
        set_code(c.emptied, "");
        EXPECT_FALSE(accepts(c.purpose, c.target, "")) << c.purpose;
        EXPECT_EQ(field(), kWrongPassword) << c.purpose;
        // The code as it was before it was emptied is refused too, so nothing goes on using the
        // old value.
        EXPECT_FALSE(accepts(c.purpose, c.target, kCodes.at(c.emptied))) << c.purpose;
        // Purposes 2 and 5 have one code each, so with that code emptied only the override is
        // left.
        if (c.other != 0) {
            EXPECT_TRUE(accepts(c.purpose, c.target, kCodes.at(c.other))) << c.purpose;
        }
        EXPECT_TRUE(accepts(c.purpose, c.target, "0042")) << c.purpose << " override";
        // Put back, so that each round has a single empty code and the later ones are not
        // affected.
        set_code(c.emptied, kCodes.at(c.emptied).c_str());
    }
}

TEST_F(KeypadTest, NoEntryOrCodeIsEverTraced)
{
    set_override("5555");
    // Cleared just before the entries, so the lines examined come from the three attempts: an
    // accepted code, a refused entry and the override.
    trace_.clear();
    accepts(0, SCREEN_MANAGER_SETTINGS, kCodes.at(PASSCODE_SETTINGS_MANAGER));
    accepts(0, SCREEN_MANAGER_SETTINGS, "123987");
    accepts(16, SCREEN_VAT_TUNING, "5555");
    // Every line is searched for the digits anywhere in it, so a code inside a longer message is
    // found as well.
    for (const std::string& line : trace_.lines()) {
        EXPECT_EQ(line.find(kCodes.at(PASSCODE_SETTINGS_MANAGER)), std::string::npos) << line;
        EXPECT_EQ(line.find("123987"), std::string::npos) << line;
        EXPECT_EQ(line.find("5555"), std::string::npos) << line;
    }
}

// ---- numbers -------------------------------------------------------------------------

struct NumberCase {
    // One row for each purpose, with both limits inclusive. The limits are 64 bits wide, so hi + 1
    // does not wrap for any row.
    std::uint32_t purpose;
    std::uint32_t screen;
    std::uint64_t lo;
    std::uint64_t hi;
};
// Purposes whose value goes to the shared numeric entry buffer or a screen's
// text; their own limits.
const NumberCase kNumbers[] = {
    {7, SCREEN_ENERGY_SAVINGS, 0, 999},       {8, SCREEN_FILTER_ATTRIBUTES, 0, 99},
    {9, SCREEN_FILTER_ATTRIBUTES, 0, 24},     {15, SCREEN_FILTER_PAD_TIME_SETUP, 0, 99},
    {28, SCREEN_ATO_DELAY_TIME, 0, 240},      {46, SCREEN_OQS_DISCARD_NOW, 15, 40},
    {47, SCREEN_OQS_DISCARD_SOON, 0, 30},     {48, SCREEN_OQS_DISPOSE_DELAY, 0, 8},
    {49, SCREEN_OQS_DISPOSE_DELAY, 0, 59},    {55, SCREEN_FILTER_ATTRIBUTES, 0, 60},
    {56, SCREEN_FILTER_ATTRIBUTES, 1, 180},   {57, SCREEN_AUTO_MENU_CHANGE, 0, 60},
    {72, SCREEN_AUTO_MENU_CHANGE, 0, 60},     {74, SCREEN_FILTER_ATTRIBUTES, 0, 99},
    {75, SCREEN_FILTER_ATTRIBUTES, 1, 99},    {76, SCREEN_FILTER_ATTRIBUTES, 1, 100},
    {77, SCREEN_ADVANCE_OIL_NOTICE, 0, 250},  {78, SCREEN_FILTER_ATTRIBUTES, 0, 60},
    {80, SCREEN_NIGHT_FILTER_TIME, 0, 23},    {81, SCREEN_NIGHT_FILTER_TIME, 0, 59},
    {82, SCREEN_AUTO_SW_UPGRADE_TIME, 0, 23}, {83, SCREEN_AUTO_SW_UPGRADE_TIME, 0, 59},
    {85, SCREEN_CONNECTIVITY, 1023, 65534},
};

TEST_F(KeypadTest, NumberPurposesTakeTheirLimitsAndRefuseBeyondEmptyAndOverWide)
{
    root_.write(FRYER_CONF_PATH, "MQTT_PORT=1883\n");
    readConfig();
    // The two discard limits bound each other: "soon" must stay below "now". With 14 here the
    // lowest "now" is 15, and with 31 below the highest "soon" is 30, which are the limits in the
    // rows of purposes 46 and 47.
    set_param(OQS_DISCARD_SOON, 14);
    set_param(OQS_DISCARD_NOW, 31);
    for (const NumberCase& c : kNumbers) {
        const std::uint32_t s = c.screen;
        // The dispose delay's other field as an empty screen shows it.
        gOqsDisposeDelay_SetHoursText(0);
        // The delay may be 8 hours in all. The row for the hours ends with 8 accepted, and with
        // that still showing the next row's 59 minutes would be refused.
        gOqsDisposeDelay_SetMinutesText(0);
        // Both ends of the range are themselves accepted.
        for (std::uint64_t v : {c.lo, c.hi}) {
            EXPECT_TRUE(accepts(c.purpose, s, std::to_string(v), s)) << c.purpose << " " << v << ": " << field();
        }
        // A lower limit of 0 has nothing below it; the unsigned subtraction would wrap to a huge
        // number instead.
        if (c.lo > 0) {
            EXPECT_FALSE(accepts(c.purpose, s, std::to_string(c.lo - 1), s)) << c.purpose;
            EXPECT_EQ(field(), kInvalid) << c.purpose;
        }
        EXPECT_FALSE(accepts(c.purpose, s, std::to_string(c.hi + 1), s)) << c.purpose;
        EXPECT_EQ(field(), kInvalid) << c.purpose;
        // Only the filter pad's hours take an empty entry (as 0).
        EXPECT_EQ(accepts(c.purpose, s, "", s), c.purpose == 15) << c.purpose;
        // Ten digits at most, where the field holds more.
        if (!UI_KeypadFieldIsNarrow(c.purpose)) {
            // The value is in range but the text is too long: for a lower limit of 1 it is eleven
            // characters, ten zeros and the 1. Narrow fields are left out because they cannot hold
            // that many.
            EXPECT_FALSE(accepts(c.purpose, s, "0000000000" + std::to_string(c.lo), s)) << c.purpose;
        }
    }
}

TEST_F(KeypadTest, AnAcceptedNumberReachesItsScreen)
{
    EXPECT_TRUE(accepts(8, SCREEN_FILTER_ATTRIBUTES, "42"));
    // The text is read back as it was typed, from the shared value that the screen picks up after
    // the keypad closes.
    EXPECT_STREQ(gKeypad_ValueText(), "42");
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_FILTER_ATTRIBUTES);
    EXPECT_TRUE(accepts(48, SCREEN_OQS_DISPOSE_DELAY, "5"));
    // The dispose delay and the night filter time are read from their own screens and not from the
    // shared value text.
    EXPECT_EQ(gOqsDisposeDelay_GetHours(), 5u);
    EXPECT_TRUE(accepts(80, SCREEN_NIGHT_FILTER_TIME, "7"));
    EXPECT_EQ(gNightFilterTime_GetHours(), 7u);
    // The filter pad's hours are stored and sent to the other boards.
    CanCapture can;
    EXPECT_TRUE(accepts(15, SCREEN_FILTER_PAD_TIME_SETUP, "7"));
    EXPECT_EQ(NVM_paramGetValue(CHANGE_FILTER_PAD), 7u);
    EXPECT_EQ(NVM_paramGetValue(FILTER_PAD_SEND_PENDING), 1u);
    // One entry sends one frame. The capture is made after the earlier entries, so only this one
    // is counted.
    EXPECT_EQ(can.frames(0x652).size(), 1u);
    EXPECT_TRUE(accepts(15, SCREEN_FILTER_PAD_TIME_SETUP, ""));
    EXPECT_EQ(NVM_paramGetValue(CHANGE_FILTER_PAD), 0u);
}

TEST_F(KeypadTest, LimitsTakenFromOtherSettingsAndFromTheScreen)
{
    // The setup puts the other setting or field in place on which the limit depends; the entry is
    // then judged against it.
    struct Case {
        std::uint32_t purpose;
        std::uint32_t screen;
        std::function<void()> setup;
        std::string entry;
        bool accepted;
    };
    // Each limit is tried on both sides. For purpose 6, mode 1 allows 185 to 375 and mode 0 allows
    // 85 to 190. The dispose delay is limited as a whole: 8 hours go with 0 minutes only, while 7
    // hours still allow 59. In the same way an hour of 24 allows only minute 0, for the night
    // filter and for the upgrade time.
    const Case cases[] = {
        {6, SCREEN_ENERGY_SAVINGS, [] { set_param(TEMPERATURE_MODE, 1); }, "184", false},
        {6, SCREEN_ENERGY_SAVINGS, [] { set_param(TEMPERATURE_MODE, 1); }, "185", true},
        {6, SCREEN_ENERGY_SAVINGS, [] { set_param(TEMPERATURE_MODE, 1); }, "375", true},
        {6, SCREEN_ENERGY_SAVINGS, [] { set_param(TEMPERATURE_MODE, 1); }, "376", false},
        {6, SCREEN_ENERGY_SAVINGS, [] { set_param(TEMPERATURE_MODE, 0); }, "84", false},
        {6, SCREEN_ENERGY_SAVINGS, [] { set_param(TEMPERATURE_MODE, 0); }, "85", true},
        {6, SCREEN_ENERGY_SAVINGS, [] { set_param(TEMPERATURE_MODE, 0); }, "190", true},
        {6, SCREEN_ENERGY_SAVINGS, [] { set_param(TEMPERATURE_MODE, 0); }, "191", false},
        {6, SCREEN_ENERGY_SAVINGS, [] { set_param(TEMPERATURE_MODE, 0); }, "", false},
        // Another unit has no limits, but the value must still fit.
        {6, SCREEN_ENERGY_SAVINGS, [] { set_param(TEMPERATURE_MODE, 2); }, "", true},
        {6, SCREEN_ENERGY_SAVINGS, [] { set_param(TEMPERATURE_MODE, 2); }, "65535", true},
        {6, SCREEN_ENERGY_SAVINGS, [] { set_param(TEMPERATURE_MODE, 2); }, "65536", false},
        {47, SCREEN_OQS_DISCARD_SOON, [] { set_param(OQS_DISCARD_NOW, 20); }, "19", true},
        {47, SCREEN_OQS_DISCARD_SOON, [] { set_param(OQS_DISCARD_NOW, 20); }, "20", false},
        {46, SCREEN_OQS_DISCARD_NOW, [] { set_param(OQS_DISCARD_SOON, 20); }, "20", false},
        {46, SCREEN_OQS_DISCARD_NOW, [] { set_param(OQS_DISCARD_SOON, 20); }, "21", true},
        {48, SCREEN_OQS_DISPOSE_DELAY, [] { gOqsDisposeDelay_SetMinutesText(30); }, "8", false},
        {48, SCREEN_OQS_DISPOSE_DELAY, [] { gOqsDisposeDelay_SetMinutesText(30); }, "7", true},
        {48, SCREEN_OQS_DISPOSE_DELAY, [] { gOqsDisposeDelay_SetMinutesText(0); }, "8", true},
        {49, SCREEN_OQS_DISPOSE_DELAY, [] { gOqsDisposeDelay_SetHoursText(8); }, "1", false},
        {49, SCREEN_OQS_DISPOSE_DELAY, [] { gOqsDisposeDelay_SetHoursText(8); }, "0", true},
        {49, SCREEN_OQS_DISPOSE_DELAY, [] { gOqsDisposeDelay_SetHoursText(7); }, "59", true},
        {81, SCREEN_NIGHT_FILTER_TIME, [] { gNightFilterTime_SetHoursText(24); }, "1", false},
        {81, SCREEN_NIGHT_FILTER_TIME, [] { gNightFilterTime_SetHoursText(24); }, "0", true},
        {83, SCREEN_AUTO_SW_UPGRADE_TIME, [] { gAutoSwUpgradeTime_SetHoursText(24); }, "1", false},
        {83, SCREEN_AUTO_SW_UPGRADE_TIME, [] { gAutoSwUpgradeTime_SetHoursText(23); }, "59", true},
    };
    for (const Case& c : cases) {
        // Runs before accepts(), which is called here without a starting screen: the keypad opens
        // over the home screen, and the screen that owns the fields is not entered between the
        // setup and the entry.
        c.setup();
        EXPECT_EQ(accepts(c.purpose, c.screen, c.entry), c.accepted) << c.purpose << " '" << c.entry << "'";
    }
}

TEST_F(KeypadTest, AnEntryWiderThanItsSettingIsRefusedInsteadOfWrappingIntoRange)
{
    // Gives purpose 85 a configured port, so that the last check can show the file was not
    // rewritten.
    root_.write(FRYER_CONF_PATH, "MQTT_PORT=1883\n");
    readConfig();
    struct Case {
        std::uint32_t purpose;
        std::uint32_t screen;
        const char* entry;  // in range once cut to the setting's width
    };
    // Every entry but the last would pass if it were cut to its width before the check: 261 - 256
    // = 5 lies within 0 to 24. The check must therefore see the full value. The last entry is
    // small enough but has too many digits.
    const Case cases[] = {
        {9, SCREEN_FILTER_ATTRIBUTES, "261"},           // a byte: 5
        {55, SCREEN_FILTER_ATTRIBUTES, "300"},          // a byte: 44
        {28, SCREEN_ATO_DELAY_TIME, "65537"},           // 16 bits: 1
        {15, SCREEN_FILTER_PAD_TIME_SETUP, "65546"},    // 16 bits: 10
        {7, SCREEN_ENERGY_SAVINGS, "4294967297"},       // 32 bits: 1
        {85, SCREEN_CONNECTIVITY, "66564"},             // 66564 - 1023 in 16 bits: 5
        {17, SCREEN_VAT_TUNING, "65537"},               // handed on as 16 bits: 1
        {37, SCREEN_DST_ENABLE, "257"},                 // handed on as a byte: 1
        {52, SCREEN_OIL_DRAGOUT, "4294967396"},         // handed on as 32 bits: 100
        {74, SCREEN_FILTER_ATTRIBUTES, "00000000005"},  // eleven digits
    };
    // Cleared once for all the cases, because the checks after the loop look for lines that none
    // of them may have left.
    trace_.clear();
    for (const Case& c : cases) {
        EXPECT_FALSE(accepts(c.purpose, c.screen, c.entry)) << c.purpose << " " << c.entry;
        EXPECT_EQ(field(), kInvalid) << c.purpose;
    }
    // Nothing reached a setter, and the MQTT line is as it was.
    EXPECT_FALSE(trace_.contains("vat tuning purpose"));
    EXPECT_FALSE(trace_.contains("daylight saving purpose"));
    EXPECT_FALSE(trace_.contains("oil dragout purpose"));
    EXPECT_EQ(root_.read(FRYER_CONF_PATH), "MQTT_PORT=1883\n");
}

// ---- new passcode ---------------------------------------------------------------------

TEST_F(KeypadTest, ANewPasscodeIsTypedTwiceAndStoredInTheLevelsCode)
{
    ScopedScreenHandler done{SCREEN_DIAG_DONE, recording_handler<SCREEN_DIAG_DONE>};
    // Level 2 selects PASSCODE_SETTINGS_MANAGER, the parameter read back below.
    gPasscodeSetup_SetLevel(2);
    UI_SwitchScreen(SCREEN_PASSCODE_SETUP);
    open_keypad(UI_PURPOSE_NEW_CODE, SCREEN_PASSCODE_SETUP);

    // OK with nothing typed asks for a code and leaves the purpose as it is.
    ok();
    EXPECT_EQ(field(), "ENTER PASSWORD!");
    type_digits("1234");
    EXPECT_EQ(field(), "1234") << "the message went with the first key";
    ok();
    EXPECT_EQ(field(), "Retype Password");
    // The same keypad stays open for both entries, and only its purpose tells which of the two is
    // expected. It goes from new to retype here, and back to new when the two entries differ.
    EXPECT_EQ(UI_PasscodeGetPurpose(), UI_PURPOSE_RETYPE_CODE);
    tap_key(UI_KEY_CLEAR);
    ok();
    EXPECT_EQ(field(), "ENTER PASSWORD!") << "an empty confirmation";
    // One digit off the first entry, so the two do not match.
    type_digits("1235");
    ok();
    EXPECT_EQ(field(), "ERROR & RETRY");
    EXPECT_EQ(UI_PasscodeGetPurpose(), UI_PURPOSE_NEW_CODE) << "the first entry is asked for again";
    char stored[16] = {};
    NVM_paramGet(PASSCODE_SETTINGS_MANAGER, stored);
    // Still the code from SetUp(): a failed confirmation must not leave the first entry stored.
    EXPECT_STREQ(stored, "6801") << "nothing stored yet";

    // After the mismatch the dialogue needs both entries again; a single correct repeat would only
    // count as the first one.
    type_digits("1234");
    ok();
    type_digits("1234");
    ok();
    EXPECT_FALSE(keypad_open());
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_DIAG_DONE);
    NVM_paramGet(PASSCODE_SETTINGS_MANAGER, stored);
    EXPECT_STREQ(stored, "1234");
    EXPECT_EQ(NVM_paramGetValue(711), 1u);
    // The new code opens the manager settings, the old one no more.
    EXPECT_TRUE(accepts(0, SCREEN_MANAGER_SETTINGS, "1234"));
    // The old code was valid until now, so this shows that it was replaced and not joined by the
    // new one.
    EXPECT_FALSE(accepts(0, SCREEN_MANAGER_SETTINGS, "6801"));
}

TEST_F(KeypadTest, TheNewPasscodeMustStartWithADigitAndFitAnAccessCode)
{
    gPasscodeSetup_SetLevel(0);
    for (const char* entry : {"", "A12", "123456789012345"}) {
        // accepts() returns false for a good first entry too, as the keypad stays open for the
        // second. The message in the field tells the two apart: "ENTER PASSWORD!" is a refusal and
        // "Retype Password" means the entry was taken.
        EXPECT_FALSE(accepts(UI_PURPOSE_NEW_CODE, SCREEN_PASSCODE_SETUP, entry)) << entry;
        EXPECT_EQ(field(), "ENTER PASSWORD!");
    }
    // 14 characters are the most an access code holds; the 15 in the loop above are refused.
    EXPECT_FALSE(accepts(UI_PURPOSE_NEW_CODE, SCREEN_PASSCODE_SETUP, "12345678901234"));
    EXPECT_EQ(field(), "Retype Password");
}

TEST_F(KeypadTest, TheOverrideInTheNewPasscodeDialogueStoresNothing)
{
    set_override("0042");
    gPasscodeSetup_SetLevel(1);
    // The first character decides: an override that starts with a digit is handled as an ordinary
    // new code, so the dialogue goes on to the confirmation.
    EXPECT_FALSE(accepts(UI_PURPOSE_NEW_CODE, SCREEN_PASSCODE_SETUP, "0042")) << "a code starting with a digit is new";
    // An override starting with a letter cannot be a new code, so from here on the entry can only
    // match as the override.
    set_override("A0042");
    EXPECT_FALSE(accepts(UI_PURPOSE_NEW_CODE, SCREEN_PASSCODE_SETUP, "A0042")) << "the keypad stays";
    EXPECT_EQ(UI_PasscodeGetPurpose(), UI_PURPOSE_NEW_CODE);
    // Sets the second step directly on the keypad that is still open, as the entry above did not
    // move the dialogue on.
    UI_PasscodeRequest(UI_PURPOSE_RETYPE_CODE, 1);
    enter("A0042");
    // In the confirmation step the override ends the dialogue and leads to the done screen, where
    // in the first step it left the keypad open.
    EXPECT_FALSE(keypad_open());
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_DIAG_DONE);
    char stored[16] = {};
    NVM_paramGet(PASSCODE_RECIPES, stored);
    // The code from SetUp() is unchanged although the dialogue ended as it does after a success.
    EXPECT_STREQ(stored, "7104");
}

// ---- keys, OK and cancel ----------------------------------------------------------------

TEST_F(KeypadTest, KeysTypeDeleteAndClearAndTheKeyAfterAMessageClearsItFirst)
{
    open_keypad(2, SCREEN_MENU_GROUPS);
    type_digits("7053");
    EXPECT_EQ(field(), "7053");
    tap_key(UI_KEY_DELETE);
    EXPECT_EQ(field(), "705");
    tap_key(UI_KEY_CLEAR);
    EXPECT_EQ(field(), "");
    type_digits("11");
    ok();
    EXPECT_EQ(field(), kWrongPassword);
    type_digits("7");
    // The digit stands alone: the message was removed first and not extended to "WRONG
    // PASSWORD!7".
    EXPECT_EQ(field(), "7");
    // A press alone clears the message too, and its release types.
    ok();
    ASSERT_EQ(field(), kWrongPassword);
    const GUI_POINT c = centre_of(key(UI_KEY_DIGIT_0 + 3));
    // The press and the release are sent apart to show what each does: the press clears the
    // message and the release types the 3.
    press(c.x, c.y);
    exec();
    EXPECT_EQ(field(), "");
    release(c.x, c.y);
    exec();
    EXPECT_EQ(field(), "3");
}

TEST_F(KeypadTest, ATouchThatSlidesOffAKeyTypesNothing)
{
    open_keypad(2, SCREEN_MENU_GROUPS);
    const GUI_POINT c = centre_of(key(UI_KEY_DIGIT_0 + 4));
    // Taken before the touch, because the check at the end is that the count has not moved.
    const int clicks = key_clicks();
    press(c.x, c.y);
    // The finger moves while it is down, 200 to the right and 100 down, and lifts there. The key
    // was pressed but not released on, so it must neither type nor click.
    press(c.x + 200, c.y + 100);
    release(c.x + 200, c.y + 100);
    exec();
    EXPECT_EQ(field(), "");
    EXPECT_EQ(key_clicks(), clicks);
}

TEST_F(KeypadTest, OkGoesOnWithCode5AndCancelReturnsWithCode6)
{
    ScopedScreenHandler menu{SCREEN_MAIN_MENU, recording_handler<SCREEN_MAIN_MENU>};
    ScopedScreenHandler groups{SCREEN_MENU_GROUPS, recording_handler<SCREEN_MENU_GROUPS>};
    UI_SwitchScreen(SCREEN_MAIN_MENU);
    // Cleared after the switch, so the main menu's own enter event is not among those counted
    // below.
    received_events().clear();
    open_keypad(2, SCREEN_MENU_GROUPS);
    // The lock lasts as long as the keypad is open. It makes the switch below do nothing, and
    // cancel has to lift it again, or no screen could be changed afterwards.
    EXPECT_EQ(UI_PasscodeIsEntryLocked(), 1);
    // No switch while an entry is open.
    UI_SwitchScreen(SCREEN_SETTINGS_ACCESS);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_MAIN_MENU);
    cancel();
    EXPECT_FALSE(keypad_open());
    EXPECT_EQ(UI_PasscodeIsEntryLocked(), 0);
    // The main menu was never left, so it hears only that the overlay closed, and exactly once.
    EXPECT_EQ(received(SCREEN_MAIN_MENU, UI_EVT_OVERLAY_CLOSED).size(), 1u);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_MAIN_MENU);
    EXPECT_EQ(UI_IsKeypadActive(), 0);

    open_keypad(2, SCREEN_MENU_GROUPS);
    type_digits(kCodes.at(PASSCODE_MENUS));
    ok();
    EXPECT_FALSE(keypad_open());
    // Going on with OK is a real change of screen: one exit for the old screen and one enter for
    // the new one. Cancel produced no exit event before, or the count would be 2.
    EXPECT_EQ(received(SCREEN_MAIN_MENU, UI_EVT_EXIT).size(), 1u);
    EXPECT_EQ(received(SCREEN_MENU_GROUPS, UI_EVT_ENTER).size(), 1u);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_MENU_GROUPS);
    EXPECT_GE(key_clicks(), 1);
}

TEST_F(KeypadTest, TheKeypadWindowsSizesAndTheThirteenKeyKeypad)
{
    struct Case {
        std::function<void()> open;
        int y;
        int height;
    };
    // The window always spans the full width of 800, while its top and height depend on the way it
    // was opened and on the purpose: the popup for purpose 25 starts at 35 and is 380 high, the
    // one for 24 starts at 75 and is 300 high.
    const Case cases[] = {
        {[this] { open_keypad(0, SCREEN_MANAGER_SETTINGS); }, 75, 350},
        {[this] { UI_SetKeypadActive(); UI_OpenPasscodeKeypad(); exec(); }, 75, 300},
        {[this] { UI_PasscodeRequest(25, 1); UI_OpenPasscodeKeypadPopup(); exec(); }, 35, 380},
        {[this] { UI_PasscodeRequest(24, 1); UI_OpenPasscodeKeypadPopup(); exec(); }, 75, 300},
    };
    for (const Case& c : cases) {
        // Each way of opening has to start from a closed keypad, or the size read could be that of
        // the window before.
        reset_screen();
        c.open();
        ASSERT_TRUE(keypad_open());
        EXPECT_EQ(WM_GetWindowOrgX(window()), 0);
        EXPECT_EQ(WM_GetWindowOrgY(window()), c.y);
        EXPECT_EQ(WM_GetWindowSizeX(window()), 800);
        EXPECT_EQ(WM_GetWindowSizeY(window()), c.height);
        EXPECT_NE(key(UI_KEYPAD_OK_ID), 0);
        EXPECT_NE(key(UI_KEYPAD_CANCEL_ID), 0);
    }
    reset_screen();
    // A keypad for the home screen is the small one.
    const UiEvent e{UI_EVT_OPEN_KEYPAD, 0, SCREEN_HOME, 0, main_window()};
    // The same event that opens the wide keypad for other targets; here SCREEN_HOME as the target
    // selects the narrow one, 190 wide with 13 keys.
    UI_DispatchScreenEvent(UI_EVENT_SIZE, &e);
    exec();
    ASSERT_TRUE(keypad_open());
    EXPECT_EQ(WM_GetWindowSizeX(window()), 190);
    EXPECT_EQ(UI_KeyboardShared().key_count, 13);
    tap_key(UI_KEY_DIGIT_0 + 4);
    tap_key(UI_KEY_DIGIT_0 + 2);
    EXPECT_EQ(field(), "42");
    tap_key(UI_KEY_CLEAR);
    EXPECT_EQ(field(), "");
    tap_key(UI_KEY_DIGIT_0 + 9);
    // This keypad has an OK key with an id of its own, so ok() does not serve here.
    tap_key(UI_KEY_13_OK);
    EXPECT_FALSE(keypad_open());
    // The accepted text stays in the shared entry buffer after the window has closed. It is "9"
    // alone, as the 42 typed before was cleared.
    EXPECT_STREQ(UI_KeyboardShared().entry.data(), "9");
}

TEST_F(KeypadTest, TheHomeKeyLeavesAnOpenKeypadForTheMainMenu)
{
    UI_SwitchScreen(SCREEN_SETTINGS_ACCESS);
    open_keypad(UI_PURPOSE_MANAGER_SETTINGS, SCREEN_MANAGER_SETTINGS);
    type_digits("12");
    // Confirms that the lock is on, as otherwise the switch to the main menu would show nothing
    // special.
    ASSERT_EQ(UI_PasscodeIsEntryLocked(), 1);
    // The home key has to get past the lock that stops UI_SwitchScreen(): it closes the keypad,
    // drops the two digits typed, lifts the lock and then shows the main menu.
    gHomeButton_Pressed();
    exec();
    EXPECT_FALSE(keypad_open());
    EXPECT_EQ(UI_PasscodeIsEntryLocked(), 0);
    EXPECT_EQ(UI_IsKeypadActive(), 0);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_MAIN_MENU);
}

TEST_F(KeypadTest, ClosingWithNothingOpenIsHarmless)
{
    // Both ways of closing are called with no window, and the shared state must still read as
    // closed: no window, no field and no keys.
    UI_KeyboardClose();
    UI_PasscodeKeypadClose();
    EXPECT_EQ(window(), 0);
    EXPECT_EQ(UI_KeypadGetEditField(), 0);
    EXPECT_EQ(UI_KeyboardShared().key_count, 0);
    const UiEvent exit{UI_EVT_EXIT, 0, SCREEN_KEYBOARD, 0, main_window()};
    // The handler answers the exit event with 0 and a missing event with 1, and neither may open
    // or close anything.
    EXPECT_EQ(gEvKeypadEventHandler(UI_EVENT_SIZE, &exit), 0);
    EXPECT_EQ(gEvKeypadEventHandler(UI_EVENT_SIZE, nullptr), 1);
    EXPECT_EQ(window(), 0);
}

// ---- results ------------------------------------------------------------------------------

TEST_F(KeypadTest, AcceptedSettersShowTheirGroupsResultPopup)
{
    // Purpose 85 rewrites the MQTT line of this file, so the line must exist and be loaded before
    // the port is entered.
    root_.write(FRYER_CONF_PATH, "MQTT_PORT=1883\n");
    readConfig();
    set_param(DST_END_MONTH, 11);  // a start month must come before it
    struct Case {
        std::uint32_t purpose;
        std::uint32_t screen;
        const char* entry;
        std::uint32_t popup_screen;
        std::int8_t popup;
    };
    // Each group of purposes has its popup: 41 and 73 both lead to number 26. The keypad opens
    // over the screen it returns to, so the popup must appear on that same screen.
    const Case cases[] = {
        {17, SCREEN_VAT_TUNING, "20", SCREEN_VAT_TUNING, 14},
        {37, SCREEN_DST_ENABLE, "3", SCREEN_DST_ENABLE, 21},
        {41, SCREEN_FLUSH_TIMES, "120", SCREEN_FLUSH_TIMES, 26},
        {73, SCREEN_FLUSH_TIMES, "120", SCREEN_FLUSH_TIMES, 26},
        {50, SCREEN_ALARM_TIME_SETTINGS, "30", SCREEN_ALARM_TIME_SETTINGS, 39},
        {53, SCREEN_OIL_DRAGOUT, "150", SCREEN_OIL_DRAGOUT, 42},
        {85, SCREEN_CONNECTIVITY, "8883", SCREEN_CONNECTIVITY, 77},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(accepts(c.purpose, c.screen, c.entry, c.screen)) << c.purpose;
        exec();
        EXPECT_EQ(UI_GetCurrentScreen(), static_cast<std::int32_t>(c.popup_screen)) << c.purpose;
        EXPECT_NE(UI_GetPopupWindow(), 0) << c.purpose;
        EXPECT_EQ(UI_GetPopupId(), c.popup) << c.purpose;
        bool shown = false;
        // Looks through all the texts drawn, as the popup's message is one among those of the
        // screen behind it.
        for (const GUI_DrawnText& t : GUI_TestView_Texts()) shown = shown || t.text.find("RESTART THE SYSTEM") != std::string::npos;
        EXPECT_TRUE(shown) << c.purpose;
    }
    // Only the last case touches the file, which now holds its port.
    EXPECT_EQ(root_.read(FRYER_CONF_PATH), "MQTT_PORT=8883\n");
    // A refused entry shows no popup and writes nothing.
    UI_ClosePopup();
    // One below the lowest port, 1023, and in the next line one above the highest, 65534.
    EXPECT_FALSE(accepts(85, SCREEN_CONNECTIVITY, "1022"));
    EXPECT_FALSE(accepts(85, SCREEN_CONNECTIVITY, "65535"));
    EXPECT_FALSE(accepts(52, SCREEN_OIL_DRAGOUT, "99"));
    EXPECT_EQ(UI_GetPopupWindow(), 0);
    EXPECT_EQ(root_.read(FRYER_CONF_PATH), "MQTT_PORT=8883\n");
}

TEST_F(KeypadTest, TheMqttPortFieldOpensWithTheConfiguredPort)
{
    // The second setting is there to show that writing the port leaves the other lines as they
    // are.
    root_.write(FRYER_CONF_PATH, "SERVER_ADDRESS=broker\nMQTT_PORT=1883\n");
    readConfig();
    open_keypad(UI_PURPOSE_MQTT_PORT, SCREEN_CONNECTIVITY);
    EXPECT_EQ(field(), "1883");
    // The cursor stands behind the last digit, so the delete key takes the 3 off 1883 and the 4
    // typed next gives 1884.
    EXPECT_EQ(EDIT_GetCursorCharPos(UI_KeypadGetEditField()), 4);
    tap_key(UI_KEY_DELETE);
    type_digits("4");
    EXPECT_EQ(field(), "1884");
    ok();
    EXPECT_EQ(root_.read(FRYER_CONF_PATH), "SERVER_ADDRESS=broker\nMQTT_PORT=1884\n");
    // A port that cannot be written is no success.
    root_.remove(FRYER_CONF_PATH);
    // A directory in the file's place makes the write fail, while 8883 itself is within the
    // limits.
    root_.mkdir(FRYER_CONF_PATH);
    UI_ClosePopup();
    EXPECT_FALSE(accepts(UI_PURPOSE_MQTT_PORT, SCREEN_CONNECTIVITY, "8883"));
    // The failed write is shown like an invalid number: the keypad stays open with the message and
    // no result popup appears.
    EXPECT_EQ(field(), kInvalid);
    EXPECT_EQ(UI_GetPopupWindow(), 0);
}

// ---- the frames of accepted entries ---------------------------------------------------------

TEST_F(KeypadTest, AcceptedAccessCodesEnterProgramModeAtTheirLevel)
{
    struct Case {
        std::uint32_t purpose;
        std::uint32_t target;
        ParamId code;
        std::uint8_t level;
    };
    const Case cases[] = {
        {0, SCREEN_MANAGER_SETTINGS, PASSCODE_SETTINGS_MANAGER, 1},
        {1, SCREEN_SERVICE_SETTINGS, PASSCODE_SERVICE, 2},
        {12, SCREEN_DIAG_MANAGER_MENU, PASSCODE_DIAGNOSTICS_MANAGER, 3},
        {13, SCREEN_DIAG_SERVICE_MENU, PASSCODE_DIAGNOSTICS_ALL, 4},
        {2, SCREEN_MENU_GROUPS, PASSCODE_MENUS, 5},
        {3, SCREEN_RECIPE_EDIT, PASSCODE_RECIPES, 6},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so exactly one frame must come from this entry.
        CanCapture can;
        ASSERT_TRUE(accepts(c.purpose, c.target, kCodes.at(c.code))) << c.purpose;
        const std::vector<CanMsg> frames = can.frames(kProgramModeId);
        ASSERT_EQ(frames.size(), 1u) << c.purpose;
        // The frame has three bytes, two zeros and the level: the menus code gives 0, 0, 5.
        EXPECT_EQ(CanCapture::bytes(frames[0]), (std::vector<std::uint8_t>{0, 0, c.level})) << c.purpose;
        // A refused entry sends nothing.
        can.clear();
        // "1" matches none of the stored codes, so the entry is refused.
        accepts(c.purpose, c.target, "1");
        EXPECT_TRUE(can.frames(kProgramModeId).empty()) << c.purpose;
    }
}

TEST_F(KeypadTest, ServiceDiagnosticsCodesDecideTheLevelMatchTheAccessAndTheLogin)
{
    struct Case {
        ParamId code;
        std::uint8_t level_match;
        std::uint8_t full_access;
        std::size_t logins;
    };
    // All four codes open the same menu but differ in what they set. Only the technician's code
    // gives a level match, it and the service code give full access, and only the access login
    // code sends the login frame.
    const Case cases[] = {
        {PASSCODE_TECHNICIAN, 1, 1, 0},
        {PASSCODE_SERVICE, 0, 1, 0},
        {PASSCODE_ACCESS_LOGIN, 0, 0, 1},
        {PASSCODE_DIAGNOSTICS_ALL, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CanCapture can;
        // Set to the opposite of the expected value first, so the check below passes only if the
        // entry itself writes the access, whether to 1 or to 0.
        gComponentCheck_SetFullAccess(c.full_access == 0 ? 1 : 0);
        ASSERT_TRUE(accepts(13, SCREEN_DIAG_SERVICE_MENU, kCodes.at(c.code))) << c.code;
        EXPECT_EQ(UI_PasscodeGetLevelMatch(), c.level_match) << c.code;
        EXPECT_EQ(gComponentCheck_GetFullAccess(), c.full_access) << c.code;
        const std::vector<CanMsg> logins = can.frames(kAccessLoginId);
        ASSERT_EQ(logins.size(), c.logins) << c.code;
        // Three of the four cases expect no login, so there is a first frame to look at only in
        // the remaining one.
        if (!logins.empty()) {
            EXPECT_EQ(logins[0].dlc, 0) << "the login carries no data";
        }
        // Whichever code was used, the program mode frame goes out once; the login comes in
        // addition to it and does not replace it.
        EXPECT_EQ(can.frames(kProgramModeId).size(), 1u);
    }
}

// ---- a vat prompt's service passcode ---------------------------------------------------------

TEST_F(KeypadTest, TheOilQualityPromptTakesTheManagersCodeAndConfirmsThePrompt)
{
    // The two vats are started with different numbers, 7 and 8, so the slot checked below, vat 0
    // with step 8, can only belong to the second one.
    audio_fw_->start(vat1_, 7, 60);
    audio_fw_->start(vat0_, 8, 60);
    audio_fw_->settle();
    // The other settings code opens purpose 0 as well, but this prompt takes only the manager's.
    EXPECT_FALSE(accepts(54, SCREEN_HOME, kCodes.at(PASSCODE_SETTINGS_ALL)));
    EXPECT_EQ(field(), kWrongPassword);
    trace_.clear();
    EXPECT_TRUE(accepts(54, SCREEN_HOME, kCodes.at(PASSCODE_SETTINGS_MANAGER)));
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
    // The request is read from the slot itself, where it waits until the next run of the deferred
    // action.
    const UiDeferredAction slot = UI_DeferredActionGet();
    EXPECT_EQ(slot.kind, UI_DEFER_VAT_COMMON_STATE) << "the prompt's view goes on";
    EXPECT_EQ(slot.common_step, 8u);
    EXPECT_EQ(slot.vat, 0u);
    EXPECT_EQ(vat1_.queueLength(), 1u) << "the confirm reached the one vat";
}

TEST_F(KeypadTest, AVatPromptsPasscodeAnswersThePromptAndReturnsHome)
{
    GUI_App_SetTriggerMode(0);
    // The argument picks the side: 1 asks with the right prompt's purpose, 0 further down with the
    // left one's.
    GUI_App_RequestServicePasscode(1);
    exec();
    ASSERT_TRUE(keypad_open());
    EXPECT_EQ(UI_PasscodeGetPurpose(), UI_PURPOSE_VAT_PROMPT_RIGHT);
    EXPECT_EQ(GUI_App_GetPasscodeRequested(1), 1);
    // Set by hand, since this keypad was opened by the prompt and not through open_keypad().
    UI_SetKeypadActive();
    trace_.clear();
    enter(kCodes.at(PASSCODE_VAT_PROMPT));
    EXPECT_FALSE(keypad_open());
    // An accepted code answers with signal 693 and cancel with 694 further down. In both cases the
    // request mark of that vat is taken back.
    EXPECT_TRUE(trace_.contains("filter main signal 693"));
    EXPECT_EQ(GUI_App_GetPasscodeRequested(1), 0);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
    // The purpose moves on after the answer, so the keypad no longer stands for a prompt that has
    // been dealt with.
    EXPECT_EQ(UI_PasscodeGetPurpose(), UI_PURPOSE_AFTER_VAT_PROMPT);

    // Cancel answers the prompt with its cancel.
    GUI_App_RequestServicePasscode(0);
    exec();
    UI_SetKeypadActive();
    EXPECT_EQ(UI_PasscodeGetPurpose(), UI_PURPOSE_VAT_PROMPT_LEFT);
    // Leaves only the lines of the cancel for the check of its signal.
    trace_.clear();
    cancel();
    EXPECT_FALSE(keypad_open());
    EXPECT_TRUE(trace_.contains("filter main signal 694"));
    EXPECT_EQ(GUI_App_GetPasscodeRequested(0), 0);
    EXPECT_EQ(UI_IsKeypadActive(), 0);
}

}  // namespace

namespace {

// Takes pictures of the keypads in states that are hard to judge by values: a message in the
// field, a key held down and the narrow keypad. It has no checks of its own beyond those in the
// helpers.
TEST_F(KeypadTest, Pictures)
{
    // A passcode over the main menu: a wrong code's message, a key held.
    UI_SwitchScreen(SCREEN_MAIN_MENU);
    exec();
    open_keypad(UI_PURPOSE_RECIPES, SCREEN_RECIPE_EDIT);
    type_digits("12");
    ok();
    picture("keypad_passcode_wrong");
    type_digits("71");
    const GUI_POINT c = centre_of(key(UI_KEY_DIGIT_0 + 5));
    // The press is not released until the picture is taken, so the key is shown held; the field
    // holds the 71, as a key types on its release.
    press(c.x, c.y);
    exec();
    picture("keypad_passcode_typing");
    release(c.x, c.y);
    exec();
    cancel();

    // A number with the delete key held.
    UI_SwitchScreen(SCREEN_FILTER_ATTRIBUTES);
    open_keypad(8, SCREEN_FILTER_ATTRIBUTES);
    type_digits("42");
    const GUI_POINT d = centre_of(key(UI_KEY_DELETE));
    // For the same reason the number is still whole in this picture, although the delete key is
    // down.
    press(d.x, d.y);
    exec();
    picture("keypad_number");
    release(d.x, d.y);
    exec();
    cancel();

    // The 13-key keypad.
    UI_SwitchScreen(SCREEN_HOME);
    exec();
    const UiEvent e{UI_EVT_OPEN_KEYPAD, 0, SCREEN_HOME, 0, main_window()};
    UI_DispatchScreenEvent(UI_EVENT_SIZE, &e);
    exec();
    tap_key(UI_KEY_DIGIT_0 + 7);
    const GUI_POINT k = centre_of(key(UI_KEY_DIGIT_0 + 3));
    // The 7 is already typed and the 3 is only held, so the field shows a single digit.
    press(k.x, k.y);
    exec();
    picture("keypad_13_keys");
    release(k.x, k.y);
}

}  // namespace
