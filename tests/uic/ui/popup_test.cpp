// Popups: the table, the window's geometry and buttons, what OK and cancel
// do per popup, the product marks of "SAVED", and pictures of a popup over a
// screen in three languages.

#include "ui_fixture.h"

#include "control/audio/audio_ao.h"
#include "gui/fonts.h"
#include "params/param_ids.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "screens/cook/recipes/menu_product.h"
#include "screens/cook/recipes/recipe_edit.h"
#include "screens/cook/recipes/recipe_groups.h"
#include "ui/element_kinds.h"
#include "ui/keyboard.h"
#include "ui/popup_window.h"
#include "ui/popups.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The recording handlers take the place of three screens that popup answers are sent to, so the
// tests can count the events that arrive there.
class PopupTest : public UiHomeTest {
protected:
    // The button is looked up on each call and no handle is kept, because a popup shown over
    // another rebuilds the buttons in the same window. The result is 0 when the popup has no such
    // button, which several tests check.
    static WM_HWIN ok() { return WM_GetDialogItem(UI_GetPopupWindow(), UI_POPUP_OK_ID); }
    static WM_HWIN cancel() { return WM_GetDialogItem(UI_GetPopupWindow(), UI_POPUP_CANCEL_ID); }
    void show(std::uint32_t screen, std::uint32_t popup)
    {
        UI_ShowPopup(screen, popup);
        exec();
    }
    ScopedScreenHandler s5_{SCREEN_MANAGER_SETTINGS, recording_handler<SCREEN_MANAGER_SETTINGS>};
    ScopedScreenHandler s31_{SCREEN_SERVICE_SETTINGS, recording_handler<SCREEN_SERVICE_SETTINGS>};
    ScopedScreenHandler s125_{SCREEN_NIGHT_FILTER, recording_handler<SCREEN_NIGHT_FILTER>};
};

TEST_F(PopupTest, TheTableGivesEachIdItsTextAndButtons)
{
    struct Row {
        std::uint32_t id;
        std::uint16_t text;
        std::int8_t layout;
    };
    // Several ids share a text, for example 1, 25 and 78 with 621, so an entry has to be found by
    // its id and not by its text. Layout 2 has an OK button alone, as popup 17 shows in the
    // geometry test; layout 3 adds the cancel button.
    const Row rows[] = {{0, 350, 2},   {11, 473, 2},  {15, 119, 3},  {16, 118, 3},  {17, 460, 2},
                        {18, 1003, 1}, {19, 1003, 1}, {20, 294, 2},  {23, 308, 2},  {30, 795, 2},
                        {43, 792, 2},  {61, 498, 2},  {76, 498, 2},  {64, 1175, 2}, {65, 1176, 2},
                        {66, 1177, 2}, {68, 1188, 2}, {1, 621, 2},   {25, 621, 2},  {78, 621, 2},
                        {79, 1335, 2}};
    for (const Row& r : rows) {
        const UiPopupEntry* e = UI_PopupEntry(r.id);
        ASSERT_NE(e, nullptr) << r.id;
        EXPECT_EQ(e->text_id, r.text) << r.id;
        EXPECT_EQ(e->layout, r.layout) << r.id;
    }
    // An id without an entry gives null, so a caller has to check the result before using it.
    EXPECT_EQ(UI_PopupEntry(80), nullptr);
    EXPECT_STREQ(UI_GetTextIn(LANG_ENGLISH, 1335), "SETUP FAILED");
    EXPECT_STREQ(UI_GetTextIn(LANG_ENGLISH, 118), "DISCARD MENU?");
}

TEST_F(PopupTest, SavedMarksTheEditedProductForTheMenuTransfer)
{
    struct Case {
        std::uint32_t product;
        ParamId word;
        std::uint32_t mask;
    };
    // The marks are spread over two 32-bit words. Product 35 is bit 35 - 32 = 3 of the high word,
    // 32 is the first bit there, and 5 is bit 5 of the low word. The value 32 tests the border
    // between the two.
    for (const Case c : {Case{35, BLOB_MENU_UPDATED_HI, 1u << 3}, Case{32, BLOB_MENU_UPDATED_HI, 1u << 0},
                         Case{5, BLOB_MENU_UPDATED_LO, 1u << 5}}) {
        set_param(BLOB_MENU_UPDATED_LO, 0);
        set_param(BLOB_MENU_UPDATED_HI, 0);
        trace_.clear();
        // The popup is not given a product; it marks the one set here, so the index has to be set
        // before it is shown.
        gRecipeEdit_SetProductIndex(c.product);
        show(SCREEN_RECIPE_EDIT, UI_POPUP_SAVED);
        // No button has been pressed yet: showing the popup is what sets the mark. Since the words
        // were cleared before, comparing with the whole mask also shows that no other bit of this
        // word was set.
        EXPECT_EQ(NVM_paramGetValue(c.word), c.mask) << c.product;
        EXPECT_TRUE(trace_.contains("send product " + std::to_string(c.product)));
        UI_ClosePopup();
    }
    // Other popups mark nothing.
    set_param(BLOB_MENU_UPDATED_LO, 0);
    // The product index is still 5 from the last case, so a mark set by mistake would appear in
    // the low word, which is the one checked.
    show(SCREEN_RECIPE_EDIT, 17);
    EXPECT_EQ(NVM_paramGetValue(BLOB_MENU_UPDATED_LO), 0u);
}

TEST_F(PopupTest, TheWindowTakesTheGeometryOfItsButtonLayout)
{
    show(SCREEN_HOME, 17);
    ASSERT_NE(UI_GetPopupWindow(), 0);
    // An open popup counts as an active keypad. The flag is separate from the window and can
    // outlast it, as the tests of the answers show.
    EXPECT_EQ(UI_IsKeypadActive(), 1);
    GUI_RECT r{};
    WM_GetWindowRect(UI_GetPopupWindow(), &r);
    EXPECT_EQ(r.x0, 250);
    EXPECT_EQ(r.y0, 145);
    EXPECT_EQ(r.x1 - r.x0 + 1, 300);
    EXPECT_EQ(r.y1 - r.y0 + 1, 200);
    ASSERT_NE(ok(), 0);
    EXPECT_EQ(cancel(), 0);
    WM_GetWindowRect(ok(), &r);
    // Buttons are placed relative to the popup window: 250 + 106 = 356 and 145 + 100 = 245 for the
    // single OK button.
    EXPECT_EQ(r.x0, 250 + 106);
    EXPECT_EQ(r.y0, 145 + 100);
    GUI_DrawnText t{};
    EXPECT_TRUE(GUI_TestView_FindText("RESTART THE SYSTEM", &t));

    // Shown over the open one: the same window, moved and rebuilt.
    const WM_HWIN window = UI_GetPopupWindow();
    show(SCREEN_HOME, UI_POPUP_LOW_TEMP);
    EXPECT_EQ(UI_GetPopupWindow(), window);
    WM_GetWindowRect(window, &r);
    EXPECT_EQ(r.x0, 100);
    EXPECT_EQ(r.x1 - r.x0 + 1, 600);
    WM_GetWindowRect(ok(), &r);
    // The wide popup starts at x 100 and is 600 wide, so its OK button at 100 + 500 sits near the
    // right end.
    EXPECT_EQ(r.x0, 100 + 500);

    show(SCREEN_HOME, UI_POPUP_DISCARD_MENU);
    ASSERT_NE(cancel(), 0);
    WM_GetWindowRect(ok(), &r);
    // With two buttons, OK moves left to 250 + 50 = 300 to make room for cancel at 250 + 150 =
    // 400.
    EXPECT_EQ(r.x0, 250 + 50);
    WM_GetWindowRect(cancel(), &r);
    EXPECT_EQ(r.x0, 250 + 150);
    EXPECT_EQ(r.y0, 145 + 97);

    // A busy message has no button and stays until it is taken away.
    show(SCREEN_HOME, UI_POPUP_DRIVING_VALVES);
    EXPECT_EQ(ok(), 0);
    EXPECT_EQ(cancel(), 0);
    tap(400, 300);
    exec();
    EXPECT_NE(UI_GetPopupWindow(), 0);
    EXPECT_EQ(UI_GetPopupId(), UI_POPUP_DRIVING_VALVES);
    UI_ClosePopup();
    EXPECT_EQ(UI_GetPopupWindow(), 0);
}

TEST_F(PopupTest, OkOfSavedNotifiesTheSettingsAndReturnsToTheContext)
{
    // The context is set before the popup is shown and names the screen that OK goes to. Without
    // the context the popup's own arguments would not lead to the service settings.
    UI_PopupContext(SCREEN_SERVICE_SETTINGS, 1);
    UI_KeyboardContext(1, 2);
    show(SCREEN_RECIPE_EDIT, UI_POPUP_SAVED);
    const GUI_POINT c = centre_of(ok());
    // The press alone changes the picture of the button; the click and the answer come with the
    // release, so the click count is read between the two.
    press(c.x, c.y);
    exec();
    GUI_DrawnBitmap b{};
    EXPECT_TRUE(GUI_TestView_FindBitmap("popup_ok_pressed", &b));
    const int clicks = key_clicks();
    release(c.x, c.y);
    exec();
    EXPECT_EQ(key_clicks(), clicks + 1);
    EXPECT_EQ(UI_GetPopupWindow(), 0);
    // OK sends two separate events: one value event to the manager settings, which do not become
    // current, and one enter event to the screen of the context.
    EXPECT_EQ(received(SCREEN_MANAGER_SETTINGS, UI_EVT_VALUE).size(), 1u);
    const auto enters = received(SCREEN_SERVICE_SETTINGS, UI_EVT_ENTER);
    ASSERT_EQ(enters.size(), 1u);
    EXPECT_EQ(enters[0].event.source, 6u);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_SERVICE_SETTINGS);
    EXPECT_EQ(UI_KeyboardContext(0, 0), 4u);
}

TEST_F(PopupTest, OkRoutesByThePopupId)
{
    // 61: value to 125, then to 124 with source 125, the minute restarted.
    show(SCREEN_NIGHT_FILTER, 61);
    tap_widget(ok());
    exec();
    EXPECT_EQ(received(SCREEN_NIGHT_FILTER, UI_EVT_VALUE).size(), 1u);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_NIGHT_FILTER_SETTINGS);
    EXPECT_EQ(UI_GetPreviousScreen(), SCREEN_HOME);

    // 25: the minute stopped, then 78 -> 43 (the blower screen's tests store
    // the row's type).
    UI_SwitchScreen(SCREEN_BLOWER_TYPE);
    show(SCREEN_BLOWER_TYPE, UI_POPUP_BLOWER_TYPE);
    tap_widget(ok());
    exec();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_TECH_MODES);

    // 0: the value goes to the screen that asked for the popup.
    show(SCREEN_SERVICE_SETTINGS, UI_POPUP_MAXIMUM_REACHED);
    // The screen passed with the popup becomes the keyboard's owner while another screen stays
    // current. The value is sent to the owner, and the current screen does not change.
    EXPECT_EQ(UI_KeyboardOwnerScreen(), SCREEN_SERVICE_SETTINGS);
    tap_widget(ok());
    exec();
    EXPECT_EQ(received(SCREEN_SERVICE_SETTINGS, UI_EVT_VALUE).size(), 1u);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_TECH_MODES);

    // 23: only closed; the overlay stays for its owner to clear.
    show(SCREEN_TECH_MODES, 23);
    tap_widget(ok());
    exec();
    EXPECT_EQ(UI_GetPopupWindow(), 0);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_TECH_MODES);
}

TEST_F(PopupTest, DiscardRecipeCancelKeepsTheProductAndOkDeletesIt)
{
    constexpr auto kValid = static_cast<std::uint8_t>(ProductFieldId::Valid);
    // Product 4 has to be valid before the selection screen is entered, because the first cell is
    // expected to hold it.
    NVM_productFieldSetValue(kValid, 4, 1);
    gMenuGroup_SetCallerScreen(SCREEN_RECIPE_EDIT);
    UI_SwitchScreen(SCREEN_PRODUCT_SELECTION);
    exec();
    tap_widget(WM_GetDialogItem(main_window(), 2158));  // the first cell: product 4
    exec();
    // The popup is told nothing about the product; its answer acts on the current selection. This
    // stops the test early if the tap did not select product 4, since the later checks would then
    // prove nothing.
    ASSERT_EQ(gMenuProduct_FirstSelected(gMenuProduct_GetSelection().data()), 4u);

    show(SCREEN_PRODUCT_SELECTION, UI_POPUP_DISCARD_RECIPE);
    tap_widget(cancel());
    exec();
    EXPECT_EQ(UI_GetPopupWindow(), 0);
    EXPECT_EQ(UI_IsKeypadActive(), 0);
    EXPECT_EQ(NVM_productFieldGetValue(kValid, 4), 1);

    show(SCREEN_PRODUCT_SELECTION, UI_POPUP_DISCARD_RECIPE);
    const GUI_POINT c = centre_of(cancel());
    // The popup is shown a second time to see the pressed picture of cancel, and a third time for
    // OK. Cancel leaves the selection in place, so the last answer still applies to product 4.
    press(c.x, c.y);
    exec();
    GUI_DrawnBitmap b{};
    EXPECT_TRUE(GUI_TestView_FindBitmap("popup_cancel_pressed", &b));
    release(c.x, c.y);
    show(SCREEN_PRODUCT_SELECTION, UI_POPUP_DISCARD_RECIPE);
    tap_widget(ok());
    exec();
    // Deleting shows as the product's valid field going from 1 to 0.
    EXPECT_EQ(NVM_productFieldGetValue(kValid, 4), 0);
    EXPECT_EQ(UI_IsKeypadActive(), 0);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
}

TEST_F(PopupTest, DiscardMenuAnsweredYesDeletesTheGroup)
{
    const std::uint8_t two = 2;
    NVM_groupFieldSet(1, 0, &two, 0);
    UI_SwitchScreen(SCREEN_MENU_GROUPS);
    exec();
    tap_widget(WM_GetDialogItem(main_window(), 2499));  // column 1: group 1
    exec();
    ASSERT_EQ(gRG_GetSelectedRow(), 1);
    show(SCREEN_MENU_GROUPS, UI_POPUP_DISCARD_MENU);
    GUI_DrawnText t{};
    EXPECT_TRUE(GUI_TestView_FindText("DISCARD MENU?", &t));
    // Half of the waiting is done before the answer and half after it. Both waits count against
    // the screen's time limit unless the answer starts it again, so staying on the screen after
    // the second one shows the restart.
    tick(5000);
    tap_widget(ok());
    exec();
    EXPECT_EQ(gRG_GetNumGroups(), 1u);
    EXPECT_EQ(UI_IsKeypadActive(), 0);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_MENU_GROUPS);
    tick(5000);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_MENU_GROUPS) << "the answer restarted the minute";
}

TEST_F(PopupTest, TheLowTemperatureAdviceEndsByCode)
{
    Play_Tune(UI_TUNE_LOW_TEMP);
    show(SCREEN_HOME, UI_POPUP_LOW_TEMP);
    // The events caused by showing the popup are dropped and the home handler is replaced
    // afterwards, so the counts below belong to the closing alone.
    received_events().clear();
    ScopedScreenHandler home{SCREEN_HOME, recording_handler<SCREEN_HOME>};
    clearLowTempPopupMsg();
    EXPECT_EQ(UI_GetPopupWindow(), 0);
    // Ending the advice also withdraws the tune requested at the start of the test, so no request
    // for it is left.
    EXPECT_EQ(tune_requests(UI_TUNE_LOW_TEMP), 0);
    EXPECT_EQ(received(SCREEN_HOME, UI_EVT_VALUE).size(), 1u);
    EXPECT_EQ(received(SCREEN_HOME, UI_EVT_ENTER).size(), 1u);
}

// ---- pictures -----------------------------------------------------------

const UiRowDesc kRows[] = {
    {0, 0, 363, nullptr, 560, 45, 0, 0, nullptr, 0},  // MENUS
    {0, 0, 443, nullptr, 560, 45, 0, 0, nullptr, 0},  // RECIPES
    {0, 0, 318, nullptr, 560, 45, 0, 0, nullptr, 0},  // LANGUAGE
    {0, 0, 550, nullptr, 560, 45, 0, 0, nullptr, 0},  // DATE & TIME
    {0, 0, 38, nullptr, 560, 45, 0, 0, nullptr, 0},   // BRIGHTNESS
};

// The settings-access screen of the pictures: its layout under the title bar.
int titled_settings_screen(std::size_t size, const UiEvent* e)
{
    // The event is recorded and the layout handled first; the title is then added on paint and
    // enter events. The event pointer can be null, so it is tested before use, and the result of
    // the first call is returned unchanged.
    const int r = record_and_follow(SCREEN_SETTINGS_ACCESS, size, e);
    if (e != nullptr && (e->code == UI_EVT_PAINT || e->code == UI_EVT_ENTER)) {
        gCommon_DrawTitledLayout(e->window, 540, 0);  // SETTINGS
    }
    return r;
}

class PopupPictureTest : public PopupTest {
protected:
    void draw_settings_screen()
    {
        // The records are filled anew on each call, with widget handle 0, so the next draw creates
        // the rows again. The callers switch to the home screen first, so the settings screen has
        // been left before its records are overwritten.
        for (std::size_t i = 0; i < 5; ++i) {
            recs_[i] = UiElementState{0, nullptr, 0, SCREEN_SERVICE_SETTINGS, 0, static_cast<std::uint32_t>(3200 + i)};
            elements_[i] = UiElement{UI_ELEM_LIST_ROW, 80, static_cast<std::int32_t>(90 + 60 * i), &kRows[i]};
            runtime_[i] = &recs_[i];
        }
        // The layout is static and is initialised once, keeping pointers to the arrays below. They
        // are static members for that reason: arrays inside the fixture object would be gone when
        // a later test used the layout.
        static const UiScreenLayout layout{SCREEN_SETTINGS_ACCESS, 5, elements_, runtime_, nullptr};
        set_recorded_layout(SCREEN_SETTINGS_ACCESS, &layout);
        UI_SwitchScreen(SCREEN_SETTINGS_ACCESS);
        exec();
    }
    inline static UiElementState recs_[5];
    inline static UiElement elements_[5];
    inline static void* runtime_[5];
    ScopedScreenHandler s18_{SCREEN_SETTINGS_ACCESS, titled_settings_screen};
};

TEST_F(PopupPictureTest, PopupsOverAScreenInThreeLanguages)
{
    struct Language {
        std::uint8_t index;
        const char* name;
    };
    for (const Language lang : {Language{LANG_ENGLISH, "en"}, Language{LANG_RUSSIAN, "ru"}, Language{LANG_JAPANESE, "ja"}}) {
        SCOPED_TRACE(lang.name);
        set_param(CURRENT_LANGUAGE, lang.index);
        UI_LoadLanguage();
        // Both values are spelled as std::uint32_t because the list in a range-based for must have
        // a single element type.
        for (std::uint32_t popup : {std::uint32_t{UI_POPUP_DISCARD_MENU}, std::uint32_t{1}}) {
            UI_SwitchScreen(SCREEN_HOME);
            draw_settings_screen();
            UI_ShowPopup(SCREEN_SETTINGS_ACCESS, popup);
            exec();
            // Each line of the text is drawn whole inside the popup.
            const char* text = UI_GetText(UI_PopupEntry(popup)->text_id);
            // The search area is the popup's own rectangle with its last pixel included: 250 + 300
            // - 1 = 549 and 145 + 200 - 1 = 344.
            const auto drawn = GUI_TestView_TextsIn(GUI_RECT{250, 145, 549, 344});
            std::string joined;
            for (const GUI_DrawnText& d : drawn) {
                EXPECT_GE(d.rect.x0, 250);
                EXPECT_LE(d.rect.x1, 549);
                joined += d.text;
            }
            std::string expected(text);
            // The text is drawn in several pieces, and joining them does not bring back the line
            // breaks. Removing the breaks from both strings compares the characters and their
            // order alone, wherever a line ends.
            std::erase(expected, '\n');
            std::string got = joined;
            std::erase(got, '\n');
            EXPECT_EQ(got, expected);
            picture(std::string("popup_") + (popup == 1 ? "message_" : "question_") + lang.name);
            UI_ClosePopup();
            // Closing the popup takes away its window and not the keypad flag, so the flag is
            // cleared separately before the next popup is shown.
            UI_ClearKeypadActive();
        }
    }
    // The wide advice once, in English.
    set_param(CURRENT_LANGUAGE, LANG_ENGLISH);
    UI_LoadLanguage();
    UI_SwitchScreen(SCREEN_HOME);
    draw_settings_screen();
    // The popup is shown for the home screen although the settings screen is the one drawn behind
    // it; the screen argument decides who gets the answer and not what is seen.
    UI_ShowPopup(SCREEN_HOME, UI_POPUP_LOW_TEMP);
    picture("popup_low_temperature_en");
}

}  // namespace
