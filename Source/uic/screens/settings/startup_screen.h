#pragma once
// The start-up information screen. Only what the UI start-up needs so far;
// completed with the start-up screens.

// Starts the start-up screen's refresh timer.
void gStartup_StartRefreshTimer();
