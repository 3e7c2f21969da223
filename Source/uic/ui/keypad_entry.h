#pragma once
// Keypad entry: every passcode and almost every number an operator types
// goes through the 12-key numeric keypad. A screen sets the keypad purpose
// (what the entry is for) and opens the keypad; OK tests the entry by the
// purpose's row of one table: passcode purposes compare it exactly with
// stored access codes, number purposes check its range (some against other
// settings) and hand it to the screen, the new-passcode purposes take a new
// code twice. An accepted entry closes the keypad and lets the router go on
// to the screen behind it; a refused one shows a message in the entry field,
// which the next key clears. Cancel closes without a check. GUI task only.
//
// The override passcode is a setting of its own, a file in the install
// tree that no export, screen or trace ever shows; while it is missing or
// empty nothing matches it.

#include "gui/wm.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t UI_PURPOSE_COUNT = 86;
// Keypad purposes named by their users.
inline constexpr std::int8_t UI_PURPOSE_MANAGER_SETTINGS = 0;
inline constexpr std::int8_t UI_PURPOSE_SERVICE_SETTINGS = 1;
inline constexpr std::int8_t UI_PURPOSE_MENUS = 2;
inline constexpr std::int8_t UI_PURPOSE_RECIPES = 3;
inline constexpr std::int8_t UI_PURPOSE_KEYBOARD_TEXT = 4;
inline constexpr std::int8_t UI_PURPOSE_VAT_PROMPT_RIGHT = 24;
inline constexpr std::int8_t UI_PURPOSE_VAT_PROMPT_LEFT = 25;
inline constexpr std::int8_t UI_PURPOSE_VAT_PROMPT_SPLIT = 26;
inline constexpr std::int8_t UI_PURPOSE_AFTER_VAT_PROMPT = 27;
inline constexpr std::int8_t UI_PURPOSE_NEW_CODE = 29;
inline constexpr std::int8_t UI_PURPOSE_RETYPE_CODE = 30;
inline constexpr std::int8_t UI_PURPOSE_MQTT_PORT = 85;
// The code callers pass with set 0 to read the purpose.
inline constexpr std::int8_t UI_PURPOSE_READ = 86;

// Where the override passcode is provisioned: its first line, at most 14
// characters.
inline constexpr const char* KEYPAD_OVERRIDE_PASSCODE_PATH = "/opt/KT2600/keypad_override";
inline constexpr std::size_t KEYPAD_OVERRIDE_PASSCODE_CHARS = 14;

// With set == 1 stores the code as the purpose and returns it; otherwise
// returns the current purpose.
std::int8_t UI_PasscodeRequest(std::int8_t code, std::uint8_t set);
// The purpose as an index of the purpose table (a negative one is beyond it).
std::uint32_t UI_PasscodeGetPurpose();

// 1 while the keypad window exists: the router refuses screen switches then.
std::uint8_t UI_PasscodeIsEntryLocked();
void UI_PasscodeSetEntryLock();
// Clears the entry lock; deletes the keypad window, its keys, edit field and
// side buttons; forgets the pressed key and buttons and the field message.
// A vat-prompt purpose (24..26) becomes 27.
void UI_PasscodeKeypadClose();
// 1 when the last accepted service diagnostics code was the technician's.
std::uint8_t UI_PasscodeGetLevelMatch();
// The next key empties the entry field first.
void UI_PasscodeSetClearOnKey();

// The twelve keys, the pressed one highlighted (an unknown id highlights none).
void gKeypad_DrawKeys(int pressed_id);
// The keypad window's callback, and its OK and cancel side buttons (made by
// the keyboard when it builds the keypad).
void UI_KeypadWindowCb(WM_MESSAGE* msg);
void UI_KeypadCreateSideButtons(WM_HWIN window);
// Widget ids of the side buttons.
inline constexpr int UI_KEYPAD_OK_ID = 3302;
inline constexpr int UI_KEYPAD_CANCEL_ID = 3303;
// True for the purposes whose entry field is the short one (10 characters).
bool UI_KeypadFieldIsNarrow(std::uint32_t purpose);

// What OK does with an entry under a purpose: an accepted entry runs the
// purpose's action and closes the keypad as the purpose says (1); a refused
// one leaves the message in the field (0). The OK button runs it and then
// shows the pending result popups.
int gKeypad_CheckEntry(std::uint32_t purpose, const char* entry);

// Everything back to its start (start-up and tests).
void UI_KeypadReset();
