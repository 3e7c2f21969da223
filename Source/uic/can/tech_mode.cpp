#include "can/tech_mode.h"

std::uint8_t CAN_techModeGet() { return 0; }
