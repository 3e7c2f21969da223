#pragma once
// The screen router: the only place that decides which screen is current.
// Every screen-level request (touches and paints of the main window, switch
// requests, results of the keypad and keyboard overlay) arrives here as a
// UiEvent and becomes calls of the screen handlers. It also keeps the flag
// that an overlay (keypad, keyboard or popup window) lies over the current
// screen, and refuses switches while one is open. GUI task only; the ids and
// the overlay flag may be read from any thread.

#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

// -1: event missing or router not ready; 1: a switch refused because the
// current screen has the empty handler, or a keypad asked for SCREEN_NONE;
// else 0.
int UI_DispatchScreenEvent(std::size_t size, const UiEvent* event);
// {UI_EVT_SWITCH, 0, screen, 0, main window} to the router.
void UI_SwitchScreen(std::uint32_t screen);
// The same with a source screen.
void UI_SwitchScreenFrom(std::uint32_t source, std::uint32_t screen);

std::int32_t UI_GetCurrentScreen();
// True for the entry of a screen from another one (any road: a touch, a
// request, a switch of an active object), false for the entry back from
// the keypad or keyboard over it, which must keep what was typed.
bool UI_IsFreshEntry(const UiEvent* event);
// The screen current before the last switch, or -1.
std::int32_t UI_GetPreviousScreen();

// The overlay flag.
std::uint8_t UI_IsKeypadActive();
void UI_SetKeypadActive(std::uint8_t flag = 1);
void UI_ClearKeypadActive();
// Where an overlay-confirmed event (code 5) leads.
void UI_SetTargetScreen(std::uint32_t screen);

// Start-up: makes the home screen current and the router ready.
void UI_StartHomeScreen();
// Marks the whole 800x480 screen for redraw; returns 0.
int UI_InvalidateScreen(int = 0, int = 0);

// The text keyboard over the current screen; `screen` later receives the text.
void UI_OpenKeyboardWithText(std::uint32_t screen, const char* text);
void UI_OpenKeyboard(std::uint32_t screen);
// Results of the overlay, delivered to a screen whether current or not.
void UI_SendTextToScreen(std::uint32_t screen, const char* text);
void UI_SendValueToScreen(std::uint32_t screen, std::int32_t value);

// The main screen window (-1 while it does not exist); its creator stores it.
WM_HWIN UI_GetScreenWindow();
void UI_SetScreenWindow(WM_HWIN window);

// Back to the state before start-up (not ready, screen 0); start-up and tests.
void UI_RouterReset();
