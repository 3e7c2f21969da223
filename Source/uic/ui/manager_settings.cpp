#include "ui/manager_settings.h"

#include "can/can_send.h"

#include <cstdint>

namespace {
constexpr std::uint8_t kProgramEnter = 0;
constexpr std::uint8_t kManagerLevel = 1;
}  // namespace

void gManagerSettings_EnterPage0() { CAN_Send_ProgramMode(kProgramEnter, kManagerLevel); }
