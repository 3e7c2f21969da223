// The screen saver (only what the touch reader needs so far).

#include "screens/settings/screen_saver.h"

void gScreenSaver_WakeAndRestart() {}

int gScreenSaver_IsActive() { return 0; }
