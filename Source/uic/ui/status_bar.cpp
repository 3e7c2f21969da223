#include "ui/status_bar.h"

#include "platform/trace.h"

// Until the screen framework exists there is no status bar to draw.
void UI_DrawStatusBarDateTime(std::uint8_t redraw) { UIC_TRACE("redraw %d", redraw); }
