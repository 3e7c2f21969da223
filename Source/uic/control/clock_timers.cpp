#include "control/clock_timers.h"

#include "platform/trace.h"

void ResetCleanScreenParams() { UIC_TRACE("clean-screen counters reset"); }
