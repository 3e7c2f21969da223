#include "can/fib_messages.h"

// Until the filter-board messages exist no error report arrives.
std::uint8_t CAN_FibErrorBlockGet() { return 0; }
std::uint8_t CAN_FibErrorFlagGet() { return 0; }
