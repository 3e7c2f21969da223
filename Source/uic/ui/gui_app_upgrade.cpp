#include "ui/gui_app_upgrade.h"

#include "platform/trace.h"

void GUI_App_SwUpgrade_ShowState(std::uint32_t state) { UIC_TRACE("upgrade screen state %u", state); }
