#pragma once
// The pieces the small settings screens are built from: picture and text
// buttons, choice buttons coloured by the stored value, the plus and minus
// steppers round a value frame, opening the numeric keypad for a purpose,
// and the short decimal entries the keypad hands back. GUI task only.

#include "gui/gui.h"
#include "ui/element_kinds.h"
#include "ui/screen_ids.h"
#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>

// Colours of a choice button: the stored or chosen one, and the others.
inline constexpr GUI_COLOR SETTING_CHOSEN = UI_COLOR_PRESSED;  // 0x009600
inline constexpr GUI_COLOR SETTING_NOT_CHOSEN = UI_COLOR_FACE_3D;  // 0xD0D1D5

// A picture button: a release switches to the record's target, or calls the
// record's callback when `clickable`.
UiButtonDesc gSetting_PictureButton(const GUI_BITMAP* picture, bool clickable);
// The previous-page (false) or next-page (true) picture button of a list.
UiButtonDesc gSetting_PageButton(bool next);
// A menu's picture key: its own pressed picture, the normal one when greyed,
// on white; `options` as the element takes them (UI_OPT_KEYPAD for a key
// behind a passcode).
UiButtonDesc gSetting_MenuPictureButton(const GUI_BITMAP& normal, const GUI_BITMAP& pressed, std::uint32_t options);
// A 3D button with a text (by id) on a coloured face whose release calls the
// record's callback.
UiButtonDesc gSetting_ChoiceButton(std::uint32_t text_id, int width, int height, const GUI_FONT* font);
// The same text button, but its release switches to the record's target
// (YES/NO and CANCEL answers).
UiButtonDesc gSetting_AnswerButton(std::uint32_t text_id, int width, int height, const GUI_FONT* font);
// The face colour of a choice button.
void gSetting_MarkChoice(UiButtonDesc& button, bool chosen);
// A text button's label too wide for it at `largest` takes a smaller font
// (the longer languages); called before each paint, as the language or the
// label may change between paints.
void gSetting_FitLabel(UiButtonDesc& button, const GUI_FONT* largest);

// Opens the numeric keypad over the screen for a keypad purpose; an
// accepted entry comes back to `screen`.
void gSetting_OpenKeypad(std::int8_t purpose, ScreenId screen);

// Entering a screen again after its keypad closed: the keypad no longer
// holds the touches.
void gSetting_KeypadDone();

// The value of a text of 1..max_digits (at most 9) decimal digits; false for
// an empty text, any other character or more digits.
bool gSetting_ParseDigits(const char* text, std::size_t max_digits, std::uint32_t& value);

// A value shown in a frame between a minus and a plus button: the frame's
// number is drawn by the screen's paint.
void gSetting_DrawValueFrame(int x0, int y0, int x1, int y1, const char* text, const GUI_FONT* font);

// A settings screen of the common shape: a white page with its title bar,
// the layout, the 60-s inactivity timer; `enter` runs before the first draw,
// `draw` after the title and before the layout, `exit` before the widgets go.
struct SettingScreen {
    std::uint16_t title = 0;
    const UiScreenLayout* layout = nullptr;
    void (*enter)() = nullptr;
    void (*draw)(WM_HWIN window) = nullptr;
    void (*exit)() = nullptr;
};
// The screen's handler: 0 for the codes it serves (and the overlay's and
// popups' results), 1 for others, -1 without an event.
int gSetting_ScreenEvent(const SettingScreen& screen, const UiEvent* event);
