/*
 * Only traces the end-of-configuration request; switches no screen, writes no parameter.
 */
#include "screens/settings/system_testing.h"

#include "platform/trace.h"

void gSystemTesting_ShowConfigurationDone() { UIC_TRACE("configuration done"); }
