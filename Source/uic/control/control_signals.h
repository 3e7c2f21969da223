#pragma once
// Signals of the vat and cooking control subsystem. The clock, error manager
// and audio signals are in clock_error_audio_signals.h, the vat managers' in
// vat_signals.h, both included here, so this is the one header to include
// for the subsystem's signals. Numbers are one program-wide numbering; those
// that cross subsystems keep their fixed values.

#include "control/clock_error_audio_signals.h"
#include "control/vat_signals.h"
#include "qf/qf_event.h"

// Key path: the UI publishes key presses and releases, the remote-control
// object turns them into key down and up.
inline constexpr QSignal KEY_DOWN_SIG = 12;
inline constexpr QSignal KEY_UP_SIG = 13;
inline constexpr QSignal KEY_PRESS_SIG = 42;
inline constexpr QSignal KEY_RELEASE_SIG = 43;

// Per-vat UI machine (the start of the high-limit test is 490, taken like
// the vat status VAT_STATUS_HILIMIT_TEST).
inline constexpr QSignal ENERGY_SAVER_REQ_SIG = 59;
inline constexpr QSignal ENERGY_SAVER_EXIT_SIG = 60;
inline constexpr QSignal RECOVERY_CONFIRM_SIG = 75;

// Main supervisor: its own time event, and the error on display was resolved
// elsewhere (posted by the UI glue).
inline constexpr QSignal MAIN_TIMEOUT_SIG = 537;
inline constexpr QSignal MAIN_ERROR_RESOLVED_SIG = 802;
