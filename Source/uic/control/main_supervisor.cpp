#include "control/main_supervisor.h"

// No main supervisor exists yet: it never shows an error.
MainSupervisor* MAIN_getAO() { return nullptr; }

std::uint8_t MAIN_errorShownGet(const MainSupervisor* /*me*/) { return 0; }
