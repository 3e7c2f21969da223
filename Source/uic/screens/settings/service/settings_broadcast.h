#pragma once
// The settings broadcast to the other panel boards: a burst of setting
// messages, each followed by a counting step that every receiver counts, and
// the echo check that compares the counts the receivers report with this
// board's. Two bursts from one table: the start-up burst (values from the
// parameter store) and the import burst (values from the settings-transfer
// file, in its own order). Also the copy-settings screens (131, 132) that
// start export and import. Runs in the GUI task (screens, import) or the
// start-up thread, with blocking waits; the echo entries are written by the
// CAN receive thread meanwhile.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

// Marks this node present, clears the echoes, counter := 1 and sends the
// count message with 2 (start).
void startIniSettingsBroadcast();
// The closing count of a burst: the other nodes' echoes are cleared (so that
// an answer to an earlier count cannot pass the check), the count message
// with 2 is sent and this node's own echo := counter.
void endIniSettingsBroadcast();
// One counting step: 50 ms, the count message with 1, counter + 1, 50 ms.
void iniBroadcastStep();
// 0 at once while fewer than 2 steps were counted; otherwise, after 250 ms,
// 1 when every present node's echoed count equals the counter, else 0.
std::uint8_t checkIniSettingsEcho();
// The start-up burst: every shareable setting from the parameter store, one
// message each followed by a counting step.
void sendAllSettingsToNodes();
// The import burst: the values a message takes come from `value` (a key of
// the settings-transfer file); the filter-off table is stored on the way and
// the last message has no step after it.
using IniValue = std::uint32_t (*)(std::size_t key);
void sendImportedSettingsToNodes(IniValue value);

// The number of counting steps of the current broadcast.
std::uint16_t iniBroadcastCounterGet();

// The broadcast's blocking wait (50 ms steps, 250 ms checks).
void iniBroadcastWait(int ms);
// Tests: replaces the waits of the broadcast (nullptr restores the sleep).
using IniBroadcastWait = void (*)(int ms);
void iniBroadcastSetWait(IniBroadcastWait wait);
// No broadcast made in this run yet and no outcome of screen 132 waiting,
// as at the start (GUI task).
void iniSettingsBroadcastReset();

// SCREEN_COPY_SETTINGS (131): export to and import from the stick.
int gEvCopySettingsHandler(std::size_t size, const UiEvent* event);
// SCREEN_COPY_SETTINGS_FROM_USB (132): the import alone.
int gEvCopySettingsFromUsbHandler(std::size_t size, const UiEvent* event);
