/*
 * Runs two small settings screens, each described by a static SettingScreen that the shared
 * gSetting_ScreenEvent works through. The temperature screen has a single row that leads to the
 * confirmation screen; the unit itself changes only in gTempMode_Toggle. The filter-pad screen
 * shows the stored interval in a box whose window callback paints it, tracks the press and opens
 * the keypad. The enter functions rebuild the element states on each visit but carry the widget
 * handle over.
 */
#include "screens/settings/diagnostics/temp_mode.h"

#include "control/audio/audio_ao.h"
#include "gui/button.h"
#include "gui/fonts.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "ui/element_kinds.h"
#include "ui/keypad_entry.h"
#include "ui/layout.h"
#include "ui/screen_convention.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"
#include "ui/ui_utils.h"

#include <array>
#include <cstdint>
#include <cstdio>

namespace {

// The same number as kPurposeFilterPad but not the same kind of code: this one goes with a
// parameter notification, the other one to the keypad.
constexpr std::uint8_t kSettingTemperatureMode = 15;
constexpr std::uint32_t kTextFToC = 204;
constexpr std::uint32_t kTextCToF = 44;
constexpr std::uint32_t kCallerTempMode = 9;
constexpr std::int8_t kPurposeFilterPad = 15;

// ---- TEMP MODE (54) ------------------------------------------------------------------

UiRowDesc g_row_desc{0, 0, kTextCToF, nullptr, 500, 60, 0, 0, nullptr, 0};
// Not constant, because mode_enter fills in the callback and target while the layout keeps
// pointing at this object.
UiElementState g_row{};
const std::array<UiElement, 1> kModeElements = {{{UI_ELEM_LIST_ROW, 150, 175, &g_row_desc}}};
std::array<void*, 1> g_mode_runtime = {&g_row};
const UiScreenLayout kModeLayout{SCREEN_TEMP_MODE, kModeElements.size(), kModeElements.data(), g_mode_runtime.data(),
                                 nullptr};

// The shared confirmation asks about the unit for caller code 9.
void row_chosen(std::uint32_t target, std::uintptr_t, std::uint32_t)
{
    // The caller code is set before the switch event goes out, so it is in place when the
    // confirmation screen opens.
    gCommon_DiagnosticsCaller(kCallerTempMode, 1);
    UiEvent e{UI_EVT_SWITCH, SCREEN_TEMP_MODE, target, 0, UI_GetScreenWindow()};
    UI_DispatchScreenEvent(UI_EVENT_SIZE, &e);
}

void mode_enter()
{
    // The unit may have changed since the last visit, so the text is chosen again on entry.
    gTempMode_RefreshRowText();
    g_row = UiElementState{g_row.widget, row_chosen, SCREEN_TEMP_MODE, SCREEN_DIAG_CONFIRM, UI_FLAG_CALLBACK,
                           TEMP_MODE_ROW_ID};
}

// ---- FILTER PAD TIME SETUP (62) ----------------------------------------------------------

constexpr int kBoxSize = 100;
constexpr GUI_COLOR kBoxFrame = 0x734218;
// Written by the touch branch of gFilterPadTime_ValueBox and read by draw_box when the box is
// painted.
std::uint8_t g_box_pressed = 0;

const UiPlainButtonDesc kBox{0, 0, gFilterPadTime_ValueBox, 0, 0, kBoxSize, kBoxSize};
// Not constant, unlike kHours: pad_draw replaces its font to suit the language.
UiTextDesc g_current{250, kBoxSize, &GUI_Font24, nullptr, nullptr, 84, GUI_BLACK, GUI_TA_RIGHT | GUI_TA_VCENTER};
const UiTextDesc kHours{120, kBoxSize, &GUI_Font24, nullptr, nullptr, 276, GUI_BLACK, GUI_TA_LEFT | GUI_TA_VCENTER};
UiElementState g_box{};
const std::array<UiElement, 3> kPadElements = {{
    {UI_ELEM_STATIC_TEXT, 80, 170, &g_current},
    {UI_ELEM_PLAIN_BUTTON, 350, 170, &kBox},
    {UI_ELEM_STATIC_TEXT, 470, 170, &kHours},
}};
// Entries pair with kPadElements by index; the two static texts have no state, hence the null
// pointers.
std::array<void*, 3> g_pad_runtime = {nullptr, &g_box, nullptr};
const UiScreenLayout kPadLayout{SCREEN_FILTER_PAD_TIME_SETUP, kPadElements.size(), kPadElements.data(),
                                g_pad_runtime.data(), nullptr};

void pad_enter()
{
    gSetting_KeypadDone();
    // No callback is set here because the box's own window callback handles the touch.
    g_box = UiElementState{g_box.widget, nullptr, SCREEN_FILTER_PAD_TIME_SETUP, SCREEN_FILTER_PAD_TIME_SETUP, 0,
                           FILTER_PAD_BOX_ID};
}

// The label in the current language, which may change while the screen shows.
void pad_draw(WM_HWIN)
{
    g_current.font = UI_FontToFit(UI_GetText(static_cast<std::uint16_t>(g_current.text_id)), g_current.width, &GUI_Font24);
}

void draw_box()
{
    const UiSavedDrawState saved;
    GUI_SetColor(g_box_pressed != 0 ? UI_COLOR_PRESSED : GUI_WHITE);
    GUI_FillRoundedRect(0, 0, kBoxSize - 1, kBoxSize - 1, 8);
    GUI_SetColor(kBoxFrame);
    GUI_DrawRoundedRect(0, 0, kBoxSize - 1, kBoxSize - 1, 8);
    // The second outline, one pixel further in, makes the frame two pixels thick.
    GUI_DrawRoundedRect(1, 1, kBoxSize - 2, kBoxSize - 2, 8);
    std::array<char, 12> text{};
    // The precision pads to at least two digits: 5 shows as 05 and 120 stays 120. Twelve
    // characters hold the largest 32-bit value with its terminator.
    std::snprintf(text.data(), text.size(), "%.2u", static_cast<unsigned>(NVM_paramGetValue(CHANGE_FILTER_PAD)));
    GUI_SetColor(GUI_BLACK);
    GUI_SetBkColor(GUI_WHITE);
    GUI_SetFont(&GUI_Font32);
    GUI_SetTextMode(GUI_TM_TRANS);
    GUI_SetTextAlign(GUI_TA_CENTER);
    GUI_DispStringAt(text.data(), kBoxSize / 2, kBoxSize / 2);
}

}  // namespace

void gTempMode_Toggle()
{
    const std::uint32_t mode = NVM_paramGetValue(TEMPERATURE_MODE);
    // Modes 0 and 1 swap; a value of 2 or more is left as it is instead of being forced to a unit.
    if (mode <= 1) {
        const auto other = static_cast<std::uint16_t>(mode == 0 ? 1 : 0);
        NVM_paramSetNotify16(TEMPERATURE_MODE, &other, kSettingTemperatureMode);
    }
    NVM_paramSetValue(SYSTEM_SETTINGS_SEND_PENDING, 1);
}

void gTempMode_RefreshRowText()
{
    // The text names the change on offer, not the current unit. Any nonzero mode counts as
    // Fahrenheit here, even one that gTempMode_Toggle would not change.
    g_row_desc.text_id = NVM_paramGetValue(TEMPERATURE_MODE) != 0 ? kTextFToC : kTextCToF;
}

std::uint32_t gTempMode_RowText() { return g_row_desc.text_id; }

int gTempMode_Handler(std::size_t, const UiEvent* event)
{
    // Text 551 is also the label of this screen's row in the technician's menu.
    static const SettingScreen screen{551, &kModeLayout, mode_enter, nullptr, nullptr};
    return gSetting_ScreenEvent(screen, event);
}

void gFilterPadTime_ValueBox(WM_MESSAGE* msg)
{
    if (msg == nullptr) return;
    if (msg->MsgId == WM_PAINT) {
        draw_box();
        return;
    }
    // Painting and touch are handled in this function; the remaining messages keep the standard
    // button behaviour.
    if (msg->MsgId != WM_TOUCH) {
        BUTTON_Callback(msg);
        return;
    }
    const auto* s = static_cast<const GUI_PID_STATE*>(msg->Data.p);
    if (s != nullptr && s->Pressed != 0) {
        g_box_pressed = 1;
        // The repaint request brings WM_PAINT back to this callback, which then fills the box in
        // the pressed colour.
        WM_InvalidateWindow(msg->hWin);
        return;
    }
    g_box_pressed = 0;
    AUDIO_keyBeep(AUDIO_getAO(), 1);
    gSetting_OpenKeypad(kPurposeFilterPad, SCREEN_FILTER_PAD_TIME_SETUP);
}

int gFilterPadTime_Handler(std::size_t, const UiEvent* event)
{
    // The last entry closes the keypad when the screen is left, so that it does not outlive the
    // box it serves.
    static const SettingScreen screen{233, &kPadLayout, pad_enter, pad_draw, UI_PasscodeKeypadClose};
    return gSetting_ScreenEvent(screen, event);
}
