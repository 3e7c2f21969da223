#pragma once
// Signals of the filtration and cleaning subsystem that other subsystems
// post or take. Numbers are one program-wide numbering; the filter-board
// error (403) is with the CAN signals.

#include "qf/qf_event.h"

inline constexpr QSignal COMPONENT_CHECK_CLOSE_VALVES_SIG = 248;
// Published (bare) by the main supervisor: the filtration machines reset.
inline constexpr QSignal FIB_RESET_REQ_SIG = 304;
inline constexpr QSignal MANUAL_FILTER_START_SIG = 704;
inline constexpr QSignal FILTER_ERROR_CHOICE1_SIG = 835;
inline constexpr QSignal FILTER_ERROR_CHOICE2_SIG = 836;
inline constexpr QSignal FILTER_ERROR_CHOICE3_SIG = 837;
// From a vat manager whose vat faulted: its boil-out stops (to the vat's
// deep-clean machine) or its filtration stops (to the filtration main
// machine). Bare.
inline constexpr QSignal VAT_DEEP_CLEAN_STOP_LEFT_SIG = 741;
inline constexpr QSignal VAT_DEEP_CLEAN_STOP_RIGHT_SIG = 742;
inline constexpr QSignal VAT_FILTRATION_STOP_LEFT_SIG = 782;
inline constexpr QSignal VAT_FILTRATION_STOP_RIGHT_SIG = 783;
