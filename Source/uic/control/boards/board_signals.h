#pragma once
// Signals of the RS-485 line: the serial port's events, the Modbus client and
// the board objects it serves. Numbers are program-wide; those that cross
// subsystems keep their fixed values. Signals below qf::kMaxPubSignal can be
// published; the others are only posted.

#include "qf/qf_event.h"

// Heating-control board status events (published, SibStatusEvent).
inline constexpr QSignal SIB_STATUS_HOT_HI_3 = 15;
inline constexpr QSignal SIB_STATUS_HOT_HI_2 = 16;
inline constexpr QSignal SIB_STATUS_HOT_HI_1 = 17;
inline constexpr QSignal SIB_STATUS_HEATING_FAIL = 19;
inline constexpr QSignal SIB_STATUS_IGNITION_LOCKOUT = 20;
inline constexpr QSignal SIB_STATUS_BLOWER_FAIL = 21;
inline constexpr QSignal SIB_STATUS_BLOWER_CFG_FAIL = 22;
inline constexpr QSignal SIB_STATUS_PROBE_FAIL = 23;
inline constexpr QSignal SIB_STATUS_NOT_HEATING = 24;
inline constexpr QSignal SIB_STATUS_BLOWER_SWITCH_FAIL = 25;
inline constexpr QSignal SIB_STATUS_COMM_FAIL = 26;
inline constexpr QSignal SIB_STATUS_TEMPERATURE = 27;
inline constexpr QSignal SIB_STATUS_ATO_PROBE = 28;
inline constexpr QSignal SIB_STATUS_HEAT_RELAY = 29;
inline constexpr QSignal SIB_STATUS_DRAIN = 30;
inline constexpr QSignal SIB_STATUS_INPUT_12 = 31;
inline constexpr QSignal SIB_STATUS_RATE_OF_RISE = 32;
inline constexpr QSignal SIB_STATE_UNCONFIGURED = 33;
inline constexpr QSignal SIB_STATE_BIT2 = 34;
inline constexpr QSignal SIB_STATE_NONE = 35;
inline constexpr QSignal SIB_STATE_BIT3 = 36;
inline constexpr QSignal SIB_STATUS_HOT_HI_1_CLEARED = 37;

// The firmware transfer's own step: the image bytes it asked for are ready.
inline constexpr QSignal FW_CHUNK_READY_SIG = 113;

// Valve-interface board: bare notifications that a valve's status changed
// (229 the drain valve, 230 a return valve) and its failure
// (VibCommFailEvent, once per vat).
inline constexpr QSignal VIB_VALVE_STATUS_SIG = 229;
inline constexpr QSignal VIB_INPUT_STATUS_SIG = 230;
inline constexpr QSignal VIB_STATUS_COMM_FAIL = 232;

// Serial port 1's events to its client.
inline constexpr QSignal UART_RX_SIG = 418;
inline constexpr QSignal UART_TX_DONE_SIG = 419;

// Modbus client: results to the requester (424 is also the client's own
// reply time-out), its time events and the request.
inline constexpr QSignal MBC_REPLY_TIMEOUT = 424;
inline constexpr QSignal MBC_POLL_DELAY_SIG = 425;
inline constexpr QSignal MBC_ERROR_RETURNED = 426;
inline constexpr QSignal MBC_REPLY_OK_SIG = 427;
inline constexpr QSignal MBC_BAD_REPLY_FOUND = 428;
inline constexpr QSignal MBC_REQUEST_SIG = 429;
// A request the client could not carry out (impossible, or no room to wait).
inline constexpr QSignal MBC_REQUEST_CANCELLED = 430;
inline constexpr QSignal MBC_RX_SILENCE_SIG = 432;

// Heating-control board object.
inline constexpr QSignal SIB_POLL_TIMEOUT_SIG = 433;
inline constexpr QSignal SIB_CONFIG_REQ_SIG = 434;
inline constexpr QSignal SIB_CONFIG_DONE_SIG = 435;
inline constexpr QSignal SIB_REQUEST_SIG = 436;
inline constexpr QSignal SIB_REQUEST_DONE_SIG = 437;
inline constexpr QSignal SIB_START_SIG = 439;
inline constexpr QSignal SIB_STOP_SIG = 440;
inline constexpr QSignal SIB_TRANSFER_START_SIG = 441;
inline constexpr QSignal SIB_TRANSFER_TIMEOUT_SIG = 442;
// The image offered for the transfer has no acceptable length
// (SibStatusEvent: the vat).
inline constexpr QSignal SIB_IMAGE_SIZE_BAD_SIG = 445;
inline constexpr QSignal SIB_COMM_FAIL_SIG = 785;

// Valve-interface board object.
inline constexpr QSignal VIB_POLL_TIMEOUT_SIG = 657;
inline constexpr QSignal VIB_CONFIG_REQ_SIG = 658;
inline constexpr QSignal VIB_OUTPUT_REQ_SIG = 659;
inline constexpr QSignal VIB_REQUEST_DONE_SIG = 660;
inline constexpr QSignal VIB_TRANSFER_START_SIG = 661;
inline constexpr QSignal VIB_CONFIG_DONE_SIG = 662;
inline constexpr QSignal VIB_STOP_SIG = 663;
inline constexpr QSignal VIB_TRANSFER_TIMEOUT_SIG = 664;
inline constexpr QSignal VIB_IMAGE_SIZE_BAD_SIG = 666;
inline constexpr QSignal VIB_START_SIG = 668;

// Results of a board firmware transfer to its requester.
inline constexpr QSignal SIB_TRANSFER_DONE_SIG = 727;
inline constexpr QSignal VIB_TRANSFER_DONE_SIG = 728;
inline constexpr QSignal SIB_TRANSFER_FAIL_SIG = 751;
inline constexpr QSignal VIB_TRANSFER_FAIL_SIG = 752;
