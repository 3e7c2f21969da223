// The screen router: enter, paint, switch and exit of screens drawn from
// their layouts, touches routed through the kit to the element that owns the
// widget, the overlay rules and the switch with data.

#include "ui_fixture.h"

#include "gui/fonts.h"
#include "params/product_library.h"
#include "params/record_access.h"
#include "screens/cook/recipes/recipe_groups.h"
#include "ui/element_kinds.h"
#include "ui/header_bar.h"
#include "ui/keypad_entry.h"
#include "ui/screen_router.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The home screen's header with every setting at 0: menu, language,
// filtration, energy saving.
const std::vector<std::uint8_t> kHomeHeader{0, 2, 3, 11};

int g_callback_calls = 0;
std::uint32_t g_callback_target = 0;
// Keeps the target it is handed, so a test can see both that the callback ran and which element it
// ran for.
void count_callback(std::uint32_t target, std::uintptr_t, std::uint32_t)
{
    ++g_callback_calls;
    g_callback_target = target;
}

// The base of the two descriptors below, which copy it and change only what sets them apart. It
// has to be defined before them, as objects in one source file are initialised in the order they
// are written.
const UiButtonDesc kSwitchButton = text_button_desc(411);  // "ON"
const UiButtonDesc kCallbackButton = [] {
    UiButtonDesc d = kSwitchButton;
    d.flags = UI_BTN_TEXT | UI_BTN_ALWAYS_CLICKABLE;
    d.text_id = 399;  // "OFF"
    return d;
}();
const UiButtonDesc kKeypadButton = [] {
    UiButtonDesc d = kSwitchButton;
    d.options = UI_OPT_KEYPAD;
    return d;
}();
// The two titles differ, so finding one in the frame tells which screen's layout was drawn.
const UiTextDesc kTitle60{300, 40, &GUI_Font30, "SCREEN SIXTY", nullptr, 0, GUI_BLACK, GUI_TA_LEFT};
const UiTextDesc kTitle31{300, 40, &GUI_Font30, "SCREEN THIRTY-ONE", nullptr, 0, GUI_BLACK, GUI_TA_LEFT};

// Gives two screens small layouts of their own and puts recorders on the screens involved, so that
// a test can read the router's work from the events received, the header items and the drawn
// texts. start() is left to each test, because the first one needs the router before the home
// screen runs.
class RouterTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        g_callback_calls = 0;
        g_callback_target = 0;
        // The 60 comes back as the source of the ENTER event and the screen beside it is where the
        // button leads. In cb_ the target 77 is no switch but a number for the callback to report.
        to31_ = UiElementState{0, nullptr, 60, SCREEN_SERVICE_SETTINGS, 0, 3001};
        cb_ = UiElementState{0, count_callback, 0, 77, 0, 3002};
        keypad_ = UiElementState{0, nullptr, 0, SCREEN_SET_DATE, 0, 3003};
        // The layouts are handed over by address, which is why they and the arrays they point to
        // are members and not locals of SetUp.
        set_recorded_layout(SCREEN_VAT_SELECT, &layout60_);
        set_recorded_layout(SCREEN_SERVICE_SETTINGS, &layout31_);
    }

    void start()
    {
        UI_StartHomeScreen();
        exec();
    }

    UiElementState to31_, cb_, keypad_;
    const UiElement elements60_[2] = {{UI_ELEM_TEXT, 20, 10, &kTitle60}, {UI_ELEM_BUTTON, 100, 100, &kSwitchButton}};
    // Runs parallel to the elements: entry i is the state of element i, and a text, which has
    // none, gets nullptr. The count in the layout must match both arrays.
    void* runtime60_[2] = {nullptr, &to31_};
    UiScreenLayout layout60_{SCREEN_VAT_SELECT, 2, elements60_, runtime60_, nullptr};
    const UiElement elements31_[3] = {{UI_ELEM_TEXT, 20, 10, &kTitle31},
                                      {UI_ELEM_BUTTON, 100, 100, &kCallbackButton},
                                      {UI_ELEM_BUTTON, 400, 100, &kKeypadButton}};
    void* runtime31_[3] = {nullptr, &cb_, &keypad_};
    UiScreenLayout layout31_{SCREEN_SERVICE_SETTINGS, 3, elements31_, runtime31_, nullptr};

    ScopedScreenHandler home_{SCREEN_HOME, recording_handler<SCREEN_HOME>};
    ScopedScreenHandler s60_{SCREEN_VAT_SELECT, recording_handler<SCREEN_VAT_SELECT>};
    ScopedScreenHandler s31_{SCREEN_SERVICE_SETTINGS, recording_handler<SCREEN_SERVICE_SETTINGS>};
    ScopedScreenHandler s12_{SCREEN_SET_DATE, recording_handler<SCREEN_SET_DATE>};
    // The keyboard screen is recorded too, so opening and closing an overlay can be followed as
    // events like any other screen.
    ScopedScreenHandler keypad_screen_{SCREEN_KEYBOARD, recording_handler<SCREEN_KEYBOARD>};
};

TEST_F(RouterTest, NothingHappensBeforeTheHomeScreenStarts)
{
    const UiEvent e{UI_EVT_SWITCH, 0, SCREEN_VAT_SELECT, 0, main_window()};
    // Before the start a valid switch is refused with -1 just like a null event, and no handler is
    // called.
    EXPECT_EQ(UI_DispatchScreenEvent(UI_EVENT_SIZE, &e), -1);
    EXPECT_EQ(UI_DispatchScreenEvent(UI_EVENT_SIZE, nullptr), -1);
    EXPECT_TRUE(received_events().empty());
    // Set before the start on purpose: product 5 can appear in the mask of group 0 below only if
    // the start rebuilds the lists.
    NVM_productFieldSetValue(static_cast<std::uint8_t>(ProductFieldId::Valid), 5, 1);

    start();
    EXPECT_EQ(UI_DispatchScreenEvent(UI_EVENT_SIZE, nullptr), -1);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
    ASSERT_EQ(received(SCREEN_HOME, UI_EVT_ENTER).size(), 1u);
    EXPECT_EQ(header_items(), kHomeHeader);
    EXPECT_TRUE(gMenuProduct_MaskTest(gRG_GetGroupMask(0), 5)) << "the menu-group lists were rebuilt";
}

TEST_F(RouterTest, SwitchExitsTheOldScreenEntersTheNewOneAndRedrawsTheWholeScreen)
{
    start();
    // The start has already entered the home screen; without clearing, the count of two below
    // would include that event.
    received_events().clear();
    trace_.clear();
    const UiEvent e{UI_EVT_SWITCH, 5, SCREEN_VAT_SELECT, 42, main_window()};
    EXPECT_EQ(UI_DispatchScreenEvent(UI_EVENT_SIZE, &e), 0);

    // Exactly two events, EXIT of the old screen before ENTER of the new one. The count is
    // asserted because the lines below index into the list.
    ASSERT_EQ(received_events().size(), 2u);
    EXPECT_EQ(received_events()[0].handler_screen, SCREEN_HOME);
    EXPECT_EQ(received_events()[0].event.code, UI_EVT_EXIT);
    const UiEvent& enter = received_events()[1].event;
    EXPECT_EQ(received_events()[1].handler_screen, SCREEN_VAT_SELECT);
    EXPECT_EQ(enter.code, UI_EVT_ENTER);
    // Source 5 and argument 42 are arbitrary values that must reach the new screen unchanged; only
    // the code turns from SWITCH into ENTER.
    EXPECT_EQ(enter.source, 5u);
    EXPECT_EQ(enter.screen, SCREEN_VAT_SELECT);
    EXPECT_EQ(enter.argument, 42u);
    EXPECT_EQ(enter.window, main_window());
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_VAT_SELECT);
    EXPECT_EQ(UI_GetPreviousScreen(), SCREEN_HOME);
    EXPECT_EQ(header_items(), (std::vector<std::uint8_t>{0, 6, 2, 10}));

    // The whole screen is painted again from the new screen's layout.
    GUI_TestView_Clear();
    exec();
    EXPECT_FALSE(received(SCREEN_VAT_SELECT, UI_EVT_PAINT).empty());
    GUI_DrawnText t{};
    ASSERT_TRUE(GUI_TestView_FindText("SCREEN SIXTY", &t));
    EXPECT_EQ(t.rect.x0, 20);
    ASSERT_TRUE(GUI_TestView_FindText("ON", &t));
    EXPECT_NE(to31_.widget, 0);
}

TEST_F(RouterTest, TouchesReachTheElementThatOwnsTheWidget)
{
    start();
    UI_SwitchScreen(SCREEN_VAT_SELECT);
    exec();
    ASSERT_NE(to31_.widget, 0);

    // Press: the element is highlighted and its frame turns green.
    const GUI_POINT c = centre_of(to31_.widget);
    press(c.x, c.y);
    exec();
    EXPECT_EQ(to31_.flags & UI_FLAG_HIGHLIGHT, UI_FLAG_HIGHLIGHT);
    // The button's corner is at 100, 100, so this pixel lies 50 to the right and 4 down, on its
    // upper frame.
    EXPECT_EQ(px(150, 104), idx(UI_COLOR_PRESSED));
    EXPECT_FALSE(received(SCREEN_VAT_SELECT, UI_EVT_PRESSED).empty());

    // Release: key click, then the switch to the element's target with its source.
    const int clicks = key_clicks();
    release(c.x, c.y);
    exec();
    EXPECT_EQ(key_clicks(), clicks + 1);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_SERVICE_SETTINGS);
    const auto enters = received(SCREEN_SERVICE_SETTINGS, UI_EVT_ENTER);
    ASSERT_EQ(enters.size(), 1u);
    EXPECT_EQ(enters[0].event.source, 60u);
    EXPECT_EQ(received(SCREEN_VAT_SELECT, UI_EVT_EXIT).size(), 1u);
    EXPECT_EQ(to31_.widget, 0) << "the old screen's widgets are deleted at its exit";
    GUI_DrawnText t{};
    EXPECT_TRUE(GUI_TestView_FindText("SCREEN THIRTY-ONE", &t));

    // An always-clickable button runs its callback and switches nothing.
    ASSERT_NE(cb_.widget, 0);
    tap_widget(cb_.widget);
    exec();
    EXPECT_EQ(g_callback_calls, 1);
    // The callback is given the element's target, 77, although no screen is entered for it.
    EXPECT_EQ(g_callback_target, 77u);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_SERVICE_SETTINGS);

    // A keypad button opens the keypad for its target over the screen.
    trace_.clear();
    tap_widget(keypad_.widget);
    exec();
    const auto opens = received(SCREEN_KEYBOARD, UI_EVT_OPEN_KEYPAD);
    ASSERT_EQ(opens.size(), 1u);
    // For a keypad the event's screen is the one the entry is meant for, not the keypad itself.
    // The current screen stays, and only the header bar changes to the keypad's items.
    EXPECT_EQ(opens[0].event.screen, SCREEN_SET_DATE);
    EXPECT_EQ(UI_IsKeypadActive(), 1);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_SERVICE_SETTINGS);
    EXPECT_EQ(header_items(), (std::vector<std::uint8_t>{6, 2}));
}

TEST_F(RouterTest, TheOverlayRefusesSwitchesButTheCloseRequest)
{
    start();
    UI_SwitchScreen(SCREEN_VAT_SELECT);
    const UiEvent keypad{UI_EVT_OPEN_KEYPAD, 0, SCREEN_SET_DATE, 0, main_window()};
    ASSERT_EQ(UI_DispatchScreenEvent(UI_EVENT_SIZE, &keypad), 0);
    ASSERT_EQ(UI_IsKeypadActive(), 1);
    received_events().clear();

    // With the overlay up this request is dropped without a trace: no EXIT, no ENTER and no change
    // of screen.
    UI_SwitchScreen(SCREEN_SERVICE_SETTINGS);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_VAT_SELECT);
    EXPECT_TRUE(received_events().empty());

    // Paint still reaches the screen under the overlay.
    const UiEvent paint{UI_EVT_PAINT, 0, 0, 0, main_window()};
    UI_DispatchScreenEvent(UI_EVENT_SIZE, &paint);
    EXPECT_EQ(received(SCREEN_VAT_SELECT, UI_EVT_PAINT).size(), 1u);

    // The same target as the refused switch, but argument 3 makes it the close request. The
    // overlay gets EXIT and the screen below OVERLAY_CLOSED. The target named is not entered, so
    // the vat selection stays current.
    const UiEvent close{UI_EVT_SWITCH, 0, SCREEN_SERVICE_SETTINGS, 3, main_window()};
    UI_DispatchScreenEvent(UI_EVENT_SIZE, &close);
    EXPECT_EQ(received(SCREEN_KEYBOARD, UI_EVT_EXIT).size(), 1u);
    EXPECT_EQ(received(SCREEN_VAT_SELECT, UI_EVT_OVERLAY_CLOSED).size(), 1u);
    EXPECT_EQ(UI_IsKeypadActive(), 0);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_VAT_SELECT);

    // A keypad without a target is turned down with 1 and must not set the overlay flag, which
    // would block later switches.
    const UiEvent none{UI_EVT_OPEN_KEYPAD, 0, SCREEN_NONE, 0, main_window()};
    EXPECT_EQ(UI_DispatchScreenEvent(UI_EVENT_SIZE, &none), 1);
    EXPECT_EQ(UI_IsKeypadActive(), 0);
}

TEST_F(RouterTest, OverlayConfirmedGoesOnToTheTargetScreen)
{
    start();
    UI_SwitchScreen(SCREEN_VAT_SELECT);
    const UiEvent keypad{UI_EVT_OPEN_KEYPAD, 0, SCREEN_SERVICE_SETTINGS, 0, main_window()};
    UI_DispatchScreenEvent(UI_EVENT_SIZE, &keypad);
    received_events().clear();

    // The event names no screen; the router goes to the target it was given when the keypad was
    // opened.
    const UiEvent done{UI_EVT_OVERLAY_DONE, 0, 0, 0, main_window()};
    EXPECT_EQ(UI_DispatchScreenEvent(UI_EVENT_SIZE, &done), 0);
    EXPECT_EQ(UI_IsKeypadActive(), 0);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_SERVICE_SETTINGS);
    // The previous screen is the target as well, not the vat selection the keypad was opened over.
    // Code that goes back by the previous screen has to reckon with this.
    EXPECT_EQ(UI_GetPreviousScreen(), SCREEN_SERVICE_SETTINGS);
    ASSERT_EQ(received_events().size(), 3u);
    EXPECT_EQ(received_events()[0].handler_screen, SCREEN_VAT_SELECT);
    EXPECT_EQ(received_events()[0].event.code, UI_EVT_EXIT);
    // Both EXIT events come before the ENTER, the one of the underlying screen first.
    EXPECT_EQ(received_events()[1].event.code, UI_EVT_EXIT);
    EXPECT_EQ(received_events()[2].event.code, UI_EVT_ENTER);
    EXPECT_EQ(received_events()[2].handler_screen, SCREEN_SERVICE_SETTINGS);
}

TEST_F(RouterTest, SwitchWithDataEntersWithThePayload)
{
    start();
    UiEventWithData request{};
    request.event = UiEvent{UI_EVT_SWITCH_WITH_DATA, 3, SCREEN_VAT_SELECT, 0, main_window()};
    const std::uint8_t payload[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::memcpy(request.payload, payload, sizeof payload);
    // The size passed tells how much payload follows the event, here 8 bytes. The pointer is to
    // the event inside the larger structure, so the payload can be read behind it.
    EXPECT_EQ(UI_DispatchScreenEvent(UI_EVENT_SIZE + sizeof payload, &request.event), 0);

    const auto enters = received(SCREEN_VAT_SELECT, UI_EVT_SWITCH_WITH_DATA);
    ASSERT_EQ(enters.size(), 1u);
    // The handler gets the full size whatever the request carried: the 8 bytes sent come first and
    // the rest of the payload reads as zero.
    EXPECT_EQ(enters[0].size, UI_EVENT_WITH_DATA_SIZE);
    ASSERT_EQ(enters[0].payload.size(), UI_EVENT_PAYLOAD_MAX);
    EXPECT_TRUE(std::equal(payload, payload + 8, enters[0].payload.begin()));
    EXPECT_EQ(enters[0].payload[8], 0) << "bytes beyond the request's size are not taken";
}

TEST_F(RouterTest, AnEmptyHandlerScreenOnlyGivesBackThePreviousScreen)
{
    start();
    UI_SwitchScreen(SCREEN_VAT_SELECT);
    // The switch onto an unused id goes through and the old screen exits; it is the next switch,
    // the one away from it, that behaves differently.
    UI_SwitchScreen(SCREEN_UNUSED_2);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_UNUSED_2);
    EXPECT_EQ(received(SCREEN_VAT_SELECT, UI_EVT_EXIT).size(), 1u);
    received_events().clear();

    const UiEvent e{UI_EVT_SWITCH, 0, SCREEN_SERVICE_SETTINGS, 0, main_window()};
    // The request only steps back: it returns 1, the vat selection is current again, the service
    // settings named in it are not entered, and no handler hears of it. The previous screen is
    // then -1, so there is nothing further to step back to.
    EXPECT_EQ(UI_DispatchScreenEvent(UI_EVENT_SIZE, &e), 1);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_VAT_SELECT);
    EXPECT_EQ(UI_GetPreviousScreen(), -1);
    EXPECT_TRUE(received_events().empty());
}

TEST_F(RouterTest, AHeldKeypadEntryDropsSwitches)
{
    start();
    UI_PasscodeSetEntryLock();
    UI_SwitchScreen(SCREEN_VAT_SELECT);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
    UI_PasscodeKeypadClose();
    // The same call as before the close, so the entry lock alone made the difference. The dropped
    // switch is not made up for later; it has to be asked for again.
    UI_SwitchScreen(SCREEN_VAT_SELECT);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_VAT_SELECT);
}

TEST_F(RouterTest, ValuesAndTextsReachTheNamedScreenWhetherCurrentOrNot)
{
    start();
    const UiEvent keypad{UI_EVT_ENTER, 0, SCREEN_KEYBOARD, 0, main_window()};
    // Puts the keypad's items into the header bar by hand. The value must leave them there, while
    // the text sent further down brings the home screen's items back, so the two ways of sending
    // can be told apart.
    UI_HeaderBarSetForScreen(UI_EVENT_SIZE, &keypad);
    UI_SetKeypadActive();
    UI_SendValueToScreen(SCREEN_SERVICE_SETTINGS, -7);
    const auto values = received(SCREEN_SERVICE_SETTINGS, UI_EVT_VALUE);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].event.source, SCREEN_KEYBOARD);
    // The argument is unsigned, so it is cut to 32 bits first and only then read as signed, which
    // gives -7 however the upper bits were filled.
    EXPECT_EQ(static_cast<std::int32_t>(static_cast<std::uint32_t>(values[0].event.argument)), -7);
    EXPECT_EQ(UI_IsKeypadActive(), 0);
    EXPECT_EQ(header_items(), (std::vector<std::uint8_t>{6, 2})) << "a value leaves the header bar alone";

    // The event carries the pointer and not the characters, so the text has to live at least until
    // the recorded event is read.
    static const char kText[] = "NEW NAME";
    // Set again because delivering the value has cleared it.
    UI_SetKeypadActive();
    UI_SendTextToScreen(SCREEN_VAT_SELECT, kText);
    const auto texts = received(SCREEN_VAT_SELECT, UI_EVT_TEXT);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_STREQ(UI_EventArgAs<const char>(texts[0].event), kText);
    EXPECT_EQ(header_items(), kHomeHeader);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
}

TEST_F(RouterTest, KeyboardOpensOverTheScreenForTheOwner)
{
    start();
    UI_OpenKeyboardWithText(SCREEN_CONNECTIVITY, "PRESET");
    const auto opens = received(SCREEN_KEYBOARD, UI_EVT_OPEN_KEYBOARD);
    ASSERT_EQ(opens.size(), 1u);
    // For the keyboard the owner travels as the source and the screen is the keyboard's own, the
    // reverse of the keypad event, whose screen names the target.
    EXPECT_EQ(opens[0].event.source, SCREEN_CONNECTIVITY);
    EXPECT_EQ(opens[0].event.screen, SCREEN_KEYBOARD);
    EXPECT_STREQ(UI_EventArgAs<const char>(opens[0].event), "PRESET");
    EXPECT_EQ(UI_IsKeypadActive(), 1);
}

TEST_F(RouterTest, EveryIdHasItsHandler)
{
    // The table is indexed by screen id, so a row out of place would send events to another
    // screen's handler.
    for (std::uint32_t id = 0; id < SCREEN_COUNT; ++id) EXPECT_EQ(kScreenTable[id].id, id);
    for (ScreenId id : {SCREEN_UNUSED_2, SCREEN_UNUSED_17, SCREEN_UNUSED_38, SCREEN_UNUSED_106, SCREEN_UNUSED_107,
                        SCREEN_UNUSED_142, SCREEN_NONE}) {
        EXPECT_EQ(kScreenTable[id].handler, UI_EmptyScreenHandler) << id;
        // The shared empty handler answers 3 even to a null event, so it does not look at what it
        // is given.
        EXPECT_EQ(kScreenTable[id].handler(UI_EVENT_SIZE, nullptr), 3);
    }
    // An id past the end of the table gets the empty handler too, instead of a read beyond the
    // array.
    EXPECT_EQ(UI_GetScreenHandler(500), UI_EmptyScreenHandler);
}

}  // namespace
