#include "screens/settings/ato_alarm_settings.h"

#include "can/can_send.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "screens/cook/lane_config.h"
#include "screens/settings/option_screen.h"
#include "ui/popups.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::uint32_t kAlarmMin = 1;
constexpr std::uint32_t kAlarmMax = 60;
constexpr std::uint8_t kPurposeShake = 50;
constexpr std::uint8_t kPurposeHold = 51;
constexpr std::uint8_t kSettingShakeTimer = 26;
constexpr std::uint8_t kSettingHoldTimer = 27;
constexpr std::size_t kShakeTextLimit = 5;  // refused from this length on
constexpr std::size_t kHoldTextLimit = 6;
constexpr std::uint8_t kSettingAtoType = 133;
constexpr std::uint8_t kSettingAtoEnable = 134;
constexpr std::uint32_t kAtoTypePushButton = 1;
constexpr std::uint8_t kPopupAtoType = 36;
constexpr std::uint8_t kPopupAtoVat = 27;

std::array<char, 12> g_delay_text{};
std::uint8_t g_ato_vat = 1;

constexpr std::array<OptionButtonSpec, 3> kTypeButtons = {{
    {ATO_TYPE_AUTO_ID, 26, 47, 120, 160, 192},
    {ATO_TYPE_PUSH_BUTTON_ID, 698, 300, 120, 160, 192},
    {ATO_TYPE_BOTH_ID, 700, 553, 120, 160, 192},
}};
constexpr std::array<OptionButtonSpec, 2> kVatButtons = {{
    {ATO_VAT_ON_ID, 411, 170, 120, 160, 192},
    {ATO_VAT_OFF_ID, 399, 420, 120, 160, 192},
}};

void type_chosen(std::size_t index)
{
    const auto value = static_cast<std::int8_t>(index);
    NVM_paramSetNotify8(ATO_TYPE, &value, kSettingAtoType);
    if (index == kAtoTypePushButton) {
        NVM_paramSetValue(ATO_ENABLE_LEFT, 0);
        NVM_paramSetValue(ATO_ENABLE, 0);
    }
    CAN_Send_System_Settings_Cmd();
    UI_ShowPopup(SCREEN_ATO_TYPE, kPopupAtoType);
}

void vat_chosen(std::size_t index)
{
    const std::uint16_t value = index == 0 ? 1 : 0;
    NVM_paramSetNotify16(g_ato_vat == 0 ? ATO_ENABLE_LEFT : ATO_ENABLE, &value, kSettingAtoEnable);
    UI_ShowPopup(SCREEN_ATO_VAT, kPopupAtoVat);
}

OptionScreen& type_screen()
{
    static OptionScreen s{SCREEN_ATO_TYPE, 699, SCREEN_SERVICE_SETTINGS, kTypeButtons, type_chosen};
    return s;
}

OptionScreen& vat_screen()
{
    static OptionScreen s{SCREEN_ATO_VAT, 30, SCREEN_SERVICE_SETTINGS, kVatButtons, vat_chosen};
    return s;
}

void set_text(std::uint32_t value)
{
    std::snprintf(g_delay_text.data(), g_delay_text.size(), "%u", static_cast<unsigned>(value));
}

}  // namespace

int gAtoType_Handler(std::size_t, const UiEvent* event) { return type_screen().handle(event); }

int gAtoVat_Handler(std::size_t, const UiEvent* event)
{
    if (event != nullptr && (event->code == UI_EVT_ENTER || event->code == UI_EVT_SWITCH_WITH_DATA)) {
        vat_screen().setTarget(gLaneConf_IsSplitVat() != 0 ? SCREEN_ATO_VAT_SELECT : SCREEN_SERVICE_SETTINGS);
    }
    return vat_screen().handle(event);
}

void gAtoDelayTime_LoadText() { set_text(NVM_paramGetValue(ATO_DELAY_TIME)); }
void gAtoDelayTime_SetValueText(std::uint32_t minutes) { set_text(minutes); }
const char* gAtoDelayTime_Text() { return g_delay_text.data(); }

void gAtoType_LoadSelection()
{
    const std::uint32_t type = NVM_paramGetValue(ATO_TYPE);
    if (type < kTypeButtons.size()) type_screen().highlight(type);
}

std::uint32_t gAtoType_ButtonColour(std::size_t index) { return type_screen().colour(index); }

void gAtoVat_SelectVat(std::uint8_t vat)
{
    if (vat > 1) return;
    g_ato_vat = vat;
    const std::uint32_t enabled = NVM_paramGetValue(vat == 0 ? ATO_ENABLE_LEFT : ATO_ENABLE);
    if (enabled <= 1) vat_screen().highlight(enabled == 1 ? 0 : 1);
}

std::uint8_t gAtoVat_GetVat() { return g_ato_vat; }
void gAtoVat_SelectRightVat() { g_ato_vat = 1; }
std::uint32_t gAtoVat_ButtonColour(std::size_t index) { return vat_screen().colour(index); }

std::uint8_t gAlarmTime_SetFromKeypad(std::uint8_t purpose, std::uint32_t value, const char* entry)
{
    if ((purpose != kPurposeShake && purpose != kPurposeHold) || value < kAlarmMin || value > kAlarmMax) return 0;
    if (entry == nullptr || entry[0] == '\0' || std::strcmp(entry, "INVALID") == 0) return 0;
    const std::size_t limit = purpose == kPurposeShake ? kShakeTextLimit : kHoldTextLimit;
    if (std::strlen(entry) >= limit) return 0;
    const auto v = static_cast<std::uint16_t>(value);
    if (purpose == kPurposeShake) {
        NVM_paramSetNotify16(SHAKE_TIMER, &v, kSettingShakeTimer);
    } else {
        NVM_paramSetNotify16(HOLD_TIMER, &v, kSettingHoldTimer);
    }
    return 1;
}
