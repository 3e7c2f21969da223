#include "screens/settings/wait_for_filter.h"

#include "platform/trace.h"

void gWaitForFilter_ShowWaiting() { UIC_TRACE("waiting to filter"); }
