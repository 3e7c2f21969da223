#pragma once
// The system-testing screens. Only what the settings store needs so far;
// completed with the service screens.

// The configuration-completed message at the end of a full save.
void gSystemTesting_ShowConfigurationDone();
