// The layout engine and the element kinds: geometry, lazy widgets, hidden
// and nested elements, highlights, refused releases, texts per language, and
// the list rows with their row table.

#include "ui_fixture.h"

#include "gui/button.h"
#include "gui/fonts.h"
#include "params/param_ids.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/cook/lanes/lane_products.h"
#include "ui/element_kinds.h"
#include "ui/screen_router.h"
#include "ui/ui_text.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Builds the message a widget sends its parent on a touch, so that a test can pass it straight to
// UI_LayoutTouch and read the return value, which a simulated tap would not show. The widget goes
// in as the source, the notification code as the data value.
WM_MESSAGE notification(WM_HWIN widget, int code)
{
    WM_MESSAGE m;
    m.MsgId = WM_NOTIFY_PARENT;
    m.hWin = UI_GetScreenWindow();
    m.hWinSrc = widget;
    m.Data.v = code;
    return m;
}

class LayoutTest : public UiTest {
protected:
    // Draws a layout into the main window as its paint would.
    void draw(const UiScreenLayout& l)
    {
        // In emWin, drawing calls go to the selected window, so the main window is selected before
        // the layout's elements draw into it.
        WM_SelectWindow(main_window());
        UI_DrawLayout(main_window(), &l, l.runtime);
    }
};

TEST_F(LayoutTest, FlatButtonFramesItsWidgetAndPaintsItOnce)
{
    const UiButtonDesc d = text_button_desc(411);
    // The record starts with widget handle 0; the first draw creates the widget and stores its
    // handle here. The last value, 3100, is the id the widget gets, checked below with WM_GetId.
    UiElementState rec{0, nullptr, 0, 0, 0, 3100};
    const UiElement e[] = {{UI_ELEM_BUTTON, 40, 50, &d}};
    // The runtime array runs parallel to the element array: entry i is the record of element i, or
    // null where an element needs none.
    void* rt[] = {&rec};
    const UiScreenLayout l{0, 1, e, rt, nullptr};

    draw(l);
    ASSERT_NE(rec.widget, 0);
    GUI_RECT r{};
    WM_GetWindowRect(rec.widget, &r);
    // The widget lies inside the frame, 5 pixels in and 10 down from the element's position: 40 +
    // 5 = 45 and 50 + 10 = 60. GUI_RECT includes its last pixel, so the width is x1 - x0 + 1, here
    // 190.
    EXPECT_EQ(r.x0, 40 + 5);
    EXPECT_EQ(r.y0, 50 + 10);
    EXPECT_EQ(r.x1 - r.x0 + 1, 190);
    EXPECT_EQ(WM_GetId(rec.widget), 3100);
    EXPECT_EQ(px(40 + 100, 50), idx(GUI_BLACK)) << "frame's top edge";
    EXPECT_EQ(px(40 + 100, 50 + 80), idx(GUI_BLACK)) << "frame's bottom edge";
    EXPECT_EQ(px(40 + 100, 52), idx(GUI_WHITE)) << "face";

    // The window count and the handle are taken after the first draw, so the two further draws
    // must find the widget in the record and reuse it. Creating one on each paint would raise the
    // count.
    const int windows = WM_GetNumWindows();
    const WM_HWIN widget = rec.widget;
    draw(l);
    draw(l);
    EXPECT_EQ(WM_GetNumWindows(), windows);
    EXPECT_EQ(rec.widget, widget);

    // Deleting destroys the window and also zeroes the handle in the record, which is why the test
    // keeps its own copy in widget to ask about afterwards.
    EXPECT_EQ(UI_DeleteLayout(main_window(), &l, rt), 0);
    EXPECT_EQ(rec.widget, 0);
    EXPECT_EQ(WM_IsWindow(widget), 0);
    // A null layout is refused with -1 by both calls, where a successful delete returns 0.
    EXPECT_EQ(UI_DeleteLayout(main_window(), nullptr, rt), -1);
    EXPECT_EQ(UI_DrawLayout(main_window(), nullptr, rt), -1);
}

TEST_F(LayoutTest, HiddenElementsAreNotDrawnButStillDeletedAndTouched)
{
    const UiButtonDesc d = text_button_desc(411);
    const UiTextDesc t{200, 30, &GUI_Font24, "HIDDEN TEXT", nullptr, 0, GUI_BLACK, GUI_TA_LEFT};
    UiElementState rec{0, nullptr, 0, SCREEN_SERVICE_SETTINGS, 0, 3101};
    const UiElement e[] = {{UI_ELEM_BUTTON, 40, 50, &d}, {UI_ELEM_TEXT, 300, 50, &t}};
    void* rt[] = {&rec, nullptr};
    // One word per element, nonzero for hidden. The layout keeps a pointer to this array, so
    // changing an entry takes effect at the next draw although the layout itself is const.
    std::uint32_t hidden[] = {0, 0};
    const UiScreenLayout l{0, 2, e, rt, hidden};

    // The first draw happens with both elements visible, because the button's widget has to exist
    // before the test can show what hiding does to it.
    draw(l);
    ASSERT_NE(rec.widget, 0);
    // Two traces of the first draw have to go before the second: the recorded texts, cleared here,
    // and the pixels, painted over with white below. Otherwise the old text and the old frame
    // would still be found.
    GUI_TestView_Clear();
    hidden[0] = 1;
    hidden[1] = 1;
    WM_SelectWindow(main_window());
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    draw(l);
    GUI_DrawnText found{};
    EXPECT_FALSE(GUI_TestView_FindText("HIDDEN TEXT", &found));
    EXPECT_EQ(px(140, 50), idx(GUI_WHITE)) << "the hidden button's frame is not drawn";

    // Hiding affects the drawing and not the touch: the widget is still matched to its record, the
    // press returns 1 and the highlight flag is set.
    const WM_MESSAGE press = notification(rec.widget, WM_NOTIFICATION_CLICKED);
    EXPECT_EQ(UI_LayoutTouch(&press, &l, rt), 1);
    EXPECT_EQ(rec.flags & UI_FLAG_HIGHLIGHT, UI_FLAG_HIGHLIGHT);

    const WM_HWIN widget = rec.widget;
    UI_DeleteLayout(main_window(), &l, rt);
    EXPECT_EQ(WM_IsWindow(widget), 0);
}

TEST_F(LayoutTest, NestedContainersAddTheirPosition)
{
    // Width, height, an exchange flag and the colour. The second rectangle has the flag set, so
    // its 20 by 10 is drawn as 10 by 20.
    const UiFilledRectDesc red{20, 10, 0, UI_COLOR_RED};
    const UiFilledRectDesc swapped{20, 10, 1, GUI_BLUE};
    const UiElement inner[] = {{UI_ELEM_FILLED_RECT, 10, 5, &red}, {UI_ELEM_FILLED_RECT, 60, 5, &swapped}};
    // The descriptor of a container element is itself a layout. Rectangles keep no state, so
    // neither level needs a runtime array.
    const UiScreenLayout nested{0, 2, inner, nullptr, nullptr};
    const UiElement outer[] = {{UI_ELEM_CONTAINER, 100, 40, &nested}};
    const UiScreenLayout l{0, 1, outer, nullptr, nullptr};

    WM_SelectWindow(main_window());
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    UI_DrawLayoutAt(main_window(), &l, nullptr, 0, 0);
    // Positions add up over the levels: 100 + 10 = 110 and 40 + 5 = 45 for the red corner. The far
    // corner at 110 + 20, 45 + 10 is still red, so the size is added to the start and that last
    // pixel is included; one pixel further is white.
    EXPECT_EQ(px(110, 45), idx(UI_COLOR_RED));
    EXPECT_EQ(px(130, 55), idx(UI_COLOR_RED));
    EXPECT_EQ(px(131, 56), idx(GUI_WHITE));
    // Width and height exchanged: 10 wide, 20 high.
    EXPECT_EQ(px(170, 65), idx(GUI_BLUE));
    // The blue rectangle starts at 100 + 60 = 160, 45. Exchanged, it ends at 160 + 10 = 170, 45 +
    // 20 = 65, so 171 is already background.
    EXPECT_EQ(px(171, 65), idx(GUI_WHITE));
}

TEST_F(LayoutTest, OnlyTheLastPressedButtonIsHighlighted)
{
    const UiButtonDesc d = text_button_desc(411);
    UiElementState a{0, nullptr, 0, 0, 0, 3102};
    UiElementState b{0, nullptr, 0, 0, 0, 3103};
    const UiElement e[] = {{UI_ELEM_BUTTON, 40, 50, &d}, {UI_ELEM_BUTTON, 300, 50, &d}};
    void* rt[] = {&a, &b};
    const UiScreenLayout l{0, 2, e, rt, nullptr};
    draw(l);

    // Both presses go through the same layout with no release between them. The second one has to
    // take the highlight from the first button, which its own notification does not mention.
    WM_MESSAGE m = notification(a.widget, WM_NOTIFICATION_CLICKED);
    UI_LayoutTouch(&m, &l, rt);
    m = notification(b.widget, WM_NOTIFICATION_CLICKED);
    UI_LayoutTouch(&m, &l, rt);
    EXPECT_EQ(a.flags & UI_FLAG_HIGHLIGHT, 0);
    EXPECT_EQ(b.flags & UI_FLAG_HIGHLIGHT, UI_FLAG_HIGHLIGHT);
    // No draw is called after the presses, so these pixels show that the touch handling repaints
    // both faces itself. Row 54 lies just below the frame's top edge at 50, at x 140 in the first
    // button and 400 in the second.
    EXPECT_EQ(px(140, 54), idx(GUI_WHITE));
    EXPECT_EQ(px(400, 54), idx(UI_COLOR_PRESSED));

    // A widget of no element of the layout is not this layout's.
    m = notification(main_window(), WM_NOTIFICATION_CLICKED);
    EXPECT_EQ(UI_LayoutTouch(&m, &l, rt), 0);
}

TEST_F(LayoutTest, ADisabledButtonRefusesItsReleaseWithoutAClick)
{
    // The router needs a current screen that differs from the record's target; otherwise a refused
    // switch and a performed one would look the same.
    UI_StartHomeScreen();
    const UiButtonDesc d = text_button_desc(411);
    UiElementState rec{0, nullptr, 0, SCREEN_SERVICE_SETTINGS, UI_FLAG_DISABLED, 3104};
    const UiElement e[] = {{UI_ELEM_BUTTON, 40, 50, &d}};
    void* rt[] = {&rec};
    const UiScreenLayout l{0, 1, e, rt, nullptr};
    draw(l);
    const int clicks = key_clicks();
    const WM_MESSAGE m = notification(rec.widget, WM_NOTIFICATION_RELEASED);
    // The release returns -1 both when it is refused and, further down, when it switches the
    // screen. The return value cannot tell the two apart, so the click count and the current
    // screen decide.
    EXPECT_EQ(UI_LayoutTouch(&m, &l, rt), -1);
    EXPECT_EQ(key_clicks(), clicks);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);

    // Enabled, the release switches to the record's target.
    rec.flags = 0;
    EXPECT_EQ(UI_LayoutTouch(&m, &l, rt), -1);
    EXPECT_EQ(key_clicks(), clicks + 1);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_SERVICE_SETTINGS);
}

// The callback is a plain function pointer and cannot capture the test's locals, so it leaves what
// it was given in these globals.
std::uint32_t g_seen_target = 0;
std::uint32_t g_seen_code = 0;
std::uint32_t g_seen_event_screen = 0;
void pre_switch(std::uint32_t target, std::uintptr_t data, std::uint32_t code)
{
    g_seen_target = target;
    g_seen_code = code;
    // For this call the data argument carries the address of a UiEvent. The field is copied out
    // during the call and the pointer is not kept.
    g_seen_event_screen = reinterpret_cast<const UiEvent*>(data)->screen;
}

TEST_F(LayoutTest, FlagsValueFourCallsTheCallbackBeforeTheSwitch)
{
    UI_StartHomeScreen();
    UiButtonDesc d = text_button_desc(411);
    // This replaces the descriptor's flags instead of adding to them, so the button is tested with
    // this one flag alone.
    d.flags = UI_BTN_CALL_BEFORE_SWITCH;
    UiElementState rec{0, pre_switch, 9, SCREEN_INFORMATION, 0, 3105};
    const UiElement e[] = {{UI_ELEM_BUTTON, 40, 50, &d}};
    void* rt[] = {&rec};
    const UiScreenLayout l{0, 1, e, rt, nullptr};
    draw(l);
    const WM_MESSAGE m = notification(rec.widget, WM_NOTIFICATION_RELEASED);
    UI_LayoutTouch(&m, &l, rt);
    // The target is passed twice, as the callback's first argument and as the screen in the event;
    // both have to name the record's target, and the code has to be the switch event.
    EXPECT_EQ(g_seen_target, SCREEN_INFORMATION);
    EXPECT_EQ(g_seen_code, UI_EVT_SWITCH);
    EXPECT_EQ(g_seen_event_screen, SCREEN_INFORMATION);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_INFORMATION);
}

TEST_F(LayoutTest, TextButtonsShowTheLanguageOfTheirLastPaint)
{
    const UiButtonDesc d = text_button_desc(411);
    UiElementState rec{0, nullptr, 0, 0, 0, 3106};
    const UiElement e[] = {{UI_ELEM_BUTTON, 40, 50, &d}};
    void* rt[] = {&rec};
    const UiScreenLayout l{0, 1, e, rt, nullptr};
    draw(l);
    char text[32];
    BUTTON_GetText(rec.widget, text, sizeof text);
    // UI_GetTextIn names its language explicitly, so the expected string does not depend on the
    // language loaded at the moment.
    EXPECT_STREQ(text, UI_GetTextIn(LANG_ENGLISH, 411));

    // A change of language takes three steps: store the parameter, load the language, paint again.
    // The widget already exists at the last step, so its text has to be replaced and not just set
    // at creation.
    set_param(CURRENT_LANGUAGE, LANG_GERMAN);
    UI_LoadLanguage();
    draw(l);
    BUTTON_GetText(rec.widget, text, sizeof text);
    EXPECT_STREQ(text, UI_GetTextIn(LANG_GERMAN, 411));
    // Guards the check above: if text 411 read the same in both languages, a button that kept its
    // English text would pass as well.
    EXPECT_STRNE(text, UI_GetTextIn(LANG_ENGLISH, 411));
}

const char* kind9_text(std::uintptr_t a, std::uintptr_t b)
{
    // The buffer is static because the caller receives a pointer to it and reads it after the
    // return. Each call overwrites the string before it.
    static char buf[32];
    std::snprintf(buf, sizeof buf, "VALUE %d", static_cast<int>(a + b));
    return buf;
}

TEST_F(LayoutTest, CallbackTextWithoutCallbackShowsTheLastCallbacksString)
{
    const UiTextDesc with{200, 30, &GUI_Font24, nullptr, kind9_text, 0, GUI_BLACK, GUI_TA_LEFT};
    const UiTextDesc without{200, 30, &GUI_Font24, nullptr, nullptr, 0, GUI_BLACK, GUI_TA_LEFT};
    UiTextArgs args{40, 2};
    // The order matters: the element with the callback is drawn first, so its string is the last
    // one produced when the element without a callback is drawn.
    const UiElement e[] = {{UI_ELEM_CALLBACK_TEXT, 10, 10, &with}, {UI_ELEM_CALLBACK_TEXT, 10, 300, &without}};
    void* rt[] = {&args, nullptr};
    const UiScreenLayout l{0, 2, e, rt, nullptr};
    draw(l);
    // Both elements show the same string, so the search is limited to rows 290 to 340. That takes
    // in the second element at y 300 and leaves out the first at y 10. The value comes from the
    // arguments, 40 + 2.
    const auto texts = GUI_TestView_TextsIn(GUI_RECT{0, 290, 799, 340});
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "VALUE 42");
}

TEST_F(LayoutTest, StaticTextFollowsTheLanguageAndKeypadButtonsCarryTheMarker)
{
    const UiTextDesc t{300, 40, &GUI_Font24, nullptr, nullptr, 1017, GUI_BLACK, GUI_TA_LEFT};
    UiButtonDesc d = text_button_desc(411);
    d.options = UI_OPT_KEYPAD;
    UiElementState rec{0, nullptr, 0, 0, 0, 3107};
    const UiElement e[] = {{UI_ELEM_STATIC_TEXT, 10, 10, &t}, {UI_ELEM_BUTTON, 40, 100, &d}};
    void* rt[] = {nullptr, &rec};
    const UiScreenLayout l{0, 2, e, rt, nullptr};
    // The static text has no string of its own, just text id 1017, which is looked up in the
    // loaded language. With Japanese loaded the string expected on the screen is "ENGLISH".
    set_param(CURRENT_LANGUAGE, LANG_JAPANESE);
    UI_LoadLanguage();
    draw(l);
    GUI_DrawnText found{};
    EXPECT_TRUE(GUI_TestView_FindText("ENGLISH", &found));
    GUI_DrawnBitmap marker{};
    ASSERT_TRUE(GUI_TestView_FindBitmap("keypad_marker", &marker));
    // The rectangle includes its last pixel, so (x0 + x1 + 1) / 2 is its middle. The marker is
    // centred on the button's right edge, 40 + 200 = 240, and so reaches beyond it.
    EXPECT_EQ((marker.rect.x0 + marker.rect.x1 + 1) / 2, 40 + 200);
}

TEST_F(LayoutTest, ThreeDimensionalButtonsDrawFaceBevelsAndCorners)
{
    UiButtonDesc d = text_button_desc(411);
    d.flags = UI_BTN_TEXT | UI_BTN_3D;
    UiElementState rec{0, nullptr, 0, 0, 0, 3108};
    const UiElement e[] = {{UI_ELEM_BUTTON, 40, 50, &d}};
    void* rt[] = {&rec};
    const UiScreenLayout l{0, 1, e, rt, nullptr};
    draw(l);
    // Three sample points: 5 pixels down inside the face, on the top edge at y 50 for the light
    // bevel, and on the right edge at x 240 for the dark one.
    EXPECT_EQ(px(140, 55), idx(UI_COLOR_FACE_3D));
    EXPECT_EQ(px(140, 50), idx(0xDEDED6));
    EXPECT_EQ(px(240, 90), idx(0x292929));
    GUI_DrawnBitmap corner{};
    EXPECT_TRUE(GUI_TestView_FindBitmap("corner3d_normal_br", &corner));
    // The highlight is set directly in the record, without a touch. The next draw alone has to
    // pick the pressed face and the pressed corner bitmaps from it.
    rec.flags = UI_FLAG_HIGHLIGHT;
    draw(l);
    EXPECT_EQ(px(140, 55), idx(UI_COLOR_PRESSED));
    EXPECT_TRUE(GUI_TestView_FindBitmap("corner3d_pressed_tl", &corner));
}

// Outside its rounded corners a 3D button leaves the screen as it was, with
// every corner set: plain, highlighted and the coloured faces.
TEST_F(LayoutTest, ThreeDimensionalButtonCornersKeepTheBackgroundOutsideTheFace)
{
    // The style, the extra flags and the colour go into the descriptor, which is constant data of
    // a button; record_flags goes into the record, which holds its changing state.
    struct Case {
        const char* name;
        std::uint8_t style;
        std::uint16_t extra_flags;
        GUI_COLOR colour;
        std::uint8_t record_flags;
    };
    const Case cases[] = {
        {"normal", 0, 0, 0, 0},
        {"pressed", 0, 0, 0, UI_FLAG_HIGHLIGHT},
        {"coloured grey", 1, UI_BTN_COLOURED_FACE, UI_COLOR_FACE_3D, 0},
        {"coloured green", 1, UI_BTN_COLOURED_FACE, UI_COLOR_PRESSED, 0},
        {"coloured, highlighted", 1, UI_BTN_COLOURED_FACE, UI_COLOR_FACE_3D, UI_FLAG_HIGHLIGHT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiButtonDesc d = text_button_desc(411);
        d.flags = static_cast<std::uint16_t>(UI_BTN_TEXT | UI_BTN_3D | c.extra_flags);
        d.style = c.style;
        d.colour = c.colour;
        UiElementState rec{0, nullptr, 0, 0, 0, 3109};
        rec.flags = c.record_flags;
        const UiElement e[] = {{UI_ELEM_BUTTON, 40, 50, &d}};
        void* rt[] = {&rec};
        const UiScreenLayout l{0, 1, e, rt, nullptr};
        // Each case starts from a white window. The pixels outside the corners are meant to stay
        // untouched, so whatever an earlier case left there would otherwise be seen again.
        WM_SelectWindow(main_window());
        GUI_SetBkColor(GUI_WHITE);
        GUI_Clear();
        draw(l);
        // The outermost pixel of each corner, and the two beside it.
        for (const auto& [x, y, dx, dy] : {std::array{40, 50, 1, 1}, std::array{240, 50, -1, 1},
                                           std::array{40, 130, 1, -1}, std::array{240, 130, -1, -1}}) {
            // dx and dy point into the button. For the corner 240,130 with -1,-1 the pixels
            // checked are 240,130, then 239,130 and 240,129.
            EXPECT_EQ(px(x, y), idx(GUI_WHITE)) << x << "," << y;
            EXPECT_EQ(px(x + dx, y), idx(GUI_WHITE)) << x + dx << "," << y;
            EXPECT_EQ(px(x, y + dy), idx(GUI_WHITE)) << x << "," << y + dy;
        }
        // The record ends with this pass of the loop, so its widget is deleted first; the next
        // case starts a new record with handle 0 and the same id.
        UI_DeleteButtonElement(&rec);
    }
}

TEST_F(LayoutTest, DotIndicatorsBlinkTogether)
{
    const UiDotDesc blink{10, GUI_BLACK, UI_COLOR_RED, GUI_BLUE, 1};
    const UiElement e[] = {{UI_ELEM_DOT, 50, 50, &blink}};
    const UiScreenLayout l{0, 1, e, nullptr, nullptr};
    draw(l);
    // Each draw moves the blink on by one phase, blue first and then red. The layout has no
    // runtime array and the descriptor is const, so the phase is held outside the element, which
    // is what lets several dots change together.
    EXPECT_EQ(px(50, 50), idx(GUI_BLUE));
    draw(l);
    EXPECT_EQ(px(50, 50), idx(UI_COLOR_RED));
}

// ---- rows -------------------------------------------------------------------

const UiRowDesc kRow{0, 0, 411, nullptr, 600, 45, 0, 0, nullptr, 0};
// Apart from its text and width this differs from kRow in the keypad option, which makes a tap
// open the keypad instead of switching the screen.
const UiRowDesc kKeypadRow{0, UI_OPT_KEYPAD, 399, nullptr, 400, 45, 0, 0, nullptr, 0};

// Rows react through the real touch path here, so a current screen is needed. The two handlers are
// members and are therefore registered before SetUp starts the home screen; they record the events
// that the tests count.
class RowTest : public LayoutTest {
protected:
    void SetUp() override
    {
        LayoutTest::SetUp();
        UI_StartHomeScreen();
    }
    ScopedScreenHandler s65_{SCREEN_VAT_TUNING, recording_handler<SCREEN_VAT_TUNING>};
    ScopedScreenHandler keypad_{SCREEN_KEYBOARD, recording_handler<SCREEN_KEYBOARD>};
};

TEST_F(RowTest, AGreyedRowNeitherHighlightsNorReacts)
{
    UiElementState rec{0, nullptr, 0, SCREEN_SERVICE_SETTINGS, UI_FLAG_GREYED, 3110};
    const UiElement e[] = {{UI_ELEM_LIST_ROW, 0, 100, &kRow}};
    void* rt[] = {&rec};
    const UiScreenLayout l{0, 1, e, rt, nullptr};
    draw(l);
    exec();
    ASSERT_NE(rec.widget, 0);
    const int clicks = key_clicks();
    tap_widget(rec.widget);
    exec();
    EXPECT_EQ(rec.flags & UI_FLAG_HIGHLIGHT, 0);
    EXPECT_EQ(key_clicks(), clicks);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
    // A refused tap must not be remembered as the clicked row either, so the value stays 0.
    EXPECT_EQ(UI_GetClickedRow(), 0);

    // The same widget is used again with just the flag cleared, which shows that the flag alone
    // had blocked it.
    rec.flags = 0;
    const GUI_POINT c = centre_of(rec.widget);
    press(c.x, c.y);
    EXPECT_EQ(rec.flags & UI_FLAG_HIGHLIGHT, UI_FLAG_HIGHLIGHT);
    // The highlight flag is set by the press at once, while the bullet bitmap is looked for after
    // exec(), when the row has been painted again.
    exec();
    GUI_DrawnBitmap b{};
    EXPECT_TRUE(GUI_TestView_FindBitmap("bullet_pressed", &b));
    release(c.x, c.y);
    exec();
    EXPECT_EQ(key_clicks(), clicks + 1);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_SERVICE_SETTINGS);
}

TEST_F(RowTest, AMenuRowWithTheKeypadOptionPreparesTheScreenAndOpensTheKeypad)
{
    // The row's target is the screen that is already current, so a keypad that wrongly replaced
    // the screen would show up in the checks below.
    UI_SwitchScreen(SCREEN_VAT_TUNING);
    UiElementState rec{0, nullptr, 0, SCREEN_VAT_TUNING, 0, 3111};
    const UiElement e[] = {{UI_ELEM_MENU_ROW, 0, 100, &kKeypadRow}};
    void* rt[] = {&rec};
    const UiScreenLayout l{0, 1, e, rt, nullptr};
    draw(l);
    exec();
    tap_widget(rec.widget);
    exec();
    const auto opens = received(SCREEN_KEYBOARD, UI_EVT_OPEN_KEYPAD);
    ASSERT_EQ(opens.size(), 1u);
    // The open event goes to the keyboard screen but names the screen that asked for it, and that
    // one stays current while the keypad is open.
    EXPECT_EQ(opens[0].event.screen, SCREEN_VAT_TUNING);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_VAT_TUNING);
    EXPECT_EQ(UI_GetClickedMenuRow(), rec.widget);
}

TEST_F(RowTest, AMenuRowWithTheRowEventReportsTheRowAndSwitchesNothing)
{
    UI_SwitchScreen(SCREEN_VAT_TUNING);
    // With the row-event flag the target field is not used to switch: it holds 17, and the current
    // screen receives a row-selected event instead.
    UiElementState rec{0, nullptr, 0, 17, UI_FLAG_ROW_EVENT, 3112};
    const UiElement e[] = {{UI_ELEM_MENU_ROW, 0, 100, &kRow}};
    void* rt[] = {&rec};
    const UiScreenLayout l{0, 1, e, rt, nullptr};
    draw(l);
    exec();
    tap_widget(rec.widget);
    exec();
    const auto rows = received(SCREEN_VAT_TUNING, UI_EVT_ROW_SELECTED);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_VAT_TUNING);
}

TEST_F(RowTest, RowsTakeTheFirstFreeEntryAndASixthRowStaysUnregistered)
{
    std::array<UiElementState, 6> recs{};
    std::array<UiElement, 6> e{};
    std::array<void*, 6> rt{};
    for (std::size_t i = 0; i < recs.size(); ++i) {
        recs[i] = UiElementState{0, nullptr, 0, SCREEN_SERVICE_SETTINGS, 0, static_cast<std::uint32_t>(3120 + i)};
        // Rows are 60 pixels apart and 45 high, so they do not overlap and a tap at the centre of
        // one cannot hit its neighbour.
        e[i] = UiElement{UI_ELEM_LIST_ROW, 0, static_cast<std::int32_t>(60 * i), &kRow};
        rt[i] = &recs[i];
    }
    const UiScreenLayout five{0, 5, e.data(), rt.data(), nullptr};
    draw(five);
    EXPECT_EQ(UI_RowCount(), 5u);

    // Delete the second row; a new row must not overwrite a live entry.
    UI_DeleteListRowElement(&recs[1]);
    EXPECT_EQ(UI_RowCount(), 4u);
    // Both layouts share the same arrays and differ in the count. Rows 0, 2, 3 and 4 keep their
    // widgets; row 1 takes the entry it gave up and row 5 then finds the table full, so the count
    // goes from 4 to 5 and not to 6.
    const UiScreenLayout six{0, 6, e.data(), rt.data(), nullptr};
    draw(six);  // rows 1 (again) and 5 are created
    EXPECT_EQ(UI_RowCount(), 5u);
    exec();

    // Every registered row still reacts: the last one too.
    recs[4].flags = 0;
    const GUI_POINT c = centre_of(recs[4].widget);
    press(c.x, c.y);
    EXPECT_EQ(recs[4].flags & UI_FLAG_HIGHLIGHT, UI_FLAG_HIGHLIGHT);
    release(c.x, c.y);
    exec();
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_SERVICE_SETTINGS);
}

TEST_F(RowTest, TheUnregisteredSixthRowDoesNotReact)
{
    std::array<UiElementState, 6> recs{};
    std::array<UiElement, 6> e{};
    std::array<void*, 6> rt{};
    for (std::size_t i = 0; i < recs.size(); ++i) {
        recs[i] = UiElementState{0, nullptr, 0, SCREEN_SERVICE_SETTINGS, 0, static_cast<std::uint32_t>(3130 + i)};
        e[i] = UiElement{UI_ELEM_LIST_ROW, 0, static_cast<std::int32_t>(60 * i), &kRow};
        rt[i] = &recs[i];
    }
    // The rows are the layout of a screen that hands every touch on.
    const UiScreenLayout six{0, 6, e.data(), rt.data(), nullptr};
    set_recorded_layout(SCREEN_HOME, &six);
    // Registered after SetUp has started the home screen, so that from here on its events are
    // recorded and follow the layout set above.
    ScopedScreenHandler home{SCREEN_HOME, recording_handler<SCREEN_HOME>};
    draw(six);
    exec();
    EXPECT_EQ(UI_RowCount(), 5u);
    // The sixth row gets its widget although no table entry was left for it. It can therefore be
    // seen and tapped, and the checks below show that the tap has no effect of its own.
    ASSERT_NE(recs[5].widget, 0);
    tap_widget(recs[5].widget);
    exec();
    EXPECT_EQ(recs[5].flags & UI_FLAG_HIGHLIGHT, 0);
    EXPECT_EQ(UI_GetCurrentScreen(), SCREEN_HOME);
    EXPECT_FALSE(received(SCREEN_HOME, UI_EVT_RELEASED).empty()) << "its release reached the screen";
    EXPECT_TRUE(received(SCREEN_HOME, UI_EVT_EXIT).empty());
}

const char* right_value() { return "RIGHT 7"; }
const char* left_value() { return "LEFT 9"; }

TEST_F(LayoutTest, SettingRowsShowOneValueOnOneVatAndTwoOnASplitVat)
{
    const UiSettingRowDesc d{0, 0, 411, nullptr, 300, 40, "1.", 0, 1, left_value, right_value};
    const UiElement e[] = {{UI_ELEM_SETTING_ROW, 20, 100, &d}};
    const UiScreenLayout l{0, 1, e, nullptr, nullptr};

    set_param(VAT_LIB_SIZE, 0);
    // Storing the parameter is not enough: the lane configuration has to be loaded again before
    // the rows follow the new vat type.
    gLaneConf_LoadVatType();
    draw(l);
    GUI_DrawnText t{};
    ASSERT_TRUE(GUI_TestView_FindText("RIGHT 7", &t));
    // With one vat the right value is shown, centred 90 pixels past the row's end: 20 + 300 + 90 =
    // 410. The number and the label start 40 and 69 pixels from the row's x.
    EXPECT_EQ((t.rect.x0 + t.rect.x1 + 1) / 2, 20 + 300 + 90);
    EXPECT_EQ(t.color, UI_COLOR_RED);
    EXPECT_FALSE(GUI_TestView_FindText("LEFT 9", &t));
    ASSERT_TRUE(GUI_TestView_FindText("1.", &t));
    EXPECT_EQ(t.rect.x0, 20 + 40);
    ASSERT_TRUE(GUI_TestView_FindText(UI_GetText(411), &t));
    EXPECT_EQ(t.rect.x0, 20 + 69) << "labels are left-aligned whatever the values left in force";

    GUI_TestView_Clear();
    set_param(VAT_LIB_SIZE, 1);
    gLaneConf_LoadVatType();
    // The row is moved from x 20 to 60 to separate two rules. The left value has to be centred at
    // 300 - 48 = 252; a position relative to the row would give 312.
    const UiElement moved[] = {{UI_ELEM_SETTING_ROW, 60, 200, &d}};
    const UiScreenLayout l2{0, 1, moved, nullptr, nullptr};
    draw(l2);
    ASSERT_TRUE(GUI_TestView_FindText("LEFT 9", &t));
    EXPECT_EQ((t.rect.x0 + t.rect.x1 + 1) / 2, 300 - 48) << "at width - 48 whatever the row's x";
}

TEST_F(LayoutTest, LaneButtonsEnterTheLaneTable)
{
    const UiLaneButtonDesc d{100, 80, 0};
    UiLaneButtonState lane{0, 2975};
    const UiElement e[] = {{UI_ELEM_LANE_BUTTON, 10, 10, &d}};
    void* rt[] = {&lane};
    const UiScreenLayout l{0, 1, e, rt, nullptr};
    draw(l);
    ASSERT_NE(lane.widget, 0);
    // The table returns the address of the record itself and not a copy, so the record has to live
    // until the layout is deleted.
    EXPECT_EQ(UI_GetLaneButton(6), &lane);
    EXPECT_EQ(WM_GetCallback(lane.widget), gLaneProducts_OnLaneButton);
    exec();
    // exec() has finished the outstanding painting before this, so the 1 that GUI_Exec returns,
    // meaning it had something to do, comes from the invalidation of lane 6.
    GUI_TestView_Clear();
    UI_LaneButtonInvalidate(6);
    EXPECT_EQ(GUI_Exec(), 1);
    UI_LaneButtonInvalidate(12);  // no such lane: nothing
    UI_DeleteLayout(main_window(), &l, rt);
    // Deleting the layout also empties the table entry, so no pointer to the local record is left
    // behind.
    EXPECT_EQ(UI_GetLaneButton(6), nullptr);
}

}  // namespace
