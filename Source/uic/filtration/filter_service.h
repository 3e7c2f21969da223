#pragma once
// The filter service machine (disposal, filling, oil rotation). Only what the
// valve-control and filtration main machines need so far; completed with the
// filter service machine.

#include "qf/qf.h"

#include <cstdint>

// The machine; nullptr while it does not exist. A stand-in until the machine
// is built.
QActive* FILTER_SERVICE_getAO();
// Builds the machine; FILTER_init calls it once. A stand-in: nothing is built
// until the machine exists.
void FILTER_SERVICE_init();
// 1 while the machine rests in its idle state; a missing machine is idle.
std::uint8_t FILTER_SERVICE_idleGet(QActive* fs);
// The filtration main machine's hand-off: FILTER_SERVICE_REQUEST_SIG (683)
// with the kind. While the machine does not exist the request is traced as
// "filter service request <kind>: waiting for the filter service" and the
// main machine waits in its hand-off for the end, the idle signal or a reset.
void FILTER_SERVICE_request(std::uint32_t kind);
