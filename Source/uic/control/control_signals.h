#pragma once
// Signals of the vat and cooking control subsystem. The clock, error manager
// and audio signals are in clock_error_audio_signals.h, included here, so
// this is the one header to include for the subsystem's signals. Numbers are
// one program-wide numbering; those that cross subsystems keep their fixed
// values.

#include "control/clock_error_audio_signals.h"
#include "qf/qf_event.h"

// Key path: the UI publishes key presses and releases, the remote-control
// object turns them into key down and up.
inline constexpr QSignal KEY_DOWN_SIG = 12;
inline constexpr QSignal KEY_UP_SIG = 13;
inline constexpr QSignal KEY_PRESS_SIG = 42;
inline constexpr QSignal KEY_RELEASE_SIG = 43;

// Per-vat UI machine.
inline constexpr QSignal ENERGY_SAVER_REQ_SIG = 59;
inline constexpr QSignal ENERGY_SAVER_EXIT_SIG = 60;
inline constexpr QSignal RECOVERY_CONFIRM_SIG = 75;
inline constexpr QSignal VAT_UI_COOK_CMD_SIG = 490;
inline constexpr QSignal VAT_UI_GUI_REQ_SIG = 750;

// Vat manager.
inline constexpr QSignal VAT_MELT_EXIT_SIG = 493;
inline constexpr QSignal VAT_INSTANT_ON_SIG = 496;
inline constexpr QSignal VAT_RESUME_FLAG_CLEAR_SIG = 786;
inline constexpr QSignal VAT_HOME_POWER_ON_SIG = 803;

// Main supervisor.
inline constexpr QSignal MAIN_ERROR_RESOLVED_SIG = 802;
