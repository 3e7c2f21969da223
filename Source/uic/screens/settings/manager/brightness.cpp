// BRIGHTNESS (14) and BYPASS BUTTON DISPLAY (134).

#include "can/can_send.h"
#include "gui/fonts.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/display.h"
#include "screens/settings/manager/screen_saver.h"
#include "screens/settings/setting_images.h"
#include "screens/settings/widgets/button_pair.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "ui/header_bar.h"
#include "ui/popups.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

// ---- BRIGHTNESS ---------------------------------------------------------------------

constexpr std::uint16_t kTextBrightness = 38;
constexpr std::uint8_t kStep = 20;
// The highest level and also the cap used when rounding; it must stay a multiple of kStep, or
// stepping up could pass it.
constexpr std::uint8_t kMax = 100;
constexpr std::uint8_t kSettingBrightness = 22;
constexpr std::uint8_t kPopupBrightness = 4;
constexpr int kMinusX = 180;
constexpr int kPlusX = 550;
constexpr int kStepperY = 170;
constexpr int kStepperSize = 70;
constexpr GUI_RECT kValueArea{280, 165, 520, 245};
constexpr int kIconX = 365;
constexpr int kIconY = 85;

// The level being edited. It follows the plus and minus buttons and reaches the parameter store
// only through save.
std::uint8_t g_value = 0;

void step(std::uint32_t id, std::uintptr_t, std::uint32_t);
void save(std::uint32_t, std::uintptr_t, std::uint32_t);

const UiButtonDesc kMinus = gSetting_PictureButton(&bmSettingMinus, true);
const UiButtonDesc kPlus = gSetting_PictureButton(&bmSettingPlus, true);
const UiButtonDesc kSave = gSetting_PictureButton(&bmSettingSave, true);
const UiBitmapDesc kIcon{0, &bmSettingBrightness};
// The fourth field is handed to the callback as its first argument. The two stepper buttons put
// their own id there, which is how the shared step function tells them apart.
std::array<UiElementState, 3> g_states = {{
    {0, step, SCREEN_BRIGHTNESS, BRIGHTNESS_MINUS_ID, 0, BRIGHTNESS_MINUS_ID},
    {0, step, SCREEN_BRIGHTNESS, BRIGHTNESS_PLUS_ID, 0, BRIGHTNESS_PLUS_ID},
    {0, save, SCREEN_BRIGHTNESS, SCREEN_BRIGHTNESS, 0, BRIGHTNESS_SAVE_ID},
}};
const std::array<UiElement, 4> kElements = {{
    {UI_ELEM_BITMAP, kIconX, kIconY, &kIcon},
    {UI_ELEM_BUTTON, kMinusX, kStepperY, &kMinus},
    {UI_ELEM_BUTTON, kPlusX, kStepperY, &kPlus},
    {UI_ELEM_BUTTON, SETTING_SAVE_X, SETTING_SAVE_Y, &kSave},
}};
// Runs parallel to kElements: the icon has no state, hence the leading null, and the three buttons
// follow in the same order.
std::array<void*, 4> g_runtime = {nullptr, &g_states[0], &g_states[1], &g_states[2]};
const UiScreenLayout kLayout{SCREEN_BRIGHTNESS, kElements.size(), kElements.data(), g_runtime.data(), nullptr};

void draw_value(WM_HWIN)
{
    // Eight bytes are enough, since an 8-bit value prints as at most three digits and a
    // terminator.
    char text[8];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(g_value));
    gSetting_DrawValueFrame(kValueArea.x0, kValueArea.y0, kValueArea.x1, kValueArea.y1, text, &GUI_Font40);
}

// Starts from the stored level rounded up to a step, so a stored 50 is shown as 60. Neither the
// store nor the backlight changes here.
void brightness_enter() { g_value = gBrightness_RoundUp(NVM_paramGetValue(BRIGHTNESS)); }

void step(std::uint32_t id, std::uintptr_t, std::uint32_t)
{
    // Plus stops at 100 and minus at 20, so the buttons cannot turn the level down to 0. A press
    // at a limit returns early, without a backlight call or a repaint.
    if (id == BRIGHTNESS_PLUS_ID && g_value < kMax) {
        g_value = static_cast<std::uint8_t>(g_value + kStep);
    } else if (id == BRIGHTNESS_MINUS_ID && g_value > kStep) {
        g_value = static_cast<std::uint8_t>(g_value - kStep);
    } else {
        return;
    }
    // The new level is applied at once as a preview, before anything is stored.
    HAL_setBacklightBrightness(g_value);
    WM_InvalidateRect(UI_GetScreenWindow(), &kValueArea);
}

void save(std::uint32_t, std::uintptr_t, std::uint32_t)
{
    gSetting_Store8(BRIGHTNESS, g_value, kSettingBrightness);
    UI_ShowPopup(SCREEN_BRIGHTNESS, kPopupBrightness);
    WM_InvalidateRect(UI_GetScreenWindow(), &kValueArea);
    // Only marks the system settings as waiting to be sent; unlike the bypass choice below,
    // nothing is sent on the bus from here.
    NVM_paramSetValue(SYSTEM_SETTINGS_SEND_PENDING, 1);
}

// ---- BYPASS BUTTON DISPLAY ----------------------------------------------------------------

constexpr std::uint16_t kTextBypass = 1189;
constexpr std::uint8_t kSettingBypass = 156;
constexpr std::uint8_t kPopupBypass = 69;
constexpr std::uint8_t kBypassShown = 0;  // BYPASSBUTTONENABLE_TYPE: ON stores 0
constexpr std::uint8_t kBypassHidden = 1;
// Lies outside both stored values, so it can stand for a choice that has not been loaded yet.
constexpr std::uint8_t kNoChoice = 2;

std::uint8_t g_bypass = kNoChoice;
void bypass_choice(std::uint32_t value, std::uintptr_t, std::uint32_t);
ButtonPair g_pair{SCREEN_BYPASS_BUTTON_DISPLAY,
                  {{{0, bypass_choice, SCREEN_BYPASS_BUTTON_DISPLAY, kBypassShown, 0, UI_BUTTON_ON},
                    {0, bypass_choice, SCREEN_BYPASS_BUTTON_DISPLAY, kBypassHidden, 0, UI_BUTTON_OFF}}},
                  {{{SETTING_ON_X, SETTING_ON_OFF_Y}, {SETTING_OFF_X, SETTING_ON_OFF_Y}}}};

void colour_pair()
{
    g_pair.showOnOff(g_bypass != kNoChoice, g_bypass);
}

void bypass_enter()
{
    const std::uint32_t stored = NVM_paramGetValue(BYPASSBUTTONENABLE_TYPE);
    // Any other stored value leaves g_bypass as it was, so the pair keeps showing the last known
    // choice, or none after a reset.
    if (stored == kBypassShown || stored == kBypassHidden) g_bypass = static_cast<std::uint8_t>(stored);
    colour_pair();
}

// A press takes effect immediately, as this screen has no save button: the pair is recoloured,
// then the value is stored, applied to the display mode and sent on the bus. The value comes from
// the fourth field of the pressed button's record.
void bypass_choice(std::uint32_t value, std::uintptr_t, std::uint32_t)
{
    g_bypass = static_cast<std::uint8_t>(value);
    colour_pair();
    UI_InvalidateScreen();
    gSetting_Store8(BYPASSBUTTONENABLE_TYPE, value, kSettingBypass);
    // The stored sense is inverted: ON stores 0 but passes 1 to the display mode.
    UI_SetTempDisplayMode(value == kBypassShown ? 1 : 0);
    CAN_Send_Bypass_Button_Cmd(static_cast<std::uint8_t>(value));
    UI_ShowPopup(SCREEN_BYPASS_BUTTON_DISPLAY, kPopupBypass);
}

}  // namespace

// Rounds up to the next multiple of 20. A stored 45 gives (45 + 19) / 20 = 3, hence 60, while 40
// stays 40 and 0 stays 0. Capping first turns 250 into 100 and keeps the addition from
// overflowing.
std::uint8_t gBrightness_RoundUp(std::uint32_t stored)
{
    const std::uint32_t v = std::min<std::uint32_t>(stored, kMax);
    return static_cast<std::uint8_t>((v + kStep - 1) / kStep * kStep);
}

std::uint8_t gBrightness_GetValue() { return g_value; }

int gEvBrightnessHandler(std::size_t, const UiEvent* event)
{
    // Leaving undoes a level that was not saved.
    static const SettingScreen screen{kTextBrightness, &kLayout, brightness_enter, draw_value,
                                      gScreenSaver_ApplyStoredBrightness};
    return gSetting_ScreenEvent(screen, event);
}

// Loads the choice as bypass_enter does, but also applies the display mode. With an unexpected
// stored value it changes nothing at all.
void gBypassButtonDisplay_Prepare()
{
    const std::uint32_t stored = NVM_paramGetValue(BYPASSBUTTONENABLE_TYPE);
    if (stored != kBypassShown && stored != kBypassHidden) return;
    g_bypass = static_cast<std::uint8_t>(stored);
    colour_pair();
    UI_SetTempDisplayMode(stored == kBypassShown ? 1 : 0);
}

std::uint8_t gBypassButtonDisplay_Choice() { return g_bypass; }

int gEvBypassButtonDisplayHandler(std::size_t, const UiEvent* event)
{
    static const SettingScreen screen{kTextBypass, &g_pair.layout, bypass_enter};
    return gSetting_ScreenEvent(screen, event);
}

// Returns to the state before first entry. Only the widget handles in the records are cleared;
// callbacks, ids and values stay, so the layouts remain usable.
void gBrightness_Reset()
{
    g_value = 0;
    g_bypass = kNoChoice;
    for (UiElementState& s : g_states) s.widget = 0;
    for (UiElementState& s : g_pair.record) s.widget = 0;
}
