#pragma once
// The keypads and keyboards as an operator uses them: opened as the screens
// open them, keys tapped through the kit and the entry field read back.

#include "ui_fixture.h"

#include "gui/edit.h"
#include "params/param_ids.h"
#include "ui/keyboard.h"
#include "ui/keypad_entry.h"
#include "ui/screen_router.h"

#include <string>

class KeyboardTest : public UiHomeTest {
protected:
    // The keypad as a screen opens it: the purpose, then through the keypad
    // screen (event 4) for a target it serves with the 12-key keypad, else
    // from the screen's own button.
    void open_keypad(std::uint32_t purpose, std::uint32_t target);
    // The QWERTY keyboard for an owner screen, with a context.
    void open_keyboard(std::uint32_t owner, std::uint32_t context, const char* preset = nullptr);

    static WM_HWIN window() { return UI_KeyboardShared().window; }
    static WM_HWIN key(int id) { return window() != 0 ? WM_GetDialogItem(window(), id) : 0; }
    // Taps a key (false when it is not there).
    bool tap_key(int id);
    // Digits on the 12-key keypad.
    void type_digits(const std::string& digits);
    // Letters, digits and signs on the QWERTY keyboard, switching pages as
    // needed (the page is left on the letters).
    void type_text(const std::string& text);
    void ok() { tap_key(UI_KEYPAD_OK_ID); }
    void cancel() { tap_key(UI_KEYPAD_CANCEL_ID); }
    // An entry put into the field whole, then OK.
    void enter(const std::string& text);

    static std::string field();
    static void set_field(const std::string& text);
    static void set_code(ParamId id, const char* code);
    void set_override(const std::string& content) const;
    static bool keypad_open() { return window() != 0; }
};
