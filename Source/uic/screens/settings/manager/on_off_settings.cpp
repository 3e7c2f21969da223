/*
 * Drives five two-button settings screens from one table, whose rows name the screen, the
 * parameter and the side effect of a choice. On a fresh entry the stored value moves the highlight
 * before the event goes to the row's option screen. The option screen reports a choice by button
 * index; the choice is stored, the row's side effect runs, and a popup is shown. The load
 * functions refresh the highlight without an event.
 */
#include "screens/settings/manager/on_off_settings.h"

#include "can/can_send.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "screens/settings/widgets/option_screen.h"
#include "ui/app_flags.h"
#include "ui/gui_app.h"
#include "ui/header_bar.h"
#include "ui/popups.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"

#include <array>

namespace {

constexpr std::uint32_t kFilterPromptTwo = 2;
constexpr std::uint16_t kDemoFilterPadHours = 25;

// Index 0 is ON and index 1 is OFF; load() and chosen_in() both depend on this order.
constexpr auto kButtons = gOption_TwoSquares(UI_BUTTON_ON, 411, UI_BUTTON_OFF, 399);

enum class Also : std::uint8_t { none, header_mode, demo, menu_book };

// One row per screen: what it stores and what goes with it.
struct OnOffSetting {
    ScreenId screen;
    std::uint32_t title;
    ParamId parameter;
    std::uint8_t setting;
    std::uint8_t popup;
    Also also;
};
// Position matters: the handlers, the load functions and screen_at() address rows by the fixed
// numbers 0 to 4, so a moved row needs those changed too.
constexpr std::array<OnOffSetting, 5> kSettings = {{
    {SCREEN_AIF_ATO_TEMP_DISPLAY, 657, AIF_ATO_TEMPERATURE_DISPLAY, 152, 47, Also::header_mode},
    {SCREEN_TEMPERATURE_SETTINGS, 658, TEMPERATURE_DISPLAY, 151, 41, Also::header_mode},
    {SCREEN_LOW_TEMP_ALARM, 876, LOW_TEMP_ALARM, 149, 46, Also::none},
    {SCREEN_DEMO_MODE, 655, DEMO_MODE, 160, 45, Also::demo},
    {SCREEN_DISPLAY_COOKS_REMAINING, 1262, DISPLAY_COOKS_REMAINING, 34, 76, Also::menu_book},
}};

void chosen_in(std::size_t setting, std::size_t index);
// The callback gets a button index but no row, so the row is baked into a separate function for
// each screen.
template <std::size_t S>
void chosen(std::size_t index) { chosen_in(S, index); }

template <std::size_t S>
OptionScreen& screen_of()
{
    static OptionScreen s{kSettings[S].screen, kSettings[S].title, kSettings[S].screen, kButtons, chosen<S>};
    return s;
}

// Turns a run-time row number into the matching template instance. Numbers above 4 also land on
// the last row, so a caller with an unchecked number must test it first.
OptionScreen& screen_at(std::size_t s)
{
    switch (s) {
    case 0: return screen_of<0>();
    case 1: return screen_of<1>();
    case 2: return screen_of<2>();
    case 3: return screen_of<3>();
    default: return screen_of<4>();
    }
}

std::size_t index_of(std::uint32_t screen)
{
    for (std::size_t i = 0; i < kSettings.size(); ++i) {
        if (kSettings[i].screen == screen) return i;
    }
    return kSettings.size();
}

// 1 ON green, 0 OFF green, other values leave the colours; the value.
std::uint32_t load(std::size_t s)
{
    const std::uint32_t value = NVM_paramGetValue(kSettings[s].parameter);
    // Button index and stored value run opposite ways: value 1 highlights index 0, value 0
    // highlights index 1.
    if (value <= 1) screen_at(s).highlight(value == 1 ? 0 : 1);
    return value;
}

void chosen_in(std::size_t s, std::size_t index)
{
    const OnOffSetting& o = kSettings[s];
    const std::int8_t value = index == 0 ? 1 : 0;
    // This row's store takes the widget id of the pressed button instead of the 0 or 1 value.
    if (o.also == Also::menu_book) {
        gCommon_StoreOnOffChoice(o.parameter, kButtons[index].id, o.setting);
    } else {
        NVM_paramSetNotify8(o.parameter, &value, o.setting);
    }
    switch (o.also) {
    case Also::header_mode:
        UI_SetTempDisplayMode(static_cast<std::uint32_t>(value));
        break;
    case Also::demo:
        // Choosing OFF also rewrites the filter pad parameter to 25, before the mode change is
        // announced; choosing ON leaves it alone.
        if (value == 0) {
            NVM_paramSetValue(CHANGE_FILTER_PAD, kDemoFilterPadHours);
            GUI_App_SetParam670();
        }
        setDemoMode(static_cast<std::uint8_t>(value));
        CAN_Send_DemoMode_Enable_Cmd(static_cast<std::uint8_t>(value));
        break;
    case Also::menu_book:
        CAN_Send_Menu_Book_Cmd();
        break;
    case Also::none:
        break;
    }
    UI_ShowPopup(o.screen, o.popup);
}

// Every on/off screen marks the stored choice, whatever the road in.
int handle(std::size_t s, const UiEvent* event)
{
    if (UI_IsFreshEntry(event)) load(s);
    return screen_at(s).handle(event);
}

}  // namespace

int gAifAtoTempDisplay_Handler(std::size_t, const UiEvent* event) { return handle(0, event); }
int gTemperatureSettings_Handler(std::size_t, const UiEvent* event) { return handle(1, event); }
int gLowTempAlarm_Handler(std::size_t, const UiEvent* event) { return handle(2, event); }
int gDemoMode_Handler(std::size_t, const UiEvent* event) { return handle(3, event); }
int gDisplayCooksRemaining_Handler(std::size_t, const UiEvent* event) { return handle(4, event); }

// A fresh entry through the handler moves the highlight but does not set the header mode; this
// call does both.
void gAifAtoTempDisplay_LoadSelection()
{
    const std::uint32_t value = load(0);
    if (value <= 1) UI_SetTempDisplayMode(value);
}

void gTemperatureSettings_LoadSelection()
{
    const std::uint32_t value = load(1);
    if (value <= 1) UI_SetTempDisplayMode(value);
}

void gLowTempAlarm_LoadSelection() { load(2); }

std::uint8_t isFilterPromptTypeTwo() { return NVM_paramGetValue(FILTER_PROMPT_TYPE) == kFilterPromptTwo ? 1 : 0; }

std::uint32_t gOnOffSettings_ButtonColour(std::uint32_t screen, std::size_t index)
{
    // An unknown screen gives the table size as its index, and the colour is then reported as 0.
    const std::size_t s = index_of(screen);
    return s < kSettings.size() ? screen_at(s).colour(index) : 0;
}
