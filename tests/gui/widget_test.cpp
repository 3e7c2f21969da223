// Widgets: button notifications and looks by state, edit keys, cursor and
// blinking, progress bar and its repaint of a new value.

#include "gui_fixture.h"

#include "gui/button.h"
#include "gui/edit.h"
#include "gui/fonts.h"
#include "gui/progbar.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// In order of arrival. The tests compare the whole list, so they clear it between steps.
std::vector<std::pair<int, int>> g_notes;  // (id of the child, notification)

// Records what the children report and ends there; other messages get the default handling.
void parent_cb(WM_MESSAGE* m)
{
    if (m->MsgId == WM_NOTIFY_PARENT) {
        g_notes.emplace_back(WM_GetId(m->hWinSrc), m->Data.v);
        return;
    }
    WM_DefaultProc(m);
}

// Adds a window over the screen that serves as parent of the widgets under test, so that their
// notifications arrive in g_notes.
class Widgets : public GuiTest {
protected:
    void SetUp() override
    {
        // The GUI must be started before a window can be created.
        GuiTest::SetUp();
        parent_ = WM_CreateWindow(0, 0, 800, 480, WM_CF_SHOW, parent_cb, 0);
        GUI_Exec();
        // The list is global and would otherwise carry entries over from the test before.
        g_notes.clear();
    }
    WM_HWIN parent_ = 0;
};

TEST_F(Widgets, ButtonNotifiesClickedReleasedAndMovedOut)
{
    const BUTTON_Handle b = BUTTON_CreateEx(100, 100, 80, 40, parent_, WM_CF_SHOW, 0, 3038);
    GUI_Exec();
    tap(120, 120);
    EXPECT_EQ(g_notes, (std::vector<std::pair<int, int>>{{3038, WM_NOTIFICATION_CLICKED}, {3038, WM_NOTIFICATION_RELEASED}}));
    g_notes.clear();
    press(120, 120);
    EXPECT_EQ(BUTTON_IsPressed(b), 1);
    // Still pressed, but at another place: the pointer is dragged off the button. That gives
    // MOVED_OUT at once, and the release outside adds no RELEASED.
    press(500, 400);
    release(500, 400);
    EXPECT_EQ(g_notes, (std::vector<std::pair<int, int>>{{3038, WM_NOTIFICATION_CLICKED}, {3038, WM_NOTIFICATION_MOVED_OUT}}));
    EXPECT_EQ(BUTTON_IsPressed(b), 0);
    g_notes.clear();
    tap(10, 10);  // elsewhere
    EXPECT_TRUE(g_notes.empty());
}

TEST_F(Widgets, DisabledButtonDoesNotReact)
{
    const BUTTON_Handle b = BUTTON_CreateEx(100, 100, 80, 40, parent_, WM_CF_SHOW, 0, 5);
    WM_DisableWindow(b);
    GUI_Exec();
    tap(120, 120);
    EXPECT_TRUE(g_notes.empty());
}

TEST_F(Widgets, ButtonColoursFollowItsState)
{
    const BUTTON_Handle b = BUTTON_CreateEx(100, 100, 80, 40, parent_, WM_CF_SHOW, 0, 5);
    BUTTON_SetBkColor(b, BUTTON_CI_UNPRESSED, 0xD0D1D5);
    BUTTON_SetBkColor(b, BUTTON_CI_PRESSED, 0x009600);
    BUTTON_SetBkColor(b, BUTTON_CI_DISABLED, 0x808080);
    BUTTON_SetText(b, "ENABLE");
    BUTTON_SetFont(b, &GUI_Font20);
    BUTTON_SetTextColor(b, BUTTON_CI_UNPRESSED, GUI_BLACK);
    GUI_Exec();
    // A pixel just inside the corner shows the background colour, clear of the centred text. It is
    // compared as a display index because the frame holds indices, not the colour values that were
    // set.
    EXPECT_EQ(px(101, 101), idx(0xD0D1D5));
    GUI_DrawnText t;
    ASSERT_TRUE(GUI_TestView_FindText("ENABLE", &t));
    EXPECT_GE(t.rect.x0, 100);
    EXPECT_LE(t.rect.x1, 179);
    press(120, 120);
    // press and release each run a GUI pass, so the new colour is already in the frame. Disabling
    // the button does not, hence the GUI_Exec after it.
    EXPECT_EQ(px(101, 101), idx(0x009600));
    release(120, 120);
    EXPECT_EQ(px(101, 101), idx(0xD0D1D5));
    WM_DisableWindow(b);
    GUI_Exec();
    EXPECT_EQ(px(101, 101), idx(0x808080));
    char text[8];
    BUTTON_GetText(b, text, sizeof text);
    EXPECT_STREQ(text, "ENABLE");
    EXPECT_EQ(BUTTON_GetBkColor(b, BUTTON_CI_PRESSED), 0x009600u);
}

const std::uint8_t kRedPixels[4 * 2] = {0x00, 0xF8, 0x00, 0xF8, 0x00, 0xF8, 0x00, 0xF8};
const std::uint8_t kBluePixels[4 * 2] = {0x1F, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x1F, 0x00};
// Two rows of two 16-bit pixels make 4 bytes a row, 8 in all. The name at the end is what
// GUI_TestView_FindBitmap looks for.
const GUI_BITMAP kRed{2, 2, 4, 16, kRedPixels, nullptr, "red"};
const GUI_BITMAP kBlue{2, 2, 4, 16, kBluePixels, nullptr, "blue"};

TEST_F(Widgets, ButtonBitmapsPerStateCentredOrPlaced)
{
    const BUTTON_Handle b = BUTTON_CreateEx(100, 100, 10, 10, parent_, WM_CF_SHOW, 0, 5);
    BUTTON_SetBitmap(b, BUTTON_BI_UNPRESSED, &kRed);
    BUTTON_SetBitmapEx(b, BUTTON_BI_PRESSED, &kBlue, 0, 0);
    GUI_Exec();
    // A 2 by 2 bitmap in a 10 by 10 button leaves (10 - 2) / 2 = 4 pixels on each side, so it
    // starts at 104, 104. The pressed one is placed at 0, 0 and starts at the button's corner.
    EXPECT_EQ(px(104, 104), idx(GUI_RED));  // centred
    EXPECT_TRUE(GUI_TestView_FindBitmap("red", nullptr));
    press(105, 105);
    EXPECT_EQ(px(100, 100), idx(GUI_BLUE));
    EXPECT_TRUE(GUI_TestView_FindBitmap("blue", nullptr));
    release(105, 105);
    // Streamed bitmaps, checked against their length.
    std::uint8_t stream[GUI_STREAM_HEADER_SIZE + 8];
    // The stream is the header followed by the 8 pixel bytes, so it fills the buffer exactly.
    ASSERT_EQ(GUI_BITMAP_ToStream(&kBlue, stream), sizeof stream);
    EXPECT_EQ(BUTTON_SetStreamedBitmap(b, BUTTON_BI_UNPRESSED, stream, sizeof stream), 1);
    // One byte short is refused with 0. The blue pixel below shows that the bitmap accepted before
    // it stays in use.
    EXPECT_EQ(BUTTON_SetStreamedBitmap(b, BUTTON_BI_UNPRESSED, stream, sizeof stream - 1), 0);
    GUI_Exec();
    EXPECT_EQ(px(104, 104), idx(GUI_BLUE));
}

TEST_F(Widgets, ReplacedButtonCallbackReachesTheDefaultBehaviour)
{
    // The callback is a lambda without captures, so it can reach the counter only if that is
    // static. It is reset by hand because a static keeps its value when the test is repeated in
    // one process.
    static int s_touches = 0;
    s_touches = 0;
    const BUTTON_Handle b = BUTTON_CreateEx(100, 100, 80, 40, parent_, WM_CF_SHOW, 0, 2182);
    WM_SetCallback(b, [](WM_MESSAGE* m) {
        if (m->MsgId == WM_TOUCH && m->Data.p != nullptr) ++s_touches;
        // Passing the message on keeps the button working: the two notifications expected below
        // come from here. The two touches counted are the press and the release of the tap.
        BUTTON_Callback(m);
    });
    GUI_Exec();
    tap(120, 120);
    EXPECT_EQ(s_touches, 2);
    EXPECT_EQ(g_notes.size(), 2u);
}

TEST_F(Widgets, EditInsertsAtTheCursorAndMovesIt)
{
    const EDIT_Handle e = EDIT_CreateEx(200, 4, 400, 55, parent_, WM_CF_SHOW, 0, 10, 10);
    EDIT_SetFont(e, &GUI_Font30);
    EDIT_SetTextAlign(e, GUI_TA_LEFT | GUI_TA_VCENTER);
    WM_SetFocus(e);
    for (char c : {'1', '2', '4'}) GUI_SendKeyMsg(c, 1);
    // The text is "124" with the cursor at 3. One step left puts it at 2, so the 3 goes before the
    // 4 and the cursor ends up at 3 again.
    GUI_SendKeyMsg(GUI_KEY_LEFT, 1);
    GUI_SendKeyMsg('3', 1);
    GUI_SendKeyMsg('9', 0);  // releases do nothing
    char text[32];
    EDIT_GetText(e, text, sizeof text);
    EXPECT_STREQ(text, "1234");
    EXPECT_EQ(EDIT_GetCursorCharPos(e), 3);
    GUI_SendKeyMsg(GUI_KEY_RIGHT, 1);
    GUI_SendKeyMsg(GUI_KEY_RIGHT, 1);  // stops at the end
    EXPECT_EQ(EDIT_GetCursorCharPos(e), 4);
    GUI_SendKeyMsg(GUI_KEY_BACKSPACE, 1);
    EDIT_GetText(e, text, sizeof text);
    EXPECT_STREQ(text, "123");
    EDIT_SetCursorAtChar(e, 0);
    GUI_SendKeyMsg(GUI_KEY_DELETE, 1);
    EDIT_GetText(e, text, sizeof text);
    EXPECT_STREQ(text, "23");
    // Four digits typed, one backspace and one delete make 6. Moving the cursor and releasing a
    // key change no text and are not reported.
    EXPECT_EQ(std::count_if(g_notes.begin(), g_notes.end(), [](auto n) { return n.second == WM_NOTIFICATION_VALUE_CHANGED; }), 6);
    GUI_Exec();
    EXPECT_TRUE(GUI_TestView_FindText("23", nullptr));
}

TEST_F(Widgets, EditKeepsToItsMaximumLengthInCharacters)
{
    const EDIT_Handle e = EDIT_CreateEx(0, 0, 200, 40, parent_, WM_CF_SHOW, 0, 10, 4);
    WM_SetFocus(e);
    // Keys are sent as code points. The limit of 4 counts characters, not bytes: the first four
    // take 2 + 2 + 1 + 3 = 8 bytes in UTF-8 and fit, and both z are refused.
    for (int c : {0x416, 0x416, int{'a'}, 0x3042, int{'z'}, int{'z'}}) GUI_SendKeyMsg(c, 1);  // Ж Ж a あ
    char text[32];
    EDIT_GetText(e, text, sizeof text);
    EXPECT_STREQ(text, "ЖЖaあ");
    EXPECT_EQ(EDIT_GetNumChars(e), 4);
    EDIT_SetText(e, "123456789");
    EDIT_GetText(e, text, sizeof text);
    EXPECT_STREQ(text, "1234");
    EXPECT_EQ(EDIT_GetCursorCharPos(e), 4);
    // A smaller limit also cuts the text that is already there.
    EDIT_SetMaxLen(e, 2);
    EDIT_GetText(e, text, sizeof text);
    EXPECT_STREQ(text, "12");
    EDIT_SetText(e, "ЖЖ");
    // The first letter and the NUL take 3 bytes, and the second letter would need 5. The copy ends
    // after a whole character instead of splitting one.
    EDIT_GetText(e, text, 4);  // room for one two-byte character only
    EXPECT_STREQ(text, "Ж");
    EDIT_SetText(e, "");
    EXPECT_EQ(EDIT_GetNumChars(e), 0);
}

// A clock moved by hand, so that blinking can be tested to the millisecond without waiting.
// TearDown takes the time source away again.
int g_now = 0;
int now_ms() { return g_now; }

TEST_F(Widgets, EditCursorBlinksEvery300Ms)
{
    GUI_TestView_SetTimeSource(now_ms);
    g_now = 1000;
    const EDIT_Handle e = EDIT_CreateEx(10, 10, 200, 50, parent_, WM_CF_SHOW, 0, 10, 10);
    EDIT_SetFont(e, &GUI_Font30);
    EDIT_SetText(e, "12");
    EDIT_SetCursorAtChar(e, 1);
    EDIT_EnableBlink(e, 300, 1);
    WM_SetFocus(e);
    GUI_Exec();
    // The cursor: a bar after the first character.
    const int x = 10 + 4 + [] {
        GUI_SetFont(&GUI_Font30);
        return GUI_GetStringDistX("1");
    }();
    // Row 35 is the middle of the field, which covers rows 10 to 59.
    EXPECT_EQ(px(x, 35), idx(GUI_BLACK));
    // One millisecond before the period ends nothing is due and the pass returns 0; at 300 the
    // cursor goes out, and 300 later it comes back.
    g_now += 299;
    EXPECT_EQ(GUI_Exec(), 0);
    g_now += 1;
    EXPECT_EQ(GUI_Exec(), 1);
    EXPECT_EQ(px(x, 35), idx(GUI_WHITE));
    g_now += 300;
    EXPECT_EQ(GUI_Exec(), 1);
    EXPECT_EQ(px(x, 35), idx(GUI_BLACK));
}

TEST_F(Widgets, TouchingAnEditGivesItTheFocus)
{
    const EDIT_Handle a = EDIT_CreateEx(0, 0, 100, 40, parent_, WM_CF_SHOW, 0, 1, 5);
    const EDIT_Handle b = EDIT_CreateEx(0, 100, 100, 40, parent_, WM_CF_SHOW, 0, 2, 5);
    WM_SetFocus(a);
    // Row 110 lies in b, which covers rows 100 to 139. The focus was given to a first, so it has
    // to move.
    tap(10, 110);
    EXPECT_EQ(WM_GetFocusedWindow(), b);
}

TEST_F(Widgets, ProgressBarShowsTheDonePart)
{
    const PROGBAR_Handle p = PROGBAR_CreateEx(100, 100, 200, 20, parent_, WM_CF_SHOW, 0, 9);
    PROGBAR_SetBarColor(p, PROGBAR_CI_DONE, GUI_GREEN);
    PROGBAR_SetBarColor(p, PROGBAR_CI_UNDONE, GUI_WHITE);
    PROGBAR_SetValue(p, 25);
    GUI_Exec();
    EXPECT_EQ(px(101, 101), idx(GUI_GREEN));
    // 25 percent of 200 pixels is 50: columns 100 to 149 are done, and 150 is the first that is
    // not.
    EXPECT_EQ(px(149, 101), idx(GUI_GREEN));
    EXPECT_EQ(px(150, 101), idx(GUI_WHITE));
    EXPECT_TRUE(GUI_TestView_FindText("25%", nullptr));
    PROGBAR_SetValue(p, 150);  // beyond the range: full
    GUI_Exec();
    EXPECT_EQ(px(299, 101), idx(GUI_GREEN));
    // Only the drawing is limited to the range; the value is kept as it was set.
    EXPECT_EQ(PROGBAR_GetValue(p), 150);
}

// A new value repaints only what it changes; the frame must be the one a
// whole redraw of the bar gives: one percent at a time, jumps forward and
// back, two values before one pass, a range that is not 0..100, the ends.
TEST_F(Widgets, ProgressBarRepaintsANewValueAsAWholeRedrawDraws)
{
    // 333 pixels do not divide evenly by 100, so the edge of the bar often falls between two
    // pixels and rounding differences would show.
    const PROGBAR_Handle p = PROGBAR_CreateEx(100, 100, 333, 30, parent_, WM_CF_SHOW, 0, 9);
    PROGBAR_SetFont(p, &GUI_Font24);
    GUI_Exec();
    const auto frame = [] {
        const LCD_PIXELINDEX* f = GUI_GetDisplayFrame();
        return std::vector<LCD_PIXELINDEX>(f, f + static_cast<std::ptrdiff_t>(LCD_GetXSize()) * LCD_GetYSize());
    };
    // The order matters: the frame is saved after the pass for the new value, and only then is the
    // whole bar invalidated and drawn again for comparison. The bar must have been painted before,
    // or that first pass would be a full redraw itself.
    const auto check = [&](const std::string& what) {
        GUI_Exec();
        const std::vector<LCD_PIXELINDEX> repainted = frame();
        WM_InvalidateWindow(p);
        GUI_Exec();
        const std::vector<LCD_PIXELINDEX> whole = frame();
        // Compared with std::equal so that a failure prints the case and not two whole frames.
        EXPECT_TRUE(std::equal(repainted.begin(), repainted.end(), whole.begin())) << what;
    };
    for (int v = 0; v <= 100; ++v) {
        PROGBAR_SetValue(p, v);
        check(std::to_string(v) + "%");
    }
    // Includes -20 and 250, which lie outside the range on either side.
    for (const int v : {9, 99, 0, 100, 55, 5, -20, 250}) {
        PROGBAR_SetValue(p, v);
        check("jump to " + std::to_string(v));
    }
    // The screen still shows the last jump, to 250, when 77 is set. The repaint must cover the
    // change from what was painted, not just from 41.
    PROGBAR_SetValue(p, 41);
    PROGBAR_SetValue(p, 77);
    check("41 then 77 before one pass");
    PROGBAR_SetMinMax(p, 1000, 1999);
    // Draws the bar in its new range first, so that the loop starts from a painted state.
    GUI_Exec();
    // 27 steps of 37 make 999, so the loop meets both ends of the range exactly.
    for (int v = 1000; v <= 1999; v += 37) {
        PROGBAR_SetValue(p, v);
        check("range 1000..1999 at " + std::to_string(v));
    }
    // Without the text only the edge of the bar moves, which checks that part of the repaint by
    // itself.
    PROGBAR_SetShowText(p, 0);
    GUI_Exec();
    PROGBAR_SetValue(p, 1500);
    check("no text");
}

}  // namespace
