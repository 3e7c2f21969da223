#pragma once
// Valve errors and valve state queries of the UI glue: the valve-control
// machine and the valve-board object report valve faults here, which raise or
// clear the matching fryer error and keep one persistent flag byte per fault
// (VALVE_ERROR_FLAGS); the screens and the filtration machines ask here
// whether valves move, rest or are faulty. Valve indexes are the
// valve-interface board's (vib_registers.h): 0 DV2, 1 RV1, 2 RV4, 3 RV3.

#include <cstdint>

// The error id of a valve error code 0..7 for the number of return valves
// fitted; ERROR_NONE-like 0xFF for a code above 7.
std::uint8_t GUI_App_ValveErrorId(std::uint32_t code);
// Raises the code's error (kind 1) and sets its flag byte; with publish not 0
// also publishes FIB_ERROR_SIG. A code above 7 does nothing.
void GUI_App_SetValveError(std::uint8_t code, std::uint8_t publish);
// Sets the code's flag byte alone, raising nothing. A code above 7 does nothing.
// Every flag change of this module is one read-change-write under its lock.
void GUI_App_SetValveErrorFlag(std::uint8_t code);
// Clears the code's error and its flag byte. A code above 7 does nothing.
void GUI_App_ResetValveError(std::uint8_t code);
// 1 when any flag byte is 1 (the second form for the valve-board object).
std::uint8_t GUI_App_IsAnyValveErrorSet();
std::uint8_t GUI_App_IsAnyValveErrorSetVIB();
// 1 when a present valve reports status 3 or 4 (moving).
std::uint8_t areValvesInMotion();
// 0 when a present valve reports status 2, 5 or 6; else 1.
std::uint8_t GUI_App_AreValvesIdle();
// Valves 0 and 1 always; 3 unless one return valve is fitted; 2 only with three.
std::uint8_t GUI_App_IsReturnValvePresent(std::uint32_t valve);
// Drives the fitted return valves' outputs of the valve board off: 7 with
// three valves, 8 with two or more, then 5 and 6.
void GUI_App_CloseReturnValves();
// For v = 1 only: clears VALVE_RETRY_RIGHT once valves 1, 0, 3 and 2 report closed.
void GUI_App_ClearValveRecheck(std::uint8_t v);
// The filter board's valve switch pairs: closed, open or unknown.
inline constexpr std::uint8_t VALVE_PAIR_UNKNOWN = 0;
inline constexpr std::uint8_t VALVE_PAIR_OPEN = 1;
inline constexpr std::uint8_t VALVE_PAIR_CLOSED = 2;
std::uint8_t GUI_App_GetValvePairStateA();
std::uint8_t GUI_App_GetValvePairStateB();
