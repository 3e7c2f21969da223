#pragma once
// The passcode set-up screen (39): the access codes of the menus, the
// recipes, the manager settings and the manager diagnostics. A row chooses
// the level and opens the passcode keypad, which asks for the new code twice
// (first entry, then its confirmation); the confirmed code is stored in that
// level's access code and sent to the other panel boards. GUI task only.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

inline constexpr int PASSCODE_SETUP_MENUS_ID = 2594;
inline constexpr int PASSCODE_SETUP_RECIPES_ID = 2595;
inline constexpr int PASSCODE_SETUP_SETTINGS_ID = 2596;
inline constexpr int PASSCODE_SETUP_DIAGNOSTICS_ID = 2597;

// The level (0 to 3) whose code was saved last: the CAN manager sends that
// level's code.
std::uint8_t gPasscodeSetup_GetLevel();
// The level chosen on the screen (a row's touch sets it).
void gPasscodeSetup_SetLevel(std::uint8_t level);
std::uint8_t gPasscodeSetup_GetSelectedLevel();
// Keeps the first entry of a new passcode.
void gPasscodeSetup_StoreNewCode(const char* code);
const char* gPasscodeSetup_GetNewCode();
// Stores the confirmed code in the access code of the chosen level (0 -> 70,
// 1 -> 71, 2 -> 68, 3 -> 78), records the level and asks for the code to be
// sent (parameter 711). With no valid level chosen nothing is stored and
// nothing is asked to be sent.
void gPasscodeSetup_SaveCode(const char* code);

// The list on its first page (the manager menu's PASSCODE SETUP row).
void gPasscodeSetup_SelectFirstPage();
std::size_t gPasscodeSetup_GetPage();

int gEvPasscodeSetupHandler(std::size_t size, const UiEvent* event);
