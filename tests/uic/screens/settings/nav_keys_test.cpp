// The back, home and diagnostics keys over every screen: what each screen
// finishes before it is left, where it leads and when the other boards are
// told to leave program mode. Every screen but the keypad is served by a
// stand-in handler that counts its entries, so each id can be made current.

#include "setting_fixture.h"

#include "can/can_send.h"
#include "params/param_ids.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/cook/lanes/lane_layout.h"
#include "screens/cook/recipes/menu_product.h"
#include "screens/settings/manager/basic_auto_filter.h"
#include "screens/settings/diagnostics/component_check.h"
#include "screens/settings/filtration/filtration_settings.h"
#include "screens/settings/filtration/manual_filtration.h"
#include "screens/settings/upgrade/usb_menu_operation.h"
#include "ui/deferred_action.h"
#include "ui/gui_app.h"
#include "ui/gui_app_upgrade.h"
#include "ui/header_bar.h"
#include "ui/keyboard.h"
#include "ui/keypad_entry.h"
#include "ui/nav_keys.h"
#include "screens/settings/service/node_id_setup.h"
#include "ui/popup_window.h"
#include "ui/popups.h"
#include "ui/screen_router.h"
#include "ui/screen_table.h"
#include "ui/ui_common.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace {

constexpr std::uint32_t kProgramModeFrame = 0x651;
constexpr std::uint32_t kNoSwitch = 1000;  // the screen keeps the key without a switch

std::array<int, SCREEN_COUNT> g_enters{};

int counting_handler(std::size_t, const UiEvent* event)
{
    if (event != nullptr && event->code == UI_EVT_ENTER && UI_IsScreenId(event->screen)) ++g_enters[event->screen];
    return 0;
}

// The parent table as written down for the back key.
std::array<std::uint32_t, 139> parents()
{
    const char* text =
        "0->0, 1->1, 2->2, 3->1, 4->1, 5->18, 6->1, 7->1, 8->1, 9->31, 10->11, 11->5, 12->19, 13->19, 14->5, 15->5, "
        "16->1, 17->1, 18->1, 19->5, 20->5, 21->20, 22->6, 23->1, 24->23, 25->71, 26->23, 27->23, 28->23, 29->23, "
        "30->23, 31->18, 32->9, 33->31, 34->33, 35->23, 36->4, 37->4, 38->36, 39->36, 40->36, 41->37, 42->41, 43->37, "
        "44->23, 45->23, 46->5, 47->5, 48->40, 49->48, 50->5, 51->50, 52->50, 53->43, 54->43, 55->43, 56->31, 57->58, "
        "58->37, 59->37, 60->60, 61->60, 62->43, 63->36, 64->64, 65->43, 66->43, 67->66, 68->143, 69->3, 70->31, "
        "71->23, 72->143, 73->43, 74->1, 75->19, 76->75, 77->5, 78->1, 79->1, 80->31, 81->6, 82->23, 83->31, 84->31, "
        "85->84, 86->84, 87->84, 88->84, 89->84, 90->84, 91->50, 92->50, 93->31, 94->23, 95->94, 96->23, 97->97, "
        "98->97, 99->97, 100->5, 101->5, 102->5, 103->43, 104->31, 105->43, 106->37, 107->43, 108->37, 109->31, "
        "110->110, 111->65, 112->113, 113->114, 114->115, 115->31, 116->84, 117->23, 118->5, 119->23, 120->23, "
        "121->50, 122->124, 123->124, 124->130, 125->31, 126->40, 127->131, 128->133, 129->31, 130->43, 131->31, "
        "132->50, 133->5, 134->5, 135->31, 136->140, 137->143, 138->143";
    std::array<std::uint32_t, 139> out{};
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        const auto arrow = item.find("->");
        out.at(std::stoul(item.substr(0, arrow))) = static_cast<std::uint32_t>(std::stoul(item.substr(arrow + 2)));
    }
    return out;
}

// Where back leads from each screen in the plain state (no overlay, caller
// code 0, full vat, no upgrade, mode 0, ...): the overrides, else the parent.
std::uint32_t plain_back(std::uint32_t s)
{
    static const std::map<std::uint32_t, std::uint32_t> kOverrides = {
        {4, 1}, {18, 1}, {23, 1}, {39, 36}, {76, 75}, {80, 31}, {6, kNoSwitch}, {22, kNoSwitch}, {81, kNoSwitch},
        {7, 1}, {140, 31}, {11, 5}, {16, 3}, {34, 31}, {41, 36}, {42, 39}, {131, 36}, {49, 40}, {51, 114},
        {117, 110}, {60, 3}, {61, 3}, {65, 43}, {112, 65}, {66, 43}, {73, kNoSwitch}, {78, 43}, {104, 43}, {75, 19},
        {96, 23}, {95, 94}, {123, 122}, {129, 130}, {132, 131}, {135, 43}, {141, 140}, {10, kNoSwitch},
        {57, kNoSwitch}, {68, kNoSwitch}};
    for (std::uint32_t id : {83, 84, 93, 101, 105, 108, 116, 130, 134, 136}) if (id == s) return 31;
    for (std::uint32_t id : {77, 97, 102, 103, 109, 113, 138, 139}) if (id == s) return 5;
    for (std::uint32_t id : {85, 86, 87, 88, 89, 90, 119}) if (id == s) return 84;
    for (std::uint32_t id : {91, 92, 110, 114, 115, 124, 133, 137}) if (id == s) return 50;
    for (std::uint32_t id : {94, 122}) if (id == s) return 23;
    for (std::uint32_t id : {98, 99, 100}) if (id == s) return 97;
    for (std::uint32_t id : {125, 126}) if (id == s) return 124;
    if (const auto it = kOverrides.find(s); it != kOverrides.end()) return it->second;
    return s < 139 ? parents()[s] : 1;
}

class NavKeysTest : public SettingScreenTest {
protected:
    void SetUp() override
    {
        SettingScreenTest::SetUp();
        g_enters.fill(0);
        SetUp_state_reset();
        for (std::uint16_t id = 0; id < SCREEN_COUNT; ++id) {
            const auto s = static_cast<ScreenId>(id);
            if (s == SCREEN_KEYBOARD || UI_GetScreenHandler(s) == UI_EmptyScreenHandler) continue;
            stand_ins_.push_back(std::make_unique<ScopedScreenHandler>(s, counting_handler));
        }
    }

    // The plain state of SetUp again, between table rows.
    static void SetUp_state_reset()
    {
        gComponentCheck_Reset();
        gMenuGroup_SetCallerScreen(SCREEN_HOME);
        UI_SetVatSelectReturnScreen(SCREEN_HOME);
        gCommon_DiagnosticsCaller(0, 1);
        gFiltrationSettings_SetAttributePage(0);
        gNodeIdSetup_Init(NODE_ID_MODE_BOARD);
        gUsbMenuOperation_SetUpgradeOrigin(USB_ORIGIN_NONE);
        GUI_App_SwUpgrade_SetState(0);
        gManualFiltration_SetBusy(0);
        gBackButton_LaneConfigFromService(0, 1);
        UI_KeyboardContext(1, UI_KEYBOARD_CONTEXT_NONE);
        UI_PasscodeRequest(0, 1);
        UI_SetOqsShortcut(0);
        gComponentCheck_SetReturnScreen(SCREEN_TECH_MODES);
    }
    void TearDown() override
    {
        UI_ClosePopup();
        UI_ClearKeypadActive();
        stand_ins_.clear();
        gManualFiltration_SetBusy(0);
        SettingScreenTest::TearDown();
    }

    // Makes a screen current with the other boards in program mode.
    void land(std::uint32_t s)
    {
        UI_ClosePopup();
        UI_ClearKeypadActive();
        UI_SwitchScreen(s);
        if (UI_GetCurrentScreen() != static_cast<std::int32_t>(s)) UI_SwitchScreen(s);
        exec();
        ASSERT_EQ(UI_GetCurrentScreen(), static_cast<std::int32_t>(s));
        CAN_Send_ProgramMode(0, 1);
        can_.clear();
        trace_.clear();
        g_enters.fill(0);
    }
    int exit_frames() const
    {
        int n = 0;
        for (const CanMsg& m : can_.frames(kProgramModeFrame)) n += m.data[1] == 1 ? 1 : 0;
        return n;
    }
    // The back key's result: the screen now current, or kNoSwitch when
    // nothing was entered.
    std::uint32_t back_from(std::uint32_t s)
    {
        land(s);
        gBackButton_Pressed();
        exec();
        int entered = 0;
        for (int n : g_enters) entered += n;
        return entered == 0 ? kNoSwitch : static_cast<std::uint32_t>(UI_GetCurrentScreen());
    }

    std::vector<std::unique_ptr<ScopedScreenHandler>> stand_ins_;
};


// Every screen id in the plain state: the destination, and the program-mode
// exit exactly when it leads to the main menu, the settings access or the
// diagnostics screen.
TEST_F(NavKeysTest, BackLeadsEveryScreenToItsDestination)
{
    for (std::uint32_t s = 0; s < SCREEN_NONE; ++s) {
        if (s == SCREEN_KEYBOARD || UI_GetScreenHandler(s) == UI_EmptyScreenHandler) continue;
        const std::uint32_t expected = plain_back(s);
        const std::uint32_t got = back_from(s);
        if (expected == 143) {
            // No screen of its own: the router keeps the one left.
            EXPECT_EQ(UI_BackParentScreen(s), 143u) << s;
            continue;
        }
        EXPECT_EQ(got, expected) << "back from " << s;
        const bool exit = expected == 1 || expected == 4 || expected == 18;
        EXPECT_EQ(exit_frames(), exit ? 1 : 0) << "back from " << s;
    }
    EXPECT_EQ(UI_BackParentScreen(139), 1u);
    EXPECT_EQ(UI_BackParentScreen(5000), 1u);
}

// The pre-exit work of the screens that finish something first.
TEST_F(NavKeysTest, BackFinishesTheScreensWork)
{
    back_from(SCREEN_RECIPE_EDIT);
    EXPECT_EQ(popup(), UI_POPUP_SAVED);
    EXPECT_EQ(UI_PopupContext(0, 0), 6u);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_RECIPE_EDIT);

    back_from(SCREEN_RECIPE_ICON);
    EXPECT_EQ(popup(), UI_POPUP_SAVED);

    back_from(SCREEN_CHOOSE_MENU);
    EXPECT_EQ(popup(), UI_POPUP_SAVED);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_CHOOSE_MENU);

    // The lane assignment stores the configuration and answers with its popup.
    set_param(BASKET_CONFIG, 0);
    back_from(SCREEN_LANE_ASSIGNMENT);
    EXPECT_EQ(NVM_paramGetValue(BASKET_CONFIG), gCook_GetBasketConfig());
    EXPECT_NE(popup(), -1);

    // The component check first drives its valves closed (no valve board
    // reports them closed here) and leaves when its close timer ends.
    EXPECT_EQ(back_from(SCREEN_COMPONENT_CHECK), kNoSwitch);
    EXPECT_TRUE(trace_.contains("exiting into component check close all valves"));
    EXPECT_EQ(gComponentCheck_GetReturnScreen(), SCREEN_TECH_MODES);

    // The upgrade object is told (709) before the upgrade screen is left.
    back_from(SCREEN_SOFTWARE_UPGRADE);
    EXPECT_TRUE(trace_.contains("upgrade HMI signal 709"));

    // The manual filtration's return valves end the filtration: no switch.
    EXPECT_EQ(back_from(SCREEN_MANUAL_FILTRATION_RETURN_VALVE), kNoSwitch);
    EXPECT_EQ(GUI_App_ManualFilter_GetReturnMode(), SCREEN_DIAG_SERVICE_MENU);
}

// The state that changes the destination, one row per state.
TEST_F(NavKeysTest, BackFollowsTheStateOfTheScreen)
{
    struct Case {
        std::uint32_t screen;
        std::function<void()> state;
        std::uint32_t expected;
        const char* what;
    };
    const std::vector<Case> cases = {
        {41, [] { gCommon_DiagnosticsCaller(7, 1); }, 53, "caller 7"},
        {41, [] { gCommon_DiagnosticsCaller(9, 1); }, 54, "caller 9"},
        {41, [] { gCommon_DiagnosticsCaller(11, 1); }, 55, "caller 11"},
        {41, [] { gCommon_DiagnosticsCaller(28, 1); }, 53, "caller 28"},
        {41, [] { gCommon_DiagnosticsCaller(3, 1); }, 37, "caller 3"},
        {42, [] { gCommon_DiagnosticsCaller(5, 1); }, 36, "caller 5"},
        {42, [] { gCommon_DiagnosticsCaller(12, 1); }, 37, "caller 12"},
        {42, [] { gCommon_DiagnosticsCaller(26, 1); }, 5, "caller 26"},
        {42, [] { gCommon_DiagnosticsCaller(15, 1); }, 59, "caller 15"},
        {42, [] { gCommon_DiagnosticsCaller(30, 1); }, 41, "caller 30"},
        {49, [] { gCommon_DiagnosticsCaller(4, 1); }, 48, "caller 4"},
        {49, [] { gCommon_DiagnosticsCaller(2, 1); }, 41, "caller 2"},
        {51, [] { gFiltrationSettings_SetAttributePage(3); }, 110, "attribute 3"},
        {51, [] { gFiltrationSettings_SetAttributePage(6); }, 117, "attribute 6"},
        {51, [] { gFiltrationSettings_SetAttributePage(8); }, 5, "attribute 8"},
        {51, [] { gFiltrationSettings_SetAttributePage(12); }, 137, "attribute 12"},
        {51, [] { gFiltrationSettings_SetAttributePage(14); }, 140, "attribute 14"},
        {51, [] { gFiltrationSettings_SetAttributePage(9); }, 50, "attribute 9"},
        {66, [] { GUI_App_SwUpgrade_SetState(30); }, 40, "upgrade state 30"},
        {66, [] { gUsbMenuOperation_SetUpgradeOrigin(1); }, 40, "origin 1"},
        {66, [] { gUsbMenuOperation_SetUpgradeOrigin(2); }, 37, "origin 2"},
        {34, [] { fryer(true); }, 33, "split vat"},
        {61, [] { fryer(true); }, 60, "split vat"},
        {7, [] { UI_KeyboardContext(1, UI_KEYBOARD_CONTEXT_GROUP_NAME); }, 7, "group name keyboard"},
        {140, [] { UI_KeyboardContext(1, UI_KEYBOARD_CONTEXT_CONNECTIVITY); }, 140, "connectivity keyboard"},
        {135, [] { gNodeIdSetup_Init(NODE_ID_MODE_NUMBER_OF_UI); }, 140, "number of UIs"},
        {65, [] { UI_PasscodeRequest(19, 1); }, 65, "tuning value"},
        {65, [] { UI_PasscodeRequest(34, 1); }, 65, "tuning value"},
        {65, [] { UI_PasscodeRequest(23, 1); }, 43, "other value"},
        {11, [] { gBackButton_LaneConfigFromService(1, 1); }, 9, "from the service settings"},
        {16, [] { gMenuGroup_SetCallerScreen(SCREEN_RECIPE_EDIT); }, 1, "opened by the recipe editor"},
        {16, [] { gMenuGroup_SetCallerScreen(SCREEN_MENU_GROUPS); }, 7, "opened by the menu groups"},
        {37, [] { gManualFiltration_SetBusy(1); }, kNoSwitch, "manual filtration runs"},
        {58, [] { gManualFiltration_SetBusy(1); }, kNoSwitch, "manual filtration runs"},
        {96, [] { UI_SetOqsShortcut(1); UI_SetVatSelectReturnScreen(SCREEN_HOME); }, 3, "oil-quality shortcut"},
        {60, [] { UI_SetVatSelectReturnScreen(SCREEN_MAIN_MENU); }, 1, "return screen"},
    };
    for (const Case& c : cases) {
        SetUp_state_reset();
        c.state();
        EXPECT_EQ(back_from(c.screen), c.expected) << c.screen << " with " << c.what;
        fryer(false);
    }
    // The upgrade keeps asking: 42 to 44 request state 0 and go home, only
    // 43 and 44 telling the object.
    for (std::uint32_t state : {42u, 43u, 44u}) {
        SetUp_state_reset();
        GUI_App_SwUpgrade_SetState(state);
        EXPECT_EQ(back_from(SCREEN_SOFTWARE_UPGRADE), SCREEN_HOME) << state;
        EXPECT_EQ(trace_.contains("upgrade HMI signal 709"), state != 42) << state;
        EXPECT_EQ(UI_DeferredActionGet().kind, UI_DEFER_SW_UPGRADE_STATE) << state;
    }
    UI_DeferredActionReset();
}

// An open keypad or popup is closed first: screens 4, 18, 23, 39, 76 and 80
// then stay (and are entered again); others go on to their destination.
TEST_F(NavKeysTest, BackClosesTheOverlayFirst)
{
    for (std::uint32_t s : {4u, 18u, 23u, 39u, 76u, 80u, 50u}) {
        land(s);
        UI_ShowPopup(s, UI_POPUP_SAVED);
        exec();
        ASSERT_NE(UI_GetPopupWindow(), 0);
        gBackButton_Pressed();
        exec();
        EXPECT_EQ(UI_GetPopupWindow(), 0) << s;
        EXPECT_EQ(UI_IsKeypadActive(), 0) << s;
        const std::uint32_t expected = s == 50 ? 5u : s;
        EXPECT_EQ(UI_GetCurrentScreen(), static_cast<std::int32_t>(expected)) << s;
        EXPECT_EQ(g_enters[expected], 1) << s;
        EXPECT_EQ(exit_frames(), s == 4 || s == 18 ? 1 : 0) << s;
    }
}

// The home key by screen: leave for the main menu with the program-mode
// exit, save first, finish the screen's work, or do nothing.
TEST_F(NavKeysTest, HomeKeyByScreen)
{
    struct Case {
        std::uint32_t screen;
        std::function<void()> state;
        std::uint32_t expected;  // kNoSwitch: stays
        int exit_frames;
        const char* trace;
    };
    const std::vector<Case> cases = {
        {5, [] {}, 1, 1, nullptr},
        {43, [] {}, 1, 1, nullptr},
        {67, [] {}, kNoSwitch, 0, nullptr},
        {68, [] {}, kNoSwitch, 0, nullptr},
        {6, [] {}, kNoSwitch, 0, nullptr},
        {22, [] {}, kNoSwitch, 0, nullptr},
        {16, [] { gMenuGroup_SetCallerScreen(SCREEN_HOME); }, kNoSwitch, 0, nullptr},
        {16, [] { gMenuGroup_SetCallerScreen(SCREEN_MENU_GROUPS); }, 1, 1, nullptr},
        {37, [] { gManualFiltration_SetBusy(1); }, kNoSwitch, 0, nullptr},
        {58, [] {}, 1, 1, nullptr},
        {60, [] { gCookVATSpecific_SetVATState(0, ngVAT_DCState); }, kNoSwitch, 0, nullptr},
        {61, [] { gCookVATSpecific_SetVATState(0, 0); }, 1, 1, nullptr},
        {66, [] {}, 1, 1, "upgrade HMI signal 709"},
        {73, [] {}, kNoSwitch, 0, "exiting into component check close all valves"},
    };
    for (const Case& c : cases) {
        SetUp_state_reset();
        c.state();
        land(c.screen);
        gHomeButton_Pressed();
        exec();
        int entered = 0;
        for (int n : g_enters) entered += n;
        const std::uint32_t got = entered == 0 ? kNoSwitch : static_cast<std::uint32_t>(UI_GetCurrentScreen());
        EXPECT_EQ(got, c.expected) << "home on " << c.screen;
        EXPECT_EQ(exit_frames(), c.exit_frames) << "home on " << c.screen;
        if (c.trace != nullptr) {
            EXPECT_TRUE(trace_.contains(c.trace)) << c.screen;
        }
    }
    gCookVATSpecific_SetVATState(0, 0);

    // Saving first shows "SAVED" with the home key's popup context.
    SetUp_state_reset();
    land(SCREEN_RECIPE_EDIT);
    gHomeButton_Pressed();
    exec();
    EXPECT_EQ(popup(), UI_POPUP_SAVED);
    EXPECT_EQ(UI_PopupContext(0, 0), 1u);

    // The lane assignment stores the configuration and stays.
    land(SCREEN_LANE_ASSIGNMENT);
    gHomeButton_Pressed();
    exec();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_LANE_ASSIGNMENT);
    EXPECT_NE(popup(), -1);

    // The manual filtration's return valves end it with the main menu.
    land(SCREEN_MANUAL_FILTRATION_RETURN_VALVE);
    gHomeButton_Pressed();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_MANUAL_FILTRATION_RETURN_VALVE);
}

// The diagnostics key by screen, with the router's refusal while a
// keypad entry is locked.
TEST_F(NavKeysTest, DiagnosticsKeyByScreen)
{
    struct Case {
        std::uint32_t screen;
        std::function<void()> state;
        std::uint32_t expected;
        int result;
        const char* trace;
    };
    const std::vector<Case> cases = {
        {5, [] {}, 4, 1, nullptr},
        {3, [] {}, 4, 1, nullptr},
        {37, [] { gManualFiltration_SetBusy(1); }, kNoSwitch, 0, nullptr},
        {58, [] {}, 4, 1, nullptr},
        {60, [] { gCookVATSpecific_SetVATState(1, ngVAT_DCState); }, kNoSwitch, 0, nullptr},
        {66, [] { gUsbMenuOperation_SetUpgradeOrigin(1); }, 4, 0, "upgrade HMI signal 709"},
        {66, [] { gUsbMenuOperation_SetUpgradeOrigin(2); }, 37, 0, "upgrade HMI signal 709"},
        {66, [] {}, 4, 1, "upgrade HMI signal 709"},
        {68, [] {}, kNoSwitch, 0, nullptr},
        {73, [] {}, kNoSwitch, 0, "exiting into component check close all valves"},
    };
    for (const Case& c : cases) {
        SetUp_state_reset();
        c.state();
        land(c.screen);
        const int result = UI_HeaderDiagnosticsPressed();
        exec();
        int entered = 0;
        for (int n : g_enters) entered += n;
        const std::uint32_t got = entered == 0 ? kNoSwitch : static_cast<std::uint32_t>(UI_GetCurrentScreen());
        EXPECT_EQ(got, c.expected) << "diagnostics on " << c.screen;
        EXPECT_EQ(result, c.result) << "diagnostics on " << c.screen;
        if (c.trace != nullptr) {
            EXPECT_TRUE(trace_.contains(c.trace)) << c.screen;
        }
    }
    gCookVATSpecific_SetVATState(1, 0);

    // An open keypad (the router's entry lock) is closed first, so the
    // switch is not refused.
    SetUp_state_reset();
    land(SCREEN_MANAGER_SETTINGS);
    UI_PasscodeSetEntryLock();
    UI_SetKeypadActive();
    EXPECT_EQ(UI_HeaderDiagnosticsPressed(), 1);
    exec();
    EXPECT_EQ(UI_PasscodeIsEntryLocked(), 0);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_DIAGNOSTICS);
}

}  // namespace
