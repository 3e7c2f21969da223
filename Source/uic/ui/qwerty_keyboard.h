#pragma once
// The QWERTY keyboard: product names, recipe-group names and the text fields
// of the connectivity screen are typed on it. Three key pages (letters,
// digits and punctuation, more symbols), upper and lower case, space, delete,
// RETURN (leave without text) and Ok, which checks the text by the keyboard
// context (what is being named) and delivers it to the screen that asked.
// The window, its keys and edit field are the shared keyboard state of
// keyboard.h. GUI task only.

#include "gui/wm.h"
#include "ui/keyboard.h"

#include <cstddef>
#include <cstdint>
#include <span>

// Pages.
inline constexpr std::uint8_t UI_QWERTY_LETTERS = 0;
inline constexpr std::uint8_t UI_QWERTY_DIGITS = 1;
inline constexpr std::uint8_t UI_QWERTY_LOWER = 2;
inline constexpr std::uint8_t UI_QWERTY_SYMBOLS = 3;

// Key ids of the page keys.
inline constexpr int UI_QWERTY_KEY_DELETE = 2415;
inline constexpr int UI_QWERTY_KEY_SPACE = 2416;
inline constexpr int UI_QWERTY_KEY_RETURN = 2417;
inline constexpr int UI_QWERTY_KEY_ABC = 2418;
inline constexpr int UI_QWERTY_KEY_DIGITS = 2419;
inline constexpr int UI_QWERTY_KEY_CAPS = 2420;
inline constexpr int UI_QWERTY_KEY_OK = 2421;
inline constexpr int UI_QWERTY_KEY_SYMBOLS = 3210;

// The keys of a page (the lower-case page has the letters' keys).
std::span<const UiKeyDef> UI_QwertyPageKeys(std::uint8_t page);
// Letters, upper case, nothing pressed.
void UI_QwertyResetPage();
std::uint8_t UI_QwertyPage();
// The keyboard window's callback.
void UI_QwertyWindowCb(WM_MESSAGE* msg);

// Ok: checks the typed text by the keyboard context; a refused text leaves a
// message in the field (0); an accepted one closes the keyboard and goes to
// the owner screen as text (1).
std::uint8_t UI_KeyboardAccept();
// A message standing in the field is taken away (the back key's first step).
void UI_KeyboardClearError();

// Compares a text with the name of a product 0..39 (both upper-cased, the
// originals untouched): 0 when equal, which sets the name-match flag.
int UI_ProductNameEquals(std::uint32_t product, const char* text);
std::uint8_t UI_GetProductNameMatch();
// The product whose name matched last.
std::uint32_t UI_GetProductNameMatchIndex();

// A product name as the product selection screen shows it, in two lines of
// about nine characters: a name of 10 to 18 characters breaks at its last
// space among characters 9..1 when at most nine follow it, any other name
// of ten or more before its tenth character. size: the text's buffer.
void UI_WrapProductName(char* text, std::size_t size);
