// The diagnostics area as a technician and a manager use it: the entry
// screen and its passcodes, the manager, service and technician menus with
// their greyed rows, the shared confirmation, completion and progress
// screens for every caller code, the resets' snapshot, the filter-board
// reset's time-out, the passcode set-up dialogue, the E-log pages, the
// settings access's blocking rule and the gateway database reset.

#include "keyboard_fixture.h"

#include "can/can_dispatch.h"
#include "can/fib_messages.h"
#include "can/panel_messages.h"
#include "gui/test_view.h"
#include "params/daily_stats.h"
#include "params/histories.h"
#include "params/record_access.h"
#include "params/settings_files.h"
#include "platform/command_runner.h"
#include "platform/eeprom_file.h"
#include "screens/settings/diagnostics/clear_statistics.h"
#include "screens/settings/diagnostics/component_check.h"
#include "screens/settings/diagnostics/diag_confirm.h"
#include "screens/settings/diagnostics/diagnostics.h"
#include "screens/settings/diagnostics/elog.h"
#include "screens/settings/diagnostics/resets.h"
#include "screens/settings/diagnostics/tech_modes.h"
#include "screens/settings/main_menu/passcode_setup.h"
#include "screens/settings/main_menu/settings_access.h"
#include "screens/settings/upgrade/usb_menu_operation.h"
#include "screens/settings/widgets/menu_list.h"
#include "testkit/can_capture.h"
#include "ui/app_flags.h"
#include "ui/gui_app.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>

namespace {

// Frames with this identifier are the program-mode notices the log-in test filters for: data byte
// 1 is 0 on entering and byte 2 carries the level, 3 for the manager menu and 4 for the service
// menu.
constexpr std::uint32_t kProgramModeId = 0x651;
// A frypot's status frame carries this base plus an offset as its identifier; the settings access
// test uses offset 1, which gives 0x1C.
constexpr std::uint32_t kFrypotStatusBase = 0x1B;

// Drives the real screens by widget id: go() switches and drains the GUI queue, tap() presses,
// log_in() passes the keypad. The passcodes set here are the ones the tests below type.
class DiagnosticsTest : public KeyboardTest {
protected:
    void SetUp() override
    {
        KeyboardTest::SetUp();
        gDiag_Reset();
        gDiagnostics_Reset();
        gResets_SelectFirstPage();
        // The five codes differ from one another, so a menu that opens can be put down to the one
        // code that was typed.
        set_code(PASSCODE_DIAGNOSTICS_MANAGER, "3131");
        set_code(PASSCODE_DIAGNOSTICS_ALL, "1650");
        set_code(PASSCODE_TECHNICIAN, "8484");
        set_code(PASSCODE_SERVICE, "9898");
        set_code(PASSCODE_ACCESS_LOGIN, "9999");
        // Owner 7 leaves the component check row enabled for a technician; the greyed-rows test
        // changes the owner to 1 to see that row go grey.
        set_param(VALVE_OWNER_NODE, 7);
        CAN_FrypotStatusClear();
    }
    void TearDown() override
    {
        // Leaving the screen deletes its widgets, so the next test starts clean.
        if (keypad_open()) cancel();
        // An open keypad is cancelled and that work drained before the keyboard is closed and the
        // screen is switched; the second exec() then lets the switch itself finish.
        exec();
        UI_KeyboardClose();
        UI_SwitchScreen(SCREEN_HOME);
        exec();
        gDiag_Reset();
        CAN_FrypotStatusClear();
        KeyboardTest::TearDown();
    }
    // Yields 0 when the current main window holds no item with this id. The tests rely on that to
    // tell an arrow that is absent from one that is merely disabled.
    static WM_HWIN widget(int id) { return WM_GetDialogItem(main_window(), id); }
    void tap(int id)
    {
        // A fatal assertion in a helper returns from the helper only, so the calling test carries
        // on after a missing widget and its next expectations fail too.
        const WM_HWIN w = widget(id);
        ASSERT_NE(w, 0) << "widget " << id << " on screen " << UI_GetCurrentScreen();
        tap_widget(w);
        exec();
    }
    void go(std::uint32_t screen)
    {
        // The list of drawn texts is emptied before the switch, so shows() afterwards sees only
        // what the new screen drew, not leftovers of the previous one.
        GUI_TestView_Clear();
        UI_SwitchScreen(screen);
        exec();
    }
    // The first line of a text was drawn since the last switch.
    static bool shows(std::uint16_t text_id)
    {
        // Only the part before the first line break is compared, with trailing spaces removed,
        // because a text of several lines need not be drawn as one string.
        std::string first = UI_GetText(text_id);
        first = first.substr(0, first.find('\n'));
        while (!first.empty() && first.back() == ' ') first.pop_back();
        // A substring match is enough, so the text is also found inside a longer drawn string. An
        // empty first line matches as soon as anything at all was drawn.
        for (const GUI_DrawnText& t : GUI_TestView_Texts()) {
            if (t.text.find(first) != std::string::npos) return true;
        }
        return false;
    }
    // Through the entry screen and the keypad into a diagnostics menu.
    void log_in(int button, const char* code)
    {
        // Always starts from the entry screen, even when a menu is already open, which is how the
        // tests make a menu start over. The caller has to check where it ended up, since a refused
        // code leaves the keypad open.
        go(SCREEN_DIAGNOSTICS);
        tap(button);
        ASSERT_TRUE(keypad_open());
        type_digits(code);
        ok();
    }
    static std::string stored_code(ParamId id)
    {
        // The zeroed buffer keeps a shorter code terminated, and the returned string is a copy
        // made before the buffer goes out of scope.
        std::array<char, 16> c{};
        NVM_paramGet(id, c.data());
        return c.data();
    }
};

// ---- entry and passcodes ------------------------------------------------------------------

TEST_F(DiagnosticsTest, EachPasscodeOpensItsMenuAndSendsProgramModeAtItsLevel)
{
    // One passcode typed behind one entry button. The last two fields are compared only when the
    // service menu opens, so they are mere fillers in the other rows.
    struct Case {
        int button;
        const char* code;
        std::int32_t screen;
        int level;  // -1: no program-mode notice
        std::uint8_t level_match;
        std::uint8_t full_access;
    };
    // The code 1650 works behind both the manager and the service button, and the level sent
    // follows the menu, not the code. Of the service codes only 8484 yields a level match and full
    // access; the crew code leads home without a notice.
    const Case cases[] = {
        {DIAG_MANAGER_ID, "3131", SCREEN_DIAG_MANAGER_MENU, 3, 0, 0},
        {DIAG_MANAGER_ID, "1650", SCREEN_DIAG_MANAGER_MENU, 3, 0, 0},
        {DIAG_SERVICE_ID, "8484", SCREEN_DIAG_SERVICE_MENU, 4, 1, 1},
        {DIAG_SERVICE_ID, "9999", SCREEN_DIAG_SERVICE_MENU, 4, 0, 0},
        {DIAG_SERVICE_ID, "1650", SCREEN_DIAG_SERVICE_MENU, 4, 0, 0},
        {DIAG_CREW_ID, "9898", SCREEN_HOME, -1, 0, 0},
    };
    for (const Case& c : cases) {
        // A fresh capture in each pass means the frame count covers this log-in alone; it has to
        // exist before log_in() runs, or the notice would be missed.
        CanCapture can;
        log_in(c.button, c.code);
        EXPECT_FALSE(keypad_open()) << c.code;
        EXPECT_EQ(UI_GetCurrentScreen(), c.screen) << c.code;
        const auto frames = can.frames(kProgramModeId);
        // Without a notice there is no frame to index, so the pass ends here after checking that
        // none was sent.
        if (c.level < 0) {
            EXPECT_TRUE(frames.empty()) << c.code;
            continue;
        }
        // Fatal on purpose: the next lines read frames[0], which needs at least one frame, and a
        // second one would mean the notice was sent twice.
        ASSERT_EQ(frames.size(), 1u) << c.code;
        EXPECT_EQ(frames[0].data[1], 0) << "enter";
        EXPECT_EQ(frames[0].data[2], c.level) << c.code;
        if (c.screen == SCREEN_DIAG_SERVICE_MENU) {
            EXPECT_EQ(UI_PasscodeGetLevelMatch(), c.level_match) << c.code;
            EXPECT_EQ(gComponentCheck_GetFullAccess(), c.full_access) << c.code;
        }
    }
    // A wrong code opens nothing.
    log_in(DIAG_MANAGER_ID, "8484");
    EXPECT_TRUE(keypad_open());
    EXPECT_EQ(field(), "WRONG PASSWORD!");
}

TEST_F(DiagnosticsTest, CrewIsGreyedWhileTheE41RecordNamesThisBoardsVat)
{
    go(SCREEN_DIAGNOSTICS);
    EXPECT_EQ(gDiagnostics_IsCrewAvailable(), 1);
    EXPECT_TRUE(WM_IsEnabled(widget(DIAG_CREW_ID)));
    std::array<std::uint8_t, 8> e41{1, 0, 0, 0, 1, 0, 0, 0};  // flagged, node 0, vat 1
    NVM_paramSet(SYS_ERROR_FLAGS, e41.data());
    // The screen is entered again before the button is examined, so that the changed record is in
    // place when its widgets are built.
    go(SCREEN_DIAGNOSTICS);
    EXPECT_EQ(gDiagnostics_IsCrewAvailable(), 0);
    EXPECT_FALSE(WM_IsEnabled(widget(DIAG_CREW_ID)));
    picture("diag_entry_crew_greyed");
    e41[1] = 3;  // another board's error
    NVM_paramSet(SYS_ERROR_FLAGS, e41.data());
    // Asked without entering the screen again, so the answer must come from the record as it
    // stands now and not from a value kept at entry.
    EXPECT_EQ(gDiagnostics_IsCrewAvailable(), 1);
}

// ---- greyed rows ------------------------------------------------------------------------------

TEST_F(DiagnosticsTest, RowsAreGreyedByBoardCodeEnergyTypeDuplicateUnitAndDemoMode)
{
    // The arrange step changes one condition on top of the baseline set in the loop; the flags
    // then list which rows that condition greys.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* code;
        std::array<bool, 4> greyed;  // software upgrade, vat tuning, component check, blower
        bool export_logs_greyed;
    };
    // The first case is the reference with nothing greyed. Each later one alters the board, the
    // code, a parameter or the duplicate flag. Component check reacts to the most conditions,
    // while software upgrade and export logs go grey together on a slave board.
    const Case cases[] = {
        {"technician on the master", [] {}, "8484", {false, false, false, false}, false},
        {"slave board", [] { set_param(UI_NODE_ID, 2); }, "8484", {true, false, false, false}, true},
        {"valves owned", [] { set_param(VALVE_OWNER_NODE, 1); }, "8484", {true, false, true, false}, false},
        {"access-login code", [] {}, "9999", {false, true, true, false}, false},
        {"plain service code", [] {}, "1650", {false, true, true, false}, false},
        {"gas fryer", [] { set_param(ENERGY_TYPE, 1); }, "8484", {false, false, false, true}, false},
        {"duplicate unit", [] { GUI_App_SetDuplicateUnit(); }, "8484", {false, false, true, false}, false},
        {"demo mode", [] { set_param(DEMO_MODE, 1); }, "8484", {false, false, true, false}, false},
        {"oil sensor failed", [] { set_param(OIL_LEVEL_SENSOR_FAILED_RIGHT, 1); }, "8484",
         {false, false, true, false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Parameters and the duplicate flag outlive a pass, so the baseline is restored first.
        // Without it the slave case's node 2 would still grey software upgrade in the cases after
        // it.
        set_param(UI_NODE_ID, 0);
        set_param(VALVE_OWNER_NODE, 7);
        set_param(ENERGY_TYPE, 0);
        set_param(DEMO_MODE, 0);
        set_param(OIL_LEVEL_SENSOR_FAILED_RIGHT, 0);
        GUI_App_ClearDuplicateUnit();
        c.arrange();
        log_in(DIAG_SERVICE_ID, c.code);
        ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_DIAG_SERVICE_MENU);
        // The row state is asked by id, so it can be read while the first page is showing,
        // although this row sits on the second page.
        EXPECT_EQ(gDiagServiceMenuSc_IsRowDisabled(DIAG_SERVICE_EXPORT_LOGS_ID), c.export_logs_greyed ? 1 : 0);
        tap(DIAG_SERVICE_TECH_MODES_ID);
        ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_TECH_MODES);
        EXPECT_EQ(gTechModes_GetPage(), 0u);
        // Same order as the greyed array of the case, because the loop pairs the two by index.
        const std::array<int, 4> rows{TECH_SOFTWARE_UPGRADE_ID, TECH_VAT_TUNING_ID, TECH_COMPONENT_CHECK_ID,
                                      TECH_BLOWER_ID};
        for (std::size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(gTechModes_IsRowDisabled(rows[i]), c.greyed[i] ? 1 : 0) << rows[i];
    }
}

TEST_F(DiagnosticsTest, AGreyedRowTakesNoTouch)
{
    // Any non-zero node used in these tests acts as a slave board, for which the export logs row
    // is greyed.
    set_param(UI_NODE_ID, 1);
    log_in(DIAG_SERVICE_ID, "8484");
    tap(MENU_DOWN_ID);
    ASSERT_EQ(gDiagServiceMenuSc_GetPage(), 1u);
    picture("diag_service_menu_slave_page2");
    tap(DIAG_SERVICE_EXPORT_LOGS_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_DIAG_SERVICE_MENU);
    // The unchanged origin shows that the tap did not even start the export, beyond the screen
    // staying where it was.
    EXPECT_EQ(gUsbMenuOperation_GetUpgradeOrigin(), USB_ORIGIN_NONE);
}

TEST_F(DiagnosticsTest, TheMenusPagesMoveByTheirArrowsAndStartOverOnALogIn)
{
    log_in(DIAG_MANAGER_ID, "3131");
    // At either end of the list the arrow is not created at all, hence the comparison with 0 and
    // not a check for a disabled widget.
    EXPECT_EQ(widget(DIAG_MANAGER_UP_ID), 0) << "no way back from the first page";
    tap(DIAG_MANAGER_DOWN_ID);
    EXPECT_EQ(gDiagManagerMenuSc_GetPage(), 1u);
    EXPECT_TRUE(trace_.contains("step1 B_ID_gDiagManagerMenuSc_Down"));
    EXPECT_NE(widget(DIAG_MANAGER_USB_SETTINGS_ID), 0);
    EXPECT_EQ(widget(DIAG_MANAGER_DOWN_ID), 0);
    picture("diag_manager_menu_page2");
    // The menu was left on its second page, so a page index of 0 after this log-in proves that
    // logging in resets it.
    log_in(DIAG_MANAGER_ID, "3131");
    EXPECT_EQ(gDiagManagerMenuSc_GetPage(), 0u);
    picture("diag_manager_menu");

    log_in(DIAG_SERVICE_ID, "8484");
    picture("diag_service_menu");
    tap(DIAG_SERVICE_TECH_MODES_ID);
    // Page indexes count from 0: three taps lead through 1, 2 and 3, the last of four pages. One
    // step up is index 2, which the picture calls page 3.
    for (std::size_t page = 1; page < 4; ++page) {
        tap(MENU_DOWN_ID);
        EXPECT_EQ(gTechModes_GetPage(), page);
    }
    EXPECT_NE(widget(TECH_SELECT_VAT_ID), 0);
    EXPECT_EQ(widget(MENU_DOWN_ID), 0);
    tap(MENU_UP_ID);
    EXPECT_EQ(gTechModes_GetPage(), 2u);
    picture("tech_modes_page3");
}

// ---- the caller codes -----------------------------------------------------------------------

struct CodeCase {
    // One row for each caller code: the number a menu stores before opening the shared
    // confirmation or completion screen, which then picks its texts and targets by it.
    std::uint32_t code;
    // A title of 0 marks a code that has no confirmation step; the test then skips the NO and YES
    // part.
    std::uint16_t title;
    std::uint16_t question;
    std::int32_t yes_target;
    std::int32_t no_target;
    std::uint16_t done_title;  // 0: no completion screen
    std::uint16_t done_text;
    std::int32_t ok_target;
    // Caller code expected after OK. It stays the same in the rows that have a completion screen
    // except for code 7, which moves on to 23.
    std::uint32_t code_after_ok;
    std::function<void()> arrange;
    // Left null where no effect is checked. It is also evaluated after NO and must be false then,
    // so the arrange step has to undo any state an earlier row left behind.
    std::function<bool()> done;  // YES's action happened
};

bool code_is(ParamId id, const char* code)
{
    // Zero-filled so that the comparison below finds a terminator even when the stored code is
    // shorter than the buffer.
    std::array<char, 16> c{};
    NVM_paramGet(id, c.data());
    return std::strcmp(c.data(), code) == 0;
}

const std::vector<CodeCase>& code_cases()
{
    // Built once on the first call and shared by reference. The rows run in this order on the same
    // parameters: code 3 leaves OQS_LAST_TPM at 10, so code 28 first sets it to 40, otherwise its
    // action would already look done after NO.
    static const std::vector<CodeCase> cases = {
        {0, 417, 69, SCREEN_DIAG_DONE, SCREEN_DIAG_MANAGER_MENU, 419, 420, SCREEN_PASSCODE_SETUP, 0, [] {},
         [] { return !code_is(PASSCODE_MENUS, "7777"); }},
        {1, 422, 69, SCREEN_DIAG_DONE, SCREEN_DIAG_SERVICE_MENU, 422, 423, SCREEN_DIAG_SERVICE_MENU, 1, [] {},
         [] { return NVM_paramGetValue(ACCESS_CODES_SEND_PENDING) == 1; }},
        {2, 212, 69, SCREEN_USB_MENU_UPLOAD_PROGRESS, SCREEN_DIAG_SERVICE_MENU, 212, 455, SCREEN_DIAG_SERVICE_MENU, 2,
         [] {},
         [] {
             // The reset value tells the two filter-board resets apart: 1 for caller code 2 and 2
             // for caller code 3. The pending flag and the CAN request show that it was also
             // queued for sending.
             return NVM_paramGetValue(FIB_RESET_VALUE) == 1 && NVM_paramGetValue(FIB_RESET_SEND_PENDING) == 1 &&
                    CAN_FibResetRequestedGet() == 1;
         }},
        {3, 214, 69, SCREEN_USB_MENU_UPLOAD_PROGRESS, SCREEN_DIAG_SERVICE_MENU, 214, 455, SCREEN_DIAG_SERVICE_MENU, 3,
         [] {},
         [] {
             // The second reset additionally puts OQS_LAST_TPM back to 10, which the first reset's
             // check does not look at.
             return NVM_paramGetValue(FIB_RESET_VALUE) == 2 && NVM_paramGetValue(OQS_LAST_TPM) == 10 &&
                    CAN_FibResetRequestedGet() == 1;
         }},
        {4, 0, 0, SCREEN_NONE, SCREEN_NONE, 1085, 574, SCREEN_USB_MENU_OPERATION, 4, [] {}, nullptr},
        {5, 0, 0, SCREEN_NONE, SCREEN_NONE, 1085, 128, SCREEN_COPY_SETTINGS_FROM_USB, 5, [] {}, nullptr},
        {6, 1097, 69, SCREEN_OQS_COMMISSIONED, SCREEN_RESETS, 458, 456, SCREEN_RESETS, 6, [] {},
         [] {
             // The name comes back through a pointer that stays null if nothing is delivered. The
             // last argument selects the language: 0 gives the English name here, 1 the Spanish
             // one in the snapshot test.
             const char* name = nullptr;
             NVM_groupFieldGet(0, 0, &name, 0);
             return name != nullptr && std::strcmp(name, "ALL RECIPE") == 0;
         }},
        {7, 1098, 69, SCREEN_OQS_COMMISSIONED, SCREEN_RESETS, 458, 456, SCREEN_OQS_COMMISSIONED, 23,
         [] { NVM_paramSetValue(MENU_UPGRADE_PENDING, 1); },
         [] { return NVM_paramGetValue(CW_RECORD_RESTORE) == 1 && NVM_paramGetValue(MENU_UPGRADE_PENDING) == 0; }},
        {8, 1041, 69, SCREEN_DIAG_DONE, SCREEN_RESETS, 458, 456, SCREEN_RESETS, 8, [] {}, nullptr},
        {9, 551, 69, SCREEN_DIAG_DONE, SCREEN_TEMP_MODE, 551, 62, SCREEN_TEMP_MODE, 9,
         [] { NVM_paramSetValue(TEMPERATURE_MODE, 1); }, [] { return NVM_paramGetValue(TEMPERATURE_MODE) == 0; }},
        {10, 54, 69, SCREEN_DIAG_DONE, SCREEN_CLEAR_STATISTICS, 54, 62, SCREEN_CLEAR_STATISTICS, 10,
         [] {
             // Every byte is made non-zero beforehand, so a zero in the first byte can only come
             // from the clearing.
             std::array<std::uint8_t, 64> day{};
             day.fill(5);
             NVM_paramSet(DAILY_FILTER_STATS_TODAY, day.data());
         },
         [] {
             std::array<std::uint8_t, 64> day{};
             NVM_paramGet(DAILY_FILTER_STATS_TODAY, day.data());
             return day[0] == 0;
         }},
        {11, 54, 69, SCREEN_DIAG_DONE, SCREEN_CLEAR_STATISTICS, 54, 62, SCREEN_CLEAR_STATISTICS, 11,
         [] { NVM_errorHistoryAdd(16, 1); },
         [] { return NVM_paramGetValue(ERROR_HISTORY_INDEX) == 0 && NVM_paramGetValue(ERROR_HISTORY_BASE) == 0; }},
        {12, 54, 69, SCREEN_USB_MENU_UPLOAD_PROGRESS, SCREEN_CLEAR_STATISTICS, 54, 62, SCREEN_CLEAR_STATISTICS, 12,
         [] {}, [] { return gDiag_PendingTimer(DiagTimer::GatewayReset) != 0; }},
        {15, 0, 0, SCREEN_NONE, SCREEN_NONE, 347, 227, SCREEN_DIAG_SERVICE_MENU, 15, [] {}, nullptr},
        {25, 457, 69, SCREEN_OQS_COMMISSIONED, SCREEN_RESETS, 458, 456, SCREEN_RESETS, 25,
         [] { NVM_paramSetValue(MENU_UPGRADE_PENDING, 1); },
         [] { return NVM_paramGetValue(CW_RECORD_RESTORE) == 1 && NVM_paramGetValue(MENU_UPGRADE_PENDING) == 0; }},
        {26, 0, 0, SCREEN_NONE, SCREEN_NONE, 551, 62, SCREEN_MANAGER_SETTINGS, 26, [] {}, nullptr},
        {27, 744, 69, SCREEN_DIAG_DONE, SCREEN_RESETS, 458, 456, SCREEN_RESETS, 27, [] {}, nullptr},
        {28, 920, 69, SCREEN_DIAG_DONE, SCREEN_RESETS, 458, 456, SCREEN_RESETS, 28,
         [] { NVM_paramSetValue(OQS_LAST_TPM, 40); }, [] { return NVM_paramGetValue(OQS_LAST_TPM) == 10; }},
        {29, 828, 830, SCREEN_OQS_COMMISSIONED, SCREEN_RESETS, 0, 0, SCREEN_TECH_MODES, 29, [] {},
         [] { return NVM_paramGetValue(OQS_ENABLE) == 1; }},
    };
    return cases;
}

TEST_F(DiagnosticsTest, EveryCallerCodeShowsItsTextsRunsItsYesAndLeadsToItsTargets)
{
    // Four of the target screens get recording handlers for the length of this test, so that a
    // switch to them can be checked without their own dialogues.
    ScopedScreenHandler commissioned{SCREEN_OQS_COMMISSIONED, recording_handler<SCREEN_OQS_COMMISSIONED>};
    ScopedScreenHandler copy{SCREEN_COPY_SETTINGS_FROM_USB, recording_handler<SCREEN_COPY_SETTINGS_FROM_USB>};
    ScopedScreenHandler manager{SCREEN_MANAGER_SETTINGS, recording_handler<SCREEN_MANAGER_SETTINGS>};
    ScopedScreenHandler temp{SCREEN_TEMP_MODE, recording_handler<SCREEN_TEMP_MODE>};
    for (const CodeCase& c : code_cases()) {
        SCOPED_TRACE("caller code " + std::to_string(c.code));
        // Stored anew in each pass; caller code 0 counts as done as soon as this code is no longer
        // in place.
        set_code(PASSCODE_MENUS, "7777");
        c.arrange();
        // With 1 as second argument the call stores the caller code; with 0, as further down, it
        // only reads back the stored one.
        gCommon_DiagnosticsCaller(c.code, 1);
        const DiagCallerCode* row = gDiag_CallerCode(c.code);
        ASSERT_NE(row, nullptr);
        if (c.title != 0) {
            // NO leads back and does nothing.
            go(SCREEN_DIAG_CONFIRM);
            EXPECT_TRUE(shows(c.title));
            EXPECT_TRUE(shows(c.question));
            tap(DIAG_NO_ID);
            EXPECT_EQ(UI_GetCurrentScreen(), c.no_target);
            // Every action that can be observed is first shown not to have happened, so the same
            // check after YES really proves that YES caused it.
            if (c.done) {
                EXPECT_FALSE(c.done()) << "NO ran the action";
            }

            go(SCREEN_DIAG_CONFIRM);
            tap(DIAG_YES_ID);
            EXPECT_EQ(UI_GetCurrentScreen(), c.yes_target);
            // YES keeps the caller code, because the completion and progress screens that follow
            // look up their texts with it.
            EXPECT_EQ(gCommon_DiagnosticsCaller(0, 0), c.code);
            if (c.done) {
                EXPECT_TRUE(c.done());
            }
            // Drops what YES left pending, such as the timer of code 12, before the completion
            // screen is examined. The caller code survives this, as the expectations after OK
            // depend on it.
            gDiag_Reset();
        }
        // Compared for every code, including 29, which has no completion screen and therefore gets
        // no further check of its OK target.
        EXPECT_EQ(row->done_title, c.done_title);
        EXPECT_EQ(row->done_text, c.done_text);
        EXPECT_EQ(row->ok_target, c.ok_target);
        if (c.done_title != 0) {
            // Entered directly and not through YES, because several codes go to a progress or
            // commissioning screen first and others have no confirmation at all.
            go(SCREEN_DIAG_DONE);
            EXPECT_TRUE(shows(c.done_title));
            EXPECT_TRUE(shows(c.done_text));
            tap(DIAG_OK_ID);
            EXPECT_EQ(UI_GetCurrentScreen(), c.ok_target);
            EXPECT_EQ(gCommon_DiagnosticsCaller(0, 0), c.code_after_ok);
        }
    }
    // A number without a row gives a null pointer, so code that looks up a row has to check the
    // result before using it.
    EXPECT_EQ(gDiag_CallerCode(13), nullptr);
    EXPECT_EQ(gDiag_CallerCode(255), nullptr);
}

TEST_F(DiagnosticsTest, FactoryDefaultsSendTheSettingsAndTheSecondFibResetClearsE83OnLeaving)
{
    {
        // The inner block ends this capture before the second one starts, so the frames of the
        // factory reset cannot count for the E83 request below.
        CanCapture can;
        gCommon_DiagnosticsCaller(25, 1);
        go(SCREEN_DIAG_CONFIRM);
        tap(DIAG_YES_ID);
        EXPECT_GE(can.frames().size(), 15u) << "the settings the other boards need";
    }
    CanCapture can;
    gCommon_DiagnosticsCaller(3, 1);
    go(SCREEN_DIAG_CONFIRM);
    picture("diag_confirm_fib_reset_2");
    tap(DIAG_YES_ID);
    // The blanks at both ends belong to the searched text.
    EXPECT_TRUE(trace_.contains(" E83 Resetted "));
    EXPECT_FALSE(can.frames(0x194).empty()) << "the E83 reset request";
}

// ---- the resets' snapshot ---------------------------------------------------------------------

TEST_F(DiagnosticsTest, ResetFactoryDefaultsKeepsStatisticsCounterAndLanesAndRenamesGroupZero)
{
    // Closed and opened again so that the test starts from a freshly initialised store; loading
    // all groups must succeed, or there would be nothing for the snapshot to read.
    EEPROM_Close();
    EEPROM_Init();
    ASSERT_EQ(NVM_loadAll(), 1);
    std::array<std::uint8_t, 64> stats{};
    stats.fill(0x21);
    NVM_paramSet(DAILY_FILTER_STATS_TODAY, stats.data());
    // Written out before the reset row is tapped, so the stored record already holds 0x21 when the
    // snapshot is taken.
    NVM_flushDirtyGroups();
    set_param(COOK_MINUTES_RIGHT, 123456);
    // Lane numbers 0 to 11 get the products 3 to 14: all different and none zero, so a lane that
    // is lost or swapped shows up.
    for (std::uint16_t lane = 0; lane < 12; ++lane) NVM_laneProductSet(lane, static_cast<std::uint8_t>(lane + 3));

    go(SCREEN_RESETS);
    tap(MENU_DOWN_ID);
    // Tapping this row takes the snapshot and stores caller code 25. The values to be kept must
    // therefore be in place before this line.
    tap(RESETS_FACTORY_DEFAULTS_ID);
    ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_DIAG_CONFIRM);
    EXPECT_EQ(gCommon_DiagnosticsCaller(0, 0), 25u);

    // What the reset itself would overwrite.
    std::array<std::uint8_t, 64> other{};
    // Overwritten after the snapshot and before YES. If the old values are back afterwards, they
    // can only have come from the snapshot, not from parameters that were simply left alone.
    NVM_paramSet(DAILY_FILTER_STATS_TODAY, other.data());
    set_param(COOK_MINUTES_RIGHT, 1);
    for (ParamId id = LANE_PRODUCT_BASE; id < LANE_PRODUCT_BASE + 12; ++id) set_param(id, 0);

    tap(DIAG_YES_ID);
    std::array<std::uint8_t, 64> now{};
    NVM_paramGet(DAILY_FILTER_STATS_TODAY, now.data());
    EXPECT_EQ(now[0], 0x21);
    EXPECT_EQ(NVM_paramGetValue(COOK_MINUTES_RIGHT), 123456u);
    for (std::uint32_t lane = 0; lane < 12; ++lane)
        EXPECT_EQ(NVM_paramGetValue(static_cast<ParamId>(LANE_PRODUCT_BASE + lane)), lane + 3) << lane;
    const char* name = nullptr;
    // Language 1 is requested here, which is why the Spanish name of the group is expected.
    NVM_groupFieldGet(0, 0, &name, 1);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "TODA LA RECETA");
    std::array<std::uint8_t, 8> on{};
    NVM_groupFieldGet(2, 0, on.data(), 0);
    EXPECT_EQ(on[0], 1);
    EEPROM_Close();
}

TEST_F(DiagnosticsTest, TheResetsListHasThreePagesAndOnlyTheRestoringRowsTakeASnapshot)
{
    gResets_SelectFirstPage();
    go(SCREEN_RESETS);
    picture("resets_page1");
    EXPECT_EQ(widget(MENU_UP_ID), 0);
    // Two steps lead from page index 0 to 2, the last page, where the down arrow no longer exists.
    tap(MENU_DOWN_ID);
    tap(MENU_DOWN_ID);
    EXPECT_EQ(gResets_GetPage(), 2u);
    EXPECT_EQ(widget(MENU_DOWN_ID), 0);
    EXPECT_NE(widget(RESETS_OQS_SENSOR_ID), 0);
    // This screen is entered directly here and not from the service menu, so its rows have to be
    // prepared by hand first.
    gTechModes_PrepareRows();
    go(SCREEN_TECH_MODES);
    tap(TECH_RESETS_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_RESETS);
    // The list was left on its third page above, so index 0 shows that the row itself selects the
    // first page.
    EXPECT_EQ(gResets_GetPage(), 0u) << "RESETS opens the first page";
    tap(RESETS_RECOVERY_FAULT_ID);
    EXPECT_EQ(gCommon_DiagnosticsCaller(0, 0), 8u);
    EXPECT_FALSE(trace_.contains("statistics record not readable")) << "no snapshot for this row";
}

// ---- the filter-board reset -------------------------------------------------------------------

TEST_F(DiagnosticsTest, AFibResetFailsAfterItsTimeOutWithOneTimerHoweverOftenItIsConfirmed)
{
    gCommon_DiagnosticsCaller(2, 1);
    go(SCREEN_DIAG_CONFIRM);
    tap(DIAG_YES_ID);
    ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_USB_MENU_UPLOAD_PROGRESS);
    // The timer's id is kept to compare it later; 0 stands for no timer pending.
    const int timer = gDiag_PendingTimer(DiagTimer::FibReset1);
    ASSERT_NE(timer, 0);
    EXPECT_TRUE(trace_.contains("in timer id"));
    EXPECT_EQ(gDiagProgress_Title(), 212);
    EXPECT_EQ(gDiagProgress_Message(), 213);
    picture("diag_progress_fib_reset_1");

    // Back to the menu and confirmed again: the pending timer stays the only one.
    go(SCREEN_DIAG_SERVICE_MENU);
    gCommon_DiagnosticsCaller(2, 1);
    go(SCREEN_DIAG_CONFIRM);
    tap(DIAG_YES_ID);
    // The same id means that the second confirmation neither started another timer nor replaced
    // the first.
    EXPECT_EQ(gDiag_PendingTimer(DiagTimer::FibReset1), timer);
    // The time-out lies just past 3000: at 3000 the waiting text 213 is still up, and one tick
    // later it has changed to 1055 and the timer is gone.
    tick(3000);
    EXPECT_EQ(gDiagProgress_Message(), 213);
    tick(1);
    EXPECT_EQ(gDiagProgress_Message(), 1055);
    EXPECT_EQ(gDiag_PendingTimer(DiagTimer::FibReset1), 0);
    EXPECT_TRUE(trace_.contains("fib reset 1 expired"));
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_USB_MENU_UPLOAD_PROGRESS) << "the FAILED text stays";
    GUI_TestView_Clear();
    exec();
    picture("diag_progress_fib_reset_1_failed");
    // Twice the time-out passes again, so a timer that had been restarted on expiry would be
    // noticed.
    tick(6000);
    EXPECT_EQ(gDiag_PendingTimer(DiagTimer::FibReset1), 0) << "no timer left running";
}

TEST_F(DiagnosticsTest, AFibResetSucceedsOnTheFilterBoardsAnswer)
{
    for (std::uint32_t code : {2u, 3u}) {
        // Each of the two resets has its own timer, so the check has to ask for the one that
        // belongs to the caller code.
        const DiagTimer which = code == 2 ? DiagTimer::FibReset1 : DiagTimer::FibReset2;
        gCommon_DiagnosticsCaller(code, 1);
        go(SCREEN_DIAG_CONFIRM);
        tap(DIAG_YES_ID);
        ASSERT_NE(gDiag_PendingTimer(which), 0);
        // Well inside the 3000 of the time-out, so the answer arrives while the timer is still
        // pending and has to remove it.
        tick(1000);
        gDiagnostics_setTarget();  // the filter board's answer for this board
        exec();
        EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_DIAG_DONE) << code;
        EXPECT_EQ(gDiag_PendingTimer(which), 0) << code;
        EXPECT_TRUE(shows(455));
        if (code == 2) picture("diag_done_fib_reset_1");
        tap(DIAG_OK_ID);
        EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_DIAG_SERVICE_MENU);
    }
}

// ---- passcode set-up --------------------------------------------------------------------------

TEST_F(DiagnosticsTest, ANewManagerCodeOpensTheManagerMenuAndTheOldOneNoLonger)
{
    log_in(DIAG_MANAGER_ID, "3131");
    tap(DIAG_MANAGER_PASSCODE_SETUP_ID);
    ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_PASSCODE_SETUP);
    EXPECT_EQ(gCommon_DiagnosticsCaller(0, 0), 0u);
    picture("passcode_setup");
    tap(MENU_DOWN_ID);
    tap(PASSCODE_SETUP_DIAGNOSTICS_ID);
    ASSERT_TRUE(keypad_open());
    EXPECT_EQ(UI_PasscodeGetPurpose(), UI_PURPOSE_NEW_CODE);
    // The row selects the level whose code is replaced; 3 is the manager level, the same number
    // the program-mode notice carries for that menu.
    EXPECT_EQ(gPasscodeSetup_GetSelectedLevel(), 3);

    // A leading letter is refused while the purpose stays at entering a new code, so the dialogue
    // does not move on to the retyping step.
    enter("A555");
    EXPECT_EQ(UI_PasscodeGetPurpose(), UI_PURPOSE_NEW_CODE) << "a first entry must start with a digit";
    tap_key(UI_KEY_CLEAR);
    type_digits("5555");
    ok();
    EXPECT_EQ(field(), "Retype Password");
    type_digits("5556");
    ok();
    EXPECT_EQ(field(), "ERROR & RETRY");
    EXPECT_EQ(stored_code(PASSCODE_DIAGNOSTICS_MANAGER), "3131") << "a mismatch stores nothing";
    // This parameter changes from 0 to 1 only when a new code has been stored, so a mismatch must
    // leave it untouched.
    EXPECT_EQ(NVM_paramGetValue(711), 0u);
    // After a mismatch the dialogue starts from the beginning: the new code has to be entered and
    // retyped again, not just retyped.
    tap_key(UI_KEY_CLEAR);
    type_digits("5555");
    ok();
    type_digits("5555");
    ok();
    ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_DIAG_DONE);
    EXPECT_TRUE(shows(420));
    EXPECT_EQ(stored_code(PASSCODE_DIAGNOSTICS_MANAGER), "5555");
    EXPECT_EQ(NVM_paramGetValue(711), 1u);
    EXPECT_EQ(gPasscodeSetup_GetLevel(), 3);
    tap(DIAG_OK_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_PASSCODE_SETUP);

    log_in(DIAG_MANAGER_ID, "3131");
    EXPECT_TRUE(keypad_open()) << "the old code is refused";
    // The refused entry leaves its message in the still open keypad, so the field is cleared
    // before the new code is typed there.
    tap_key(UI_KEY_CLEAR);
    type_digits("5555");
    ok();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_DIAG_MANAGER_MENU);
}

TEST_F(DiagnosticsTest, SavingWithoutALevelAsksNothingToBeSent)
{
    // Level 1 maps to the recipes code. Level 4 has no code of its own in this dialogue, so saving
    // under it must change nothing.
    gPasscodeSetup_SetLevel(1);
    gPasscodeSetup_SaveCode("4242");
    EXPECT_EQ(stored_code(PASSCODE_RECIPES), "4242");
    // Cleared after the first save, so that the check below sees the effect of the second save
    // alone.
    set_param(static_cast<ParamId>(711), 0);
    gPasscodeSetup_SetLevel(4);
    gPasscodeSetup_SaveCode("4343");
    EXPECT_EQ(NVM_paramGetValue(711), 0u);
    // Reports the level of the last successful save, not the one just selected: 4 was set, but 1
    // is still returned.
    EXPECT_EQ(gPasscodeSetup_GetLevel(), 1) << "the level saved last stays";
    EXPECT_EQ(stored_code(PASSCODE_RECIPES), "4242");
}

// ---- USB menu operation -----------------------------------------------------------------------

TEST_F(DiagnosticsTest, TheUsbRowsRecordWhereTheUpgradeWasStarted)
{
    ScopedScreenHandler upgrade{SCREEN_SOFTWARE_UPGRADE, recording_handler<SCREEN_SOFTWARE_UPGRADE>};
    log_in(DIAG_MANAGER_ID, "3131");
    tap(DIAG_MANAGER_USB_MENU_ID);
    ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_USB_MENU_OPERATION);
    picture("usb_menu_operation");
    tap(USB_MENU_COPY_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_SOFTWARE_UPGRADE);
    // The copy row and the export logs row lead to the same upgrade screen; only the recorded
    // origin and the caller code, 4 or 30, tell them apart.
    EXPECT_EQ(gUsbMenuOperation_GetUpgradeOrigin(), USB_ORIGIN_MENU_OPERATION);
    EXPECT_EQ(gCommon_DiagnosticsCaller(0, 0), 4u);
    EXPECT_TRUE(trace_.contains("upgrade HMI signal 706")) << "the start goes to the upgrade HMI";

    go(SCREEN_USB_MENU_UPLOAD);
    EXPECT_EQ(gUsbMenuUpload_LineText(), 573);
    picture("usb_menu_upload");
    tap(USB_MENU_START_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_USB_MENU_UPLOAD_PROGRESS);
    EXPECT_EQ(gDiagProgress_Message(), 575);
    // Starting the upload keeps caller code 4, by which the progress screen picks its message.
    EXPECT_EQ(gCommon_DiagnosticsCaller(0, 0), 4u);

    log_in(DIAG_SERVICE_ID, "8484");
    tap(MENU_DOWN_ID);
    tap(DIAG_SERVICE_EXPORT_LOGS_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_SOFTWARE_UPGRADE);
    EXPECT_EQ(gUsbMenuOperation_GetUpgradeOrigin(), USB_ORIGIN_EXPORT_LOGS);
    EXPECT_EQ(gCommon_DiagnosticsCaller(0, 0), 30u);

    set_param(UI_NODE_ID, 3);
    go(SCREEN_USB_MENU_OPERATION);
    EXPECT_EQ(gUsbMenuOperation_IsRowDisabled(), 1);
    tap(USB_MENU_COPY_ID);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_USB_MENU_OPERATION);
}

// ---- E-log -------------------------------------------------------------------------------------

void put_error(std::size_t slot, std::uint8_t code, std::uint8_t side, std::uint8_t day, std::uint8_t month,
               std::uint8_t hour, std::uint8_t minute)
{
    // Byte order of a history record: code, side, day, month, two-digit year, an unused zero, then
    // minute before hour. With 16, 1, 5, 6, 14, 30 the record is 16, 1, 5, 6, 26, 0, 30, 14, shown
    // as E16 at 14:30 in 2026.
    const std::array<std::uint8_t, 8> r{code, side, day, month, 26, 0, minute, hour};
    NVM_paramSet(static_cast<ParamId>(ERROR_HISTORY_BASE + slot), r.data());
}

struct ElogCase {
    // Number of filled records, placed in slots 0 upwards.
    std::size_t count;
    std::vector<ElogPage> pages;  // each page reached by the down arrow
};

TEST_F(DiagnosticsTest, TheElogPagesFollowTheNumberOfErrors)
{
    // The counts fit three entries a page: 5 errors need two pages, 7 need three and 10 need four.
    // The last page has its own kind unless all four are used.
    const ElogCase cases[] = {
        {0, {ElogPage::Empty}},
        {3, {ElogPage::Page1Short}},
        {5, {ElogPage::Page1, ElogPage::Page2Last}},
        {7, {ElogPage::Page1, ElogPage::Page2, ElogPage::Page3Last}},
        {10, {ElogPage::Page1, ElogPage::Page2, ElogPage::Page3, ElogPage::Page4}},
    };
    set_param(TIME_FORMAT, 1);
    for (const ElogCase& c : cases) {
        SCOPED_TRACE(c.count);
        // Every slot is first given code 0, which marks it as empty; otherwise errors written by
        // an earlier case could be counted again.
        for (std::size_t i = 0; i < ERROR_HISTORY_ENTRIES; ++i) put_error(i, 0, 0, 1, 1, 0, 0);
        for (std::size_t i = 0; i < c.count; ++i)
            put_error(i, static_cast<std::uint8_t>(10 + i), 1, static_cast<std::uint8_t>(1 + i), 3, 8, 0);
        log_in(DIAG_MANAGER_ID, "3131");
        tap(DIAG_MANAGER_ELOG_ID);
        ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_ELOG);
        EXPECT_EQ(gElog_Count(), c.count);
        for (std::size_t p = 0; p < c.pages.size(); ++p) {
            EXPECT_EQ(gElog_Page(), c.pages[p]) << p;
            const bool last = p + 1 == c.pages.size();
            // The down arrow must be missing exactly on the last page and the up arrow exactly on
            // the first.
            EXPECT_EQ(widget(ELOG_DOWN_ID) != 0, !last) << p;
            EXPECT_EQ(widget(ELOG_UP_ID) != 0, p > 0) << p;
            if (c.count == 10) picture("elog_full_page" + std::to_string(p + 1));
            if (!last) tap(ELOG_DOWN_ID);
        }
        if (c.count == 0) picture("elog_empty");
        if (c.count == 3) picture("elog_short");
        // One step fewer than there are pages leads back to the first, which must be of the same
        // kind as on the way down.
        for (std::size_t p = c.pages.size(); p > 1; --p) tap(ELOG_UP_ID);
        EXPECT_EQ(gElog_Page(), c.pages[0]);
    }
    // Newest first: entry 1 is the error of the latest day.
    EXPECT_EQ(std::string(gElog_EntryText(1)), "E19 08:00 AM 10/03/2026");
    // Entry 10 comes from slot 0, with code 10 and day 1, while entry 1 comes from slot 9, with
    // code 19 and day 10. Asking beyond the last entry gives an empty text.
    EXPECT_EQ(std::string(gElog_EntryText(10)), "E10 08:00 AM 01/03/2026");
    EXPECT_EQ(std::string(gElog_EntryText(11)), "");
}

TEST_F(DiagnosticsTest, ElogEntriesStopAtTheFirstEmptyRecordAndSurviveDamagedOnes)
{
    put_error(0, 16, 1, 5, 6, 14, 30);
    put_error(1, 53, 2, 5, 6, 15, 0);
    // The empty record in slot 2 ends the list, so the valid one in slot 3 is not counted and two
    // entries remain.
    put_error(2, 0, 0, 0, 0, 0, 0);
    put_error(3, 44, 0, 5, 6, 15, 0);
    // Format 1 puts the month first, so 5 June reads 06/05. The later of the two errors, at 15:00,
    // becomes entry 1, and side 2 shows as a leading G.
    set_param(DATE_FORMAT, 1);
    gElog_Load();
    ASSERT_EQ(gElog_Count(), 2u);
    EXPECT_EQ(std::string(gElog_EntryText(1)), "G E53 15:00  06/05/2026");
    EXPECT_EQ(std::string(gElog_EntryText(2)), "E16 14:30  06/05/2026");

    // Side, month and hour out of range, an unknown date format.
    put_error(0, 255, 9, 40, 13, 30, 99);
    // Slot 1 is emptied so that the damaged record is the only entry left.
    put_error(1, 0, 0, 0, 0, 0, 0);
    set_param(DATE_FORMAT, 7);
    gElog_Load();
    ASSERT_EQ(gElog_Count(), 1u);
    // Hour 30 and minute 99 are printed as they are, and a side without a known letter adds no
    // prefix. The unknown format 7 leaves the date out.
    EXPECT_EQ(std::string(gElog_EntryText(1)), "E255 30:99  ") << "every field a number, the date empty";
}

// ---- settings access ---------------------------------------------------------------------------

TEST_F(DiagnosticsTest, TheSettingsAccessButtonsFollowTheFrypotsWithoutLeavingTheScreen)
{
    go(SCREEN_SETTINGS_ACCESS);
    EXPECT_EQ(gSettingsAccess_IsButtonEnabled(SETTINGS_ACCESS_MANAGER_ID), 1);
    // A first data byte of 8 makes the frypot count as blocking, while the all-zero frame further
    // down frees the buttons again.
    CanRxFrame filtering{kFrypotStatusBase + 1, {8, 0, 0, 0, 0, 0, 0, 0}, 8};
    CAN_Receive_Frypot_Status(&filtering);
    ASSERT_EQ(CAN_anyFrypotBlocking(), 1);
    // The buttons are changed in place on the open screen; a received frame alone is not expected
    // to alter them until this pass runs.
    gSettingsAccess_UpdateButtons();
    exec();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_SETTINGS_ACCESS);
    for (int id : {SETTINGS_ACCESS_MANAGER_ID, SETTINGS_ACCESS_SERVICE_ID})
        EXPECT_EQ(gSettingsAccess_IsButtonEnabled(id), 0) << id;
    tap(SETTINGS_ACCESS_MANAGER_ID);
    EXPECT_FALSE(keypad_open()) << "a disabled button takes no touch";
    picture("settings_access_blocked");

    CanRxFrame idle{kFrypotStatusBase + 1, {}, 8};
    CAN_Receive_Frypot_Status(&idle);
    gSettingsAccess_UpdateButtons();
    for (int id : {SETTINGS_ACCESS_MANAGER_ID, SETTINGS_ACCESS_SERVICE_ID})
        EXPECT_EQ(gSettingsAccess_IsButtonEnabled(id), 1) << id;
    // Entered while blocked, the buttons come up disabled.
    CAN_Receive_Frypot_Status(&filtering);
    // Leaving for another screen first makes the next switch a true entry, so the buttons are
    // built anew while the frypot is blocking.
    go(SCREEN_MAIN_MENU);
    go(SCREEN_SETTINGS_ACCESS);
    EXPECT_EQ(gSettingsAccess_IsButtonEnabled(SETTINGS_ACCESS_SERVICE_ID), 0);
    // Elsewhere the pass does nothing.
    go(SCREEN_MAIN_MENU);
    gSettingsAccess_UpdateButtons();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_MAIN_MENU);
}

// ---- clear statistics and the gateway database -----------------------------------------------

TEST_F(DiagnosticsTest, TheGatewayDatabaseResetRunsItsCommandsInOrderOnce)
{
    // Collects the command lines so that they can be compared below; it has to exist before the
    // reset's timer fires.
    CommandRecorder recorder;
    go(SCREEN_CLEAR_STATISTICS);
    EXPECT_EQ(gClearStatistics_IsRowDisabled(CLEAR_STATS_GATEWAY_ID), 1) << "no gateway folder";
    // The folder's presence is what enables the row on a master board. The files that follow cover
    // each removal pattern, and keep.txt matches none of them.
    root_.mkdir("/opt/tobrix/can_app/fileUploadDownload");
    root_.write("/opt/tobrix/can_app/db/state", "x");
    root_.write("/opt/tobrix/can_app/b.db", "x");
    root_.write("/opt/tobrix/can_app/a.db", "x");
    root_.write("/opt/tobrix/can_app/bkpmsRunTime.1", "x");
    root_.write("/opt/tobrix/can_app/keep.txt", "x");
    // Entered again so that the row is drawn with the folder now in place.
    go(SCREEN_CLEAR_STATISTICS);
    EXPECT_EQ(gClearStatistics_IsRowDisabled(CLEAR_STATS_GATEWAY_ID), 0);
    picture("clear_statistics");
    tap(CLEAR_STATS_GATEWAY_ID);
    ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_DIAG_CONFIRM);
    tap(DIAG_YES_ID);
    ASSERT_EQ(UI_GetCurrentScreen(), SCREEN_USB_MENU_UPLOAD_PROGRESS);
    const int timer = gDiag_PendingTimer(DiagTimer::GatewayReset);
    // Entering the progress screen is what could start the timer, so a repeated entry has to find
    // the pending one and leave it running.
    go(SCREEN_USB_MENU_UPLOAD_PROGRESS);
    EXPECT_EQ(gDiag_PendingTimer(DiagTimer::GatewayReset), timer) << "no second timer";
    picture("diag_progress_gateway");
    // Nothing may run up to and including 300; the next tick triggers the whole sequence.
    tick(300);
    EXPECT_TRUE(recorder.lines().empty());
    tick(1);
    exec();
    const std::string app = root_.host("/opt/tobrix/can_app");
    // The services stop before their files are removed, and sync comes before the restart. The
    // database files appear as a then b although they were created the other way round, so they
    // are listed in sorted order.
    const std::vector<std::string> expected = {
        "systemctl stop tobrix",
        "systemctl stop iotagent",
        "rm -f " + app + "/db/state",
        "rm -f " + app + "/a.db " + app + "/b.db",
        "rm -f " + app + "/bkpmsRunTime.1",
        "sync",
        "systemctl start tobrix",
    };
    EXPECT_EQ(recorder.lines(), expected);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_DIAG_DONE);
    EXPECT_EQ(gDiag_PendingTimer(DiagTimer::GatewayReset), 0);
    // Twice the delay passes once more, and an unchanged number of lines shows that the timer did
    // not repeat.
    tick(600);
    EXPECT_EQ(recorder.lines().size(), expected.size()) << "runs once";

    // On a slave board the row is greyed.
    set_param(UI_NODE_ID, 1);
    go(SCREEN_CLEAR_STATISTICS);
    EXPECT_EQ(gClearStatistics_IsRowDisabled(CLEAR_STATS_GATEWAY_ID), 1);
    picture("clear_statistics_slave");
}

}  // namespace
