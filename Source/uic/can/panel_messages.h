#pragma once
// Messages between the panel boards (nodes 0 to 5, node 0 the master): the
// receiving side of the system configuration, frypot status, date and time,
// system settings, languages, valve-board state, access codes, daylight
// saving, E64 clear and the frypot queries, and what a board keeps of them.
// The encoders are in can_send.h.
//
// The handlers run in a CAN receive thread. The frypot tables are bytes that
// the receive thread writes and the GUI task and the upgrade code read (and
// the GUI task clears) without a lock.

#include "can/can_dispatch.h"

#include <array>
#include <cstdint>

inline constexpr std::uint8_t CAN_FRYPOTS = 6;
inline constexpr std::uint8_t CAN_FRYPOT_STATUS_BYTES = 4;

// Queries.
// On the master: 1 when any byte of the frypot status table is non-zero or
// either local vat's state is; 0 on every other board.
int CAN_isFryerBusy();
// 1 when any byte of the frypot status table is 6, 8 or 9, either local vat
// is in state 8 or 9, or a filtration runs on this board.
int CAN_anyFrypotBlocking();
// Empties the frypot status table (the GUI task, every 5 s), so that a node
// that stops reporting drops out.
void CAN_FrypotStatusClear();
// The presence byte of frypot 0..5: 1 once its system configuration arrived.
std::uint8_t CAN_FryerActiveFrypotGet(std::uint8_t frypot);
// Marks a frypot present (1) or not; a frypot above 5 is ignored.
void CAN_FryerActiveFrypotSet(std::uint8_t frypot, std::uint8_t present);
// The last frypot status bytes 0..3 of node 0..5 (zeros for another node).
std::array<std::uint8_t, CAN_FRYPOT_STATUS_BYTES> CAN_FrypotStatusGet(std::uint8_t node);
// The last frypot response addressed to this board.
std::uint8_t CAN_FrypotResponseGet();
void CAN_FrypotResponseClear();

// Receive handlers (dispatch-table rows).
void CAN_Received_SYSTEM_CNFG1(const CanRxFrame* frame);
void CAN_Received_SYSTEM_CNFG2(const CanRxFrame* frame);
void CAN_Received_SYSTEM_CNFG3(const CanRxFrame* frame);
void CAN_Received_SYSTEM_CNFG4(const CanRxFrame* frame);
void CAN_Received_SYSTEM_CNFG5(const CanRxFrame* frame);
void CAN_Received_SYSTEM_CNFG6(const CanRxFrame* frame);
void CAN_Receive_Frypot_Status(const CanRxFrame* frame);       // 0x1B + node
void CAN_Received_Date_Time_Status_Cmd(const CanRxFrame* frame);  // 0x27
void CAN_Receive_System_Settings_Cmd(const CanRxFrame* frame);  // 0x2E
void CAN_Receive_UI_Startup_Cmd(const CanRxFrame* frame);       // 0x39
void CAN_Receive_Language_Cmd(const CanRxFrame* frame);         // 0x10B
void CAN_Receive_VIB_E36_ERROR(const CanRxFrame* frame);        // 0x10C
void CAN_Receive_Access_Code(const CanRxFrame* frame);          // 0x160
void CAN_Receive_DST_Settings(const CanRxFrame* frame);         // 0x161
void CAN_Receive_E64_Error_Clear(const CanRxFrame* frame);      // 0x171
void CAN_Receive_FrypotStatusRequest(const CanRxFrame* frame);  // 0x19D
void CAN_Receive_FrypotResponseMessage(const CanRxFrame* frame);  // 0x19E
void CAN_Receive_RotateOilValveRequest(const CanRxFrame* frame);  // 0x19F
void CAN_Receive_AF_CFP_Reset_Req(const CanRxFrame* frame);     // 0x1A4

// Tests: forgets the presence and status tables and the frypot response.
void CAN_panelMessagesReset();
