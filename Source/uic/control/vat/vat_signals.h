#pragma once
// Signals of the vat managers and their cook slots: the events they take, the
// status and cook events they send to the per-vat UI machines and their own
// time events. Numbers are program-wide; those that cross subsystems keep
// their fixed values. Signals below qf::kMaxPubSignal can be published.

#include "qf/qf_event.h"

// ---- cook slots ---------------------------------------------------------------
// To the vat manager: a validated cook request (CookStartEvent).
inline constexpr QSignal COOK_START_SIG = 454;
// To the status target: the result of a request (CookResultEvent).
inline constexpr QSignal COOK_REQUEST_RESULT_SIG = 455;
// From a slot to its vat manager, passed on to the status target
// (CookSlotEvent, 460 and 467 CookCountEvent).
inline constexpr QSignal COOK_ACTIVE_SIG = 456;
inline constexpr QSignal COOK_INACTIVE_SIG = 457;
inline constexpr QSignal COOK_CANCELLED_SIG = 459;
inline constexpr QSignal COOK_REMAINING_SIG = 460;
inline constexpr QSignal COOK_DONE_SIG = 461;
inline constexpr QSignal COOK_SHAKE_SIG = 463;
inline constexpr QSignal COOK_HOLD_START_SIG = 465;
inline constexpr QSignal COOK_HOLD_EXPIRED_SIG = 466;
inline constexpr QSignal COOK_HOLD_REMAINING_SIG = 467;
// A hold ended by a new cook of the same product: not passed on.
inline constexpr QSignal COOK_HOLD_STOPPED_SIG = 470;
// For a slot (CookSlotEvent), posted to the vat manager.
inline constexpr QSignal COOK_CANCEL_SIG = 458;
inline constexpr QSignal COOK_DONE_ACK_SIG = 462;
inline constexpr QSignal COOK_SHAKE_ACK_SIG = 464;
inline constexpr QSignal COOK_HOLD_ACK_SIG = 468;
inline constexpr QSignal COOK_HOLD_STOP_SIG = 471;
// To the status target when the vat leaves cooking (bare).
inline constexpr QSignal VAT_COOKING_EXIT_SIG = 469;

// ---- requests to the vat manager (bare, posted) ----------------------------------
inline constexpr QSignal VAT_ENABLE_SIG = 477;
inline constexpr QSignal VAT_DISABLE_SIG = 478;
inline constexpr QSignal VAT_ON_REQ_SIG = 491;
inline constexpr QSignal VAT_OFF_REQ_SIG = 492;
inline constexpr QSignal VAT_MELT_EXIT_SIG = 493;
inline constexpr QSignal VAT_BOIL_OUT_REQ_SIG = 494;
inline constexpr QSignal VAT_ENERGY_SAVE_ENTER_SIG = 495;
inline constexpr QSignal VAT_ENERGY_SAVE_EXIT_SIG = 496;
inline constexpr QSignal VAT_HILIMIT_TEST_REQ_SIG = 497;
inline constexpr QSignal VAT_HILIMIT_HEAT_OFF_SIG = 498;
inline constexpr QSignal VAT_HILIMIT_HEAT_ON_SIG = 499;
inline constexpr QSignal VAT_DRAIN_VALVE_OPEN_ERROR_SIG = 716;
inline constexpr QSignal VAT_OIB_SENSOR_FAIL_SIG = 718;
// A valve-interface board failure reported by the CAN side (as 232).
inline constexpr QSignal VAT_VIB_FAIL_SIG = 720;
inline constexpr QSignal VAT_FILTER_MODE_ENTER_SIG = 721;
inline constexpr QSignal VAT_FILTER_MODE_EXIT_SIG = 722;
// The per-vat UI machine's stop, posted to the front of its queue.
inline constexpr QSignal VAT_UI_STOP_SIG = 474;
// A product set point was applied (also to the per-vat UI machine).
inline constexpr QSignal VAT_UI_GUI_REQ_SIG = 750;
inline constexpr QSignal VAT_VALVE_ERROR_CLEARED_SIG = 767;
inline constexpr QSignal VAT_RESUME_FLAG_CLEAR_SIG = 786;
inline constexpr QSignal VAT_OFF_FLAG_SET_SIG = 787;
inline constexpr QSignal VAT_RECIPES_MISSING_SIG = 803;
inline constexpr QSignal VAT_ENERGY_TYPE_ERROR_SIG = 804;
// The filtration side: the vat may be filtered, the vat is asked for.
inline constexpr QSignal FIB_VAT_OK_TO_FILTER_SIG = 699;
inline constexpr QSignal FIB_VAT_REQ_SIG = 702;
// The prompt buttons (also status events of the per-vat UI machine).
inline constexpr QSignal UI_BUTTON_CONFIRM = 693;
inline constexpr QSignal UI_BUTTON_CANCEL = 694;
// Published by the screens when lane products were updated.
inline constexpr QSignal GUI_COOK_REQUEST_SIG = 317;

// ---- status events to the per-vat UI machine (bare) --------------------------------
inline constexpr QSignal VAT_SET_POINT_CHANGED_SIG = 479;
inline constexpr QSignal VAT_STATUS_MELT = 480;
inline constexpr QSignal VAT_STATUS_OFF = 481;
inline constexpr QSignal VAT_STATUS_LOW_TEMP = 482;
inline constexpr QSignal VAT_STATUS_READY = 483;
inline constexpr QSignal VAT_STATUS_COOKING = 484;
inline constexpr QSignal VAT_STATUS_ENERGY_SAVING = 485;
inline constexpr QSignal VAT_STATUS_BOIL_OUT = 487;
inline constexpr QSignal VAT_STATUS_FAULTED = 489;
inline constexpr QSignal VAT_STATUS_HILIMIT_TEST = 490;
inline constexpr QSignal VAT_HILIMIT_TRIP_1_SIG = 500;
inline constexpr QSignal VAT_HILIMIT_TRIP_2_SIG = 501;
inline constexpr QSignal VAT_HILIMIT_TRIP_3_SIG = 502;
// The filter-mode status shares its number with the filter-mode request.
inline constexpr QSignal VAT_STATUS_FILTER = VAT_FILTER_MODE_ENTER_SIG;
inline constexpr QSignal VAT_STATUS_VALVE_CHECK = 771;

// ---- the vat manager's own ----------------------------------------------------------
// Time events.
inline constexpr QSignal VAT_HILIMIT_MODE_SIG = 38;
inline constexpr QSignal VAT_RECOVERY_TICK_SIG = 504;
inline constexpr QSignal VAT_ON_MINUTE_SIG = 505;
inline constexpr QSignal VAT_STEP_TIMEOUT_SIG = 594;
inline constexpr QSignal VAT_POLL_SIG = 770;
inline constexpr QSignal VAT_ATO_START_SIG = 772;
inline constexpr QSignal VAT_ON_SECOND_SIG = 773;
inline constexpr QSignal VAT_SENSOR_CHECK_SIG = 781;
inline constexpr QSignal VAT_INSTANT_ON_SIG = 805;
// The switch-on valve check's steps, posted to itself (bare).
inline constexpr QSignal VAT_CHECK_NEXT_VALVE_SIG = 564;
inline constexpr QSignal VAT_VALVES_CHECKED_SIG = 565;
