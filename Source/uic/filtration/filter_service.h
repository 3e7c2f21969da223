#pragma once
// The filter service machine (disposal, filling, oil rotation). Only what the
// valve-control machine needs so far; completed with the filter service
// machine.

#include "qf/qf.h"

// The machine; nullptr while it does not exist. A stand-in until the machine
// is built.
QActive* FILTER_SERVICE_getAO();
