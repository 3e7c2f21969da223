#include "ui/screen_router.h"

// No screen exists yet to redraw.
int UI_InvalidateScreen(int, int) { return 0; }
