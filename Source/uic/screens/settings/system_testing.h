#pragma once
// The system-testing screen (74): a title and a message, no buttons and no
// inactivity timer. A stand-in with only what the CAN side and the settings
// store need (the configuration download and its end), to be completed with
// the system-testing screens.

#include "ui/ui_event.h"

#include <cstddef>

// "CONFIGURATION" and "CONFIGURATION IS IN PROGRESS…"; switches to 74.
// Callable from any thread.
void gSystemTesting_ShowConfiguration();
// The configuration-completed message at the end of a full save.
void gSystemTesting_ShowConfigurationDone();

int gEvSystemTestingHandler(std::size_t size, const UiEvent* event);
