// Stand-in for the on/off setting screens: see on_off_settings.h.

#include "screens/settings/on_off_settings.h"

#include "params/param_db.h"
#include "params/param_ids.h"

std::uint8_t isFilterPromptTypeTwo() { return NVM_paramGetValue(FILTER_PROMPT_TYPE) == 2 ? 1 : 0; }
