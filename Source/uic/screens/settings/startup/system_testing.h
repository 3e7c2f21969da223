#pragma once
// The system-testing screen (74): a title and a message, no buttons and no
// inactivity timer; shown while a system test or a configuration download
// from the service network runs, and at the download's end.

#include "ui/ui_event.h"

#include <cstddef>

// "SYSTEM TESTING" and "SYSTEM TESTING IS IN PROGRESS…" (a tech-mode request
// received); switches to 74. Callable from any thread.
void gSystemTesting_ShowTesting();
// "CONFIGURATION" and "CONFIGURATION IS IN PROGRESS…"; switches to 74.
// Callable from any thread.
void gSystemTesting_ShowConfiguration();
// The configuration-completed message at the end of a full save; the
// cooks-to-filter counters (parameters 74 to 77) start again from the
// filter-after cook count of the current vat-tuning record.
void gSystemTesting_ShowConfigurationDone();

int gEvSystemTestingHandler(std::size_t size, const UiEvent* event);
