// Valve errors and valve state queries.

#include "ui/gui_app_valves.h"

#include "control/errors/error_codes.h"
#include "control/errors/error_manager.h"
#include "control/boards/vib_board.h"
#include "can/can_signals.h"
#include "params/param_ids.h"
#include "platform/trace.h"

#include <array>
#include <mutex>

namespace {

// Set and reset check the code before asking for an id, so this value does not reach the error
// manager through them.
constexpr std::uint8_t kNoError = 0xFF;

// Error ids by valve error code and the number of return valves fitted
// (1, 3, any other).
struct ValveErrorRow {
    std::uint8_t one;
    std::uint8_t three;
    std::uint8_t other;
};
// The row index is the valve error code. Only codes 0 and 1 depend on the number of valves. Two
// codes can share an error id: with two valves fitted, codes 0 and 6 both give VAT_ERROR_E90,
// while their flag bytes stay separate.
constexpr std::array<ValveErrorRow, VIB_VALVE_ERROR_CODES> kValveErrors = {{
    {VAT_ERROR_E35, VAT_ERROR_E88, VAT_ERROR_E90},
    {VAT_ERROR_E34, VAT_ERROR_E87, VAT_ERROR_E89},
    {VAT_ERROR_E33, VAT_ERROR_E33, VAT_ERROR_E33},
    {VAT_ERROR_E32, VAT_ERROR_E32, VAT_ERROR_E32},
    {VAT_ERROR_E86, VAT_ERROR_E86, VAT_ERROR_E86},
    {VAT_ERROR_E85, VAT_ERROR_E85, VAT_ERROR_E85},
    {VAT_ERROR_E90, VAT_ERROR_E90, VAT_ERROR_E90},
    {VAT_ERROR_E89, VAT_ERROR_E89, VAT_ERROR_E89},
}};

// Published by address, so it has static lifetime and stays valid after the publishing call
// returns.
constexpr QEvt kFibError{FIB_ERROR_SIG};

using Flags = std::array<std::uint8_t, VIB_VALVE_ERROR_CODES>;

Flags read_flags()
{
    Flags f{};
    // No length is passed, so the stored parameter and VIB_VALVE_ERROR_CODES must agree in size.
    NVM_paramGet(VALVE_ERROR_FLAGS, f.data());
    return f;
}

// The valve-control machine, the valve board, the CAN side and the screens
// set and clear flags from their own threads: each change is one
// read-change-write under this lock, so none undoes another.
std::mutex g_flags_lock;

// Indexes the array unchecked: callers must have tested the code against VIB_VALVE_ERROR_CODES.
void write_flag(std::uint32_t code, std::uint8_t value)
{
    std::lock_guard lock(g_flags_lock);
    Flags f = read_flags();
    f[code] = value;
    NVM_paramSet(VALVE_ERROR_FLAGS, f.data());
}

std::uint16_t valve_status(std::uint8_t valve) { return VIB_valveStatusGet(VIB_getAO(), valve); }

std::uint8_t pair_state(ParamId a, ParamId b)
{
    const std::uint32_t va = NVM_paramGetValue(a);
    const std::uint32_t vb = NVM_paramGetValue(b);
    // The two switches must disagree to give a position; 0/0, 1/1 or any other value counts as
    // unknown.
    if (va == 1 && vb == 0) return VALVE_PAIR_CLOSED;
    if (va == 0 && vb == 1) return VALVE_PAIR_OPEN;
    return VALVE_PAIR_UNKNOWN;
}

}  // namespace

std::uint8_t GUI_App_ValveErrorId(std::uint32_t code)
{
    if (code >= VIB_VALVE_ERROR_CODES) return kNoError;
    const ValveErrorRow& row = kValveErrors[code];
    // For code 0, one valve gives VAT_ERROR_E35, three give VAT_ERROR_E88, and two fall to the
    // default, VAT_ERROR_E90.
    switch (NVM_paramGetValue(RETURN_VALVES_NUMBER)) {
    case 1:
        return row.one;
    case 3:
        return row.three;
    default:
        return row.other;
    }
}

// A code above 7 has no flag byte: it raises, clears and writes nothing.
void GUI_App_SetValveError(std::uint8_t code, std::uint8_t publish)
{
    if (code >= VIB_VALVE_ERROR_CODES) {
        UIC_TRACE("valve error code %u ignored", code);
        return;
    }
    ERROR_set(ERROR_getAO(), GUI_App_ValveErrorId(code), ERROR_KIND_RIGHT);
    write_flag(code, 1);
    // Published last, after the error is raised and the flag byte written, so that subscribers are
    // told of a fault already recorded.
    if (publish != 0) QF_publish_(&kFibError);
}

void GUI_App_SetValveErrorFlag(std::uint8_t code)
{
    if (code < VIB_VALVE_ERROR_CODES) write_flag(code, 1);
}

void GUI_App_ResetValveError(std::uint8_t code)
{
    if (code >= VIB_VALVE_ERROR_CODES) {
        UIC_TRACE("valve error code %u ignored", code);
        return;
    }
    ERROR_clear(ERROR_getAO(), GUI_App_ValveErrorId(code), ERROR_KIND_RIGHT);
    write_flag(code, 0);
}

std::uint8_t GUI_App_IsAnyValveErrorSet()
{
    for (std::uint8_t b : read_flags()) {
        if (b == 1) return 1;
    }
    return 0;
}

std::uint8_t GUI_App_IsAnyValveErrorSetVIB() { return GUI_App_IsAnyValveErrorSet(); }

std::uint8_t areValvesInMotion()
{
    for (std::uint8_t valve = 0; valve < vib::VALVE_COUNT; ++valve) {
        // Valves that are not fitted are skipped, so whatever status the board gives for them
        // cannot count as motion.
        if (GUI_App_IsReturnValvePresent(valve) == 0) continue;
        const std::uint16_t s = valve_status(valve);
        UIC_TRACE("areValvesInMotion %u %u", valve, s);
        if (s == 3 || s == 4) return 1;
    }
    return 0;
}

std::uint8_t GUI_App_AreValvesIdle()
{
    for (std::uint8_t valve = 0; valve < vib::VALVE_COUNT; ++valve) {
        if (GUI_App_IsReturnValvePresent(valve) == 0) continue;
        const std::uint16_t s = valve_status(valve);
        // Not the inverse of areValvesInMotion: status 3 or 4 is not tested here, so a caller that
        // needs both answers has to ask both.
        if (s == vib::VALVE_OPEN || s == 5 || s == 6) return 0;
    }
    return 1;
}

std::uint8_t GUI_App_IsReturnValvePresent(std::uint32_t valve)
{
    // With two valves fitted, indexes 0, 1 and 3 are present and 2 is not.
    const std::uint32_t fitted = NVM_paramGetValue(RETURN_VALVES_NUMBER);
    switch (valve) {
    case 0:
    case 1:
        return 1;
    case 2:
        return fitted == 3 ? 1 : 0;
    case 3:
        return fitted != 1 ? 1 : 0;
    default:
        return 0;
    }
}

void GUI_App_CloseReturnValves()
{
    const std::uint32_t valves = NVM_paramGetValue(RETURN_VALVES_NUMBER);
    VibBoard* vib = VIB_getAO();
    // With two valves fitted the order is 8, 5, 6; with one it is 5, 6.
    if (valves == 3) VIB_OutputDrive(vib, 7, 0, nullptr);
    if (valves > 1) VIB_OutputDrive(vib, 8, 0, nullptr);
    VIB_OutputDrive(vib, 5, 0, nullptr);
    VIB_OutputDrive(vib, 6, 0, nullptr);
}

void GUI_App_ClearValveRecheck(std::uint8_t v)
{
    if (v != 1 || NVM_paramGetValue(VALVE_RETRY_RIGHT) != 1) return;
    // Checks all four indexes whatever the number fitted. The first one not closed ends the call
    // and leaves the retry parameter set for a later call.
    for (std::uint8_t valve : {1, 0, 3, 2}) {
        if (valve_status(valve) != vib::VALVE_CLOSED) return;
    }
    NVM_paramSetValue(VALVE_RETRY_RIGHT, 0);
}

std::uint8_t GUI_App_GetValvePairStateA() { return pair_state(VALVE_SWITCH_A1, VALVE_SWITCH_A2); }

std::uint8_t GUI_App_GetValvePairStateB() { return pair_state(DISPOSE_VALVE_SWITCH_A, DISPOSE_VALVE_SWITCH_B); }
