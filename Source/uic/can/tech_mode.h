#pragma once
// Technician (system testing) mode. A service tool on the bus puts this board
// into technician mode with the mode request (0x123) and the technician-mode
// key; the board then stops its own work (error manager disabled, vat UI
// machines told, periodic CAN sends stopped, "SYSTEM TESTING" shown) and
// obeys the tool's test commands for the heating-control boards, the valve
// board and the speaker, and answers its queries (0x124..0x149). Commands and
// queries carry a node mask in byte 0 and are ignored unless this board's bit
// is set and it is in technician mode; the version query of a full-vat fryer
// and the mode request itself are the exceptions.
//
// The handlers run in a CAN receive thread, one at a time; the test commands
// only queue requests to the board objects. Leaving the mode switches off
// every test it left running (heat test, V relay, super test).
//
// The key is a setting: the first line of TECH_MODE_KEY_PATH in the install
// root, a number (decimal, or hexadecimal after 0x); without that file the
// factory key. A file that holds no number lets no entry in. The key is
// compared in one place and never traced.

#include "can/can_dispatch.h"

#include <cstdint>

inline constexpr const char* TECH_MODE_KEY_PATH = "/opt/KT2600/tech_mode_key";
inline constexpr std::uint32_t TECH_MODE_KEY_FACTORY = 0x2600A55Au;

// The technician-mode flag: 1 while a service tool holds the board in
// technician mode.
std::uint8_t CAN_techModeGet();
// The low nibble of the last query (0x125) or version query (0x127).
std::uint8_t CAN_techQueryKindGet();
// The running tests: 1 while the heat test, the V-relay test or the super
// test is on.
std::uint8_t CAN_techHeatTestGet();
std::uint8_t CAN_techVRelayTestGet();
std::uint8_t CAN_techSuperTestGet();

// ---------------------------------------------------------------------------
// The answers

int CAN_Send_TECH_MODE_Response_Cmd();                    // 0x124: node + 1, the mode
int CAN_Send_TECH_MODE_Query_Response(std::uint8_t kind);  // 0x126
// 0x128: node + 1, kind, three u16 little-endian: this program's version
// (kind 1), the valve board's (2), the heating-control board's (8), else 0.
int CAN_Send_TECH_MODE_Version_Response(std::uint8_t kind);
int CAN_Send_TECH_MODE_Oil_Level_Response(std::uint8_t vat);  // 0x132: the raw oil-level register
int CAN_Send_TECH_MODE_Drain_Valve_Response();              // 0x136
int CAN_Send_TECH_MODE_Return_Valve_Response();             // 0x138: return valve 1
// 0x149: the vat's oil temperature in whole degrees F, big-endian.
int CAN_Send_TECH_MODE_Temp_Response(std::uint8_t vat);

// ---------------------------------------------------------------------------
// Receive handlers (dispatch-table rows)

void CAN_Receive_TECH_MODE_REQ(const CanRxFrame* frame);            // 0x123
void CAN_Receive_TECH_MODE_QUERY_REQ(const CanRxFrame* frame);      // 0x125
void CAN_Receive_TECH_MODE_VERSION_REQ(const CanRxFrame* frame);    // 0x127
void CAN_Receive_TECH_MODE_OIL_LEVEL_REQ(const CanRxFrame* frame);  // 0x131
void CAN_Receive_TECH_MODE_DRAIN_VALVE_REQ(const CanRxFrame* frame);   // 0x135
void CAN_Receive_TECH_MODE_RETURN_VALVE_REQ(const CanRxFrame* frame);  // 0x137
void CAN_Receive_TECH_MODE_TEMP_REQ(const CanRxFrame* frame);          // 0x139
void CAN_Receive_TECH_MODE_VIB_OUTPUT_REQ(const CanRxFrame* frame);    // 0x13C, 0x13D, 0x145
void CAN_Receive_TECH_MODE_BLOWER_REQ(const CanRxFrame* frame);        // 0x141
void CAN_Receive_TECH_MODE_BEEP_REQ(const CanRxFrame* frame);          // 0x142
void CAN_Receive_TECH_MODE_HEAT_REQ(const CanRxFrame* frame);          // 0x143
void CAN_Receive_TECH_MODE_SETVRELAY_REQ(const CanRxFrame* frame);     // 0x144
void CAN_Receive_TECH_MODE_PROBE_TEMP_REQ(const CanRxFrame* frame);    // 0x14A
void CAN_Receive_TECH_MODE_SUPER_TEST_REQ(const CanRxFrame* frame);    // 0x14C
void CAN_Receive_TECH_MODE_AIF_TEMP_REQ(const CanRxFrame* frame);      // 0x172

// ---------------------------------------------------------------------------
// What the handlers do to the rest of the program. The defaults call each by
// its name; tests put their own in place. Vat states, the boards' readings
// and the valve states are read through can_services.h.

struct TechModeServices {
    void (*show_testing)();       // gSystemTesting_ShowTesting
    void (*show_restart_popup)();  // the restart pop-up over the system-testing screen
    void (*service_mode_enter)();  // CAN_ServiceModeEnter
    void (*periodic_tx_stop)();    // CAN_PeriodicTxStop
    void (*wait_ms)(int ms);       // the oil-level query's wait
    void (*beep)();                // 800 Hz for 333 ms unless muted
    std::uint8_t (*vib_status)();                // VIB_status642Get
    std::uint8_t (*oil_level_raw)(std::uint8_t vat);  // VIB_oibSensorRawGet
    void (*vib_output)(std::uint8_t output, std::uint8_t on);  // VIB_OutputDrive
    void (*v_relay_on)(std::uint8_t vat);   // SIB_VRelay_on: restart with the configuration, V relay on
    void (*v_relay_off)(std::uint8_t vat);  // SIB_VRelay_off
    void (*heat_test)(std::uint8_t vat, std::uint8_t on);  // SIB_techHeatSet
    // V relay with the set point 0 and blower coil 3 on; off: both off.
    void (*relay_and_blower)(std::uint8_t vat, std::uint8_t on);
    // Output coil 0..2 of vat 1's heating-control board.
    void (*super_test_output)(std::uint8_t output, std::uint8_t on);
};
// nullptr: the defaults again.
void CAN_setTechModeServices(const TechModeServices* services);

// Tests: the mode, the query kind and every test flag back to 0.
void CAN_techModeReset();
