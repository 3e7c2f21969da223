#include "screens/settings/software_version.h"

// The pages do not exist yet, so no page is ever shown blinking.
void gSoftwareVersion_RefreshPage() {}

// Stand-in: the pages do not exist yet.
void gSoftwareVersion_ResetPage() {}
