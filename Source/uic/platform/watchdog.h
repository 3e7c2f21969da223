#pragma once
// Watchdog heartbeat and software reset. An outside watchdog reads the
// heartbeat file; a software reset stops refreshing it and waits to be reset.

#include <cstdint>

inline constexpr const char* MODEL_NAME = "KT2600";
inline constexpr const char* HEARTBEAT_DIR = "/tmp/wdt";
inline constexpr int HEARTBEAT_PERIOD_MS = 5000;

// Task body: writes the uptime to the heartbeat file every 5 s.
void watchdog_task();
// One heartbeat round: 1 when the file was written (skipped after a reset).
int watchdog_beat();

[[noreturn]] void software_reset();
bool software_reset_requested();

// Tests: replaces the endless wait of software_reset (the hook must not
// return; it may throw). nullptr restores the wait. Also clears the flag.
using SoftwareResetHook = void (*)();
void software_reset_set_hook(SoftwareResetHook hook);
