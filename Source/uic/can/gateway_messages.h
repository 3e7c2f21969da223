#pragma once
// The gateway and upgrade-coordination messages: what a panel board receives
// from the connectivity gateway (upgrade notices and their end, remote
// configuration and its version check, the gateway's version, status, NTP
// state and cellular identity, data requests, energy saver and vat off), the
// master's bookkeeping of announced upgrades, the menu-upgrade enable flags
// the master hands to the other boards, and the gateway version request. The
// answers are the encoders of can_send.h.
//
// The handlers run in a CAN receive thread, one at a time. The announcement
// state, the enable flags and the remote-configuration flags are atomics: the
// GUI task, the upgrade task and the firmware transfer read them.

#include "can/can_dispatch.h"

#include <cstdint>

inline constexpr std::uint8_t CAN_UI_NODES = 6;

// canSUISwUpgradeFlag: what the gateway announced.
inline constexpr std::uint32_t SUI_UPGRADE_NONE = 0;
inline constexpr std::uint32_t SUI_UPGRADE_SW_AND_MENU = 1;
inline constexpr std::uint32_t SUI_UPGRADE_SW = 2;
inline constexpr std::uint32_t SUI_UPGRADE_MENU = 3;

// u8SwImgPattern bits: the images announced.
inline constexpr std::uint8_t SUI_IMAGE_UIB = 0x01;
inline constexpr std::uint8_t SUI_IMAGE_SIB = 0x02;
inline constexpr std::uint8_t SUI_IMAGE_VIB = 0x04;
inline constexpr std::uint8_t SUI_IMAGE_FIB = 0x08;
inline constexpr std::uint8_t SUI_IMAGE_OQS = 0x20;
inline constexpr std::uint8_t SUI_IMAGE_OQS_SECOND = 0x40;

// Remote-configuration kinds (0x163 byte 1); kind 1 is the configuration
// download that holds the board in service mode.
inline constexpr std::uint8_t REMOTE_CONFIG_KINDS = 4;
inline constexpr std::uint8_t REMOTE_CONFIG_DOWNLOAD = 1;
// The configuration version this board carries (0x165).
inline constexpr std::uint16_t UIB_CONFIG_VERSION = 18;

// ---------------------------------------------------------------------------
// Queries and setters

std::uint32_t CAN_SUISwUpgradeFlagGet();
// 1 while the gateway offers a new menu file / software image.
std::uint8_t CAN_SUINotifyMenuFlagGet();
std::uint8_t CAN_SUINotifySwFlagGet();
std::uint8_t CAN_SUISwImgPatternGet();

// The menu-upgrade enable byte of node 0..5 (0 for any other node).
std::uint8_t CAN_CBRUpgradeSlaveEnableGet(std::uint8_t node);
void CAN_CBRUpgradeSlaveEnableSet(std::uint8_t node, std::uint8_t value);
void CAN_CBRUpgradeSlaveEnableSetAll(std::uint8_t value);
// 1 when any of nodes 1 to 5 has its byte at 1.
std::uint8_t CAN_CBRUpgradeAnySlaveEnabled();

// 1 when this node takes part in a menu upgrade: always unless a remote
// upgrade is set, then this node's enable byte.
int getMenuUpgradeVatStatus();

// 1 while a configuration download (kind 1) holds this board.
std::uint8_t CAN_RemoteConfigModeGet();
// 1 while a remote configuration of kind 0, 2 or 3 runs (0 for other kinds).
std::uint8_t CAN_RemoteConfigFlagGet(std::uint8_t kind);

// Asks the gateway for its versions (0x602, no data); it answers with 0x601.
int CAN_Send_Gateway_Version_Request();

// ---------------------------------------------------------------------------
// Receive handlers (dispatch-table rows)

void CAN_Receive_Gateway_Status(const CanRxFrame* frame);           // 0x600
void CAN_Receive_Gateway_Version(const CanRxFrame* frame);          // 0x601
void CAN_Receive_NTP_Status(const CanRxFrame* frame);               // 0x654
void CAN_Receive_SUI_Upgrade_Notice(const CanRxFrame* frame);       // 0x152
void CAN_Receive_SUI_Upgrade_Files(const CanRxFrame* frame);        // 0x1A2
void CAN_Receive_SUI_Upgrade_Done(const CanRxFrame* frame);         // 0x157
void CAN_Receive_CBRUpgrade_SlaveEnable_Cmd(const CanRxFrame* frame);  // 0x154
void CAN_Receive_Remote_Config(const CanRxFrame* frame);            // 0x163
void CAN_Receive_Config_Version(const CanRxFrame* frame);           // 0x165
void CAN_Receive_Gateway_Info(const CanRxFrame* frame);             // 0x175
void CAN_Receive_Gateway_Params(const CanRxFrame* frame);           // 0x162
void CAN_Receive_Fresh_Oil_Confirm(const CanRxFrame* frame);        // 0x174
void CAN_Receive_Data_Request(const CanRxFrame* frame);             // 0x168
void CAN_Receive_VIB_Status_Request(const CanRxFrame* frame);       // 0x16A, 0x16C, 0x16E
void CAN_Receive_OnTime_Request(const CanRxFrame* frame);           // 0x17E
void CAN_Receive_OQS_Data_Request(const CanRxFrame* frame);         // 0x177
void CAN_Receive_Query_18A(const CanRxFrame* frame);                // 0x18A
void CAN_Receive_Product_Name_Request(const CanRxFrame* frame);     // 0x18C
void CAN_Receive_Energy_Saver_Cmd(const CanRxFrame* frame);         // 0x186
void CAN_Receive_Vat_Off_Cmd(const CanRxFrame* frame);              // 0x188

// ---------------------------------------------------------------------------
// What the handlers do to the rest of the program. The defaults call each by
// its name; tests put their own in place. Vat states and vat-view states are
// read through can_services.h.

struct GatewayServices {
    void (*show_powered_off)(std::uint8_t vat);  // gCookVATSpecific_SetPoweredOff, then a redraw
    void (*energy_saver_enter)(std::uint8_t vat);
    void (*energy_saver_exit)(std::uint8_t vat);
    void (*switch_vat_off)(std::uint8_t vat);
    void (*service_mode_enter)();      // CAN_ServiceModeEnter
    void (*show_configuration)();      // gSystemTesting_ShowConfiguration
    void (*save_all)();                // signal_reset_all_task
    void (*upgrade_origin)(std::uint8_t origin);  // gUsbMenuOperation_SetUpgradeOrigin
};
// nullptr: the defaults again.
void CAN_setGatewayServices(const GatewayServices* services);

// Tests: every flag, the collections of the gateway information and the
// enable bytes back to 0.
void CAN_gatewayMessagesReset();
