#include "control/menu_groups.h"

#include "platform/trace.h"

// Until the schedule exists no group is enabled.
std::uint8_t VAT_menuGroupTimesLoad() { return 0; }

void VAT_menuGroupApplyOnce() { UIC_TRACE("menu group applied"); }

void VAT_menuGroupAppliedClear() {}

void VAT_menuGroupChangeCheck() {}
