/*
 * Edits three energy savings settings as pending values and stores only those that were changed. A
 * fresh entry loads the screen from the parameters and marks everything unchanged; the toggle and
 * the keypad setters then update a pending value, its display and its flag together, and the save
 * writes the flagged ones. Temperatures are stored in degrees F but shown and typed in the display
 * unit, so they are converted on loading and again on saving. A second, smaller screen asks for
 * confirmation before the temperature unit is toggled.
 */
#include "screens/settings/manager/energy_savings.h"

#include "params/param_db.h"
#include "params/param_ids.h"
#include "screens/settings/widgets/option_screen.h"
#include "screens/settings/widgets/button_pair.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "screens/settings/diagnostics/temp_mode.h"
#include "screens/settings/widgets/value_screen.h"
#include "ui/element_kinds.h"
#include "ui/screen_convention.h"
#include "ui/ui_common.h"
#include "ui/screen_router.h"
#include "ui/gui_app.h"
#include "ui/popups.h"
#include "ui/screen_ids.h"
#include "ui/ui_text.h"
#include "ui/ui_utils.h"

#include <array>
#include <cstdio>
#include "gui/fonts.h"

namespace {

constexpr std::uint32_t kTextDegF = 107;
constexpr std::uint32_t kTextDegC = 1114;
constexpr std::uint8_t kSettingEnable = 18;
constexpr std::uint8_t kSettingSetback = 19;
constexpr std::uint8_t kSettingIdle = 20;
constexpr std::uint8_t kPopupEnergySavings = 8;

// The three numbers count only once their unchanged flag is false. Loading resets the flags but
// does not fill the numbers, so they must not be read without checking the flag.
struct Pending {
    std::uint32_t toggle_text = UI_TEXT_ON;
    std::uint16_t enable = 0;
    std::uint16_t setback = 0;  // as entered, in the display unit
    std::uint16_t idle = 0;
    bool enable_unchanged = true;
    bool setback_unchanged = true;
    bool idle_unchanged = true;
};
Pending g;

// Every mode but 0 shows degrees F, as the conversion treats it.
bool fahrenheit() { return NVM_paramGetValue(TEMPERATURE_MODE) != 0; }

constexpr std::size_t kSetbackBox = 0;
constexpr std::size_t kIdleBox = 1;
// The order must match kSetbackBox and kIdleBox, which index these boxes. The unit given for the
// set-back box is only a start value; gEnergySavings_Prepare replaces it to suit the current mode.
constexpr std::array<ValueBoxSpec, 2> kBoxes = {{
    {ENERGY_SAVINGS_SETBACK_ID, 6, 325, 140, 493, kTextDegF},
    {ENERGY_SAVINGS_IDLE_ID, 7, 540, 140, 277, 380},
}};
constexpr ValueToggleSpec kToggle{ENERGY_SAVINGS_TOGGLE_ID, 130, 140, 175, UI_TEXT_ON};

void toggled();
void saved() { gEnergySavings_Save(); }

// Built on first use, so the prepare and setter functions can be called before the screen has ever
// been opened.
ValueScreen& screen()
{
    static ValueScreen s{SCREEN_ENERGY_SAVINGS, 183, kBoxes, ENERGY_SAVINGS_SAVE_ID, SCREEN_MANAGER_SETTINGS, saved,
                         &kToggle, toggled};
    return s;
}

void toggled() { gEnergySavings_Toggle(); }

// ---- the unit confirmation (46) ----------------------------------------------------------

const UiTextDesc kConfirm{800, 60, &GUI_Font32, nullptr, nullptr, 69, GUI_BLACK, GUI_TA_HCENTER | GUI_TA_VCENTER};
QuestionLayout g_confirm{{SCREEN_TEMP_MODE_CONFIRM, 110, 220, 120, SCREEN_DIAG_DONE, TEMP_CONFIRM_YES_ID,
                          SCREEN_MANAGER_SETTINGS, TEMP_CONFIRM_NO_ID},
                         kConfirm};

void confirm_released(int id)
{
    // NO needs no code here, since its record already carries the screen to return to.
    if (id == TEMP_CONFIRM_YES_ID) gTempMode_Toggle();
}

}  // namespace

void gEnergySavings_Prepare()
{
    const std::uint32_t enabled = NVM_paramGetValue(ENERGY_SAVING_ENABLE);
    // The label names what a press will do, not the current state: a stored 1 shows OFF. Values
    // other than 0 and 1 keep the previous label.
    if (enabled == 1) g.toggle_text = UI_TEXT_OFF;
    if (enabled == 0) g.toggle_text = UI_TEXT_ON;
    screen().setToggleLabel(g.toggle_text);
    const std::int32_t shown = GUI_App_ToDisplayTemp(static_cast<std::int32_t>(NVM_paramGetValue(ENERGY_SAVING_SETPONT_TEMP)));
    // The box takes an unsigned number, so a temperature that is negative in the display unit is
    // shown as 0 instead of wrapping to a huge value.
    screen().setValue(kSetbackBox, static_cast<std::uint32_t>(shown > 0 ? shown : 0));
    screen().setUnit(kSetbackBox, gEnergySavings_UnitText());
    screen().setValue(kIdleBox, NVM_paramGetValue(ENERGY_SAVING_IDLE_TIME_MIN));
    g.enable_unchanged = g.setback_unchanged = g.idle_unchanged = true;
}

void gEnergySavings_Toggle()
{
    // The label doubles as the state. Pressing while it reads OFF makes the pending enable 0 and
    // turns the label to ON; two presses restore the label but still count as a change.
    if (g.toggle_text == UI_TEXT_OFF) {
        g.toggle_text = UI_TEXT_ON;
        g.enable = 0;
    } else {
        g.toggle_text = UI_TEXT_OFF;
        g.enable = 1;
    }
    screen().setToggleLabel(g.toggle_text);
    g.enable_unchanged = false;
}

void gEnergySavings_SetSetbackTempText(std::uint16_t value)
{
    // Kept exactly as typed; the conversion waits until the save, which reads the unit mode at
    // that moment.
    g.setback = value;
    screen().setValue(kSetbackBox, value);
    g.setback_unchanged = false;
}

void gEnergySavings_SetIdleTimeText(std::uint32_t minutes)
{
    g.idle = static_cast<std::uint16_t>(minutes);
    screen().setValue(kIdleBox, minutes);
    g.idle_unchanged = false;
}

// Writes each changed value with its own change notice. The popup is raised even when nothing was
// changed.
void gEnergySavings_Save()
{
    if (!g.enable_unchanged) NVM_paramSetNotify16(ENERGY_SAVING_ENABLE, &g.enable, kSettingEnable);
    if (!g.setback_unchanged) {
        // Typed Celsius is converted because the parameter holds degrees F whatever the display
        // shows. Skipping this would store a Celsius number that the next load converts a second
        // time.
        const std::uint16_t f = fahrenheit()
                                    ? g.setback
                                    : static_cast<std::uint16_t>(UI_CelsiusToFahrenheit(static_cast<std::int16_t>(g.setback)));
        NVM_paramSetNotify16(ENERGY_SAVING_SETPONT_TEMP, &f, kSettingSetback);
    }
    if (!g.idle_unchanged) NVM_paramSetNotify16(ENERGY_SAVING_IDLE_TIME_MIN, &g.idle, kSettingIdle);
    UI_ShowPopup(SCREEN_ENERGY_SAVINGS, kPopupEnergySavings);
}

std::uint32_t gEnergySavings_ToggleText() { return g.toggle_text; }
const char* gEnergySavings_SetbackText() { return screen().text(kSetbackBox); }
std::uint32_t gEnergySavings_UnitText() { return fahrenheit() ? kTextDegF : kTextDegC; }
const char* gEnergySavings_IdleText() { return screen().text(kIdleBox); }

int gEnergySavings_Handler(std::size_t, const UiEvent* event)
{
    // The stored values whatever the road in; typed ones back from the keypad.
    if (UI_IsFreshEntry(event)) gEnergySavings_Prepare();
    return screen().handle(event);
}

int gTempModeConfirm_Handler(std::size_t, const UiEvent* event)
{
    // Created once and reused; the entry hook arms the question layout for each visit.
    static const SettingScreen confirm{
        .title = 551, .layout = &g_confirm.layout, .enter = [] { g_confirm.arm(); }, .released = confirm_released};
    return gSetting_ScreenEvent(confirm, event);
}
