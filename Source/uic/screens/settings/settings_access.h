#pragma once
// The settings access screen (18): the manager's and the technician's
// settings lists, each behind its own passcode. Only the buttons, their
// passcode requests and targets so far; completed with the main menu and
// settings access screens.

#include "ui/ui_event.h"

#include <cstddef>

inline constexpr int SETTINGS_ACCESS_MANAGER_ID = 2336;
inline constexpr int SETTINGS_ACCESS_SERVICE_ID = 2337;

int gEvSettingsAccessHandler(std::size_t size, const UiEvent* event);
// Every five seconds from the GUI task: while the settings-access screen
// shows, enables or disables its two level buttons (nothing while the screen
// does not exist).
void gSettingsAccess_UpdateButtons();
