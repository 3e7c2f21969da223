#pragma once
// The convention every screen handler follows, for a screen that is a layout
// and little more: on enter start the inactivity timer, store the title,
// select the window and draw; on paint draw the layout; pass presses to the
// layout; on release restart the inactivity timer, then pass it on; on exit
// stop the timer and delete the layout's widgets. A screen with actions of
// its own handles them and hands every event on to UI_LayoutScreenEvent.

#include "ui/layout.h"
#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

struct UiLayoutScreen {
    const UiScreenLayout* layout = nullptr;  // nothing to draw when missing
    std::uint32_t title = 0;                 // text id for the desktop window
};

int UI_LayoutScreenEvent(const UiLayoutScreen& screen, std::size_t size, const UiEvent* event);

// The widget id of a press or release event (0 for any other event).
int UI_EventWidgetId(const UiEvent* event);
