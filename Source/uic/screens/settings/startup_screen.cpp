/*
 * Only traces a request for the refresh timer; arms no timer.
 */
#include "screens/settings/startup_screen.h"

#include "platform/trace.h"

void gStartup_StartRefreshTimer() { UIC_TRACE("start-up refresh timer"); }
