#pragma once
// The events that every screen drawing its own layout answers alike, once
// its handler has done what is its own (its set-up on enter, its actions on
// a release): an enter selects the screen's window and draws it, as a paint
// does, a press or a release goes to the layout, an exit deletes the
// layout's widgets (the router may leave a screen it never entered, so a
// layout not yet built is left alone). Anything else is not the screen's (1)
// unless its flags answer it.

#include "ui/layout.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_event.h"

#include <cstdint>

enum UiOwnScreenFlags : std::uint8_t {
    UI_OWN_SCREEN_STOPS_TIMER = 1,  // the exit stops the inactivity timer
    UI_OWN_SCREEN_OVERLAYS = 2,     // a closed overlay is taken (0) without a repaint
    UI_OWN_SCREEN_REPAINTS = 4,     // an entered value or a closed overlay repaints the screen
    UI_OWN_SCREEN_DATA_ENTERS = 8,  // a switch with data enters the screen as a plain switch does
};

struct UiOwnLayoutScreen {
    const UiScreenLayout* layout;
    void** runtime;
    void (*paint)(WM_HWIN window);
    std::uint8_t flags;
};

inline int UI_OwnLayoutScreenEvent(const UiOwnLayoutScreen& s, const UiEvent* event)
{
    switch (event->code) {
    case UI_EVT_SWITCH_WITH_DATA:
        if ((s.flags & UI_OWN_SCREEN_DATA_ENTERS) == 0) return 1;
        [[fallthrough]];
    case UI_EVT_ENTER:
        WM_SelectWindow(event->window);
        s.paint(event->window);
        return 0;
    case UI_EVT_PAINT:
        s.paint(event->window);
        return 0;
    case UI_EVT_PRESSED:
    case UI_EVT_RELEASED:
        UI_LayoutTouch(UI_EventArgAs<const WM_MESSAGE>(*event), s.layout, s.runtime);
        return 0;
    case UI_EVT_EXIT:
        if ((s.flags & UI_OWN_SCREEN_STOPS_TIMER) != 0) gCommon_StopInactivityTimer();
        if (s.layout->elements != nullptr) UI_DeleteLayout(event->window, s.layout, s.runtime);
        return 0;
    case UI_EVT_VALUE:
    case UI_EVT_OVERLAY_DONE:
    case UI_EVT_OVERLAY_CLOSED:
        if ((s.flags & UI_OWN_SCREEN_REPAINTS) != 0) {
            UI_InvalidateScreen();
            return 0;
        }
        return (s.flags & UI_OWN_SCREEN_OVERLAYS) != 0 && event->code != UI_EVT_VALUE ? 0 : 1;
    default:
        return 1;
    }
}
