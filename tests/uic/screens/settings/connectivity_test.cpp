// The connectivity screens: page sets by the agent folders, rows greyed with
// the network off, presets (passwords open empty, long values cut), time
// zones accepted, refused and empty, the MQTT port's bounds, the option
// marks, the NTP page and a file that cannot be written.

#include "filtration_fixture.h"

#include "platform/fryer_config.h"
#include "screens/settings/service/connectivity.h"
#include "screens/settings/filtration/filtration_settings.h"
#include "gui/edit.h"
#include "ui/keyboard.h"
#include "ui/qwerty_keyboard.h"
#include "ui/popup_window.h"
#include "ui/popups.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fixture for the connectivity screens. SetUp writes a config file and a small time-zone table
// under root_ and reads the config, so the values the tests expect, such as SN42 or port 1883,
// come from there. The helpers then compare the file, the page rows and the screen after an edit.
class ConnectivityTest : public FiltrationTest {
protected:
    void SetUp() override
    {
        FiltrationTest::SetUp();
        root_.write(FRYER_CONF_PATH, "SERIAL_NUMBER=SN42\nLOCATION=Kitchen 1\nNETWORK_MODE=WI-FI\nKEY_MGMT=wpa-eap\n"
                                     "PSK=s3cret-psk\nPASSWORD=mqtt-pass\nMQTT_PORT=1883\nTIMEZONE=Europe/Berlin\n"
                                     "NTP=Enable\n");
        // The table mixes a comment line, a blank line and tab-separated rows with the zone name
        // in the third column. Europe/Berlin and Australia/Sydney are thus the two names a lookup
        // can find.
        root_.write(TIMEZONE_TABLE_PATH, "# zones\n\nDE\t+5230+01322\tEurope/Berlin\nAU\t-3352+15113\tAustralia/Sydney\n");
        // Read last, once the config file holds the test's values.
        readConfig();
    }
    void TearDown() override
    {
        // Some tests end with the keyboard still open, for example after the last EditField() of
        // the preset test. It is closed here while the base fixture is still up.
        if (UI_KeyboardShared().window != 0) UI_KeyboardClose();
        FiltrationTest::TearDown();
    }
    std::string conf() const { return root_.read(FRYER_CONF_PATH); }
    // Line breaks are put round both the file and the wanted line, so a match is a whole line.
    // "NTP=Enable" is not found inside "SERVER_ADDRESS=NTP=Enable", and the first and last lines
    // match as well.
    bool has_line(const std::string& line) const { return ("\n" + conf()).find("\n" + line + "\n") != std::string::npos; }
    // Row codes of page p, counted from 0. A page has four slots and a code of 0 is an unused one,
    // so it is left out and a page of one row gives a vector of one.
    static std::vector<int> page(std::size_t p)
    {
        std::uint8_t codes[4];
        gConnectivity_PageRows(p, codes);
        std::vector<int> out;
        for (std::uint8_t c : codes) {
            if (c != 0) out.push_back(c);
        }
        return out;
    }
    void open(const char* png = nullptr)
    {
        // If the screen is already shown, the test goes home first, so that the next go() enters
        // it anew. The page set is chosen from the agent folders before that, so a test must
        // create its folders before it calls open().
        if (UI_GetCurrentScreen() == SCREEN_CONNECTIVITY) go(SCREEN_HOME);
        gConnectivity_SelectPageSet();
        go(SCREEN_CONNECTIVITY);
        if (png != nullptr) picture(png);
    }
    static int row(int code) { return CONNECTIVITY_ROW_BASE_ID + code; }
    // The keyboard's text as the screen receives it.
    static void deliver(const char* text)
    {
        // The keyboard is closed before the text is sent, and exec() then lets the screen handle
        // it. The field being edited must have been chosen with gConnectivity_EditField()
        // beforehand.
        UI_KeyboardClose();
        UI_SendTextToScreen(SCREEN_CONNECTIVITY, text);
        exec();
    }
};

TEST_F(ConnectivityTest, PageSetsFollowTheAgentFolders)
{
    open("connectivity_plain_page1");
    EXPECT_EQ(gConnectivity_GetPageSet(), CONNECTIVITY_PLAIN);
    EXPECT_EQ(page(3), (std::vector<int>{10, 11, 16})) << "no MQTT rows without an agent";
    EXPECT_EQ(page(4), (std::vector<int>{17}));
    EXPECT_TRUE(drawn("SERIAL NUMBER"));
    // Three taps from page 0 reach index 3, the page with rows 10, 11 and 16. The picture names
    // count from 1, hence page4.
    for (int p = 0; p < 3; ++p) tap_id(CONNECTIVITY_DOWN_ID);
    EXPECT_TRUE(drawn("TIMEZONE"));
    picture("connectivity_plain_page4");

    // With this folder the set gains rows 13 to 15 on page 4, and rows 16 and 17 move together to
    // page 5.
    root_.mkdir(AGENT_GENERIC_DIR);
    open("connectivity_generic_page1");
    EXPECT_EQ(gConnectivity_GetPageSet(), CONNECTIVITY_GENERIC);
    EXPECT_EQ(page(4), (std::vector<int>{13, 14, 15}));
    EXPECT_EQ(page(5), (std::vector<int>{16, 17}));
    for (int p = 0; p < 4; ++p) tap_id(CONNECTIVITY_DOWN_ID);
    EXPECT_TRUE(drawn("MQTT PORT"));
    picture("connectivity_generic_page5");

    // The generic folder is still there, so this also checks that the vask folder takes precedence
    // over it.
    root_.mkdir(AGENT_VASK_DIR);
    open("connectivity_vask");
    EXPECT_EQ(gConnectivity_GetPageSet(), CONNECTIVITY_VASK);
    EXPECT_EQ(page(0), (std::vector<int>{1, 2, 3}));
    // Neither arrow exists as a widget in this set, so the list cannot be paged.
    EXPECT_EQ(item(CONNECTIVITY_DOWN_ID), 0);
    EXPECT_EQ(item(CONNECTIVITY_UP_ID), 0);
}

TEST_F(ConnectivityTest, TimezoneAndNtpRowsAreGreyWithTheNetworkOff)
{
    open();
    EXPECT_EQ(gConnectivity_IsRowDisabled(CFG_TIMEZONE), 0);
    EXPECT_EQ(gConnectivity_IsRowDisabled(CFG_NTP), 0);
    // A result of 1 means the line was written. No readConfig() follows: opening the screen again
    // is enough for the rows to turn grey.
    ASSERT_EQ(replace_line_in_file(CFG_NETWORK_MODE, "DISABLED"), 1);
    open();
    EXPECT_EQ(gConnectivity_IsRowDisabled(CFG_TIMEZONE), 1);
    EXPECT_EQ(gConnectivity_IsRowDisabled(CFG_NTP), 1);
    // Four taps lead to index 4, where the plain set has row 17, the NTP one.
    for (int p = 0; p < 4; ++p) tap_id(CONNECTIVITY_DOWN_ID);
    tap_id(row(CFG_NTP));
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_CONNECTIVITY) << "a grey row does nothing";
}

TEST_F(ConnectivityTest, TextRowsOpenPresetAndThePasswordsEmpty)
{
    open();
    tap_id(row(CFG_SERIAL_NUMBER));
    EXPECT_EQ(UI_KeyboardContext(0, 0), UI_KEYBOARD_CONTEXT_CONNECTIVITY);
    EXPECT_STREQ(gConnectivity_EntryBuffer(), "SN42");
    EXPECT_EQ(keypad_field(), "SN42");
    // The title is asked for after a forced redraw, with the keyboard still open.
    UI_InvalidateScreen();
    exec();
    EXPECT_EQ(gCommon_GetScreenTitle(), 490u) << "the title names the field";
    picture("connectivity_keyboard");
    UI_KeyboardClose();
    // Both keys have a value in the file from SetUp, so an empty buffer and an empty field show
    // that the stored secret is withheld, not that it is absent.
    for (std::uint8_t code : {CFG_PSK, CFG_PASSWORD}) {
        gConnectivity_EditField(code);
        EXPECT_STREQ(gConnectivity_EntryBuffer(), "") << int(code);
        EXPECT_EQ(keypad_field(), "") << int(code);
        UI_KeyboardClose();
    }
    // The stored secrets must not reach the trace or the screen by another way either.
    EXPECT_FALSE(trace_.contains("s3cret-psk"));
    EXPECT_FALSE(trace_.contains("mqtt-pass"));
    EXPECT_FALSE(drawn("s3cret-psk"));
    // A stored value longer than the buffer is cut to 63 characters.
    ASSERT_EQ(replace_line_in_file(CFG_LOCATION, std::string(66, 'L').c_str()), 1);
    gConnectivity_EditField(CFG_LOCATION);
    EXPECT_EQ(std::string(gConnectivity_EntryBuffer()), std::string(63, 'L'));
}

TEST_F(ConnectivityTest, TypedValuesAreWrittenAndTimezonesChecked)
{
    open();
    gConnectivity_EditField(CFG_LOCATION);
    deliver("Fry Station 2");
    EXPECT_TRUE(has_line("LOCATION=Fry Station 2"));
    // Popup 77 follows a successful write of a text row; a failed one gives UI_POPUP_SETUP_FAILED
    // instead.
    EXPECT_EQ(popup(), 77);
    popup_ok();

    gConnectivity_EditField(CFG_TIMEZONE);
    EXPECT_EQ(gConnectivity_IsEditingTimezone(), 1);
    EXPECT_EQ(gConnectivity_IsValidTimezone("Australia/Sydney"), 1);
    EXPECT_EQ(gConnectivity_IsValidTimezone("australia/sydney"), 0) << "exact case only";
    deliver("Australia/Sydney");
    EXPECT_TRUE(has_line("TIMEZONE=Australia/Sydney"));
    popup_ok();
    gConnectivity_EditField(CFG_TIMEZONE);
    // Empty text is accepted although the table has no such zone, and the key stays in the file
    // with nothing after its equals sign.
    deliver("");
    EXPECT_TRUE(has_line("TIMEZONE="));
    popup_ok();

    // Without the table every non-empty zone is refused.
    root_.remove(TIMEZONE_TABLE_PATH);
    // The same name was accepted a moment ago, so the check depends on the table file being
    // present now and not on an earlier result.
    EXPECT_EQ(gConnectivity_IsValidTimezone("Australia/Sydney"), 0);

    // A key not yet in the file is appended; a value that holds another key
    // changes only its own line.
    gConnectivity_EditField(CFG_SERVER_ADDRESS);
    // The typed text looks like a setting of its own. The key is what stands before the first
    // equals sign, so the real NTP line must stay at Enable.
    deliver("NTP=Disable");
    EXPECT_TRUE(has_line("SERVER_ADDRESS=NTP=Disable"));
    EXPECT_TRUE(has_line("NTP=Enable"));
    popup_ok();
}

// The keyboard's own OK, its popup's OK, and the list takes touches again.
TEST_F(ConnectivityTest, AfterTheKeyboardAndThePopupTheListTurnsItsPages)
{
    open();
    tap_id(CONNECTIVITY_DOWN_ID);
    tap_id(row(CFG_LOCATION));
    ASSERT_NE(UI_KeyboardShared().window, 0);
    // The text goes straight into the edit field with no key tapped, so the test also sets
    // entry_state itself before it taps OK.
    EDIT_SetText(UI_KeypadGetEditField(), "KITCHEN");
    UI_KeyboardShared().entry_state = 2;
    tap_widget(WM_GetDialogItem(UI_KeyboardShared().window, UI_QWERTY_KEY_OK));
    exec();
    EXPECT_TRUE(has_line("LOCATION=KITCHEN"));
    EXPECT_EQ(popup(), 77);
    popup_ok();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_CONNECTIVITY);
    // The list is still on the page the edit began from, and the next tap moves on to 2.
    EXPECT_EQ(gConnectivity_GetPage(), 1u);
    tap_id(CONNECTIVITY_DOWN_ID);
    EXPECT_EQ(gConnectivity_GetPage(), 2u);
}

TEST_F(ConnectivityTest, AFileThatCannotBeWrittenShowsTheFailureAndKeepsTheOldValue)
{
    open();
    gConnectivity_EditField(CFG_LOCATION);
    // The file disappears between opening the field and delivering the text, so it is the write
    // that fails and not the edit.
    root_.remove(FRYER_CONF_PATH);
    deliver("Elsewhere");
    EXPECT_EQ(popup(), UI_POPUP_SETUP_FAILED);
    EXPECT_NE(popup(), 77);
    popup_ok();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_CONNECTIVITY);
    // A refused value (a line break would inject a key) is a failure too.
    root_.write(FRYER_CONF_PATH, "LOCATION=Kitchen 1\n");
    gConnectivity_EditField(CFG_LOCATION);
    // Written as it stands, this value would become two lines, LOCATION=x and NTP=Enable. It is
    // refused whole, and the old location stays.
    deliver("x\nNTP=Enable");
    EXPECT_EQ(popup(), UI_POPUP_SETUP_FAILED);
    EXPECT_TRUE(has_line("LOCATION=Kitchen 1"));
}

TEST_F(ConnectivityTest, MqttPortBounds)
{
    // The plain page set has no MQTT rows, so the agent folder is needed first.
    root_.mkdir(AGENT_GENERIC_DIR);
    open();
    struct Case {
        const char* entry;
        bool stored;
    };
    // The accepted range is 1023 to 65534 with both ends included. Each end is tried together with
    // its refused neighbour, and an empty entry is refused too.
    const Case cases[] = {{"1023", true}, {"65534", true}, {"1022", false}, {"65535", false}, {"", false}};
    for (const Case& c : cases) {
        gConnectivity_EditMqttPort();
        ASSERT_TRUE(keypad_open());
        EXPECT_FALSE(keypad_field().empty()) << "preset with the stored port";
        keypad_enter(c.entry);
        // An accepted entry closes the keypad, while a refused one leaves it open for another try.
        EXPECT_EQ(keypad_open(), !c.stored) << c.entry;
        if (c.stored) {
            EXPECT_TRUE(has_line(std::string("MQTT_PORT=") + c.entry)) << c.entry;
            EXPECT_EQ(popup(), 77);
            popup_ok();
        } else {
            // The keypad left by a refused entry is cancelled, so the next case opens a fresh one.
            keypad_cancelled();
        }
    }
}

TEST_F(ConnectivityTest, OptionRowsMarkTheStoredValueAndWriteTheChosenOne)
{
    open();
    tap_id(CONNECTIVITY_DOWN_ID);
    tap_id(row(CFG_NETWORK_MODE));
    ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_CONNECTIVITY_OPTION);
    EXPECT_EQ(gConnectivity_GetOptionKind(), CONNECTIVITY_OPTION_NETWORK);
    // The mark is the index of the option's row: 2 for WI-FI here, and 1 after the row at FIRST_ID
    // + 1 is tapped below.
    EXPECT_EQ(gConnectivity_GetOptionMark(), 2) << "WI-FI";
    EXPECT_TRUE(drawn("CONNECTION TYPE"));
    picture("connectivity_option_network");
    tap_id(CONNECTIVITY_OPTION_FIRST_ID + 1);
    EXPECT_TRUE(has_line("NETWORK_MODE=ETHERNET"));
    // The mode in use follows the write with no readConfig() in the test.
    EXPECT_EQ(getNetworkMode(), NETWORK_MODE_ETHERNET);
    EXPECT_EQ(gConnectivity_GetOptionMark(), 1);
    // This option row reports with popup 78, where the text rows use 77.
    EXPECT_EQ(popup(), 78);
    popup_ok();

    gConnectivity_PrepareOption(CONNECTIVITY_OPTION_KEY);
    EXPECT_EQ(gConnectivity_GetOptionMark(), 3) << "wpa-eap";
    ASSERT_EQ(replace_line_in_file(CFG_KEY_MGMT, "none"), 1);
    // The file now holds this single line, with a key type that has no row on the screen.
    root_.write(FRYER_CONF_PATH, "KEY_MGMT=wpa-other\n");
    gConnectivity_PrepareOption(CONNECTIVITY_OPTION_KEY);
    EXPECT_EQ(gConnectivity_GetOptionMark(), CONNECTIVITY_NO_MARK) << "an unknown key type marks no row";
}

TEST_F(ConnectivityTest, TheNtpRowSwitchesTheStatusInTheFile)
{
    open();
    for (int p = 0; p < 4; ++p) tap_id(CONNECTIVITY_DOWN_ID);
    tap_id(row(CFG_NTP));
    // The NTP row has no option screen of its own; it borrows the filtration attribute screen,
    // switched to its NTP page.
    ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_FILTER_ATTRIBUTES);
    EXPECT_EQ(gFiltrationSettings_GetAttributePage(), FILTER_ATTR_NTP);
    EXPECT_EQ(gFiltrationSettings_OnOffMark(), 1);
    EXPECT_TRUE(drawn("NTP SERVER STATUS"));
    tap_id(FILTER_ATTR_OFF_ID);
    EXPECT_TRUE(has_line("NTP=Disable"));
    EXPECT_EQ(gConnectivity_GetNtpStatus(), 0);
    EXPECT_EQ(popup(), 77);
    popup_ok();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_CONNECTIVITY);

    // Not written: the failure shows and the status stays.
    root_.remove(FRYER_CONF_PATH);
    // Here the test enters the screen without the row: the attribute page is set first, then
    // initialised, then shown.
    gFiltrationSettings_SetAttributePage(FILTER_ATTR_NTP);
    gSubFilterAttrInit();
    go(SCREEN_FILTER_ATTRIBUTES);
    tap_id(FILTER_ATTR_ON_ID);
    EXPECT_EQ(popup(), UI_POPUP_SETUP_FAILED);
    // NTP was switched off above, so a status and a mark of 0 show that the failed attempt to
    // switch it on changed neither.
    EXPECT_EQ(gConnectivity_GetNtpStatus(), 0);
    EXPECT_EQ(gFiltrationSettings_OnOffMark(), 0);
}

TEST_F(ConnectivityTest, WithoutAFileTheRowsAreEmptyAndGrey)
{
    root_.remove(FRYER_CONF_PATH);
    // 1 is the result with the file missing. Without a network mode the time-zone row is grey, as
    // it is when the mode is DISABLED.
    EXPECT_EQ(readConfig(), 1);
    open();
    EXPECT_EQ(gConnectivity_IsRowDisabled(CFG_TIMEZONE), 1);
    gConnectivity_EditField(CFG_SERIAL_NUMBER);
    EXPECT_STREQ(gConnectivity_EntryBuffer(), "");
}

}  // namespace
