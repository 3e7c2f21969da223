#pragma once
// The header bar below the screen area: up to ten icon buttons chosen by the
// current screen (and, on the home screen, by the fryer's configuration),
// rebuilt after every screen switch. Its buttons lead to the main menu, back
// and to diagnostics, toggle the display language between the primary and
// the secondary language, open filtration or energy saving and switch the
// home screen's temperature display. GUI task only, except
// UI_HeaderBarRefresh, which any thread may call.

#include "gui/wm.h"
#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

inline constexpr int UI_HEADER_FIRST_ID = 2088;
inline constexpr std::uint32_t UI_HEADER_MAX_ITEMS = 10;

// Item codes of the header item table.
enum UiHeaderItem : std::uint8_t {
    UI_HEADER_MENU = 0,
    UI_HEADER_INERT = 1,
    UI_HEADER_LANGUAGE = 2,
    UI_HEADER_FILTRATION = 3,
    UI_HEADER_TEMPERATURE = 4,
    UI_HEADER_MENU_BOOK = 5,
    UI_HEADER_BACK = 6,
    UI_HEADER_INFORMATION = 7,
    UI_HEADER_LIST = 8,
    UI_HEADER_DELETE = 9,
    UI_HEADER_DIAGNOSTICS = 10,
    UI_HEADER_ENERGY = 11,
    UI_HEADER_RIGHT_VAT = 12,
    UI_HEADER_LEFT_VAT = 13,
    UI_HEADER_NO_ITEM = 14,
};

// Creates the header window (0, 415), 700 x 75, and clears the state.
void UI_HeaderBarCreate();
WM_HWIN UI_HeaderBarWindow();
// Chooses the items for the screen in the event's `screen` and rebuilds;
// on the home screen then updates the temperature display.
void UI_HeaderBarSetForScreen(std::size_t size, const UiEvent* event);
// Any thread: asks for a rebuild, which the GUI task carries out on its next
// pass (UI_HeaderBarRunPending).
void UI_HeaderBarRefresh();
// The GUI task: carries out a requested rebuild.
void UI_HeaderBarRunPending();
// The items built now (count, codes) and the button of a position (0 = none).
std::uint32_t UI_HeaderBarItemCount();
std::uint8_t UI_HeaderBarItem(std::uint32_t position);
WM_HWIN UI_HeaderBarButton(std::uint32_t position);
// The header window's callback.
void UI_HeaderBarCb(WM_MESSAGE* msg);

// The screen the vat-selection screen's back key returns to.
void UI_SetVatSelectReturnScreen(std::uint32_t screen);
std::uint32_t UI_GetVatSelectReturnScreen();
// The secondary-language flag: 1 when CURRENT_LANGUAGE differs from
// PRIMARY_LANGUAGE.
void UI_UpdateLanguageToggle();
std::uint8_t UI_IsSecondaryLanguageShown();
// Toggles between the primary and the secondary language and redraws.
void UI_ToggleLanguage();
// TEMPERATURE_DISPLAY into the display mode; returns it.
std::uint32_t UI_LoadTempDisplayMode();
void UI_SetTempDisplayMode(std::uint32_t mode);
std::uint32_t UI_GetTempDisplayMode();
// Which message the keypad's entry field shows (a text id; 0 none).
void UI_KeypadSetFieldText(std::uint32_t text_id);
// The oil-quality shortcut flag (set when the OQS button opened screen 96).
void UI_SetOqsShortcut(std::uint8_t value);
std::uint8_t UI_GetOqsShortcut();

// Back to the start: no window, no items (tests).
void UI_HeaderBarReset();
