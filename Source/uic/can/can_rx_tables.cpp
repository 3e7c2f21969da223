/*
 * Ties each CAN id the board receives to its handler and a data length, as constant tables that
 * the receive side looks up. The ids are split into three tables: ordinary messages, the firmware
 * transfer and the blob transfer. The split matters because frames of the main table are dropped
 * while a firmware transfer between panel boards runs, so a message needed during the transfer
 * cannot live there. No id appears in more than one row across the three tables, and a new row has
 * to keep that. CAN_RxTables() hands out all three together.
 */
#include "can/can_rx_tables.h"

#include "can/blob_transfer.h"
#include "can/fib_messages.h"
#include "can/firmware_transfer.h"
#include "can/gateway_messages.h"
#include "can/oqs_messages.h"
#include "can/panel_messages.h"
#include "can/settings_messages.h"
#include "can/tech_mode.h"

namespace {

// Rows whose message module has not landed yet point here.
constexpr CanRxHandler U = CAN_Receive_Unassigned;
// Every message of the settings table.
constexpr CanRxHandler S = CAN_Receive_Settings_Cmd;
// The answers of the firmware transfer, one handler per kind.
constexpr CanRxHandler FT_RESP = CAN_Receive_FT_InitResponse;
// Serves 0x208 and 0x401 with 8 bytes and 0x209 to 0x20D with 3. A handler is given nothing but
// the frame, so the frame's id is what tells these answers apart.
constexpr CanRxHandler FT_SACK = CAN_Receive_FT_StartAck;
// Serves 0x211 and 0x402 with 8 bytes, and 0x212 to 0x216 with 5.
constexpr CanRxHandler FT_BACK = CAN_Receive_FT_BlockAck;
// Serves 0x218 and 0x403 with 8 bytes, and 0x219 to 0x21D with 3.
constexpr CanRxHandler FT_EACK = CAN_Receive_FT_EndAck;

// A row holds the id, the handler and the data length: 0x00D goes to
// CAN_Receive_FIB_Config_Response with 2 bytes, and 0x168 carries no data at all. Ids rise within
// a group but not over the whole table, as the filter board's rows end at 0x10A and the next group
// starts at 0x001, so a binary search would need the rows sorted first. Several ids may share a
// handler: 0x01B to 0x020 all go to CAN_Receive_Frypot_Status, and S takes messages of 1 to 8
// bytes.
constexpr auto MAIN_ROWS = std::to_array<CanRxTableRow>({
    // Filter board
    {0x00D, CAN_Receive_FIB_Config_Response, 2}, {0x00E, CAN_Receive_FIB_Version, 8},
    {0x022, CAN_Receive_FIB_Inputs, 4}, {0x023, CAN_Receive_FIB_Valve_Request, 6},
    {0x026, CAN_Receive_Filter_Response, 6}, {0x028, CAN_Receive_FIB_Prompt, 2},
    {0x032, CAN_Receive_FIB_Two_Way_Prompt, 3}, {0x040, CAN_Receive_FIB_ERROR_STATUS_MESSAGE, 3},
    {0x042, CAN_Receive_FIB_Config_Request, 1}, {0x043, CAN_Receive_Filter_Pad, 1},
    {0x044, CAN_Receive_FIB_Reservoir_Reset, 2}, {0x045, CAN_Receive_OIP_Seq, 6},
    {0x046, CAN_Receive_FIB_Error_Notice, 3}, {0x10A, CAN_Receive_FIB_Reset_Response, 2},
    // Other panel boards
    {0x001, CAN_Received_SYSTEM_CNFG1, 4}, {0x002, CAN_Received_SYSTEM_CNFG2, 4},
    {0x003, CAN_Received_SYSTEM_CNFG3, 4}, {0x004, CAN_Received_SYSTEM_CNFG4, 4},
    {0x005, CAN_Received_SYSTEM_CNFG5, 4}, {0x006, CAN_Received_SYSTEM_CNFG6, 4},
    {0x01B, CAN_Receive_Frypot_Status, 8}, {0x01C, CAN_Receive_Frypot_Status, 8},
    {0x01D, CAN_Receive_Frypot_Status, 8}, {0x01E, CAN_Receive_Frypot_Status, 8},
    {0x01F, CAN_Receive_Frypot_Status, 8}, {0x020, CAN_Receive_Frypot_Status, 8},
    {0x027, CAN_Received_Date_Time_Status_Cmd, 7}, {0x02E, CAN_Receive_System_Settings_Cmd, 8},
    {0x039, CAN_Receive_UI_Startup_Cmd, 1}, {0x10B, CAN_Receive_Language_Cmd, 2},
    {0x10C, CAN_Receive_VIB_E36_ERROR, 2}, {0x160, CAN_Receive_Access_Code, 8},
    {0x161, CAN_Receive_DST_Settings, 5}, {0x162, CAN_Receive_Gateway_Params, 5},
    {0x171, CAN_Receive_E64_Error_Clear, 1}, {0x174, CAN_Receive_Fresh_Oil_Confirm, 1}, {0x19D, CAN_Receive_FrypotStatusRequest, 8}, {0x19E, CAN_Receive_FrypotResponseMessage, 8},
    {0x19F, CAN_Receive_RotateOilValveRequest, 8}, {0x1A4, CAN_Receive_AF_CFP_Reset_Req, 1},
    // Gateway
    {0x152, CAN_Receive_SUI_Upgrade_Notice, 1}, {0x154, CAN_Receive_CBRUpgrade_SlaveEnable_Cmd, 6},
    {0x157, CAN_Receive_SUI_Upgrade_Done, 1}, {0x163, CAN_Receive_Remote_Config, 2},
    {0x165, CAN_Receive_Config_Version, 2}, {0x168, CAN_Receive_Data_Request, 0},
    {0x16A, CAN_Receive_VIB_Status_Request, 1}, {0x16C, CAN_Receive_VIB_Status_Request, 1},
    {0x16E, CAN_Receive_VIB_Status_Request, 1}, {0x175, CAN_Receive_Gateway_Info, 7},
    {0x177, CAN_Receive_OQS_Data_Request, 1}, {0x17E, CAN_Receive_OnTime_Request, 1},
    {0x186, CAN_Receive_Energy_Saver_Cmd, 3}, {0x188, CAN_Receive_Vat_Off_Cmd, 2},
    {0x18A, CAN_Receive_Query_18A, 1}, {0x18C, CAN_Receive_Product_Name_Request, 2},
    {0x1A2, CAN_Receive_SUI_Upgrade_Files, 2}, {0x600, CAN_Receive_Gateway_Status, 1},
    {0x601, CAN_Receive_Gateway_Version, 8}, {0x654, CAN_Receive_NTP_Status, 2},
    // Technician mode
    {0x123, CAN_Receive_TECH_MODE_REQ, 5}, {0x125, CAN_Receive_TECH_MODE_QUERY_REQ, 2},
    {0x127, CAN_Receive_TECH_MODE_VERSION_REQ, 2}, {0x131, CAN_Receive_TECH_MODE_OIL_LEVEL_REQ, 2},
    {0x135, CAN_Receive_TECH_MODE_DRAIN_VALVE_REQ, 2}, {0x137, CAN_Receive_TECH_MODE_RETURN_VALVE_REQ, 2},
    {0x139, CAN_Receive_TECH_MODE_TEMP_REQ, 2}, {0x13C, CAN_Receive_TECH_MODE_VIB_OUTPUT_REQ, 3},
    {0x13D, CAN_Receive_TECH_MODE_VIB_OUTPUT_REQ, 3}, {0x141, CAN_Receive_TECH_MODE_BLOWER_REQ, 3},
    {0x142, CAN_Receive_TECH_MODE_BEEP_REQ, 2}, {0x143, CAN_Receive_TECH_MODE_HEAT_REQ, 3},
    {0x144, CAN_Receive_TECH_MODE_SETVRELAY_REQ, 3}, {0x145, CAN_Receive_TECH_MODE_VIB_OUTPUT_REQ, 3},
    {0x14A, CAN_Receive_TECH_MODE_PROBE_TEMP_REQ, 2}, {0x14C, CAN_Receive_TECH_MODE_SUPER_TEST_REQ, 3},
    {0x172, CAN_Receive_TECH_MODE_AIF_TEMP_REQ, 2},
    // Settings: the settings table's messages, the slots, the recipes and the transfer
    {0x070, S, 2}, {0x072, S, 3}, {0x075, S, 2}, {0x076, S, 1}, {0x077, S, 1}, {0x078, S, 1}, {0x079, S, 1},
    {0x07A, S, 1}, {0x07B, CAN_Receive_Filter_Off_Time_Slot_Cmd, 5}, {0x087, S, 3}, {0x08A, S, 5},
    {0x08D, S, 1}, {0x08E, S, 4}, {0x092, S, 1}, {0x093, S, 3}, {0x094, CAN_Receive_AutoMenu_Change_Cmd, 4},
    {0x09C, S, 1}, {0x09D, S, 1}, {0x09E, S, 1}, {0x09F, S, 2}, {0x0A1, S, 1},
    {0x0A2, CAN_Receive_Settings_Transfer_Count, 1}, {0x0A3, CAN_Receive_Settings_Upgrade_Ack_Cmd, 2},
    {0x0A4, CAN_Receive_Settings_Sync_End, 1}, {0x0A5, S, 1}, {0x150, S, 8}, {0x151, S, 2}, {0x166, S, 1},
    {0x167, S, 8}, {0x170, S, 1}, {0x19C, S, 8}, {0x1A0, S, 8}, {0x1B0, S, 8},
    // Oil-quality sensor
    {0x060, CAN_Receive_OQS_Reading, 8}, {0x061, CAN_Receive_OQS_OilLife, 8}, {0x14F, CAN_Receive_OQS_Settings, 8},
    {0x15F, CAN_Receive_OQS_Settings_Request, 8}, {0x199, CAN_Receive_OQS_Sensor_Reset, 1},
    {0x500, CAN_Receive_OQS_Version, 5}, {0x510, CAN_Receive_OQS_Identification, 8},
    {0x530, CAN_Receive_OQS_Oil_Type, 8},
});
// The row count is deduced from the list, while the size of the public array is a separate
// constant. Adding or removing a row without changing that constant stops the build here.
static_assert(MAIN_ROWS.size() == CAN_RX_TABLE_ROWS);

// Matched on id alone; the lengths are the messages' usual ones.
constexpr auto FT_ROWS = std::to_array<CanRxTableRow>({
    {0x200, GlobalFWUpdateCommand_Rx, 2}, {0x201, FT_RESP, 8}, {0x202, FT_RESP, 6}, {0x203, FT_RESP, 6},
    {0x204, FT_RESP, 6}, {0x205, FT_RESP, 6}, {0x206, FT_RESP, 6}, {0x207, CAN_Receive_FT_StartCmd, 6},
    {0x208, FT_SACK, 8}, {0x209, FT_SACK, 3}, {0x20A, FT_SACK, 3}, {0x20B, FT_SACK, 3}, {0x20C, FT_SACK, 3},
    {0x20D, FT_SACK, 3}, {0x20E, CAN_Receive_FT_BlockHeader, 4}, {0x20F, CAN_Receive_FT_BlockData, 8},
    {0x210, CAN_Receive_FT_BlockEnd, 4}, {0x211, FT_BACK, 8}, {0x212, FT_BACK, 5}, {0x213, FT_BACK, 5},
    {0x214, FT_BACK, 5}, {0x215, FT_BACK, 5}, {0x216, FT_BACK, 5}, {0x217, CAN_Receive_FT_ImageEnd, 2},
    {0x218, FT_EACK, 8}, {0x219, FT_EACK, 3}, {0x21A, FT_EACK, 3}, {0x21B, FT_EACK, 3}, {0x21C, FT_EACK, 3},
    {0x21D, FT_EACK, 3}, {0x21E, CAN_Receive_FT_AllImagesEnd, 1}, {0x21F, CAN_Receive_FT_Progress, 1},
    {0x400, FT_RESP, 8}, {0x401, FT_SACK, 8}, {0x402, FT_BACK, 8}, {0x403, FT_EACK, 8},
});
// Ids 0x200 to 0x21F without a gap make 32 rows, and 0x400 to 0x403 bring the total to 36.
static_assert(FT_ROWS.size() == CAN_FT_RX_TABLE_ROWS);

// Matched on id alone. 0x256 and 0x279 share one handler, as do 0x264 and
// 0x27A, and 0x26B and 0x27B.
constexpr auto BLOB_ROWS = std::to_array<CanRxTableRow>({
    {0x240, CAN_Receive_Blob_StatusRequest, 0}, {0x253, CAN_Receive_Blob_Identify, 0},
    {0x255, CAN_Receive_Blob_VatLibRequest, 1}, {0x256, CAN_Receive_Blob_Announce, 2},
    {0x25D, CAN_Receive_Blob_Cts, 2}, {0x264, CAN_Receive_Blob_Data, 8}, {0x26B, CAN_Receive_Blob_Crc, 2},
    {0x272, CAN_Receive_Blob_Ack, 1}, {0x279, CAN_Receive_Blob_Announce, 2}, {0x27A, CAN_Receive_Blob_Data, 8},
    {0x27B, CAN_Receive_Blob_Crc, 2},
});
// Eleven rows for eight handlers, because three handlers are entered under two ids each.
static_assert(BLOB_ROWS.size() == CAN_BLOB_RX_TABLE_ROWS);

}  // namespace

void CAN_Receive_Unassigned(const CanRxFrame* /*frame*/) {}

// The public tables are copies of the constant lists above. They are filled at compile time, so
// they are complete before any constructor or thread runs, and being const they can be read from
// several threads without a lock.
const std::array<CanRxTableRow, CAN_RX_TABLE_ROWS> CanRxTable = MAIN_ROWS;
const std::array<CanRxTableRow, CAN_FT_RX_TABLE_ROWS> CanFtRxTable = FT_ROWS;
const std::array<CanRxTableRow, CAN_BLOB_RX_TABLE_ROWS> CanBlobRxTable = BLOB_ROWS;

// Gives access to the three tables through one object, whose reference stays valid until the
// program ends.
const CanRxTables& CAN_RxTables()
{
    // Built at the first call; C++ makes other threads calling at that moment wait until it is
    // done. The initialisers go by position: main, firmware transfer, blob.
    static const CanRxTables tables{CanRxTable, CanFtRxTable, CanBlobRxTable};
    return tables;
}
