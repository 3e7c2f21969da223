#pragma once
// The settings messages and the settings transfer between the panel boards.
//
// A board whose operator changes a shareable setting sends it at once, and
// the master sends all of them as a counted burst after start-up:
//   0xA2 {0} -> (settings message, 0xA2 {1}) ... -> 0xA2 {2} -> 0xA4
// Every receiver stores the values as they come (no range checks: the peers
// rely on that), holds the settings writer back while the burst runs
// (NVM_flushLock), counts the steps, reports its count in 0xA3 at the end and
// writes the changed groups at 0xA4. The master compares the reported counts
// (the echo table) with its own.
//
// The handlers run in a CAN receive thread, one at a time. The count, the
// echo table and the slot counter are atomics; the burst's hold on the
// writer and its idle time are guarded by one lock, which the CAN manager's
// one-second watch also takes.

#include "can/can_dispatch.h"

#include <cstdint>

// The messages counted in the current settings burst.
std::uint16_t CAN_SettingsRecCountGet();
void CAN_SettingsRecCountSet(std::uint16_t count);

// The echo table: the count each node 0..5 reported at the end of a settings
// burst. A node above 5 reads 0 and is not stored.
inline constexpr std::uint8_t CAN_SETTINGS_ECHO_NODES = 6;
std::uint8_t CAN_SettingsEchoGet(std::uint8_t node);
void CAN_SettingsEchoSet(std::uint8_t node, std::uint8_t count);
void CAN_SettingsEchoClear();

// A received burst whose end never comes (its sender restarted) would hold
// the writer for the rest of the run and lose every later change at
// power-off. Once a second the watch counts the seconds since the last
// settings frame; after this many it releases the writer, which then writes
// what changed. The longest pause inside a burst is well under a second.
inline constexpr std::uint8_t CAN_SETTINGS_BURST_IDLE_SECONDS = 30;
void CAN_SettingsTransferWatch();
// 1 while a received burst holds the writer.
std::uint8_t CAN_SettingsTransferHeld();

// The filter-off slot messages: 12 slots a table, the counter 1..12 of the
// next slot message.
inline constexpr std::uint8_t CAN_FILTER_OFF_SLOTS = 12;
std::uint8_t CAN_FilterOffSlotCounterGet();

// Resets the cooks-to-filter counters: OQS_DISPOSE_PENDING := 0, the
// filtration side's oil-quality display flag and quick-filter counters
// cleared, parameters 76, 74, 77 and 75 := the filter-after cook count of the
// active vat-tuning record, which is sent to the other boards (0x74). Called
// by the service menu and the filter board's reset answer.
void CAN_CooksToFilterReset();

// ---------------------------------------------------------------------------
// Receive handlers (dispatch-table rows)

// Every message of the settings table: its bytes into its parameters.
void CAN_Receive_Settings_Cmd(const CanRxFrame* frame);
void CAN_Receive_Filter_Off_Time_Slot_Cmd(const CanRxFrame* frame);  // 0x7B
void CAN_Receive_AutoMenu_Change_Cmd(const CanRxFrame* frame);       // 0x94
void CAN_Receive_Settings_Transfer_Count(const CanRxFrame* frame);   // 0xA2
void CAN_Receive_Settings_Upgrade_Ack_Cmd(const CanRxFrame* frame);  // 0xA3
void CAN_Receive_Settings_Sync_End(const CanRxFrame* frame);         // 0xA4

// ---------------------------------------------------------------------------
// What the handlers do beyond the parameters. The defaults call each by its
// name; tests put their own in place.

struct SettingsServices {
    void (*demo_mode)(std::uint8_t value);             // setDemoMode
    void (*screen_saver_timeout)(std::uint8_t minutes);  // gScreenSaver_SetTimeout
    void (*tpm_display_flag)(std::uint8_t value);      // FILTER_tpmDisplayFlagSet
    void (*quick_filter_reset)(std::uint8_t mode);     // FILTER_quickFilterReset
};
// nullptr: the defaults again.
void CAN_setSettingsServices(const SettingsServices* services);

// Tests: count, echoes, slot counter and the burst's hold back to the start
// (the flush lock itself is the settings store's).
void CAN_settingsMessagesReset();
