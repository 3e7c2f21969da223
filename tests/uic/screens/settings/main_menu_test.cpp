// The main menu and the settings access screen as far as they lead to the
// passcode keypad: the buttons, their passcode requests and targets, the
// title of the keypad, and the pictures of both screens.

#include "keyboard_fixture.h"

#include "screens/settings/main_menu/main_menu.h"
#include "screens/settings/main_menu/settings_access.h"
#include "testkit/can_capture.h"
#include "ui/app_flags.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// CAN identifier of the frame sent on entering the settings. Its data byte 2 carries the access
// level the tests compare.
constexpr std::uint32_t kProgramModeId = 0x651;

// Starts each test on the main menu with four different passcodes. As they differ, a keypad that
// checked against the wrong one would show up as a refused code or a wrong target.
class MainMenuTest : public KeyboardTest {
protected:
    void SetUp() override
    {
        KeyboardTest::SetUp();
        set_code(PASSCODE_MENUS, "1111");
        set_code(PASSCODE_RECIPES, "2222");
        set_code(PASSCODE_SETTINGS_MANAGER, "3333");
        set_code(PASSCODE_SERVICE, "4444");
        // 0 is the state with a menu loaded. With 1, menus and recipes end on
        // SCREEN_RECIPES_NOT_AVAILABLE.
        GUI_App_SetMenuLoaded(0);
        UI_SwitchScreen(SCREEN_MAIN_MENU);
        exec();
    }
    void TearDown() override
    {
        // One test sets this flag to 1. It is put back before the base class tears down, so that
        // it does not reach the next test.
        GUI_App_SetMenuLoaded(0);
        KeyboardTest::TearDown();
    }
    // Looked up afresh on each call, because the handle belongs to the screen open at the time.
    // Gives 0 if that screen has no such button.
    static WM_HWIN button(int id) { return WM_GetDialogItem(main_window(), id); }
    void tap_button(int id)
    {
        const WM_HWIN b = button(id);
        ASSERT_NE(b, 0) << id;
        tap_widget(b);
        exec();
    }
    // Accepts the text only inside the title band, y 29 to 70, so the same word on a button
    // further down does not count. The rectangle is read only after the text was found.
    static bool title_is(const char* text)
    {
        GUI_DrawnText t{};
        return GUI_TestView_FindText(text, &t) && t.rect.y0 >= 29 && t.rect.y1 <= 70;
    }
};

TEST_F(MainMenuTest, TheButtonsLeadToTheirScreensMenusAndRecipesThroughTheirPasscodes)
{
    struct Case {
        int button;
        const char* code;  // nullptr: no passcode
        std::int32_t target;
    };
    const Case cases[] = {
        {MAIN_MENU_CREW_ID, nullptr, SCREEN_HOME},
        {MAIN_MENU_SETTINGS_ID, nullptr, SCREEN_SETTINGS_ACCESS},
        {MAIN_MENU_SERVICE_ID, nullptr, SCREEN_DIAGNOSTICS},
        {MAIN_MENU_MENUS_ID, "1111", SCREEN_MENU_GROUPS},
        {MAIN_MENU_RECIPES_ID, "2222", SCREEN_PRODUCT_SELECTION},  // through the recipe editor
    };
    for (const Case& c : cases) {
        // The case before has left the main menu, so each one opens it again.
        UI_SwitchScreen(SCREEN_MAIN_MENU);
        exec();
        tap_button(c.button);
        if (c.code != nullptr) {
            ASSERT_TRUE(keypad_open()) << c.button;
            EXPECT_EQ(WM_GetWindowSizeY(window()), 350) << "opened through the keypad screen";
            type_digits(c.code);
            ok();
        }
        EXPECT_FALSE(keypad_open());
        EXPECT_EQ(UI_GetCurrentScreen(), c.target) << c.button;
    }
}

TEST_F(MainMenuTest, WithoutAProductLibraryMenusAndRecipesStillAskForTheirCodes)
{
    // 1 means no menu is loaded. The passcode is still asked for first, and only the screen behind
    // it changes.
    GUI_App_SetMenuLoaded(1);
    for (int id : {MAIN_MENU_MENUS_ID, MAIN_MENU_RECIPES_ID}) {
        UI_SwitchScreen(SCREEN_MAIN_MENU);
        exec();
        tap_button(id);
        ASSERT_TRUE(keypad_open());
        type_digits(id == MAIN_MENU_MENUS_ID ? "1111" : "2222");
        ok();
        EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_RECIPES_NOT_AVAILABLE) << id;
    }
}

TEST_F(MainMenuTest, TheKeypadsTitleNamesItsPurposeAndGoesWithACancel)
{
    EXPECT_FALSE(title_is("MENUS"));
    tap_button(MAIN_MENU_MENUS_ID);
    EXPECT_EQ(UI_PasscodeGetPurpose(), UI_PURPOSE_MENUS);
    EXPECT_TRUE(title_is("MENUS"));
    cancel();
    EXPECT_FALSE(keypad_open());
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_MAIN_MENU);
    EXPECT_FALSE(title_is("MENUS"));
    EXPECT_NE(button(MAIN_MENU_RECIPES_ID), 0) << "the menu is usable again";
    tap_button(MAIN_MENU_RECIPES_ID);
    EXPECT_EQ(UI_PasscodeGetPurpose(), UI_PURPOSE_RECIPES);
    EXPECT_TRUE(title_is("RECIPES"));
    // This is the code for the menus. It must fail here, which shows that the keypad checks the
    // code belonging to its purpose.
    type_digits("1111");
    ok();
    EXPECT_TRUE(keypad_open());
    EXPECT_EQ(field(), "WRONG PASSWORD!");
    picture("main_menu_recipes_keypad");
}

TEST_F(MainMenuTest, SettingsAccessLeadsToTheManagersAndTheTechniciansSettings)
{
    struct Case {
        int button;
        const char* code;
        std::int32_t target;
        // Access level expected in the program mode frame: 1 for the manager, 2 for service.
        std::uint8_t level;
    };
    const Case cases[] = {
        {SETTINGS_ACCESS_MANAGER_ID, "3333", SCREEN_MANAGER_SETTINGS, 1},
        {SETTINGS_ACCESS_SERVICE_ID, "4444", SCREEN_SERVICE_SETTINGS, 2},
    };
    for (const Case& c : cases) {
        // A new capture for each case. It also spans the wrong code typed first, so the single
        // frame expected below proves that a refused code sends none.
        CanCapture can;
        UI_SwitchScreen(SCREEN_SETTINGS_ACCESS);
        exec();
        EXPECT_TRUE(title_is("SETTINGS"));
        tap_button(c.button);
        ASSERT_TRUE(keypad_open());
        type_digits("9");
        ok();
        EXPECT_EQ(field(), "WRONG PASSWORD!");
        // Removes the refused entry and its message before the right code is typed.
        tap_key(UI_KEY_CLEAR);
        type_digits(c.code);
        ok();
        EXPECT_EQ(UI_GetCurrentScreen(), c.target);
        // Must hold before the frame is indexed below, hence ASSERT and not EXPECT.
        ASSERT_EQ(can.frames(kProgramModeId).size(), 1u);
        EXPECT_EQ(can.frames(kProgramModeId)[0].data[2], c.level);
    }
}

TEST_F(MainMenuTest, Pictures)
{
    picture("main_menu");
    UI_SwitchScreen(SCREEN_SETTINGS_ACCESS);
    picture("settings_access");
    // The labels in the other languages fit under their buttons.
    for (std::uint32_t language : {3u, 5u, 9u}) {
        // The parameter comes first, then the load, then the screen, so that the labels are drawn
        // in the new language.
        set_param(CURRENT_LANGUAGE, language);
        UI_LoadLanguage();
        UI_SwitchScreen(SCREEN_MAIN_MENU);
        picture("main_menu_language_" + std::to_string(language));
    }
}

}  // namespace
