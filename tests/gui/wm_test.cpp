// Window manager: creation and deletion, paint order and invalidation,
// touch delivery by tapping coordinates, capture and pointer leave, modal
// windows, focus and keys, show, hide, enable, stay-on-top, user data.

#include "gui_fixture.h"

#include "gui/button.h"

#include <string>
#include <vector>

namespace {

// Drives the window manager through its public calls and checks the messages that windows receive
// and the pixels they leave. Windows created with the shared callback append an Event to one
// global list, and two small filters pick the touches, paints or keys out of it for comparison
// with an exact expected sequence. GUI_Exec() does the pending painting, so a test usually creates
// its windows, runs it, clears the list and only then triggers the behaviour it is about. Equality
// covers every field of Event, so a field that a message does not use has to keep its default.
struct Event {
    WM_HWIN win;
    int msg;
    int x = -1, y = -1, pressed = -1;  // WM_TOUCH: -1 without pointer state
    int v = 0;
    WM_HWIN src = 0;
    bool operator==(const Event&) const = default;
};
std::vector<Event> g_events;

// Handles each message itself and never calls WM_DefaultProc(), so whatever reaches such a window
// stops there. FocusAndKeys depends on this: a key sent to a focused recorder window is not seen
// by its parent.
void recorder(WM_MESSAGE* m)
{
    Event e{m->hWin, m->MsgId};
    // A touch with a null pointer means that the pointer has left the window. It keeps -1 in all
    // three fields, which tells it apart from a release, where pressed is 0.
    if (m->MsgId == WM_TOUCH && m->Data.p != nullptr) {
        const auto* s = static_cast<const GUI_PID_STATE*>(m->Data.p);
        e.x = s->x;
        e.y = s->y;
        e.pressed = s->Pressed;
    }
    if (m->MsgId == WM_NOTIFY_PARENT || m->MsgId == WM_SET_FOCUS) e.v = m->Data.v;
    if (m->MsgId == WM_KEY) e.v = static_cast<const WM_KEY_INFO*>(m->Data.p)->Key;
    if (m->MsgId >= WM_USER) e.v = m->Data.v;
    e.src = m->hWinSrc;
    if (m->MsgId != WM_CREATE) g_events.push_back(e);
    // A window has to fill its own area here because no default painting follows. The white is
    // also what DesktopColourAndCallback looks for on the screen.
    if (m->MsgId == WM_PAINT) {
        GUI_SetBkColor(GUI_WHITE);
        GUI_Clear();
    }
}

std::vector<Event> of(int msg)
{
    std::vector<Event> out;
    for (const Event& e : g_events) {
        if (e.msg == msg) out.push_back(e);
    }
    return out;
}

// Gives one entry per paint message in order of arrival, so a window painted twice appears twice
// and fails the comparison.
std::vector<WM_HWIN> painted()
{
    std::vector<WM_HWIN> out;
    for (const Event& e : of(WM_PAINT)) out.push_back(e.win);
    return out;
}

class Wm : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // Pending work from the set-up is done before the test starts. The list is global and
        // outlives a test, so it is emptied after that.
        GUI_Exec();
        g_events.clear();
    }
};

TEST_F(Wm, NewWindowsArePaintedBackToFrontOnce)
{
    const WM_HWIN a = WM_CreateWindow(0, 0, 100, 100, WM_CF_SHOW, recorder, 0);
    const WM_HWIN b = WM_CreateWindowAsChild(10, 10, 20, 20, a, WM_CF_SHOW, recorder, 0);
    const WM_HWIN c = WM_CreateWindow(50, 50, 100, 100, WM_CF_SHOW, recorder, 0);
    // The result tells whether there was work: 1 for this pass, 0 for the next one.
    EXPECT_EQ(GUI_Exec(), 1);
    // The child b comes straight after its parent a and before c, which overlaps a and lies in
    // front of it.
    EXPECT_EQ(painted(), (std::vector<WM_HWIN>{a, b, c}));
    g_events.clear();
    EXPECT_EQ(GUI_Exec(), 0);  // nothing left to do
    EXPECT_TRUE(g_events.empty());
    EXPECT_EQ(WM_GetWindowOrgX(b), 10);
    EXPECT_EQ(WM_GetWindowSizeX(c), 100);
    EXPECT_EQ(WM_GetParent(b), a);
}

TEST_F(Wm, InvalidatingAWindowRepaintsWhatLiesAboveItButNotBelow)
{
    const WM_HWIN low = WM_CreateWindow(0, 0, 200, 200, WM_CF_SHOW, recorder, 0);
    const WM_HWIN mid = WM_CreateWindow(50, 50, 50, 50, WM_CF_SHOW, recorder, 0);
    const WM_HWIN apart = WM_CreateWindow(300, 300, 50, 50, WM_CF_SHOW, recorder, 0);
    // This window starts at 90 and mid ends at 99, so they share a corner of 10 by 10 pixels. That
    // overlap is why repainting mid also repaints this one, while the window at 300 is left alone.
    const WM_HWIN top = WM_CreateWindow(90, 90, 50, 50, WM_CF_SHOW, recorder, 0);
    GUI_Exec();
    g_events.clear();
    WM_InvalidateWindow(mid);
    GUI_Exec();
    EXPECT_EQ(painted(), (std::vector<WM_HWIN>{mid, top}));
    (void)low;
    (void)apart;
    // The paint message carries the area, in window coordinates.
    g_events.clear();
    const GUI_RECT area{-30, -20, 10, 10};  // may start at negative coordinates
    // The area is in screen coordinates. Only 0 to 10 of it lies on the screen, which touches low
    // but not mid, whose edge is at 50.
    WM_InvalidateArea(&area);
    GUI_Exec();
    EXPECT_EQ(painted(), (std::vector<WM_HWIN>{low}));  // the desktop paints without the recorder
}

TEST_F(Wm, TapDeliversPressAndReleaseInWindowCoordinatesToTheTopmostWindow)
{
    const WM_HWIN back = WM_CreateWindow(0, 0, 400, 400, WM_CF_SHOW, recorder, 0);
    const WM_HWIN front = WM_CreateWindow(100, 100, 50, 50, WM_CF_SHOW, recorder, 0);
    GUI_Exec();
    g_events.clear();
    tap(110, 120);
    // The screen position 110, 120 less the window origin 100, 100 gives 10, 20. The second tap
    // yields the same local numbers in the other window, so only the handle tells the two results
    // apart.
    EXPECT_EQ(of(WM_TOUCH), (std::vector<Event>{{front, WM_TOUCH, 10, 20, 1}, {front, WM_TOUCH, 10, 20, 0}}));
    g_events.clear();
    tap(10, 20);
    EXPECT_EQ(of(WM_TOUCH), (std::vector<Event>{{back, WM_TOUCH, 10, 20, 1}, {back, WM_TOUCH, 10, 20, 0}}));
}

TEST_F(Wm, PointerLeavingTheCapturedWindowSendsATouchWithoutState)
{
    const WM_HWIN w = WM_CreateWindow(100, 100, 50, 50, WM_CF_SHOW, recorder, 0);
    GUI_Exec();
    g_events.clear();
    press(110, 110);
    press(300, 300);  // dragged out
    press(310, 310);
    release(310, 310);
    // The press captures the pointer. The first position outside 100 to 149 produces the one touch
    // without state, and neither the further move nor the release is delivered to any recording
    // window.
    EXPECT_EQ(of(WM_TOUCH), (std::vector<Event>{{w, WM_TOUCH, 10, 10, 1}, {w, WM_TOUCH}}));
}

TEST_F(Wm, HiddenDisabledAndModalWindowsTakeNoTouches)
{
    const WM_HWIN back = WM_CreateWindow(0, 0, 400, 400, WM_CF_SHOW, recorder, 0);
    const WM_HWIN w = WM_CreateWindow(100, 100, 50, 50, WM_CF_SHOW, recorder, 0);
    GUI_Exec();
    WM_HideWindow(w);
    EXPECT_EQ(WM_IsVisible(w), 0);
    g_events.clear();
    // A hidden window does not cover anything, so the tap falls through to the window behind it.
    tap(110, 110);
    ASSERT_EQ(of(WM_TOUCH).size(), 2u);
    EXPECT_EQ(of(WM_TOUCH)[0].win, back);
    WM_ShowWindow(w);
    WM_DisableWindow(w);
    g_events.clear();
    // A disabled window still covers what lies below it: the tap reaches neither this window nor
    // the one behind.
    tap(110, 110);
    EXPECT_TRUE(of(WM_TOUCH).empty());
    // Enabled again first, so that the silence in the next step can only come from the modal
    // window.
    WM_EnableWindow(w);
    const WM_HWIN popup = WM_CreateWindow(300, 300, 50, 50, WM_CF_SHOW, recorder, 0);
    WM_MakeModal(popup);
    g_events.clear();
    tap(110, 110);  // outside the modal window
    EXPECT_TRUE(of(WM_TOUCH).empty());
    tap(310, 310);
    EXPECT_EQ(of(WM_TOUCH).size(), 2u);
    WM_DeleteWindow(popup);  // modality ends with it
    g_events.clear();
    tap(110, 110);
    EXPECT_EQ(of(WM_TOUCH).size(), 2u);
}

TEST_F(Wm, StayOnTopWindowsStayAboveLaterOnes)
{
    // Created first and covering the same area, this window would lie behind the later one without
    // the stay-on-top flag.
    const WM_HWIN top = WM_CreateWindow(0, 0, 100, 100, WM_CF_SHOW | WM_CF_STAYONTOP, recorder, 0);
    const WM_HWIN later = WM_CreateWindow(0, 0, 100, 100, WM_CF_SHOW, recorder, 0);
    GUI_Exec();
    g_events.clear();
    tap(10, 10);
    ASSERT_FALSE(of(WM_TOUCH).empty());
    EXPECT_EQ(of(WM_TOUCH)[0].win, top);
    WM_SetStayOnTop(top, 0);
    // With the flag cleared, an explicit raise puts the later window in front.
    WM_BringToTop(later);
    g_events.clear();
    tap(10, 10);
    EXPECT_EQ(of(WM_TOUCH)[0].win, later);
}

TEST_F(Wm, DeleteSendsDeleteToChildrenFirstAndRepaintsWhatWasBelow)
{
    const WM_HWIN parent = WM_CreateWindow(0, 0, 100, 100, WM_CF_SHOW, recorder, 0);
    const WM_HWIN child = WM_CreateWindowAsChild(10, 10, 10, 10, parent, WM_CF_SHOW, recorder, 20);
    GUI_Exec();
    const int before = WM_GetNumWindows();
    g_events.clear();
    WM_DeleteWindow(parent);
    // The messages are sent during the call itself, as no GUI_Exec() runs in between. The child
    // gets its message before the parent.
    EXPECT_EQ(of(WM_DELETE), (std::vector<Event>{{child, WM_DELETE}, {parent, WM_DELETE}}));
    EXPECT_EQ(WM_GetNumWindows(), before - 2);
    EXPECT_EQ(WM_IsWindow(child), 0);
    // Stale handles are refused, even when the slot is reused.
    const WM_HWIN again = WM_CreateWindow(0, 0, 10, 10, WM_CF_SHOW, recorder, 0);
    EXPECT_NE(again, parent);
    EXPECT_NE(again, child);
    // Calls with dead handles must have no effect on the new window, which the check below
    // confirms.
    WM_InvalidateWindow(parent);
    WM_DeleteWindow(child);
    EXPECT_EQ(WM_IsWindow(again), 1);
    g_events.clear();
    GUI_Exec();
    EXPECT_EQ(painted(), (std::vector<WM_HWIN>{again}));
}

TEST_F(Wm, WindowsAreDeletedFromTheirOwnNotificationsSafely)
{
    // A lambda passed as a plain callback function cannot capture anything, so the handle it needs
    // has to be static.
    static WM_HWIN s_popup = 0;
    s_popup = WM_CreateWindow(100, 100, 200, 100, WM_CF_SHOW, [](WM_MESSAGE* m) {
        if (m->MsgId == WM_NOTIFY_PARENT && m->Data.v == WM_NOTIFICATION_RELEASED) {
            // This runs inside the button's own notification, so the button, a child of this
            // window, disappears while its release is still being processed.
            WM_DeleteWindow(s_popup);  // the OK button deletes its window
            return;
        }
        WM_DefaultProc(m);
    }, 0);
    const BUTTON_Handle ok = BUTTON_CreateEx(10, 10, 80, 40, s_popup, WM_CF_SHOW, 0, 7);
    GUI_Exec();
    // The button starts at 100 + 10 = 110 in both directions on the screen, so this point lies
    // inside it.
    tap(120, 120);
    EXPECT_EQ(WM_IsWindow(s_popup), 0);
    EXPECT_EQ(WM_IsWindow(ok), 0);
    GUI_Exec();
}

TEST_F(Wm, FocusAndKeys)
{
    const WM_HWIN parent = WM_CreateWindow(0, 0, 100, 100, WM_CF_SHOW, recorder, 0);
    const WM_HWIN a = WM_CreateWindowAsChild(0, 0, 10, 10, parent, WM_CF_SHOW, recorder, 0);
    const WM_HWIN b = WM_CreateWindowAsChild(20, 0, 10, 10, parent, WM_CF_SHOW | WM_CF_NOFOCUS, recorder, 0);
    EXPECT_EQ(WM_SetFocus(a), 0);
    // WM_SetFocus() returns 0 when the focus moved and 1 when it was refused, in which case the
    // previous window keeps it.
    EXPECT_EQ(WM_SetFocus(b), 1);
    EXPECT_EQ(WM_GetFocusedWindow(), a);
    EXPECT_EQ(WM_HasFocus(a), 1);
    g_events.clear();
    GUI_SendKeyMsg('7', 1);
    EXPECT_EQ(of(WM_KEY), (std::vector<Event>{{a, WM_KEY, -1, -1, -1, '7'}}));
    // A window that leaves a key to the default handling passes it up.
    static WM_HWIN s_child = 0;
    s_child = WM_CreateWindowAsChild(40, 0, 10, 10, parent, WM_CF_SHOW, nullptr, 0);
    WM_SetFocus(s_child);
    g_events.clear();
    GUI_SendKeyMsg('8', 1);
    ASSERT_EQ(of(WM_KEY).size(), 1u);
    EXPECT_EQ(of(WM_KEY)[0].win, parent);
    // The list was cleared after the focus had moved, so zero shows that passing a key up does not
    // move the focus.
    EXPECT_EQ(of(WM_SET_FOCUS).size(), 0u);
}

TEST_F(Wm, UserMessagesToTheParentAndUserData)
{
    const WM_HWIN parent = WM_CreateWindow(0, 0, 100, 100, WM_CF_SHOW, recorder, 0);
    // The last argument reserves 20 extra bytes for user data. The 12 bytes of three ints fit,
    // while the 100 bytes offered further down are cut to 20.
    const BUTTON_Handle key = BUTTON_CreateUser(0, 0, 10, 10, parent, WM_CF_SHOW | WM_CF_HASTRANS | WM_CF_NOFOCUS, 0, 2049, 20);
    const int data[3] = {2049, 83, 70};
    EXPECT_EQ(BUTTON_SetUserData(key, data, sizeof data), static_cast<int>(sizeof data));
    int back[3] = {};
    EXPECT_EQ(BUTTON_GetUserData(key, back, sizeof back), static_cast<int>(sizeof back));
    EXPECT_EQ(back[0], 2049);
    EXPECT_EQ(back[2], 70);
    const std::uint8_t big[100] = {};
    EXPECT_EQ(WM_SetUserData(key, big, sizeof big), 20);  // at most the extra bytes
    WM_MESSAGE m;
    m.MsgId = WM_USER + 1;
    m.Data.v = 2049;
    g_events.clear();
    WM_SendToParent(key, &m);
    // Only the message number and value were set above, so WM_SendToParent() supplies receiver and
    // source. The whole list is compared, which also rules out any other message.
    EXPECT_EQ(g_events, (std::vector<Event>{{parent, 1025, -1, -1, -1, 2049, key}}));
    EXPECT_EQ(WM_GetId(key), 2049);
    EXPECT_EQ(WM_GetDialogItem(parent, 2049), key);
}

TEST_F(Wm, MovingAndResizingKeepsChildrenInPlace)
{
    const WM_HWIN w = WM_CreateWindow(0, 75, 800, 300, WM_CF_SHOW, recorder, 0);
    const WM_HWIN c = WM_CreateWindowAsChild(10, 10, 10, 10, w, WM_CF_SHOW, recorder, 0);
    WM_SetSize(w, 800, 350);
    EXPECT_EQ(WM_GetWindowSizeY(w), 350);
    WM_MoveTo(w, 0, 35);
    EXPECT_EQ(WM_GetWindowOrgY(w), 35);
    // The child keeps its offset of 10 within the parent: it moves from 75 + 10 = 85 to 35 + 10 =
    // 45.
    EXPECT_EQ(WM_GetWindowOrgY(c), 45);
    GUI_RECT r;
    WM_GetClientRect(w, &r);
    // Rectangles include their last pixel, so a width of 800 ends at 799.
    EXPECT_EQ(r.x1, 799);
    EXPECT_EQ(r.y1, 349);
}

TEST_F(Wm, DesktopColourAndCallback)
{
    WM_SetDesktopColor(GUI_RED);
    GUI_Exec();
    EXPECT_EQ(px(400, 240), idx(GUI_RED));
    // From here the recorder paints the desktop, so the red set before no longer shows. Neither
    // call is followed by an explicit invalidation, so each has to cause the repaint itself.
    WM_SetCallback(WM_HBKWIN, recorder);
    g_events.clear();
    GUI_Exec();
    EXPECT_EQ(painted(), (std::vector<WM_HWIN>{WM_HBKWIN}));
    EXPECT_EQ(px(400, 240), idx(GUI_WHITE));
}

}  // namespace
