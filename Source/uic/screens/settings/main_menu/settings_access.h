#pragma once
// The settings access screen (18): the manager's and the technician's
// settings lists, each behind its own passcode. While a frypot forbids
// setting changes both buttons take no touch; the GUI task's housekeeping
// pass keeps them in step while the screen stays open.

#include "ui/ui_event.h"

#include <cstddef>

inline constexpr int SETTINGS_ACCESS_MANAGER_ID = 2336;
inline constexpr int SETTINGS_ACCESS_SERVICE_ID = 2337;

int gEvSettingsAccessHandler(std::size_t size, const UiEvent* event);
// Every five seconds from the GUI task: while the settings-access screen
// shows, enables or disables its two level buttons (nothing while the screen
// does not exist).
void gSettingsAccess_UpdateButtons();
// 1 while the button (2336 or 2337) exists and takes touches.
std::uint8_t gSettingsAccess_IsButtonEnabled(int id);
