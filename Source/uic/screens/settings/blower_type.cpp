/*
 * Only traces both calls; the row handle is logged, not used.
 */
#include "screens/settings/blower_type.h"

#include "platform/trace.h"

void gBlowerType_Show() { UIC_TRACE("blower type row"); }

void gBlowerType_SetFromButton(WM_HWIN row) { UIC_TRACE("blower type from row %d", row); }
