/*
 * Gives a screen that is no more than a layout its whole behaviour from a const descriptor. What
 * changes between events sits in the layout's runtime, which drawing, touch and deletion share, so
 * the widgets made on entry are the ones touched later and deleted on exit. Without a layout the
 * page stays white and the timer and title steps still run. Codes with no case are accepted and
 * answered with 0.
 */
#include "ui/screen_convention.h"

#include "ui/ui_common.h"

namespace {

// A screen made of a layout alone stands on a white page.
void draw(const UiLayoutScreen& s, WM_HWIN window)
{
    GUI_SetBkColor(GUI_WHITE);
    GUI_Clear();
    if (s.layout != nullptr) UI_DrawLayout(window, s.layout, s.layout->runtime);
}

const WM_MESSAGE* notification(const UiEvent* e) { return UI_EventArgAs<const WM_MESSAGE>(*e); }

}  // namespace

int UI_LayoutScreenEvent(const UiLayoutScreen& s, std::size_t, const UiEvent* event)
{
    if (event == nullptr) return -1;
    switch (event->code) {
    case UI_EVT_ENTER:
    case UI_EVT_SWITCH_WITH_DATA:
        gCommon_StartInactivityTimer();
        gCommon_SetScreenTitle(s.title);
        WM_SelectWindow(event->window);
        draw(s, event->window);
        break;
    case UI_EVT_PAINT:
        draw(s, event->window);
        break;
    case UI_EVT_PRESSED:
        if (s.layout != nullptr) UI_LayoutTouch(notification(event), s.layout, s.layout->runtime);
        break;
    case UI_EVT_RELEASED:
        gCommon_RestartInactivityTimer();
        if (s.layout != nullptr) UI_LayoutTouch(notification(event), s.layout, s.layout->runtime);
        break;
    case UI_EVT_EXIT:
        gCommon_StopInactivityTimer();
        if (s.layout != nullptr) UI_DeleteLayout(event->window, s.layout, s.layout->runtime);
        break;
    default:
        break;
    }
    return 0;
}

int UI_EventWidgetId(const UiEvent* event)
{
    // The code is tested first because the argument is read as a window message, which holds for
    // touches alone.
    if (event == nullptr || (event->code != UI_EVT_PRESSED && event->code != UI_EVT_RELEASED)) return 0;
    const WM_MESSAGE* msg = notification(event);
    return msg != nullptr ? WM_GetId(msg->hWinSrc) : 0;
}
