#pragma once
// The component check (73): a technician switches each actuator of the fryer
// by hand and watches its state, on two pages of controls made from one
// table. Commands go through the glue's component-check command and every
// action is also posted to the filtration main machine. On leaving, every
// valve is driven closed before the return screen opens. GUI task, apart
// from the request-pending flag and the close timer, which the filtration
// machine reads.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

// Widget ids of the controls and the arrows.
inline constexpr int CC_FILTER_PUMP_ID = 2825;
inline constexpr int CC_ATO_PUMP_ID = 2834;
inline constexpr int CC_JIB_PUMP_ID = 2826;
inline constexpr int CC_HEAT_RELAY_ID = 2827;
inline constexpr int CC_LATCH_RELAY_ID = 2828;
inline constexpr int CC_BLOWER_RELAY_ID = 2829;
inline constexpr int CC_OIL_SENSOR_ID = 2830;
inline constexpr int CC_JIB_RESET_ID = 2838;
inline constexpr int CC_WASTE_TANK_ID = 2839;
inline constexpr int CC_BULK_SOLENOID_ID = 2833;
inline constexpr int CC_DISPOSE_VALVE_ID = 2837;
inline constexpr int CC_DRAIN_VALVE_ID = 2831;
inline constexpr int CC_RETURN_VALVE_ID = 2832;
inline constexpr int CC_LEFT_RETURN_ID = 3189;
inline constexpr int CC_RIGHT_RETURN_ID = 3190;
inline constexpr int CC_BASKET_LEFT_ID = 3019;
inline constexpr int CC_BASKET_RIGHT_ID = 3018;
inline constexpr int CC_BASKET_BOTH_ID = 3020;
inline constexpr int CC_WASTE_VALVE_ID = 3199;
inline constexpr int CC_DOWN_ID = 2835;
inline constexpr int CC_UP_ID = 2836;

// Full access (all vats off) and the vat under check (0 none), set by the
// glue and the keypad before the screen opens.
void gComponentCheck_SetFullAccess(std::uint8_t value);
std::uint8_t gComponentCheck_GetFullAccess();
void gComponentCheck_SetVat(std::uint32_t vat);
std::uint32_t gComponentCheck_GetVat();

// Reads the component states the screen shows (filter-board values, valves,
// heat relay, oil sensor).
void gComponentCheck_ReadStatus();
// Sets every status text and face from the states and redraws.
void gComponentCheck_RefreshTexts();
// Swaps page 1 and page 2.
void gComponentCheck_SetSkipList();
// Deletes the control windows (the next draw makes them again).
void gComponentCheck_DeleteButtonWindows();
// The screen the check leaves for once its valves are closed.
void gComponentCheck_SetReturnScreen(std::uint32_t screen);
std::uint32_t gComponentCheck_GetReturnScreen();
// Leaves: at once when every valve is closed, else after driving them closed
// (popup "DRIVING VALVES..." for 24 s).
void gComponentCheck_CloseAllValvesAndExit();
// The close timer's slot while the exit is in progress, else 0.
std::uint8_t gComponentCheck_GetCloseTimer();
// 1 while a component-check request waits for the filtration machine.
void gComponentCheck_SetRequestPending(std::uint8_t pending);
std::uint8_t gComponentCheck_IsRequestPending();

// Command entry points of the filtration machine (through the glue).
void gComponentCheck_SendCmd(std::uint32_t command);
void gComponentCheck_SendOffCmd2();
void gComponentCheck_SendOffCmd16();
void gComponentCheck_LatchRelayOff();
void gComponentCheck_BlowerRelayOff();
void gComponentCheck_OilSensorRelayOff();

// What the screen shows (tests and the glue).
std::uint32_t gComponentCheck_GetPage();  // 1 or 2
// The status text a control shows now ("" for an unknown id).
const char* gComponentCheck_StatusText(int id);
// The word on a control's face now.
const char* gComponentCheck_FaceText(int id);
// 1 while a hold control is held.
std::uint8_t gComponentCheck_IsHeld(int id);
// Basket positions: 0 up, 1 down (0 left, 1 right, 2 both).
std::uint8_t gComponentCheck_BasketDown(std::size_t basket);
// Back to the start of a run (tests).
void gComponentCheck_Reset();

int gEvComponentCheckHandler(std::size_t screen, const UiEvent* event);
