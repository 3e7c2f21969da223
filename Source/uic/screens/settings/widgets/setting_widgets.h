#pragma once
// The pieces the small settings screens are built from: picture and text
// buttons, choice buttons coloured by the stored value, the plus and minus
// steppers round a value frame, opening the numeric keypad for a purpose,
// and the short decimal entries the keypad hands back. GUI task only.

#include "gui/gui.h"
#include "ui/element_kinds.h"
#include "ui/layout.h"
#include "ui/screen_ids.h"
#include "ui/ui_common.h"
#include "ui/ui_event.h"

#include <cstddef>
#include <cstdint>
#include <span>

// Colours of a choice button: the stored or chosen one, and the others.
inline constexpr GUI_COLOR SETTING_CHOSEN = UI_COLOR_PRESSED;  // 0x009600
inline constexpr GUI_COLOR SETTING_NOT_CHOSEN = UI_COLOR_FACE_3D;  // 0xD0D1D5
// Where a settings screen's SAVE key stands.
inline constexpr int SETTING_SAVE_X = 715;
inline constexpr int SETTING_SAVE_Y = 330;
// The columns of a settings screen's ON and OFF choice.
inline constexpr int SETTING_ON_X = 170;
inline constexpr int SETTING_OFF_X = 450;
inline constexpr int SETTING_ON_OFF_Y = 150;
// Where a paged settings screen's previous-page and next-page keys stand.
inline constexpr int SETTING_PAGE_X = 735;
inline constexpr int SETTING_PREVIOUS_Y = 80;
inline constexpr int SETTING_NEXT_Y = 335;

// A picture button: a release switches to the record's target, or calls the
// record's callback when `clickable`.
UiButtonDesc gSetting_PictureButton(const GUI_BITMAP* picture, bool clickable);
// The previous-page (false) or next-page (true) picture button of a list.
UiButtonDesc gSetting_PageButton(bool next);
// A menu's picture key: its own pressed picture, the normal one when greyed
// unless a greyed picture is given, on white; `options` as the element takes
// them (UI_OPT_KEYPAD for a key behind a passcode).
UiButtonDesc gSetting_MenuPictureButton(const GUI_BITMAP& normal, const GUI_BITMAP& pressed, std::uint32_t options,
                                        const GUI_BITMAP* greyed = nullptr);
// A 3D button with a text (by id) on a grey face, the widget `margin`
// pixels narrower and lower than its frame; a release switches to the
// record's target.
UiButtonDesc gSetting_TextButton(std::uint32_t text_id, int width, int height, int margin, const GUI_FONT* font);
// A 3D button with a text (by id) on a coloured face whose release calls the
// record's callback.
UiButtonDesc gSetting_ChoiceButton(std::uint32_t text_id, int width, int height, const GUI_FONT* font);
// The same text button, but its release switches to the record's target
// (YES/NO and CANCEL answers).
UiButtonDesc gSetting_AnswerButton(std::uint32_t text_id, int width, int height, const GUI_FONT* font);
// A row of a list: its text (by id), its size, and the callback that gives
// its value (none: the text alone).
constexpr UiRowDesc gSetting_Row(std::uint32_t text_id, std::int16_t width, std::int16_t height,
                                 UiRowTextCallback value = nullptr)
{
    return UiRowDesc{.text_id = text_id, .width = width, .height = height, .text_callback = value};
}
// Stores an 8-bit parameter (its low byte, through the 8-bit setter) with
// its setting notice.
void gSetting_Store8(ParamId id, std::uint32_t value, std::uint8_t setting);
// The face colour of a choice button.
void gSetting_MarkChoice(UiButtonDesc& button, bool chosen);
// A text button's label too wide for it at `largest` takes a smaller font
// (the longer languages); called before each paint, as the language or the
// label may change between paints.
void gSetting_FitLabel(UiButtonDesc& button, const GUI_FONT* largest);

// How a settings screen keeps the 60-s inactivity timer: started on entry;
// left alone (a screen that waits as long as the crew wants); only
// restarted on entry (a screen reached while the timer already runs); or
// stopped on entry (a screen that never times out).
enum class SettingTimer : std::uint8_t { started, none, restarted, stopped };

// The pieces of gSetting_DispatchEvent.
void gSetting_TimerEntered(SettingTimer timer);
// The timer runs while the screen shows: a release restarts it, exit stops it.
constexpr bool gSetting_Timed(SettingTimer timer)
{
    return timer == SettingTimer::started || timer == SettingTimer::restarted;
}
// A press or release handed to a layout (none: nothing).
void gSetting_Touch(const UiScreenLayout* layout, const UiEvent& event);
// The popups' and keypad's results, which every settings screen serves.
bool gSetting_ServesCode(std::uint32_t code);

// Each text at the largest font up to `largest` that fits its width.
void gSetting_FitTexts(std::span<UiTextDesc> texts, const GUI_FONT* largest);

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

// The event switch every settings screen shares. Entry handles the timer,
// runs the screen's entry, selects the window and paints; a press goes to
// the layout the screen names; a release restarts the timer first; exit
// stops the timer before the screen lets go of its widgets. `Screen` gives:
//   SettingTimer timer();                      the timer's use
//   void entered(const UiEvent&);              before the first paint
//   void paint(WM_HWIN);
//   const UiScreenLayout* pressed(const UiEvent&);   the layout to touch, or
//   const UiScreenLayout* released(const UiEvent&);  none after its own action
//   void left(const UiEvent&);                 exit
//   int other(const UiEvent&);                 any other code
// SettingShape gives the usual answers of most of them.
template <class Screen>
int gSetting_DispatchEvent(Screen& screen, const UiEvent* event)
{
    if (event == nullptr) return -1;
    switch (event->code) {
    case UI_EVT_ENTER:
    case UI_EVT_SWITCH_WITH_DATA:
        gSetting_TimerEntered(screen.timer());
        screen.entered(*event);
        WM_SelectWindow(event->window);
        screen.paint(event->window);
        return 0;
    case UI_EVT_PAINT:
        screen.paint(event->window);
        return 0;
    case UI_EVT_PRESSED:
        gSetting_Touch(screen.pressed(*event), *event);
        return 0;
    case UI_EVT_RELEASED:
        if (gSetting_Timed(screen.timer())) gCommon_RestartInactivityTimer();
        gSetting_Touch(screen.released(*event), *event);
        return 0;
    case UI_EVT_EXIT:
        if (gSetting_Timed(screen.timer())) gCommon_StopInactivityTimer();
        screen.left(*event);
        return 0;
    default:
        return screen.other(*event);
    }
}

// The usual answers: the timer started, nothing more on entry, the popups'
// and keypad's results served (0) and other codes not (1).
struct SettingShape {
    static SettingTimer timer() { return SettingTimer::started; }
    static void entered(const UiEvent&) {}
    static int other(const UiEvent& event) { return gSetting_ServesCode(event.code) ? 0 : 1; }
};

// A page that only shows itself: no timer, nothing to touch, nothing to let
// go of on exit.
struct PageShape : SettingShape {
    static SettingTimer timer() { return SettingTimer::none; }
    static const UiScreenLayout* pressed(const UiEvent&) { return nullptr; }
    static const UiScreenLayout* released(const UiEvent&) { return nullptr; }
    static void left(const UiEvent&) {}
};

// A settings screen of the common shape: a white page with its title bar,
// the layout, the 60-s inactivity timer; `enter` runs before the first draw,
// `draw` after the title and before the layout, `released` before the
// layout acts on a release (switch or callback), `exit` before the widgets
// go. `timer` and `others` (the answer to codes it does not serve) let a
// screen that differs only there use the same handler. `fresh` runs before
// `enter` on an entry from another screen, not on the way back from the
// keypad, so that a typed value stays until it is stored.
struct SettingScreen {
    std::uint16_t title = 0;
    const UiScreenLayout* layout = nullptr;
    void (*enter)() = nullptr;
    void (*draw)(WM_HWIN window) = nullptr;
    void (*exit)() = nullptr;
    void (*released)(int id) = nullptr;
    SettingTimer timer = SettingTimer::started;
    int others = 1;
    void (*fresh)() = nullptr;
};
// The screen's handler: 0 for the codes it serves (and the overlay's and
// popups' results), `others` for others, -1 without an event.
int gSetting_ScreenEvent(const SettingScreen& screen, const UiEvent* event);
