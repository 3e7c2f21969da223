#include "screens/settings/energy_savings.h"

#include "params/param_db.h"
#include "params/param_ids.h"
#include "ui/gui_app.h"
#include "ui/popups.h"
#include "ui/screen_ids.h"
#include "ui/ui_utils.h"

#include <array>
#include <cstdio>

namespace {

constexpr std::uint32_t kTextOn = 411;
constexpr std::uint32_t kTextOff = 399;
constexpr std::uint32_t kTextDegF = 107;
constexpr std::uint32_t kTextDegC = 1114;
constexpr std::uint8_t kSettingEnable = 18;
constexpr std::uint8_t kSettingSetback = 19;
constexpr std::uint8_t kSettingIdle = 20;
constexpr std::uint8_t kPopupEnergySavings = 8;

struct Pending {
    std::uint32_t toggle_text = kTextOn;
    std::uint16_t enable = 0;
    std::uint16_t setback = 0;  // as entered, in the display unit
    std::uint16_t idle = 0;
    bool enable_unchanged = true;
    bool setback_unchanged = true;
    bool idle_unchanged = true;
    std::array<char, 12> setback_text{};
    std::array<char, 12> idle_text{};
};
Pending g;

// Every mode but 0 shows degrees F, as the conversion treats it.
bool fahrenheit() { return NVM_paramGetValue(TEMPERATURE_MODE) != 0; }

void print(std::array<char, 12>& text, long value) { std::snprintf(text.data(), text.size(), "%ld", value); }

}  // namespace

void gEnergySavings_Prepare()
{
    const std::uint32_t enabled = NVM_paramGetValue(ENERGY_SAVING_ENABLE);
    if (enabled == 1) g.toggle_text = kTextOff;
    if (enabled == 0) g.toggle_text = kTextOn;
    print(g.setback_text, GUI_App_ToDisplayTemp(static_cast<std::int32_t>(NVM_paramGetValue(ENERGY_SAVING_SETPONT_TEMP))));
    print(g.idle_text, static_cast<long>(NVM_paramGetValue(ENERGY_SAVING_IDLE_TIME_MIN)));
    g.enable_unchanged = g.setback_unchanged = g.idle_unchanged = true;
}

void gEnergySavings_Toggle()
{
    if (g.toggle_text == kTextOff) {
        g.toggle_text = kTextOn;
        g.enable = 0;
    } else {
        g.toggle_text = kTextOff;
        g.enable = 1;
    }
    g.enable_unchanged = false;
}

void gEnergySavings_SetSetbackTempText(std::uint16_t value)
{
    g.setback = value;
    print(g.setback_text, value);
    g.setback_unchanged = false;
}

void gEnergySavings_SetIdleTimeText(std::uint32_t minutes)
{
    g.idle = static_cast<std::uint16_t>(minutes);
    print(g.idle_text, static_cast<long>(minutes));
    g.idle_unchanged = false;
}

void gEnergySavings_Save()
{
    if (!g.enable_unchanged) NVM_paramSetNotify16(ENERGY_SAVING_ENABLE, &g.enable, kSettingEnable);
    if (!g.setback_unchanged) {
        const std::uint16_t f = fahrenheit()
                                    ? g.setback
                                    : static_cast<std::uint16_t>(UI_CelsiusToFahrenheit(static_cast<std::int16_t>(g.setback)));
        NVM_paramSetNotify16(ENERGY_SAVING_SETPONT_TEMP, &f, kSettingSetback);
    }
    if (!g.idle_unchanged) NVM_paramSetNotify16(ENERGY_SAVING_IDLE_TIME_MIN, &g.idle, kSettingIdle);
    UI_ShowPopup(SCREEN_ENERGY_SAVINGS, kPopupEnergySavings);
}

std::uint32_t gEnergySavings_ToggleText() { return g.toggle_text; }
const char* gEnergySavings_SetbackText() { return g.setback_text.data(); }
std::uint32_t gEnergySavings_UnitText() { return fahrenheit() ? kTextDegF : kTextDegC; }
const char* gEnergySavings_IdleText() { return g.idle_text.data(); }
