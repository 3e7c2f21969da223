#include "ui/status_bar.h"

#include "platform/trace.h"

// Until the screen framework exists there is no status bar to draw.
void UI_DrawStatusBarDateTime(std::uint8_t redraw) { UIC_TRACE("redraw %d", redraw); }

void UI_DemoModeIconShow() {}

void UI_DemoModeIconHide() {}

void UI_StatusIconShow() {}

void UI_StatusIconHide() {}

void UI_CheckOqsReadingDue() {}
