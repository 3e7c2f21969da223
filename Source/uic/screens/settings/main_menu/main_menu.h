#pragma once
// The main menu (screen 1): the root of everything that is not cooking. Its
// buttons lead to the crew's home screen, to menu and recipe programming
// (each behind its passcode), to the settings access and to the service
// screens. Only the buttons, their passcode requests and targets so far;
// completed with the main menu and settings access screens.

#include "ui/ui_event.h"

#include <cstddef>

// Widget ids of the buttons.
inline constexpr int MAIN_MENU_CREW_ID = 2587;
inline constexpr int MAIN_MENU_MENUS_ID = 2588;
inline constexpr int MAIN_MENU_RECIPES_ID = 2589;
inline constexpr int MAIN_MENU_SERVICE_ID = 2590;
inline constexpr int MAIN_MENU_SETTINGS_ID = 2829;

int gEvMainMenuHandler(std::size_t size, const UiEvent* event);
