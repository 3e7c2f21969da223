#pragma once
// Signals of the vat and cooking control subsystem. The clock, error manager
// and audio signals are in clock_error_audio_signals.h, the vat managers' in
// vat_signals.h, both included here, so this is the one header to include
// for the subsystem's signals. Numbers are one program-wide numbering; those
// that cross subsystems keep their fixed values.

#include "control/clock_error_audio_signals.h"
#include "control/vat/vat_signals.h"
#include "qf/qf_event.h"

// Key path: the UI publishes key presses and releases, the remote-control
// object turns them (or a remote source's keys) into key down and up, and the
// key monitor publishes a key's own signal when it comes up.
inline constexpr QSignal REMOTE_ON_SIG = 6;
inline constexpr QSignal REMOTE_OFF_SIG = 7;
inline constexpr QSignal KEY_DOWN_SIG = 12;
inline constexpr QSignal KEY_UP_SIG = 13;
inline constexpr QSignal REMOTE_KEY_PRESS_SIG = 40;
inline constexpr QSignal REMOTE_KEY_RELEASE_SIG = 41;
inline constexpr QSignal KEY_PRESS_SIG = 42;
inline constexpr QSignal KEY_RELEASE_SIG = 43;
// The remote-control object's time event: the remote source fell silent.
inline constexpr QSignal REMOTE_TIMEOUT_SIG = 472;

// Key signals (KeyEvent). 59 also comes from the UI glue.
inline constexpr QSignal VAT_KEY_RIGHT_SIG = 51;
inline constexpr QSignal VAT_KEY_LEFT_SIG = 52;
inline constexpr QSignal ENERGY_SAVER_REQ_SIG = 59;
inline constexpr QSignal LANE_KEY_LEFT_SIG = 69;   // lanes 0 and 1
inline constexpr QSignal LANE_KEY_RIGHT_SIG = 71;  // lanes 2 to 11
// Key signals of keys no screen presses; no object takes them.
inline constexpr QSignal KEY_SPARE_53_SIG = 53;
inline constexpr QSignal KEY_SPARE_55_SIG = 55;
inline constexpr QSignal KEY_SPARE_57_SIG = 57;
inline constexpr QSignal KEY_SPARE_63_SIG = 63;
inline constexpr QSignal KEY_SPARE_65_SIG = 65;
inline constexpr QSignal KEY_SPARE_73_SIG = 73;

// Per-vat UI machine (the start of the high-limit test is 490, taken like
// the vat status VAT_STATUS_HILIMIT_TEST).
inline constexpr QSignal ENERGY_SAVER_EXIT_SIG = 60;
inline constexpr QSignal RECOVERY_CONFIRM_SIG = 75;
inline constexpr QSignal VAT_UI_START_SIG = 473;
inline constexpr QSignal VAT_UI_TIMEOUT_SIG = 475;
// Posted to itself: the vat's temperature is low / fine again for the lanes.
inline constexpr QSignal LANE_TEMP_LOW_SIG = 633;
inline constexpr QSignal LANE_TEMP_OK_SIG = 635;
// Posted to itself: look at the vat's temperature again.
inline constexpr QSignal VAT_UI_TEMP_RECHECK_SIG = 726;

// Main supervisor: its own time event, and the error on display was resolved
// elsewhere (posted by the UI glue).
inline constexpr QSignal MAIN_TIMEOUT_SIG = 537;
inline constexpr QSignal MAIN_ERROR_RESOLVED_SIG = 802;
