#pragma once
// The GUI application interface of the software upgrade. Only what the
// deferred UI action needs so far; completed with the upgrade glue.

#include <cstdint>

// Stores the software-upgrade screen state and shows its screen (GUI task).
void GUI_App_SwUpgrade_ShowState(std::uint32_t state);
