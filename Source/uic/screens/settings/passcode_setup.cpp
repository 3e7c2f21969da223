#include "screens/settings/passcode_setup.h"

// No passcode screen exists yet.
std::uint8_t gPasscodeSetup_GetLevel() { return 0; }
