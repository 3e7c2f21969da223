/*
 * Operates the keypads and keyboards for the tests by events, taps and direct access to the entry
 * field. A test first opens a window, then types through its keys or sets the field whole, and
 * confirms with OK. Typing on the QWERTY keyboard looks up the page and key of each character and
 * taps its way to that page first. The window and its keys are looked up anew for each tap, so no
 * handle is kept after a keypad closes.
 */
#include "keyboard_fixture.h"

#include "ui/qwerty_keyboard.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace {

// The targets for which open_keypad() goes through the keypad event; any other target is opened by
// direct calls.
constexpr std::array<std::uint32_t, 26> kTwelveKeyTargets = {4,  5,  6,  7,  13,  31,  36,  37,  44,  45,  47,  51,  52,
                                                             65, 70, 79, 88, 89, 90, 110, 113, 114, 119, 121, 126, 129};

// The page a character is typed on, and its key there.
bool find_key(char c, std::uint8_t& page, int& id)
{
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (std::uint8_t p : {UI_QWERTY_LETTERS, UI_QWERTY_DIGITS, UI_QWERTY_SYMBOLS}) {
        for (const UiKeyDef& k : UI_QwertyPageKeys(p)) {
            // Keys with longer labels, such as a word, type no single character and are skipped.
            if (std::strlen(k.label) != 1) continue;
            if (k.label[0] == c || (p == UI_QWERTY_LETTERS && std::isalpha(static_cast<unsigned char>(c)) && k.label[0] == upper)) {
                // Letters are looked up by their upper-case label, and only the page tells the
                // case: 'a' finds the key labelled A and gives UI_QWERTY_LOWER with the same key
                // id.
                page = p == UI_QWERTY_LETTERS && std::islower(static_cast<unsigned char>(c)) ? UI_QWERTY_LOWER : p;
                id = k.id;
                return true;
            }
        }
    }
    return false;
}

}  // namespace

void KeyboardTest::open_keypad(std::uint32_t purpose, std::uint32_t target)
{
    // The purpose has to be known before the keypad opens, on either path.
    UI_PasscodeRequest(static_cast<std::int32_t>(purpose), 1);
    if (std::find(kTwelveKeyTargets.begin(), kTwelveKeyTargets.end(), target) != kTwelveKeyTargets.end()) {
        const UiEvent e{UI_EVT_OPEN_KEYPAD, 0, target, 0, main_window()};
        UI_DispatchScreenEvent(UI_EVENT_SIZE, &e);
    } else {
        UI_SetTargetScreen(target);
        UI_SetKeypadActive();
        UI_OpenPasscodeKeypad();
    }
    exec();
}

void KeyboardTest::open_keyboard(std::uint32_t owner, std::uint32_t context, const char* preset)
{
    UI_KeyboardContext(1, context);
    UI_OpenKeyboardWithText(owner, preset);
    exec();
}

bool KeyboardTest::tap_key(int id)
{
    const WM_HWIN k = key(id);
    if (k == 0) return false;
    tap_widget(k);
    exec();
    return true;
}

void KeyboardTest::type_digits(const std::string& digits)
{
    // The ids of the digit keys follow one another, so '7' is UI_KEY_DIGIT_0 + 7.
    for (char c : digits) EXPECT_TRUE(tap_key(UI_KEY_DIGIT_0 + (c - '0'))) << c;
}

void KeyboardTest::type_text(const std::string& text)
{
    for (char c : text) {
        if (c == ' ') {
            EXPECT_TRUE(tap_key(UI_QWERTY_KEY_SPACE));
            continue;
        }
        std::uint8_t page = 0;
        int id = 0;
        ASSERT_TRUE(find_key(c, page, id)) << c;
        const bool letters = page == UI_QWERTY_LETTERS || page == UI_QWERTY_LOWER;
        const std::uint8_t now = UI_QwertyPage();
        const bool now_letters = now == UI_QWERTY_LETTERS || now == UI_QWERTY_LOWER;
        // Leaves the digits or symbols first, as the case can only be compared once a letter page
        // shows; the next line then changes the case if needed.
        if (letters && !now_letters) tap_key(UI_QWERTY_KEY_ABC);
        if (letters && UI_QwertyPage() != page) tap_key(UI_QWERTY_KEY_CAPS);
        // From the letters, a symbol takes two taps: this one to the digits, then the symbols key
        // below.
        if (!letters && now_letters) tap_key(UI_QWERTY_KEY_DIGITS);
        if (page == UI_QWERTY_SYMBOLS && UI_QwertyPage() != page) tap_key(UI_QWERTY_KEY_SYMBOLS);
        if (page == UI_QWERTY_DIGITS && UI_QwertyPage() != page) tap_key(UI_QWERTY_KEY_DIGITS);
        ASSERT_EQ(UI_QwertyPage(), page) << c;
        EXPECT_TRUE(tap_key(id)) << c;
    }
    const std::uint8_t now = UI_QwertyPage();
    if (now == UI_QWERTY_DIGITS || now == UI_QWERTY_SYMBOLS) tap_key(UI_QWERTY_KEY_ABC);
}

void KeyboardTest::enter(const std::string& text)
{
    // The text goes in without key taps, so an entry may hold characters the open keypad has no
    // key for.
    set_field(text);
    ok();
}

std::string KeyboardTest::field()
{
    const WM_HWIN f = UI_KeypadGetEditField();
    // No field and an empty field read the same; a test that must tell them apart asks
    // keypad_open().
    if (f == 0) return "";
    std::array<char, UI_ENTRY_BUFFER_SIZE> text{};
    EDIT_GetText(f, text.data(), static_cast<int>(text.size()));
    return text.data();
}

void KeyboardTest::set_field(const std::string& text)
{
    const WM_HWIN f = UI_KeypadGetEditField();
    ASSERT_NE(f, 0);
    EDIT_SetText(f, text.c_str());
}

void KeyboardTest::set_code(ParamId id, const char* code)
{
    std::array<char, 15> stored{};
    // At most 14 characters are copied into the zeroed 15 bytes, so the terminator is kept and a
    // longer code is cut.
    std::strncpy(stored.data(), code, stored.size() - 1);
    NVM_paramSet(id, stored.data());
}

void KeyboardTest::set_override(const std::string& content) const { root_.write(KEYPAD_OVERRIDE_PASSCODE_PATH, content); }
