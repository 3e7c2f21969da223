#pragma once
// Messages sent by this board. Only what the settings store, the product
// library, the screen framework and the home screen need so far; completed with the CAN link
// and its message encoders.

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

// The menu book command (0x93): MENU_BOOK, COOK_CANCEL and
// DISPLAY_COOKS_REMAINING.
int CAN_Send_Menu_Book_Cmd();
// The oil-in-pan sequence (0x45) for a vat, from the stored E41 record.
int CAN_Send_OIP_Seq_Cmd(std::uint32_t vat);
// Version requests to the boards and to the gateway.
int CAN_Send_Version_Request();
int CAN_Send_Gateway_Version_Request();

// 1 while the gateway offers a new menu file / software image.
std::uint8_t CAN_SUINotifyMenuFlagGet();
std::uint8_t CAN_SUINotifySwFlagGet();
// The filter-board error flag: set by the filter board's error status
// message, cleared by its reset answer.
std::uint8_t CAN_FibErrorFlagGet();
