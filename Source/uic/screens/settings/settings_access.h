#pragma once
// The settings-access screen. Only what the GUI task needs so far; completed
// with the main menu and settings-access screens.

// Every five seconds from the GUI task: while the settings-access screen
// shows, enables or disables its two level buttons (nothing while the screen
// does not exist).
void gSettingsAccess_UpdateButtons();
