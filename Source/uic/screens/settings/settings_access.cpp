#include "screens/settings/settings_access.h"

// The screen does not exist yet, so it is never shown.
void gSettingsAccess_UpdateButtons() {}
