#pragma once
// The header bar below the screen area. Only what the router and the CAN
// language message need so far; completed with the header bar.

#include "ui/ui_event.h"

#include <cstddef>

// Chooses the header items for the screen in the event's `screen` and
// rebuilds the bar (after every enter, and for the keypad and keyboard).
void UI_HeaderBarSetForScreen(std::size_t size, const UiEvent* event);
// Shows whether the current language differs from the primary one.
void UI_UpdateLanguageToggle();
