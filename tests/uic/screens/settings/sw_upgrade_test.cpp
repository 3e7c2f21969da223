// The software-upgrade screen through the kit's draw log: what each state of
// both configurations shows (title, sub-heading, buttons), the
// acknowledgements to the gateway once per state, the menu-file pages, the
// board buttons, the gateway's YES and NO after a prompt; and pictures of
// the screen in its main states.
#include "ui_fixture.h"

#include "can/gateway_messages.h"
#include "gui/progbar.h"
#include "gui/test_view.h"
#include "params/param_ids.h"
#include "platform/usb_files.h"
#include "screens/settings/upgrade/sw_upgrade.h"
#include "screens/settings/upgrade/usb_menu_operation.h"
#include "testkit/can_capture.h"
#include "testkit/temp_root.h"
#include "ui/app_flags.h"
#include "ui/gui_app_upgrade.h"
#include "ui/screen_ids.h"
#include "ui/screen_router.h"
#include "ui/ui_text.h"
#include "upgrade/board_images.h"
#include "upgrade/swup_hmi.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Ends with a slash, so file names are appended to it directly.
constexpr const char* STICK = "/media/usbstorage/stick/";
constexpr std::uint32_t ACK_ID = 0x156;

// Drives the screen as the upgrade code does, by state number, and reads back the drawn texts, the
// existing widgets, the CAN frames and the trace of posted signals. The upgrade state lives in
// globals outside the fixture, so both set-up and tear-down put it back.
class SwUpgradeScreenTest : public UiHomeTest {
protected:
    void SetUp() override
    {
        UiHomeTest::SetUp();
        // The origin chooses the configuration: 0 is the software upgrade, 1 the menu upgrade and
        // 2 the log export. A value left by another test would change titles and buttons for the
        // same state.
        gSwUpgrade_Reset();
        gUsbMenuOperation_SetUpgradeOrigin(0);
        GUI_App_SetRemoteUpgrade(0);
        GUI_App_SetMenuUpgradeSource(0);
        GUI_App_SwUpgrade_SetBusy(0);
        CAN_CBRUpgradeSlaveEnableSetAll(0);
        CAN_gatewayMessagesReset();
    }
    void TearDown() override
    {
        // State 0 is shown and its messages are run while the screen framework is still up; the
        // reset and the base tear-down follow.
        GUI_App_SwUpgrade_ShowState(0);
        exec();
        gSwUpgrade_Reset();
        gUsbMenuOperation_SetUpgradeOrigin(0);
        GUI_App_SetRemoteUpgrade(0);
        CAN_CBRUpgradeSlaveEnableSetAll(0);
        CAN_gatewayMessagesReset();
        UiHomeTest::TearDown();
    }

    // ShowState alone is not enough: exec runs the pending window messages, so that widgets exist
    // and texts are in the log when the test looks.
    static void show(std::uint32_t state)
    {
        GUI_App_SwUpgrade_ShowState(state);
        exec();
    }
    // The text's first line is on the screen.
    static bool shown(std::uint16_t text_id)
    {
        // Cuts the text down to what one drawn line can contain: up to the first line break, then
        // without outer spaces. "  READING \nWAIT" becomes "READING". A text without a break is
        // kept whole, since find then gives npos. A blank first line would make substr throw.
        std::string t = UI_GetText(text_id);
        t = t.substr(0, t.find('\n'));
        t = t.substr(t.find_first_not_of(' '));
        t = t.substr(0, t.find_last_not_of(' ') + 1);
        // A part match is enough, because the drawn line may carry the spaces that were trimmed
        // from the text.
        for (const GUI_DrawnText& d : GUI_TestView_Texts())
            if (d.text.find(t) != std::string::npos) return true;
        return false;
    }
    // The whole text must lie between y 29 and y 70, so the same words drawn further down do not
    // count as the title.
    static bool title_is(std::uint16_t text_id)
    {
        GUI_DrawnText t{};
        return GUI_TestView_FindText(UI_GetText(text_id), &t) && t.rect.y0 >= 29 && t.rect.y1 <= 70;
    }
    // Gives 0 when the present state has no such widget, which the tests use as the sign that a
    // button is absent.
    static WM_HWIN widget(int id) { return WM_GetDialogItem(main_window(), id); }
    // Collects which of the known widgets exist, so that comparing with an expected set catches an
    // extra button as well as a missing one. The file rows and the board buttons are each
    // represented by their first id.
    static std::set<int> buttons()
    {
        static const int ids[] = {SWUP_ID_YES,         SWUP_ID_NO,           SWUP_ID_OK,          SWUP_ID_USB_YES,
                                  SWUP_ID_FILE_ERROR_YES, SWUP_ID_USB_ERROR_YES, SWUP_ID_READ_YES,  SWUP_ID_PAGE_UP,
                                  SWUP_ID_PAGE_DOWN,   SWUP_ID_GATEWAY_YES,  SWUP_ID_CHOICE_MENU, SWUP_ID_CHOICE_SOFTWARE,
                                  SWUP_ID_BOARD,       SWUP_ID_BOARD_CONFIRM, SWUP_ID_EXIT_OK,   SWUP_ID_FILE_ROW,
                                  SWUP_ID_PROGRESS};
        std::set<int> out;
        for (int id : ids)
            if (widget(id) != 0) out.insert(id);
        return out;
    }
    static void tap_id(int id) { tap_item(main_window(), id); }
    // Takes bytes 1 and 2 of every captured frame with the acknowledgement id, in sending order.
    // Byte 0 is not compared.
    static std::vector<std::vector<std::uint8_t>> acks(const CanCapture& can)
    {
        std::vector<std::vector<std::uint8_t>> out;
        for (const CanMsg& m : can.frames(ACK_ID)) out.push_back({m.data[1], m.data[2]});
        return out;
    }
    // The trace keeps growing, so a test that expects a signal not to be posted clears it first.
    bool posted(int sig) const { return trace_.contains("upgrade HMI signal " + std::to_string(sig)); }
    // This screen's pictures are named after it.
    static void picture(const std::string& name) { UiTest::picture("upgrade_" + name); }
    // A stick holding these menu files (and nothing else).
    void stick_with(const std::vector<std::string>& names)
    {
        // The directory is removed and made again, so files from an earlier call are gone. The
        // marker file is written each time, also when the list of names is empty, and the one-byte
        // content will do because these tests look at names.
        root_.remove(STICK);
        root_.mkdir(STICK);
        root_.write(std::string(STICK) + USB_STICK_MARKER, "");
        for (const std::string& n : names) root_.write(std::string(STICK) + n, "x");
    }
};

// A row of the state tables. The button set is compared as a whole, so an empty set means that
// none of the known widgets may exist.
struct StateCase {
    std::uint32_t state;
    std::uint16_t title;
    std::uint16_t sub;  // 0: no sub-heading of its own
    std::set<int> buttons;
};

TEST_F(SwUpgradeScreenTest, EveryStateOfTheSoftwareConfigurationShowsItsTitleTextAndElements)
{
    // Short names keep the table readable; the columns are state, title text, sub-heading text and
    // widgets.
    const int YES = SWUP_ID_YES, NO = SWUP_ID_NO, OK = SWUP_ID_OK, BAR = SWUP_ID_PROGRESS;
    const StateCase cases[] = {
        {1, 516, 290, {}},
        {2, 516, 582, {SWUP_ID_USB_YES, NO}},
        {4, 516, 998, {YES, NO}},
        {5, 1318, 1049, {BAR}},
        {6, 516, 293, {}},
        {7, 516, 1251, {OK}},
        {8, 516, 452, {}},
        {9, 516, 598, {}},
        {10, 516, 509, {BAR}},
        {12, 516, 211, {BAR}},
        {15, 516, 563, {BAR}},
        {16, 516, 565, {}},
        {20, 516, 1206, {}},
        {21, 516, 194, {}},
        {22, 516, 197, {}},
        {24, 516, 195, {}},
        {26, 516, 1117, {SWUP_ID_USB_ERROR_YES}},
        {27, 516, 217, {SWUP_ID_FILE_ERROR_YES}},
        {28, 516, 515, {}},
        {31, 516, 514, {}},
        {32, 516, 441, {SWUP_ID_READ_YES}},
        {33, 516, 619, {}},
        {39, 516, 661, {}},
        {41, 516, 998, {SWUP_ID_GATEWAY_YES, NO}},
        {42, 958, 0, {SWUP_ID_CHOICE_MENU, SWUP_ID_CHOICE_SOFTWARE}},
        {43, 516, 587, {}},
        {44, 516, 963, {}},
        {45, 516, 989, {BAR}},
        {46, 516, 1267, {}},
        {48, 516, 1268, {}},
        {49, 516, 1102, {}},
        {50, 516, 1102, {SWUP_ID_EXIT_OK}},
        {53, 516, 1297, {BAR}},
        {56, 516, 1297, {}},
    };
    for (const StateCase& c : cases) {
        // Going through state 0 makes each case start from an empty state, not from the widgets of
        // the one before.
        show(0);
        show(c.state);
        ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_SOFTWARE_UPGRADE) << c.state;
        EXPECT_TRUE(title_is(c.title)) << c.state;
        EXPECT_TRUE(c.sub == 0 || shown(c.sub)) << c.state;
        EXPECT_EQ(buttons(), c.buttons) << c.state;
    }
    // The retry texts.
    show(16);
    EXPECT_TRUE(shown(426));
    show(21);
    EXPECT_TRUE(shown(460));
    show(26);
    EXPECT_TRUE(shown(1103));
}

TEST_F(SwUpgradeScreenTest, EveryStateOfTheMenuConfigurationShowsItsTitleTextAndElements)
{
    gUsbMenuOperation_SetUpgradeOrigin(1);
    // One usable file is needed for state 37, whose row would otherwise not exist.
    stick_with({"A.cbr"});
    const int NO = SWUP_ID_NO, BAR = SWUP_ID_PROGRESS;
    // The same state numbers as in the software configuration, often with another title, text or
    // button: state 6 gains a button here, and state 26 has the title 360 instead of 516.
    const StateCase cases[] = {
        {1, 65, 290, {}},
        {2, 65, 582, {SWUP_ID_USB_YES, NO}},
        {3, 65, 67, {BAR}},
        {5, 65, 390, {BAR}},
        {6, 65, 293, {SWUP_ID_USB_ERROR_YES}},
        {7, 65, 1251, {SWUP_ID_OK}},
        {8, 65, 997, {}},
        {9, 65, 598, {}},
        {21, 65, 194, {}},
        {25, 65, 191, {SWUP_ID_FILE_ERROR_YES}},
        {26, 360, 1117, {SWUP_ID_USB_ERROR_YES}},
        {28, 65, 566, {SWUP_ID_USB_ERROR_YES}},
        {37, 65, 0, {SWUP_ID_FILE_ROW}},
        {38, 65, 962, {SWUP_ID_BOARD, SWUP_ID_BOARD_CONFIRM}},
        {40, 956, 957, {SWUP_ID_GATEWAY_YES, NO}},
        {42, 958, 0, {SWUP_ID_CHOICE_MENU, SWUP_ID_CHOICE_SOFTWARE}},
        {43, 956, 587, {}},
        {44, 65, 963, {}},
        {50, 65, 1102, {SWUP_ID_EXIT_OK}},
        {51, 65, 661, {}},
        {52, 65, 1105, {}},
    };
    for (const StateCase& c : cases) {
        GUI_App_SetRemoteUpgrade(0);  // state 8 sets it
        show(0);
        show(c.state);
        EXPECT_TRUE(title_is(c.title)) << c.state;
        EXPECT_TRUE(c.sub == 0 || shown(c.sub)) << c.state;
        EXPECT_EQ(buttons(), c.buttons) << c.state;
    }
    // The menu layout reported: the USB title; log export: its own.
    GUI_App_SetRemoteUpgrade(SWUP_REMOTE_MENU_DONE);
    show(9);
    EXPECT_TRUE(title_is(360));
    // From here on the log export is meant. State 52 differs from the menu configuration: it has
    // text 1274 instead of 1105, and an OK button where there was none.
    gUsbMenuOperation_SetUpgradeOrigin(2);
    show(9);
    EXPECT_TRUE(title_is(1272));
    EXPECT_TRUE(shown(1273));
    show(52);
    EXPECT_TRUE(shown(1274));
    EXPECT_EQ(buttons(), (std::set<int>{SWUP_ID_OK}));
}

TEST_F(SwUpgradeScreenTest, AcknowledgementsGoOncePerStateChangeNotOnEveryRedraw)
{
    // Captures from here on, so the frames counted below come from this test's own states.
    CanCapture can;
    show(16);
    EXPECT_EQ(acks(can), (std::vector<std::vector<std::uint8_t>>{{1, 1}}));
    // A pop-up or the screen saver re-creates the screen.
    UI_SwitchScreen(SCREEN_HOME);
    exec();
    UI_SwitchScreen(SCREEN_SOFTWARE_UPGRADE);
    exec();
    // Switching from the screen to itself is one more way to re-create it. After all of these the
    // count must still be 1, or the gateway would be told the same thing twice.
    UI_SwitchScreenFrom(SCREEN_SOFTWARE_UPGRADE, SCREEN_SOFTWARE_UPGRADE);
    exec();
    EXPECT_EQ(acks(can).size(), 1u);
    show(46);
    show(8);
    // The whole sequence is compared, so the order of the answers to states 16, 46 and 8 matters
    // too.
    EXPECT_EQ(acks(can), (std::vector<std::vector<std::uint8_t>>{{1, 1}, {11, 12}, {0, 8}}));
    can.clear();
    // The menu configuration's completion, and a log export's file event instead.
    gUsbMenuOperation_SetUpgradeOrigin(1);
    show(7);
    EXPECT_EQ(acks(can), (std::vector<std::vector<std::uint8_t>>{{5, 8}}));
    gUsbMenuOperation_SetUpgradeOrigin(2);
    // State 7 is already showing. Going through 0 makes the next 7 a new state change; the capture
    // is then cleared so that only that change is counted.
    show(0);
    can.clear();
    show(7);
    EXPECT_TRUE(acks(can).empty());
    // The log export reports its end in one frame with another id, and the acknowledgement checked
    // above stays away.
    ASSERT_EQ(can.frames(0x650).size(), 1u);
    EXPECT_EQ(CanCapture::bytes(can.frames(0x650)[0]), (std::vector<std::uint8_t>{0, 2, 0, 1}));
    EXPECT_TRUE(title_is(1272));
    EXPECT_TRUE(shown(1275));
}

// Four rows fit on a page and at most 20 files are listed. Five files need a second page with one
// row, and 21 files give 20 listed on five pages.
TEST_F(SwUpgradeScreenTest, MenuFilePagesOfZeroFourFiveAndMoreThanTwentyFiles)
{
    gUsbMenuOperation_SetUpgradeOrigin(1);
    struct Case {
        std::size_t files;
        std::size_t listed;
        std::size_t pages;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{4, 4, 1}, Case{5, 5, 2}, Case{21, 20, 5}}) {
        std::vector<std::string> names;
        // Names such as M100.cbr have eight characters, inside the limit of twelve, so only the
        // cap of 20 can drop one.
        for (std::size_t i = 0; i < c.files; ++i) names.push_back("M" + std::to_string(100 + i) + ".cbr");
        stick_with(names);
        show(0);
        trace_.clear();
        show(37);
        EXPECT_EQ(gSwUpgrade_FileCount(), c.listed);
        if (c.files == 0) {
            // A stick that is present but holds no menu file posts 759; a stick that is absent
            // posts 762, as the end of this test shows.
            EXPECT_TRUE(posted(759)) << "no usable file";
            EXPECT_TRUE(buttons().empty());
            // Leaves before the page checks below, where pages - 1 would wrap round for an
            // unsigned 0.
            continue;
        }
        for (std::size_t p = 0; p < c.pages; ++p) {
            const std::set<int> b = buttons();
            EXPECT_EQ(b.count(SWUP_ID_PAGE_UP), p > 0 ? 1u : 0u) << c.files << " page " << p;
            EXPECT_EQ(b.count(SWUP_ID_PAGE_DOWN), p + 1 < c.pages ? 1u : 0u) << c.files << " page " << p;
            // Rows expected on this page: with 5 files, page 0 has min(4, 5) = 4 and page 1 has
            // min(4, 1) = 1. The subtraction stays above zero because p is less than the number of
            // pages.
            const std::size_t rows = std::min<std::size_t>(4, c.listed - 4 * p);
            for (std::size_t k = 0; k < 4; ++k)
                EXPECT_EQ(widget(SWUP_ID_FILE_ROW + static_cast<int>(k)) != 0, k < rows) << c.files << " " << p;
            // The first row of page p is file 4 * p, so page 1 begins with file 4.
            EXPECT_TRUE(GUI_TestView_FindText(gSwUpgrade_FileName(4 * p), nullptr));
            if (p + 1 < c.pages) tap_id(SWUP_ID_PAGE_DOWN);
        }
        // The loop pressed page-down on all but the last page, so the last one is showing now.
        EXPECT_EQ(gSwUpgrade_FilePage(), c.pages - 1);
        if (c.pages > 1) {
            tap_id(SWUP_ID_PAGE_UP);
            EXPECT_EQ(gSwUpgrade_FilePage(), c.pages - 2);
        }
    }
    show(0);
    stick_with({});
    // Takes away the directory with its marker, which is what an unplugged stick looks like to the
    // screen.
    root_.remove(STICK);
    show(37);
    EXPECT_TRUE(posted(762)) << "no stick";
}

TEST_F(SwUpgradeScreenTest, OnlyNamesOfTwelveCharactersWithoutATildeAreListedAndTheChosenOneIsRecorded)
{
    gUsbMenuOperation_SetUpgradeOrigin(1);
    // ABCDEFGH.cbr is exactly twelve characters and is kept; one letter more is dropped. The
    // others test a tilde, a wrong extension, a line break inside the name and an extension in
    // capitals, which is accepted.
    stick_with({"ABCDEFGH.cbr", "ABCDEFGHI.cbr", "A~1.cbr", "menu.txt", "LINE\nX.cbr", "OK.CBR"});
    // The directory must exist before a file is chosen, since the choice is written to a file in
    // it.
    root_.mkdir("/opt/tobrix/can_app/");
    show(37);
    std::set<std::string> listed;
    for (std::size_t i = 0; i < gSwUpgrade_FileCount(); ++i) listed.insert(gSwUpgrade_FileName(i));
    EXPECT_EQ(listed, (std::set<std::string>{"ABCDEFGH.cbr", "OK.CBR"}));
    // The row is looked up by name, so the test does not depend on the order in which the
    // directory is read.
    int row = -1;
    for (int k = 0; k < 2; ++k)
        if (std::string(gSwUpgrade_FileName(static_cast<std::size_t>(k))) == "ABCDEFGH.cbr") row = k;
    tap_id(SWUP_ID_FILE_ROW + row);
    EXPECT_TRUE(posted(710));
    char path[256];
    // The returned length is used to build the string, so the length is checked together with the
    // characters.
    const int n = gSwUpgrade_SelectedCbrPath(path, sizeof path);
    EXPECT_EQ(std::string(path, static_cast<std::size_t>(n)), "/media/usbstorage/stick/ABCDEFGH.cbr");
    // The record holds the bare name and a line break, not the full path returned above.
    EXPECT_EQ(root_.read("/opt/tobrix/can_app/menu_pending.dat"), "ABCDEFGH.cbr\n");
}

TEST_F(SwUpgradeScreenTest, BoardButtonsToggleTheirColourAndFlagAndConfirmNeedsOne)
{
    gUsbMenuOperation_SetUpgradeOrigin(1);
    show(38);
    // Each of the six boards is switched on and off again, so the flag and the colour are checked
    // in both directions and all six are off when the loop ends.
    for (int n = 0; n < 6; ++n) {
        tap_id(SWUP_ID_BOARD + n);
        EXPECT_EQ(CAN_CBRUpgradeSlaveEnableGet(static_cast<std::uint8_t>(n)), 1) << n;
        const GUI_POINT c = centre_of(widget(SWUP_ID_BOARD + n));
        EXPECT_EQ(px(c.x - 77, c.y), idx(0x009600)) << n;
        tap_id(SWUP_ID_BOARD + n);
        EXPECT_EQ(CAN_CBRUpgradeSlaveEnableGet(static_cast<std::uint8_t>(n)), 0) << n;
        EXPECT_NE(px(c.x - 77, c.y), idx(0x009600)) << n;
    }
    // The loop left no board chosen. Clearing the trace makes sure that a 693 found later comes
    // from the confirm button.
    trace_.clear();
    tap_id(SWUP_ID_BOARD_CONFIRM);
    EXPECT_FALSE(posted(693)) << "none chosen: nothing happens";
    tap_id(SWUP_ID_BOARD + 2);
    tap_id(SWUP_ID_BOARD_CONFIRM);
    EXPECT_TRUE(posted(693));
}

TEST_F(SwUpgradeScreenTest, GatewayYesByBusyHoldAndOffer)
{
    gUsbMenuOperation_SetUpgradeOrigin(1);
    CanCapture can;
    show(40);
    // With this value above 0 the filter system is not idle, so YES must lead to state 44 instead
    // of going on.
    NVM_paramSetValue(FILTER_SYSTEM_SUBCODE, 1);
    // A press without a release is enough here: the state has changed before any release is sent.
    press(centre_of(widget(SWUP_ID_GATEWAY_YES)).x, centre_of(widget(SWUP_ID_GATEWAY_YES)).y);
    exec();
    EXPECT_EQ(GUI_App_SwUpgrade_GetState(), 44u) << "vats must be idle";
    NVM_paramSetValue(FILTER_SYSTEM_SUBCODE, 0);
    show(40);
    // A menu offer: the board choice.
    CanRxFrame notice{};
    (void)notice;
    // No offer has come from the gateway, so YES may neither leave state 40 nor send a 0x153
    // frame.
    EXPECT_EQ(CAN_SUISwUpgradeFlagGet(), 0u);
    tap_id(SWUP_ID_GATEWAY_YES);
    EXPECT_EQ(GUI_App_SwUpgrade_GetState(), 40u) << "nothing offered: nothing happens";
    EXPECT_TRUE(can.frames(0x153).empty());
}

TEST_F(SwUpgradeScreenTest, NoAfterAnAutomaticPromptOnlyGivesTheFryerBack)
{
    // The automatic prompt is made up of three things: state 41, the busy flag and images marked
    // as coming from a transfer. NO then clears busy and goes home without posting 709.
    show(41);
    GUI_App_SwUpgrade_SetBusy(1);
    NVM_paramSetValue(SWUP_IMAGES_FROM_TRANSFER, 1);
    trace_.clear();
    tap_id(SWUP_ID_NO);
    EXPECT_EQ(GUI_App_SwUpgrade_IsBusy(), 0);
    EXPECT_FALSE(posted(709));
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
    // With the mark cleared, NO in state 2 takes the ordinary way out: it posts 709 and ends on
    // the diagnostics screen.
    NVM_paramSetValue(SWUP_IMAGES_FROM_TRANSFER, 0);
    show(2);
    tap_id(SWUP_ID_NO);
    EXPECT_TRUE(posted(709));
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_DIAGNOSTICS);
}

TEST_F(SwUpgradeScreenTest, TheProgressBarFollowsTheTransferAndGoesWithItsState)
{
    show(5);
    ASSERT_NE(widget(SWUP_ID_PROGRESS), 0);
    gSwUpgrade_SetProgress(40);
    exec();
    EXPECT_EQ(PROGBAR_GetValue(widget(SWUP_ID_PROGRESS)), 40);
    // Starting the progress for another image puts the bar back from 40 to 0.
    gSwUpgrade_ShowProgress(SWUP_IMAGE_SIB);
    exec();
    EXPECT_EQ(PROGBAR_GetValue(widget(SWUP_ID_PROGRESS)), 0);
    show(7);
    EXPECT_EQ(widget(SWUP_ID_PROGRESS), 0);
    // The value is stored even when no bar exists, so setting it in a state without a bar must not
    // fail.
    gSwUpgrade_SetProgress(70);  // no bar: only kept
    EXPECT_EQ(gSwUpgrade_ProgressGet(), 70);
    // An oil-quality-sensor image: its completion button reads OK until pressed.
    gSwUpgrade_SetImageType(SWUP_IMAGE_OQS);
    // Goes through 0 so that state 7 is built again, now for the new image type.
    show(0);
    show(7);
    EXPECT_TRUE(GUI_TestView_FindText(UI_GetText(810), nullptr));
    // The press uses up the special caption: the next time state 7 is shown, text 810 is no longer
    // there.
    tap_id(SWUP_ID_OK);
    show(0);
    show(7);
    EXPECT_FALSE(GUI_TestView_FindText(UI_GetText(810), nullptr));
}

TEST_F(SwUpgradeScreenTest, Pictures)
{
    // Five files, one more than a page holds, so the picture of the file list includes the
    // page-down button.
    stick_with({"SPRING.cbr", "SUMMER.cbr", "AUTUMN.cbr", "WINTER.cbr", "EXTRA.cbr"});
    show(1);
    picture("insert_stick");
    show(9);
    picture("reading");
    show(5);
    gSwUpgrade_SetProgress(55);
    picture("progress");
    show(20);
    picture("failure_ui");
    show(0);
    show(46);
    picture("failure_gateway");
    show(54);
    picture("failure_package");
    show(26);
    picture("usb_failed_help");
    show(31);
    picture("completed");
    gUsbMenuOperation_SetUpgradeOrigin(1);
    show(37);
    picture("file_list");
    show(38);
    tap_id(SWUP_ID_BOARD + 1);
    picture("board_selection");
    show(25);
    picture("failure_menu");
    show(52);
    picture("failure_write");
    show(8);
    picture("menu_completed");
    show(0);
    show(50);
    picture("help_exit");
    // Nothing drawn over another text or cut by the window.
    for (std::uint32_t s : {26u, 50u, 1u, 4u, 27u, 41u, 54u}) {
        // States 26 and 50 are checked in the menu configuration and the others in the software
        // configuration. Each is built afresh through state 0.
        gUsbMenuOperation_SetUpgradeOrigin(s == 26 || s == 50 ? 1 : 0);
        show(0);
        show(s);
        for (const GUI_DrawnText& t : GUI_TestView_Texts()) {
            EXPECT_FALSE(t.overlapped) << s << " " << t.text;
            // Uses the lower edge of the drawn ink, not of the text's rectangle, so empty space
            // below the letters does not count.
            EXPECT_LE(t.ink.y1, 409) << s << " " << t.text;
        }
    }
}

}  // namespace
