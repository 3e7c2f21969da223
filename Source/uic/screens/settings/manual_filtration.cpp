// Stand-in for the manual filtration screens: see manual_filtration.h.

#include "screens/settings/manual_filtration.h"

#include "platform/trace.h"

std::uint8_t gManualFiltration_IsServiceRowEnabled() { return 1; }

void gManualFiltration_ServiceRowPressed() { UIC_TRACE("manual filtration row"); }
