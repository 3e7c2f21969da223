// The screen saver (only what the touch reader needs so far) and the main
// screen window.

#include "platform/trace.h"
#include "screens/settings/screen_saver.h"

#include "ui/screen_router.h"

namespace {
constexpr int kMainWindowWidth = 800;
constexpr int kMainWindowHeight = 410;
// Widgets whose moved-out notification counts as a release.
constexpr int kMovedOutFirst = 2182;
constexpr int kMovedOutLast = 2185;
}  // namespace

void gScreenSaver_WakeAndRestart() {}

int gScreenSaver_IsActive() { return 0; }

void gScreenSaver_Init()
{
    // The desktop's start-up and the tests may both ask for it: one window.
    if (WM_IsWindow(UI_GetScreenWindow()) != 0) return;
    const WM_HWIN w = WM_CreateWindow(0, 0, kMainWindowWidth, kMainWindowHeight, WM_CF_SHOW, UI_MainWindowCb, 0);
    UI_SetScreenWindow(w);
}

void UI_MainWindowCb(WM_MESSAGE* msg)
{
    if (msg == nullptr) return;
    UiEvent e{};
    e.window = msg->hWin;
    if (msg->MsgId == WM_PAINT) {
        e.code = UI_EVT_PAINT;
        UI_DispatchScreenEvent(UI_EVENT_SIZE, &e);
        return;
    }
    if (msg->MsgId == WM_NOTIFY_PARENT) {
        const int id = WM_GetId(msg->hWinSrc);
        const int n = msg->Data.v;
        if (n == WM_NOTIFICATION_CLICKED) {
            e.code = UI_EVT_PRESSED;
        } else if (n == WM_NOTIFICATION_RELEASED || (n == WM_NOTIFICATION_MOVED_OUT && id >= kMovedOutFirst && id <= kMovedOutLast)) {
            e.code = UI_EVT_RELEASED;
        } else {
            return;
        }
        e.argument = UI_EventArg(msg);
        UI_DispatchScreenEvent(UI_EVENT_SIZE, &e);
        return;
    }
    WM_DefaultProc(msg);
}

// Stand-in until the bypass button display screen lands here.
void gBypassButtonDisplay_Prepare() { UIC_TRACE("bypass button display"); }
