#include "filtration/valve_control.h"

// No valve-control machine exists yet.
QActive* VALVE_CONTROL_getAO() { return nullptr; }
