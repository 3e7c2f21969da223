#include "screens/settings/vat_tuning.h"

#include "platform/trace.h"

void gVatTuning_OnParamButton() { UIC_TRACE("vat tuning row"); }
