#pragma once
// The USB-upgrade-active flag: set while a software upgrade from USB runs.
// While it is set the framework's time events and the audio tick stand still
// and the one-second tick is not published.
//
// Only what the framework's clock tick needs so far; completed with the
// software upgrade task (the board-upgrade flag and the callers that set it).

bool SWUP_isUpgradeActive();
void SWUP_setUpgradeActive();
void SWUP_clearUpgradeActive();
