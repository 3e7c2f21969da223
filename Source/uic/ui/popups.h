#pragma once
// Popups and vat error views. A popup is a modal message window (a text and
// one to three buttons) shown over the current screen, requested by number
// from the popup table. A vat error view is the error panel in a vat's part
// of the cook screen; here is decided, per vat, whether a new error-view code
// shows at once, waits for later or is ignored, and what comes back when an
// error clears. GUI task only.

#include <cstdint>

inline constexpr std::uint8_t UI_POPUP_COUNT = 80;

// Popup ids named by their users.
inline constexpr std::uint8_t UI_POPUP_MAXIMUM_REACHED = 0;
inline constexpr std::uint8_t UI_POPUP_SAVED = 11;
inline constexpr std::uint8_t UI_POPUP_DISCARD_RECIPE = 15;
inline constexpr std::uint8_t UI_POPUP_DISCARD_MENU = 16;
inline constexpr std::uint8_t UI_POPUP_RESTART = 17;
inline constexpr std::uint8_t UI_POPUP_DRIVING_VALVES = 18;
inline constexpr std::uint8_t UI_POPUP_INVALID_SELECTION = 20;
inline constexpr std::uint8_t UI_POPUP_BLOWER_TYPE = 25;
inline constexpr std::uint8_t UI_POPUP_LOW_TEMP = 43;
// A setting could not be stored (the old value stays shown).
inline constexpr std::uint8_t UI_POPUP_SETUP_FAILED = 79;

// Button layouts: a message without buttons, one OK button, OK and cancel.
inline constexpr std::int8_t UI_POPUP_BUSY = 1;
inline constexpr std::int8_t UI_POPUP_ACKNOWLEDGE = 2;
inline constexpr std::int8_t UI_POPUP_QUESTION = 3;

struct UiPopupEntry {
    std::uint16_t text_id;
    std::int8_t layout;
};

// The table entry of a popup id (nullptr outside the table).
const UiPopupEntry* UI_PopupEntry(std::uint32_t popup);

// Shows a popup over a screen: sets the router's overlay flag and hands the
// request to the keypad screen, which builds the window. Popup 11 ("SAVED")
// first marks the product being edited as changed for the menu transfer.
void UI_ShowPopup(std::uint32_t screen, std::uint32_t popup);

// Error-view requests: mode 1 raises, 0 clears.
void UI_VatErrorViewRequest(std::uint32_t mode, std::uint32_t code, std::uint32_t vat, std::uint32_t argument);
// 1 while an error view covers the vat (index 0 on a one-vat fryer).
std::uint8_t UI_IsVatErrorShown(std::uint32_t vat);
// The flag asking the cook view to enter its error state when next built.
std::uint8_t UI_GetVatPendingState(std::uint32_t vat);
void UI_ClearVatPendingState(std::uint32_t vat);
// Forgets every error view (start-up and tests).
void UI_VatErrorViewsReset();
