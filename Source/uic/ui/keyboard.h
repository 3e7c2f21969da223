#pragma once
// The on-screen keyboard windows and SCREEN_KEYBOARD (8). One overlay at a
// time lies over the current screen: a keyboard window with its key buttons
// and one edit field, of one of three types (the 12-key numeric keypad with
// OK and cancel side buttons, whose logic is keypad_entry; the QWERTY
// keyboard, qwerty_keyboard; a small 13-key keypad, handled here). The keys
// are transparent buttons that only report press and release to their
// window, which draws them. SCREEN_KEYBOARD is how the router opens the
// keypad and the keyboard and shows popups. GUI task only.

#include "gui/wm.h"
#include "ui/ui_event.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// Keyboard types.
inline constexpr std::uint32_t UI_KEYBOARD_13_KEY = 0;
inline constexpr std::uint32_t UI_KEYBOARD_QWERTY = 3;
inline constexpr std::uint32_t UI_KEYBOARD_KEYPAD = 7;

// What a key button sends to its window: the key id in Data.v.
inline constexpr int UI_MSG_KEY_PRESSED = WM_USER + 1;   // 1025
inline constexpr int UI_MSG_KEY_RELEASED = WM_USER + 2;  // 1026

// Key ids of the numeric keypads.
inline constexpr int UI_KEY_DIGIT_0 = 2048;  // + digit
inline constexpr int UI_KEY_CLEAR = 2058;
inline constexpr int UI_KEY_CURSOR_LEFT = 2345;
inline constexpr int UI_KEY_CURSOR_RIGHT = 2346;
inline constexpr int UI_KEY_DELETE = 2347;
inline constexpr int UI_KEY_13_OK = 1;
inline constexpr int UI_KEY_13_CANCEL = 2;

// One key: its rectangle in the keyboard window, its label and its id.
struct UiKeyDef {
    std::int16_t x;
    std::int16_t y;
    std::int16_t width;
    std::int16_t height;
    const char* label;
    std::int32_t id;
};

inline constexpr std::size_t UI_KEY_BUTTONS_MAX = 40;
// The longest field a keyboard edits (a connectivity text) and the bytes its
// UTF-8 text may take.
inline constexpr int UI_ENTRY_CHARS_MAX = 64;
inline constexpr std::size_t UI_ENTRY_BUFFER_SIZE = UI_ENTRY_CHARS_MAX * 4 + 1;
// The recorded field message that stands for none.
inline constexpr std::uint32_t UI_FIELD_MESSAGE_NONE = 613;

// The state the three keyboards, the value editor and the popup window share.
struct UiKeyboardShared {
    WM_HWIN window = 0;
    WM_HWIN edit = 0;
    std::uint8_t key_count = 0;
    std::array<WM_HWIN, UI_KEY_BUTTONS_MAX> keys{};
    // A copy of the text the QWERTY field opens with (kept for screens 140
    // and 16 only); empty when none.
    std::array<char, UI_ENTRY_BUFFER_SIZE> preset{};
    std::uint32_t owner = 0;  // the screen that asked for the keyboard or the popup
    std::array<char, UI_ENTRY_BUFFER_SIZE> entry{};  // the last entered text
    // 0 just opened; the QWERTY keyboard: 1 first key seen, 2 typing, 3 a
    // message stands in the field; the 13-key keypad: 1 after its first key.
    std::uint8_t entry_state = 0;
};
UiKeyboardShared& UI_KeyboardShared();

// The 12-key keypad's key table (for its window's drawing).
std::span<const UiKeyDef> UI_KeypadKeys();

// Builds the keys and the edit field of a keyboard type in the keyboard
// window (which must exist) and invalidates it.
void UI_KeyboardCreate(std::uint32_t type);
// Deletes every key button, the edit field and the keyboard window, then
// closes the passcode keypad's part. Harmless when nothing is open.
void UI_KeyboardClose();
// The 12-key keypad over the main screen window, 300 pixels high: for the
// screens that open it from their own buttons after setting a purpose.
void UI_OpenPasscodeKeypad();
// The 12-key keypad asked for by a vat prompt: over the screen for purposes
// 25 and 26, over the system error popup (or the desktop) otherwise.
void UI_OpenPasscodeKeypadPopup();
// Handler of SCREEN_KEYBOARD: open keypad (4), exit (9), open keyboard (10),
// popup (12, 14); 1 for a missing event or another code.
int gEvKeypadEventHandler(std::size_t size, const UiEvent* event);

// Creates one transparent, non-focusable button per key in `parent`, in
// table order, into the shared key buttons, with `callback` as their window
// callback (UI_KeyButtonCb unless the caller needs more).
void UI_KeyboardBuildKeys(WM_HWIN parent, std::span<const UiKeyDef> keys, WM_CALLBACK* callback);
void UI_KeyboardDeleteKeys();
// The key buttons' callback: a press sends UI_MSG_KEY_PRESSED to the
// parent, a release a key click and UI_MSG_KEY_RELEASED; a touch that left
// the key sends nothing.
void UI_KeyButtonCb(WM_MESSAGE* msg);
// The callback of a window that draws its own keys: `paint` on WM_PAINT,
// `key` on each press and release its key buttons report.
void UI_KeyWindowCb(WM_MESSAGE* msg, void (*paint)(), void (*key)(WM_HWIN window, int id, bool pressed));
// The key id a key button carries.
int UI_KeyButtonId(WM_HWIN button);
// The key button's label (its first character is what a key types).
void UI_KeyButtonLabel(WM_HWIN button, char* out, int size);
// Sends the first character of a label to the focused edit field.
void UI_KeyboardTypeLabel(const char* label);
// Empties the shared edit field; deletes the character before its cursor.
void UI_KeyboardClearField();
void UI_KeyboardDeleteBeforeCursor();

// The screen that asked for the keyboard or the popup.
std::uint32_t UI_KeyboardOwnerScreen();
// The entry field of the open keyboard or keypad, else 0.
WM_HWIN UI_KeypadGetEditField();
// The purpose of the QWERTY keyboard: stored with set == 1, else returned.
std::uint32_t UI_KeyboardContext(std::uint8_t set, std::uint32_t context);
inline constexpr std::uint32_t UI_KEYBOARD_CONTEXT_PRODUCT_NAME = 0;
inline constexpr std::uint32_t UI_KEYBOARD_CONTEXT_NEW_PRODUCT = 1;
inline constexpr std::uint32_t UI_KEYBOARD_CONTEXT_GROUP_NAME = 2;
inline constexpr std::uint32_t UI_KEYBOARD_CONTEXT_CONNECTIVITY = 3;
inline constexpr std::uint32_t UI_KEYBOARD_CONTEXT_NONE = 4;

// Every field back to its start, windows forgotten, not deleted (start-up and
// tests, after the kit started afresh).
void UI_KeyboardReset();
