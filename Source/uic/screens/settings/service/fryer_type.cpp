/*
 * Lets the user pick one of two fryer sizes and stores the pick in FRYER_TYPE together with the
 * settings that depend on it. A fresh entry loads the stored value into the one shared
 * OptionScreen, and a press comes back through `chosen`, which stores first and shows the popup
 * afterwards.
 */
#include "screens/settings/service/fryer_type.h"

#include "can/can_send.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "screens/settings/manager/basic_auto_filter.h"
#include "screens/settings/widgets/option_screen.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "ui/popups.h"
#include "ui/screen_router.h"

#include <array>

namespace {

constexpr std::uint8_t kSettingFryerType = 129;
constexpr std::uint8_t kPopupFryerType = 56;
constexpr std::uint32_t kTextFryerType = 973;

constexpr auto kButtons = gOption_TwoSquares(FRYER_TYPE_KT10_ID, 974, FRYER_TYPE_KT20_ID, 975);

void chosen(std::size_t index)
{
    gFryerType_Choose(index);
    UI_ShowPopup(SCREEN_FRYER_TYPE, kPopupFryerType);
}

OptionScreen& screen()
{
    static OptionScreen s{SCREEN_FRYER_TYPE, kTextFryerType, SCREEN_FRYER_TYPE, kButtons, chosen};
    return s;
}

}  // namespace

// The stored type marked whatever the road in.
int gFryerType_Handler(std::size_t, const UiEvent* event)
{
    if (UI_IsFreshEntry(event)) gFryerType_Load();
    return screen().handle(event);
}

void gFryerType_Load()
{
    const std::uint32_t type = NVM_paramGetValue(FRYER_TYPE);
    // kMaxButtons serves as an index that marks neither button: a stored 1 marks the second row, a
    // stored 2 marks none.
    screen().highlight(type < kButtons.size() ? type : OptionScreen::kMaxButtons);
    for (std::size_t i = 0; i < kButtons.size(); ++i) screen().setLabel(i, kButtons[i].text);
}

void gFryerType_Choose(std::size_t index)
{
    if (index >= kButtons.size()) return;
    gSetting_Store8(FRYER_TYPE, index, kSettingFryerType);
    screen().highlight(index);
    // Both choices put the lane assignment back to 1, so choosing the type that is already stored
    // resets it too.
    NVM_paramSetValue(LANE_ASSIGNMENT, 1);
    // KT20 has no basic auto filter.
    if (index == 1) gBasicAutoFilter_ApplyFryerTypeDefaults(BASIC_AUTO_FILTER_DISABLE_BUTTON);
    CAN_Send_DemoMode_Enable_Cmd(static_cast<std::uint8_t>(NVM_paramGetValue(DEMO_MODE)));
}

std::uint32_t gFryerType_ButtonColour(std::size_t index) { return screen().colour(index); }
