#pragma once
// The messages this board sends to the other panel boards, the filter board,
// the gateway and the oil-quality sensor: one encoder per message. Each reads
// what it needs (arguments, parameters, the getters of other subsystems
// through can_services.h), fills a frame and hands it to CAN_Send, without
// waiting for an answer. Each returns the result of CAN_Send (0 written); an
// encoder that sends nothing returns 0. "node" is this board's node number
// (UI_NODE_ID, read at each call), "bit" 1 << node (0 for a node above 7),
// the "vat code" 2 on a full-vat fryer and the vat 0 or 1 on a split fryer.
// Callable from any thread.

#include <cstdint>

// ---------------------------------------------------------------------------
// Settings and configuration

int CAN_Send_Volume_Tone_Cmd(std::uint8_t volume, std::uint8_t tone);                           // 0x70
int CAN_Send_Filter_Prompt_Cmd(std::uint8_t a, std::uint8_t b, std::uint8_t c);                  // 0x72
int CAN_Send_Filter_Lockout_Setting_Cmd(std::uint8_t a, std::uint8_t b);                         // 0x75
int CAN_Send_Skipped_Filter_Type_Cmd(std::uint8_t a);                                            // 0x77
int CAN_Send_Filter_Off_Time_Cmd(std::uint8_t a);                                                // 0x7A
int CAN_Send_Filter_Off_Time_Slot_Cmd(std::uint8_t slot, std::uint8_t start_hours, std::uint8_t start_minutes,
                                      std::uint8_t end_hours, std::uint8_t end_minutes);          // 0x7B
int CAN_Send_Nightly_Filter_Cmd(std::uint8_t a, std::uint8_t b, std::uint8_t c);                 // 0x87
// Enable, then set point and idle minutes big-endian.
int CAN_Send_Energy_Saving_Cmd(std::uint8_t enable, std::uint16_t set_point, std::uint16_t idle_minutes);  // 0x8A
int CAN_Send_Lane_Assignment_Cmd(std::uint8_t a);                                                // 0x8D
int CAN_Send_Alarm_Settings_Cmd(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);  // 0x8E
int CAN_Send_Basket_Lift_Cmd(std::uint8_t a);                                                    // 0x92
int CAN_Send_Menu_Book_Cmd();                                                                    // 0x93
int CAN_Send_AutoMenu_Change_Cmd(std::uint8_t recipe, std::uint8_t on_off, std::uint8_t hours,
                                 std::uint8_t minutes);                                          // 0x94
int CAN_Send_ATO_Enable_Cmd(std::uint8_t a);                                                     // 0x9C
int CAN_Send_Low_Temp_Alarm_Cmd(std::uint8_t a);                                                 // 0x9D
int CAN_Send_Sediment_Tray_Cmd(std::uint8_t a);                                                  // 0x9E
int CAN_Send_Temperature_Display_Cmd(std::uint8_t a, std::uint8_t b);                            // 0x9F
int CAN_Send_Customer_Type_Cmd(std::uint8_t a);                                                  // 0xA1
int CAN_Send_Bypass_Button_Cmd(std::uint8_t a);                                                  // 0xA5

// Steps of a counted settings burst (0xA2): start sets the settings-transfer
// lock (NVM_flushLock), end clears it.
inline constexpr std::uint8_t SETTINGS_TRANSFER_START = 0;
inline constexpr std::uint8_t SETTINGS_TRANSFER_NEXT = 1;
inline constexpr std::uint8_t SETTINGS_TRANSFER_END = 2;
int CAN_Send_Settings_Transfer_Count(std::uint8_t step);
int CAN_Send_Settings_Upgrade_Ack_Cmd();  // 0xA3: node, the received transfer count
int CAN_Send_Settings_Sync_End();         // 0xA4: node

int CAN_Send_ODFlowRate_AIFDelayTimer();            // 0x150
int CAN_Send_DemoMode_Enable_Cmd(std::uint8_t enable);  // 0x151
int CAN_Send_BlowerType_Cmd();                      // 0x166
int CAN_Send_FilterTimeSettings_Cmd();              // 0x167
int CAN_Send_ScreenSaverTimer_Cmd();                // 0x170
int CAN_Send_OilRotationSettings();                 // 0x19C
// 0x1A0, then the cooks-to-filter message and the fryer-type message.
int CAN_Send_FilterTimePart2Param_Cmd();
int CAN_Send_CleanScreenSettings_Cmd();  // 0x1B0
int CAN_Send_OQS_Settings_Cmd();         // 0x14F
int CAN_Send_DST_Settings();             // 0x161
// The access code of level 0..3 (parameters 70, 71, 68, 78) as packed decimal
// digits (0x160). The peers expect the digits in clear; they are never logged.
int CAN_Send_Access_Code(std::uint8_t level);
int CAN_Send_Cooks_To_Filter(std::uint16_t count);  // 0x74
// A mirrored setting changed (0x652): setting id, new and old value.
int CAN_Send_Setting_Changed(std::uint16_t setting_id, std::uint16_t new_value, std::uint16_t old_value);

// ---------------------------------------------------------------------------
// Status and events

// This board's vat states and readiness (0x1B + node), every second.
int CAN_Send_Frypot_Status();
// 1 when an automatic quick filtration is due on this board, else 0.
std::uint8_t CAN_quickFilterDueGet();
int CAN_Send_Vat_Statistics(std::uint8_t vat);  // 0x24D + node
// An alarm of a vat changed (0x241 + node): code 0 clears the vat's mask,
// 4..7 set or clear bit code - 3, 8 sends the mask unchanged, any other code
// sets or clears bit 0.
int CAN_Send_Lon_Alarm_Status(std::uint8_t alarm_code, std::uint8_t vat, std::uint8_t on);
// The alarm code of a vat's recovery fault.
inline constexpr std::uint8_t ALARM_RECOVERY_FAULT = 7;
// A new error-history entry for remote monitoring (0x10D + node): E-number and
// place code (0 left vat, 1 right vat, 2 fryer-wide).
int CAN_Send_Remote_Mon_Error(std::uint8_t e_number, std::uint8_t place);

// A lane's cook event, as the cook slots and lanes report it.
struct CookStatusRecord {
    std::uint32_t vat = 0;
    std::uint8_t lane = 0;
    std::uint8_t status = 0;
    std::uint8_t product = 0;
    std::uint8_t spare = 0;
    std::uint32_t time = 0;  // low 16 bits: seconds
    std::uint16_t max_temp = 0;
    std::uint16_t min_temp = 0;
    std::uint16_t start_temp = 0;
    std::uint16_t current_temp = 0;  // whole degrees F
};
int CAN_Send_Cook_Status(const CookStatusRecord* record);  // 0x18F then 0x190
// A product's 58-byte name in twelve frames (0x18D).
int CAN_Send_Product_Name(std::uint8_t product);
int CAN_Send_Recipe_Change_Alert(std::uint8_t a, std::uint8_t b, std::uint16_t c, std::uint16_t d);  // 0x198
int CAN_Send_OilLife_Dates();           // 0x300 + node
int CAN_Send_OilLife_Counters_Right();  // 0x306 + node
int CAN_Send_OilLife_Counters_Left();   // 0x312 + node
int CAN_Send_Misc_OnTime();             // 0x180 + node
int CAN_Send_oqs_data();                // 0x178 + node
int CAN_Send_Recovery_Fault_Count(std::uint8_t vat);  // 0x19A
int CAN_Send_Smart_Filter_State(std::uint8_t state);  // 0x193
// Deep-clean progress in the filter board's status format (0x26, 5 bytes).
int CAN_Send_Filter_Response(std::uint8_t status, std::uint16_t value);
int CAN_Send_OIP_Seq_Cmd(std::uint8_t vat_flag);                      // 0x45
int CAN_Send_OIP_Clear(std::uint8_t vat);                             // 0x45
int CAN_Send_Solution_Removed(std::uint8_t vat, std::uint8_t value);  // 0x45
int CAN_Send_Duplicate_Unit_Cmd();                                    // 0x42
int CAN_Send_FIB_Status_Request(std::uint8_t value);                  // 0x1E0
int CAN_Send_E64_Error_Clear(std::uint8_t value);                     // 0x171
int CAN_Send_E83_Reset_Request();                                     // 0x194
int CAN_Send_CFP_Reset_Cmd();                                         // 0x196
int CAN_Send_AF_CFP_Reset_Req(std::uint8_t value);                    // 0x1A4
int CAN_Send_OQS_Sensor_Reset(std::uint8_t value);                    // 0x199
// 0x522 + 2 x node; a node other than 0 sends only while the oil-type
// screen's selection with the sensor is active.
int CAN_Send_OQS_Request(std::uint8_t command);
int CAN_Send_FrypotStatusRequest(std::uint8_t frypot);  // 0x19D
int CAN_Send_FrypotResponse(std::uint8_t frypot);       // 0x19E
int CAN_Send_RotateOilValveRequest(std::uint8_t type, std::uint8_t a, std::uint8_t b);  // 0x19F
int CAN_Send_Access_Level_Login();      // 0x254, no data
int CAN_Send_Lane_Assignment_Status();  // 0x1A3
int CAN_Send_NTP_Status();              // 0x654
int CAN_Send_Gateway_Data_Request();    // 0x603
int CAN_Send_Probe_Temp_Response(std::uint8_t vat);  // 0x14B
int CAN_Send_AIF_Temp_Response(std::uint8_t vat);    // 0x173
int CAN_Send_Data_Request_Ack();                     // 0x169
// Status byte 0, 1 or 2 of the valve-interface board (0x16B, 0x16D, 0x16F).
int CAN_Send_VIB_Status_Byte(std::uint8_t n);
int CAN_Send_Energy_Saver_Ack(std::uint8_t vat, std::uint8_t value);  // 0x187
int CAN_Send_Vat_Off_Ack(std::uint8_t vat, std::uint8_t value);       // 0x189
int CAN_Send_Query_18A_Ack();                                         // 0x18B

// ---------------------------------------------------------------------------
// Upgrade, mode and start-up

int CAN_Send_UI_Reboot_Cmd(std::uint8_t value);  // 0x195
// Configuration status (0x164): 0 accepted or current, 1 refused or different.
int CAN_Send_Config_Status(std::uint8_t value);
int CAN_Send_Upgrade_Cmd_To_SUI(std::uint8_t kind);  // 0x153
int CAN_Send_CBRUpgrade_SlaveEnable_Cmd();           // 0x154
int CAN_Send_Ack_To_SUI(std::uint8_t value);         // 0x155
int Send_SwComplete_Ack_To_SUI(std::uint8_t image_code, std::uint8_t error_code);  // 0x156
int CAN_Send_File_Event_To_SUI(std::uint8_t file_type, std::uint8_t error_type, std::uint8_t event_type);  // 0x650
// (0, level) enters programming at a level; (1, 0) sends the exit with the
// level remembered, when one is; any other pair sends nothing (0x651).
int CAN_Send_ProgramMode(std::uint8_t enter_exit, std::uint8_t level);
int CAN_Send_Fryer_Type_Message();  // 0x653

// ---------------------------------------------------------------------------
// Between the panel boards: configuration, date and time, shared settings and
// the per-second status

// Sets CONFIG_ID_SENT to node + 1, sends node + 1 (0x1..0x6) then 0x1D0.
int CAN_Send_System_Config_Cmd();
int CAN_Send_Commission_Date();      // 0x340, master only
int CAN_Send_Time_SinceATO_Event();  // 0x341
int CAN_Send_Filtration_Availibility();  // 0x342
int CAN_Send_UI_Startup_Cmd();       // 0x39 to the master
// The clock's date and time (0x27), then the oil-quality sensor's age check,
// the reading check and the oil-life update.
int CAN_Send_Date_Time_Status_Cmd();
int CAN_Send_System_Settings_Cmd();  // 0x2E
int CAN_Send_Language_Cmd();         // 0x10B
int CAN_Send_VIB_E36_ERROR();        // 0x10C
int CAN_Send_Temperatures();         // 0xF + node
int CAN_Send_AIF_Temperatures();     // 0x15 + node
int CAN_Send_VatLib_Status();        // 0x33 + node

// ---------------------------------------------------------------------------
// Filter board. Its answers are handled in fib_messages.h.

// A filter request (0x25): the node mask (the left-vat bit for vat 0 of a
// split fryer), the request type, its value and an extra byte.
int CAN_Send_FILTER_REQ_Cmd(std::uint8_t request, std::uint8_t value, std::uint8_t extra, std::uint8_t vat);
// The operator's answer to the board (0x29): the mask bits shifted to the
// node, the response (1 confirm, 2 cancel) and an extra value, both
// little-endian 16 bits.
inline constexpr std::uint16_t FILTER_RESPONSE_CONFIRM = 1;
inline constexpr std::uint16_t FILTER_RESPONSE_CANCEL = 2;
int CAN_Send_FILTER_RESP_Cmd(std::uint8_t mask_bits, std::uint16_t response, std::uint16_t extra);
// Manual filtration (0x105): the node mask (as the filter request), command 1
// in bits 0..3 and command 2 in bits 4..7 of byte 1, commands 3 and 4 (0 off
// or closed, 1 on or open, 4 unchanged).
int CAN_Send_Manual_Filter_Cmd(std::uint8_t vat, std::uint8_t command1, std::uint8_t command2, std::uint8_t command3,
                               std::uint8_t command4);
int CAN_Send_FIB_Reset_Req(std::uint8_t value);  // 0x109
// The filter board's version request (0x2A); the board answers with 0xE.
int CAN_Send_Version_Request();
int CAN_Send_Filter_Pad_Time_Cmd();              // 0x43
int CAN_Send_FIB_Output_Cmd(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d);  // 0x21
// The valve positions (0x24); also tells the valve-control object each valve
// reported closed or open.
int CAN_Send_Valve_Status(std::uint8_t mask_bits);
int CAN_Send_OIB_Sensor_Status(std::uint8_t vat);  // 0x31
