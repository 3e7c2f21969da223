#pragma once
// The filter board's messages as this board receives them: its periodic
// status, version, configuration answers, filter responses, prompts, valve
// requests, error reports and reset answers, and the two messages other panel
// boards send it (0x42, 0x45). The handlers turn them into parameters, bare
// events that the filtration machines subscribe to, posts to the filtration
// objects and short answers; the encoders of the messages to the filter board
// are in can_send.h (fib_send.cpp).
//
// The handlers run in a CAN receive thread, from the moment the bus is up:
// before every active object runs a frame changes parameters only
// (CAN_RxPost). The state kept here is written by the receive thread (and the
// service menu) and read by the vat managers, the filtration machines, the
// GUI task and the service menu: atomics.

#include "can/can_dispatch.h"
#include "qf/qf_event.h"

#include <cstdint>

// ---------------------------------------------------------------------------
// Signals the handlers publish (bare). The filter response publishes one
// signal per board status (FibStatusCode) from its table; those that other
// modules name are here.
inline constexpr QSignal FIB_VERSION_SIG = 233;
inline constexpr QSignal FIB_PRESENT_SIG = 235;           // configuration accepted
inline constexpr QSignal FIB_CONFIG_REFUSED_SIG = 236;
inline constexpr QSignal FIB_INPUT_STATUS_SIG = 237;      // every periodic status
// The board asks to open or close a valve.
inline constexpr QSignal FIB_RV3_OPEN_SIG = 238;
inline constexpr QSignal FIB_RV3_CLOSE_SIG = 239;
inline constexpr QSignal FIB_RV1_OPEN_SIG = 240;
inline constexpr QSignal FIB_RV1_CLOSE_SIG = 241;
inline constexpr QSignal FIB_RV4_OPEN_SIG = 242;
inline constexpr QSignal FIB_RV4_CLOSE_SIG = 243;
inline constexpr QSignal FIB_DRAIN_OPEN_SIG = 244;
inline constexpr QSignal FIB_DRAIN_CLOSE_SIG = 245;
inline constexpr QSignal FIB_REQUEST_REFUSED_SIG = 246;   // confirmation other than 1
inline constexpr QSignal FIB_REQUEST_ACCEPTED_SIG = 247;  // confirmation 1
inline constexpr QSignal FIB_FILTER_COMPLETE_SIG = 253;   // status 11
inline constexpr QSignal FIB_BUTTON_REQUEST_SIG = 270;    // prompt event
inline constexpr QSignal FIB_OIL_IN_PAN_VALVES_CLOSED_SIG = 278;  // status 30, valves idle
inline constexpr QSignal FIB_INSERT_PAN_SIG = 284;        // status 26
inline constexpr QSignal FIB_DISPOSING_SIG = 285;         // status 35
inline constexpr QSignal FIB_HEAT_ON_REQ_SIG = 300;       // two-way prompt, choice 1
inline constexpr QSignal FIB_PROMPT_CHOICE_2_SIG = 301;   // choice 2
inline constexpr QSignal FIB_STATUS_39_SIG = 303;
// The reset answers 1, 2 and 8 (304 is also the main supervisor's reset
// request, filtration_signals.h).
inline constexpr QSignal FIB_RESET_ANSWER_2_SIG = 305;
inline constexpr QSignal FIB_RESET_ANSWER_8_SIG = 306;
inline constexpr QSignal FIB_ERROR_STATUS_SIG = 307;      // after each error report
inline constexpr QSignal FIB_FILTER_CHANGE_FILTER_PAD_INIT_SIG = 311;  // status 47
inline constexpr QSignal FIB_BOIL_OUT_ACCEPTED_SIG = 315;  // confirmation 1 with status 49
inline constexpr QSignal FIB_FILTER_CHANGE_FILTER_PAD_LOG_SIG = 387;   // status 62

// Posted (static) by the handlers: to the filter-board object for board
// statuses 53 and 54, to the filtration main machine for statuses 57, 60,
// 59 and 61 and for a pan-switch change, to a vat's deep-clean object for a
// pan-switch change while its stop is requested.
inline constexpr QSignal FIB_CLOSE_DISPOSE_VALVE_SIG = 262;
inline constexpr QSignal FIB_OPEN_DISPOSE_VALVE_SIG = 288;
inline constexpr QSignal FIB_IS_VAT_FULL_SIG = 347;
inline constexpr QSignal FIB_FILLING_AFTER_E41_SIG = 768;
inline constexpr QSignal FIB_IS_VAT_FULL_AFTER_E41_SIG = 769;
inline constexpr QSignal FIB_DEEP_CLEAN_REQUEST_SIG = 386;
inline constexpr QSignal FILTER_PAN_CHANGED_SIG = 737;
inline constexpr QSignal DEEP_CLEAN_PAN_CHANGED_LEFT_SIG = 738;
inline constexpr QSignal DEEP_CLEAN_PAN_CHANGED_RIGHT_SIG = 739;

// ---------------------------------------------------------------------------
// State

// The confirmation byte of the last filter response when it was 3..66 (why
// the board is busy), else 0.
std::uint8_t CAN_FilterConfirmationGet();
// 1 from a filter-board error report that raised a valve error until the
// next error report: the vat manager then raises no drain-valve error of its
// own.
std::uint8_t CAN_FibErrorBlockGet();
// 1 from the filter board's first error report until its reset answer; each
// change sends the filtration availability.
std::uint8_t CAN_FibErrorFlagGet();
// The service menu's filter-board reset: set when this board asks for the
// reset, cleared by the reset answer (which then selects the diagnostics
// target).
void CAN_FibResetRequestedSet();
std::uint8_t CAN_FibResetRequestedGet();
// The fresh-oil reservoir state last acted on (0..3), and whether a vat's
// reservoir error is shown.
std::uint8_t CAN_FibReservoirStateGet();
std::uint8_t CAN_FibReservoirErrorShown(std::uint8_t vat);

// Tests: every flag and remembered value back to its start.
void CAN_fibMessagesReset();

// ---------------------------------------------------------------------------
// Receive handlers (dispatch-table rows)

void CAN_Receive_FIB_Config_Response(const CanRxFrame* frame);    // 0xD
void CAN_Receive_FIB_Version(const CanRxFrame* frame);            // 0xE
void CAN_Receive_FIB_Inputs(const CanRxFrame* frame);             // 0x22
void CAN_Receive_FIB_Valve_Request(const CanRxFrame* frame);      // 0x23
void CAN_Receive_Filter_Response(const CanRxFrame* frame);        // 0x26
void CAN_Receive_FIB_Prompt(const CanRxFrame* frame);             // 0x28
void CAN_Receive_FIB_Two_Way_Prompt(const CanRxFrame* frame);     // 0x32
void CAN_Receive_FIB_ERROR_STATUS_MESSAGE(const CanRxFrame* frame);  // 0x40
void CAN_Receive_FIB_Config_Request(const CanRxFrame* frame);     // 0x42
void CAN_Receive_Filter_Pad(const CanRxFrame* frame);             // 0x43
void CAN_Receive_FIB_Reservoir_Reset(const CanRxFrame* frame);    // 0x44
void CAN_Receive_OIP_Seq(const CanRxFrame* frame);                // 0x45
void CAN_Receive_FIB_Error_Notice(const CanRxFrame* frame);       // 0x46
void CAN_Receive_FIB_Reset_Response(const CanRxFrame* frame);     // 0x10A
