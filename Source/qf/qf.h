#pragma once
// The event framework: events and pools, hierarchical state machines, active
// objects, time events and the framework's life cycle.

#include "qf/qf_active.h"
#include "qf/qf_config.h"
#include "qf/qf_event.h"
#include "qf/qf_hsm.h"
#include "qf/qf_run.h"
#include "qf/qf_time.h"
