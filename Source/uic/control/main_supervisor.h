#pragma once
// The main supervisor. Only what the error manager and the UI glue need so
// far (whether it shows an error, the posts the screens make); completed
// with the main supervisor active object.

#include "qf/qf_event.h"

#include <cstdint>

class MainSupervisor;

// The main supervisor; nullptr before it exists.
MainSupervisor* MAIN_getAO();
// 1 while the supervisor shows an error, else 0.
std::uint8_t MAIN_errorShownGet(const MainSupervisor* me);
// Posts a static event to the main supervisor (the post must succeed). Until
// the supervisor exists the post is traced as "main signal <signal>".
void MAIN_postStatic(QEvt const* e);
