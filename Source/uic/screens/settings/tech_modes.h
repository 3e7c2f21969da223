#pragma once
// The tech-modes screen (43). Only what the screen framework needs so far
// and the button that starts the software upgrade; completed with the
// service menus.

#include "ui/ui_event.h"

#include <cstddef>

// Prepares the keypad entry of the passcode row touched last.
void gTechModes_OnPasscodeButton();

// Screen 43 (stand-in): the SOFTWARE UPGRADE button (origin 0).
int gEvTechModesHandler(std::size_t size, const UiEvent* event);
