/*
 * Enters program mode over CAN for the two diagnostics menus, with the same enter code for both
 * and a level of 3 for the manager or 4 for service.
 */
#include "screens/settings/diagnostics.h"

#include "can/can_send.h"

#include <cstdint>

namespace {
constexpr std::uint8_t kProgramEnter = 0;
constexpr std::uint8_t kManagerDiagnosticsLevel = 3;
constexpr std::uint8_t kServiceDiagnosticsLevel = 4;
}  // namespace

void gDiagManagerMenuSc_EnterProgramMode() { CAN_Send_ProgramMode(kProgramEnter, kManagerDiagnosticsLevel); }

void gDiagServiceMenuSc_EnterProgramMode() { CAN_Send_ProgramMode(kProgramEnter, kServiceDiagnosticsLevel); }
