#include "can/fib_messages.h"

// Until the filter-board messages exist nothing blocks the error.
std::uint8_t CAN_FibErrorBlockGet() { return 0; }
