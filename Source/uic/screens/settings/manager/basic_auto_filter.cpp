/*
 * Runs two on/off choice screens, one for basic auto filter and one for basket lift, each built on
 * an OptionScreen with a table of two buttons. A choice arrives as an index into that table; its
 * callback stores the setting, sends the system settings and raises the popup. The prepare
 * functions go the other way, reading the stored parameter and highlighting the matching button. A
 * separate atomic flag remembers where lane configuration was entered from.
 */
#include "screens/settings/manager/basic_auto_filter.h"

#include "can/can_send.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "screens/settings/widgets/option_screen.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "ui/popups.h"
#include "ui/screen_router.h"

#include <array>
#include <atomic>

namespace {
// Setting ids of the change notices.
constexpr std::uint8_t kSettingBasicAutoFilter = 143;
constexpr std::uint8_t kSettingAtoType = 133;
constexpr std::int8_t kAtoTypeBasicAutoFilter = 1;

constexpr std::uint8_t kSettingBasketLift = 30;
constexpr std::uint8_t kPopupBasicAutoFilter = 28;
constexpr std::uint8_t kPopupBasketLift = 44;

std::atomic<std::uint8_t> g_lane_config_from_service{0};

// The enabling button must stay first: filter_chosen looks its id up by index, and show_pair
// highlights index 0 for a stored 1.
constexpr auto kFilterButtons = gOption_TwoSquares(static_cast<int>(BASIC_AUTO_FILTER_ENABLE_BUTTON), 175,
                                                   static_cast<int>(BASIC_AUTO_FILTER_DISABLE_BUTTON), 637);
constexpr auto kLiftButtons = gOption_TwoSquares(BASKET_LIFT_ON_BUTTON, 411, BASKET_LIFT_OFF_BUTTON, 399);

void filter_chosen(std::size_t index)
{
    gBasicAutoFilter_ApplyFryerTypeDefaults(kFilterButtons[index].id);
    UI_ShowPopup(SCREEN_BASIC_AUTO_FILTER, kPopupBasicAutoFilter);
}

void lift_chosen(std::size_t index)
{
    const bool on = index == 0;
    gSetting_Store8(BASKET_LIFT, on ? 1 : 0, kSettingBasketLift);
    CAN_Send_System_Settings_Cmd();
    // Switching the lift on also forces LANE_ASSIGNMENT to 1; switching it off leaves the
    // assignment as it is.
    if (on) NVM_paramSetValue(LANE_ASSIGNMENT, 1);
    UI_ShowPopup(SCREEN_BASKET_LIFT, kPopupBasketLift);
}

OptionScreen g_filter_screen{SCREEN_BASIC_AUTO_FILTER, 645, SCREEN_FILTRATION_SETTINGS, kFilterButtons, filter_chosen,
                             gBasicAutoFilter_Prepare};

OptionScreen g_lift_screen{SCREEN_BASKET_LIFT, 794, SCREEN_BASKET_LIFT, kLiftButtons, lift_chosen, gBasketLift_Prepare};

void show_pair(OptionScreen& s, ParamId parameter)
{
    const std::uint32_t value = NVM_paramGetValue(parameter);
    // Stored values and button indices run opposite ways: 1 highlights index 0, and 0 highlights
    // index 1.
    if (value <= 1) s.highlight(value == 1 ? 0 : 1);
}

}  // namespace

// Both screens mark the stored choice whatever the road in.
int gBasicAutoFilter_Handler(std::size_t, const UiEvent* event) { return g_filter_screen.handle(event); }
int gBasketLift_Handler(std::size_t, const UiEvent* event) { return g_lift_screen.handle(event); }
void gBasicAutoFilter_Prepare() { show_pair(g_filter_screen, BASIC_AUTO_FILTER); }
void gBasketLift_Prepare() { show_pair(g_lift_screen, BASKET_LIFT); }
std::uint32_t gBasicAutoFilter_ButtonColour(std::size_t index) { return g_filter_screen.colour(index); }
std::uint32_t gBasketLift_ButtonColour(std::size_t index) { return g_lift_screen.colour(index); }

// An unknown id returns before the send, so the bus sees a message only after a real choice. The
// top-off parameters are touched only when enabling; disabling does not bring their earlier values
// back.
void gBasicAutoFilter_ApplyFryerTypeDefaults(std::uint32_t button)
{
    if (button == BASIC_AUTO_FILTER_ENABLE_BUTTON) {
        gSetting_Store8(BASIC_AUTO_FILTER, 1, kSettingBasicAutoFilter);
        NVM_paramSetValue(ATO_ENABLE_LEFT, 0);
        NVM_paramSetValue(ATO_ENABLE, 0);
        gSetting_Store8(ATO_TYPE, kAtoTypeBasicAutoFilter, kSettingAtoType);
    } else if (button == BASIC_AUTO_FILTER_DISABLE_BUTTON) {
        gSetting_Store8(BASIC_AUTO_FILTER, 0, kSettingBasicAutoFilter);
    } else {
        return;
    }
    CAN_Send_System_Settings_Cmd();
}

std::uint8_t gBackButton_LaneConfigFromService(std::uint8_t value, std::uint8_t set)
{
    // After a call with (1, 1), a read with (0, 0) still returns 1, because value is ignored
    // unless set is 1.
    if (set == 1) g_lane_config_from_service.store(value);
    return g_lane_config_from_service.load();
}

