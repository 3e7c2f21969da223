#pragma once
// The settings broadcast to the other panel boards: a burst of setting
// messages, each followed by a counting step that every receiver counts, and
// the echo check that compares the counts the receivers report with this
// board's. Only the start-up burst so far; completed with the copy-settings
// screens and the settings-transfer file.

#include <cstdint>

// Marks this node present, clears the echoes, counter := 1 and sends the
// count message with 2 (start).
void startIniSettingsBroadcast();
// One counting step: 50 ms, the count message with 1, counter + 1, 50 ms.
void iniBroadcastStep();
// 0 at once while fewer than 2 steps were counted; otherwise, after 250 ms,
// 1 when every present node's echoed count equals the counter, else 0.
std::uint8_t checkIniSettingsEcho();
// The start-up burst: every shareable setting from the parameter store, one
// message each followed by a counting step.
void sendAllSettingsToNodes();

// The number of counting steps of the current broadcast.
std::uint16_t iniBroadcastCounterGet();

// Tests: replaces the waits of the broadcast (nullptr restores the sleep).
using IniBroadcastWait = void (*)(int ms);
void iniBroadcastSetWait(IniBroadcastWait wait);
