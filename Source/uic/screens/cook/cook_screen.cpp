#include "screens/cook/cook_screen.h"

#include "platform/trace.h"

void gCook_ClearLowTempAlarmPending() { UIC_TRACE("low-temperature alarm cleared"); }
