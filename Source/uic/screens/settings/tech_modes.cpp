#include "screens/settings/tech_modes.h"

#include "platform/trace.h"

void gTechModes_OnPasscodeButton() { UIC_TRACE("tech modes row"); }
