#pragma once
// The periodic timers of the clock object. Only what the screen framework
// needs so far; completed with the periodic timers, which keep their
// counters here.

// Resets the clean-screen prompt counters.
void ResetCleanScreenParams();
