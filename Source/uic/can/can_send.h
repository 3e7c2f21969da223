#pragma once
// Messages sent by this board. Only what the settings store, the product
// library, the screen framework, the valve-interface board and the vat
// managers need so far; completed with the CAN link and its message encoders.

#include <cstdint>

// A mirrored setting changed (0x652): setting id, new and old value. Returns
// the send result.
int CAN_Send_Setting_Changed(std::uint16_t setting_id, std::uint16_t new_value, std::uint16_t old_value);

// Program mode: enter (0) with this board's number and a programming level,
// exit (1) with level 0 sends the exit with the level of the last enter.
int CAN_Send_ProgramMode(std::uint8_t enter_exit, std::uint8_t level);

// Configuration status (0x164): 0 stored or current, 1 refused or different.
int CAN_Send_Config_Status(std::uint8_t value);

// A product's name (0x18D, twelve frames) after it changed.
int CAN_Send_Product_Name(std::uint8_t product);
// A new error-history entry for remote monitoring (0x10D + node): E-number and
// place code (0 left vat, 1 right vat, 2 fryer-wide).
int CAN_Send_Remote_Mon_Error(std::uint8_t e_number, std::uint8_t place);

// An alarm's state for remote monitoring: alarm code, vat, on (1) or off (0).
int CAN_Send_Lon_Alarm_Status(std::uint8_t alarm_code, std::uint8_t vat, std::uint8_t on);
// The valve-board state (0x10C): this board's valve-interface board missing.
int CAN_Send_VIB_E36_ERROR();
// The filter-board reset request (0x109) with its value.
int CAN_Send_FIB_Reset_Req(std::uint8_t value);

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
