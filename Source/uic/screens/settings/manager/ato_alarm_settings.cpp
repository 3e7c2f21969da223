/*
 * Runs the auto top-off screens (type, delay, vat, vat choice) and the alarm screens (list, two
 * modes, two times). Choice screens are OptionScreen objects whose callback receives the index of
 * the touched button, stores a parameter and, except for the vat choice, shows a popup. The delay
 * uses a ValueScreen, while the alarm list and alarm times are SettingScreen layouts built here.
 * The vat being set is shared through g_ato_vat, which has to be chosen before the on/off screen
 * stores anything. Alarm times typed on the keypad come back through gAlarmTime_SetFromKeypad().
 */
#include "screens/settings/manager/ato_alarm_settings.h"

#include "can/can_send.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/settings/widgets/option_screen.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "screens/settings/widgets/value_screen.h"
#include "ui/element_kinds.h"
#include "ui/popups.h"
#include "ui/screen_convention.h"
#include "ui/screen_router.h"
#include "ui/keyboard.h"
#include "ui/ui_common.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::uint32_t kAlarmMin = 1;
constexpr std::uint32_t kAlarmMax = 60;
// These two numbers tie the keypad to its result: the open functions pass one out, and
// gAlarmTime_SetFromKeypad() picks the parameter by it.
constexpr std::uint8_t kPurposeShake = 50;
constexpr std::uint8_t kPurposeHold = 51;
constexpr std::uint32_t kShakeTimerText = 757;
constexpr std::uint32_t kHoldTimerText = 1077;
constexpr std::uint8_t kSettingShakeTimer = 26;
constexpr std::uint8_t kSettingHoldTimer = 27;
// A shake entry may thus have up to 4 characters and a hold entry up to 5.
constexpr std::size_t kShakeTextLimit = 5;  // refused from this length on
constexpr std::size_t kHoldTextLimit = 6;
constexpr std::uint8_t kSettingAtoType = 133;
constexpr std::uint8_t kSettingAtoEnable = 134;
constexpr std::uint32_t kAtoTypePushButton = 1;
constexpr std::uint8_t kPopupAtoType = 36;
constexpr std::uint8_t kPopupAtoVat = 27;

constexpr std::uint8_t kSettingAtoDelay = 132;
constexpr std::uint8_t kPopupAtoDelay = 12;
constexpr std::uint8_t kSettingShakeMode = 24;
constexpr std::uint8_t kSettingHoldMode = 25;
constexpr std::uint8_t kPopupShakeMode = 37;
constexpr std::uint8_t kPopupHoldMode = 38;

// 0 is the left vat and 1 the right. It decides which enable parameter vat_chosen() writes, and it
// keeps its value between visits.
std::uint8_t g_ato_vat = 1;

// The order is part of the stored format: the index of the button is what ATO_TYPE holds, 0 for
// auto, 1 for push button and 2 for both. Reordering the buttons would change the meaning of
// values already stored.
constexpr std::array<OptionButtonSpec, 3> kTypeButtons = {{
    {ATO_TYPE_AUTO_ID, 26, 47, 120, 160, 192},
    {ATO_TYPE_PUSH_BUTTON_ID, 698, 300, 120, 160, 192},
    {ATO_TYPE_BOTH_ID, 700, 553, 120, 160, 192},
}};
// On is button 0 and off is button 1, the reverse of the stored 1 and 0, so the index is converted
// both when storing and when loading.
constexpr auto kVatButtons = gOption_TwoSquares(ATO_VAT_ON_ID, 411, ATO_VAT_OFF_ID, 399);

// Choosing push button also switches top-off off for both vats; the other types leave the two
// enables as they are. The send follows the stores, so the parameters are already up to date when
// it is called.
void type_chosen(std::size_t index)
{
    gSetting_Store8(ATO_TYPE, index, kSettingAtoType);
    if (index == kAtoTypePushButton) {
        NVM_paramSetValue(ATO_ENABLE_LEFT, 0);
        NVM_paramSetValue(ATO_ENABLE, 0);
    }
    CAN_Send_System_Settings_Cmd();
    UI_ShowPopup(SCREEN_ATO_TYPE, kPopupAtoType);
}

void vat_chosen(std::size_t index)
{
    // Button 0 (on) gives 1 and button 1 (off) gives 0; gAtoVat_SelectVat() does the reverse.
    const std::uint16_t value = index == 0 ? 1 : 0;
    NVM_paramSetNotify16(g_ato_vat == 0 ? ATO_ENABLE_LEFT : ATO_ENABLE, &value, kSettingAtoEnable);
    UI_ShowPopup(SCREEN_ATO_VAT, kPopupAtoVat);
}

OptionScreen g_type_screen{SCREEN_ATO_TYPE, 699, SCREEN_SERVICE_SETTINGS, kTypeButtons, type_chosen, gAtoType_LoadSelection};

OptionScreen g_vat_screen{SCREEN_ATO_VAT, 30, SCREEN_SERVICE_SETTINGS, kVatButtons, vat_chosen};

// ---- ATO DELAY TIME (70) -----------------------------------------------------------

void delay_saved();
constexpr std::array<ValueBoxSpec, 1> kDelayBox = {{{ATO_DELAY_BOX_ID, 28, 325, 150, 0, 1084}}};

// The screen and delay_saved() refer to each other, hence the declaration above. As a local static
// it is built on first use, so the functions that reach it do not depend on the order in which
// globals are set up.
ValueScreen& delay_screen()
{
    static ValueScreen s{SCREEN_ATO_DELAY_TIME, 20, kDelayBox, ATO_DELAY_SAVE_ID, SCREEN_SERVICE_SETTINGS,
                         delay_saved};
    return s;
}

void delay_saved()
{
    // The number is taken from the screen before the popup is shown, so what is stored does not
    // depend on what the popup does to the screen. The settings are not sent from here: the
    // pending flag is raised last, once the new delay is stored.
    const std::uint32_t minutes = delay_screen().value(0);
    UI_ShowPopup(SCREEN_ATO_DELAY_TIME, kPopupAtoDelay);
    gSetting_Store8(ATO_DELAY_TIME, minutes, kSettingAtoDelay);
    NVM_paramSetValue(SYSTEM_SETTINGS_SEND_PENDING, 1);
}

// ---- AUTO TOP OFF VAT choice (33) ----------------------------------------------------

constexpr auto kVatChoiceButtons = gOption_TwoSquares(ATO_VAT_LEFT_ID, 330, ATO_VAT_RIGHT_ID, 466);

// Declared ahead because the screen object needs the callback and the callback's body needs the
// screen object.
void vat_picked(std::size_t index);

OptionScreen g_vat_choice_screen{SCREEN_ATO_VAT_SELECT, 30, SCREEN_ATO_VAT, kVatChoiceButtons, vat_picked};

// The choice names a vat, not a stored value: no button stays green.
void vat_picked(std::size_t index)
{
    g_vat_choice_screen.highlight(OptionScreen::kMaxButtons);
    // Button 0 is left and button 1 is right, matching the vat numbers. The call also loads that
    // vat's on/off highlight, so the next screen has it ready.
    gAtoVat_SelectVat(static_cast<std::uint8_t>(index));
}

// ---- the alarm settings (97-100) -------------------------------------------------------

constexpr auto kShakeModeButtons = gOption_TwoSquares(ALARM_SHAKE_AUTO_ID, 1079, ALARM_SHAKE_MANUAL_ID, 1078);
constexpr auto kHoldModeButtons = gOption_TwoSquares(ALARM_HOLD_AUTO_ID, 1079, ALARM_HOLD_MANUAL_ID, 1078);

// Shared by both alarm modes. The button index is stored as it is, 0 for automatic and 1 for
// manual, which is the numbering load_mode() expects when it reads the parameter back.
void store_mode(ParamId parameter, std::size_t index, std::uint8_t setting, std::uint32_t screen, std::uint8_t popup)
{
    gSetting_Store8(parameter, index, setting);
    CAN_Send_System_Settings_Cmd();
    UI_ShowPopup(screen, popup);
}

void shake_mode_chosen(std::size_t index)
{
    store_mode(SHAKE_ALARM_MODE, index, kSettingShakeMode, SCREEN_SHAKE_ALARM_MODE, kPopupShakeMode);
}

void hold_mode_chosen(std::size_t index)
{
    store_mode(HOLD_ALARM_MODE, index, kSettingHoldMode, SCREEN_HOLD_ALARM_MODE, kPopupHoldMode);
}

OptionScreen g_shake_mode_screen{SCREEN_SHAKE_ALARM_MODE, 748, SCREEN_ALARM_SETTINGS, kShakeModeButtons, shake_mode_chosen,
                                  gShakeAlarmMode_LoadSelection};

void load_hold_mode();
OptionScreen g_hold_mode_screen{SCREEN_HOLD_ALARM_MODE, 749, SCREEN_ALARM_SETTINGS, kHoldModeButtons, hold_mode_chosen,
                                 load_hold_mode};

// AUTO (0) or MANUAL (1); other values leave the colours.
void load_mode(OptionScreen& screen, ParamId parameter)
{
    const std::uint32_t mode = NVM_paramGetValue(parameter);
    // The shake buttons' count bounds both screens, as both pairs come from gOption_TwoSquares. A
    // stored 2 or more must not reach highlight() as an index.
    if (mode < kShakeModeButtons.size()) screen.highlight(mode);
}

void load_hold_mode() { load_mode(g_hold_mode_screen, HOLD_ALARM_MODE); }

constexpr int kRowX = 150;
constexpr int kRowY = 100;
constexpr int kRowPitch = 90;
constexpr std::int16_t kRowWidth = 500;
constexpr std::int16_t kRowHeight = 60;

// One line of the alarm list. prepare may be null, as for the timer row, whose screen reads its
// values when its texts are asked for.
struct AlarmRow {
    int id;
    std::uint32_t text;
    ScreenId target;
    void (*prepare)();
};
constexpr std::array<AlarmRow, ALARM_LIST_ROWS> kAlarmRows = {{
    {ALARM_SHAKE_MODE_ROW_ID, 748, SCREEN_SHAKE_ALARM_MODE, gShakeAlarmMode_LoadSelection},
    {ALARM_HOLD_MODE_ROW_ID, 749, SCREEN_HOLD_ALARM_MODE, load_hold_mode},
    {ALARM_TIMER_ROW_ID, 751, SCREEN_ALARM_TIME_SETTINGS, nullptr},
}};

// A row prepares its screen and leads to it.
void alarm_row_chosen(std::uint32_t target, std::uintptr_t widget, std::uint32_t)
{
    // The callback is given the widget and not the row, so the row is found again through its
    // window id. Its prepare step runs before the switch is dispatched, so the highlight is set by
    // the time the target screen comes up.
    const int id = WM_GetId(static_cast<WM_HWIN>(widget));
    for (const AlarmRow& r : kAlarmRows) {
        if (r.id == id && r.prepare != nullptr) r.prepare();
    }
    UiEvent e{UI_EVT_SWITCH, SCREEN_ALARM_SETTINGS, target, 0, UI_GetScreenWindow()};
    UI_DispatchScreenEvent(UI_EVENT_SIZE, &e);
}

// Keeps the whole list layout in one object whose parts point at each other: elements at rows,
// runtime at states, and layout at the arrays. A copy would still point into the original, so use
// the one global object in place.
struct AlarmList {
    std::array<UiRowDesc, ALARM_LIST_ROWS> rows{};
    std::array<UiElementState, ALARM_LIST_ROWS> states{};
    std::array<UiElement, ALARM_LIST_ROWS> elements{};
    std::array<void*, ALARM_LIST_ROWS> runtime{};
    std::array<std::uint32_t, ALARM_LIST_ROWS> hidden{};
    UiScreenLayout layout{};

    AlarmList()
    {
        for (std::size_t i = 0; i < ALARM_LIST_ROWS; ++i) {
            rows[i].text_id = kAlarmRows[i].text;
            rows[i].width = kRowWidth;
            rows[i].height = kRowHeight;
            // Rows start at y 100, 190 and 280; with a height of 60 that leaves gaps of 30.
            elements[i] = UiElement{UI_ELEM_LIST_ROW, kRowX, kRowY + kRowPitch * static_cast<int>(i), &rows[i]};
            runtime[i] = &states[i];
        }
        layout = UiScreenLayout{SCREEN_ALARM_SETTINGS, ALARM_LIST_ROWS, elements.data(), runtime.data(),
                                hidden.data()};
    }
    // The rows lead to their own screens again.
    void reset_states()
    {
        for (std::size_t i = 0; i < ALARM_LIST_ROWS; ++i) {
            // The widget handle is carried over while the rest is written afresh. The constructor
            // leaves the states blank, so the ids that alarm_row_chosen() looks up exist only
            // after this has run.
            states[i] = UiElementState{states[i].widget, alarm_row_chosen, SCREEN_ALARM_SETTINGS,
                                       kAlarmRows[i].target, UI_FLAG_CALLBACK,
                                       static_cast<std::uint32_t>(kAlarmRows[i].id)};
        }
    }
};
AlarmList g_alarm_list;

void alarm_list_enter() { g_alarm_list.reset_states(); }

// ALARM TIME SETTINGS (100): a spacer, then the two times as value rows, each
// its label with the stored time after it; a row opens the keypad, whose OK
// stores.
const char* alarm_time_value(std::int32_t, std::uint32_t text_id, std::uint32_t)
{
    // One callback serves both rows and tells them apart by text id, so a third row would show the
    // hold time unless a case is added.
    return text_id == kShakeTimerText ? gAlarmTime_ShakeText() : gAlarmTime_HoldText();
}

void open_alarm_keypad(std::uint32_t, std::uintptr_t widget, std::uint32_t)
{
    // Here the window id tells the rows apart; alarm_time_enter() puts it into the state.
    if (WM_GetId(static_cast<WM_HWIN>(widget)) == ALARM_SHAKE_TIMER_ID) {
        gAlarmTime_OpenShakeKeypad();
    } else {
        gAlarmTime_OpenHoldKeypad();
    }
}

constexpr std::int16_t kTimeRowWidth = 560;
const std::array<UiRowDesc, 2> kTimeRows = {gSetting_Row(kShakeTimerText, kTimeRowWidth, kRowHeight, alarm_time_value),
                                            gSetting_Row(kHoldTimerText, kTimeRowWidth, kRowHeight, alarm_time_value)};
const UiTextDesc kSpacer{kRowWidth, kRowHeight, nullptr, "", nullptr, 0, GUI_BLACK, GUI_TA_LEFT};
std::array<UiElementState, 2> g_time_states{};
// The spacer fills the first place, so the two value rows land at y 190 and 280, level with the
// second and third rows of the alarm list. Index i + 1 here belongs to g_time_states[i].
const std::array<UiElement, 3> kTimeElements = {{
    {UI_ELEM_TEXT, kRowX, kRowY, &kSpacer},
    {UI_ELEM_MENU_ROW, 0, kRowY + kRowPitch, &kTimeRows[0]},
    {UI_ELEM_MENU_ROW, 0, kRowY + 2 * kRowPitch, &kTimeRows[1]},
}};
std::array<void*, 3> g_time_runtime = {nullptr, &g_time_states[0], &g_time_states[1]};
const UiScreenLayout kTimeLayout{SCREEN_ALARM_TIME_SETTINGS, kTimeElements.size(), kTimeElements.data(),
                                 g_time_runtime.data(), nullptr};

void alarm_time_enter()
{
    gSetting_KeypadDone();
    const std::array<int, 2> ids = {ALARM_SHAKE_TIMER_ID, ALARM_HOLD_TIMER_ID};
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // As in the alarm list, the handle is kept and the callback, screens and id are set again
        // on entry. Both screens are this one, because a row opens the keypad over it and does not
        // lead elsewhere.
        g_time_states[i] = UiElementState{g_time_states[i].widget, open_alarm_keypad, SCREEN_ALARM_TIME_SETTINGS,
                                          SCREEN_ALARM_TIME_SETTINGS, UI_FLAG_CALLBACK,
                                          static_cast<std::uint32_t>(ids[i])};
    }
}

// Each time has its own buffer, so both returned texts can be in use together. Twelve characters
// hold the largest 32-bit number, 4294967295, with its NUL. A returned pointer stays valid, but
// its text changes at the next call for the same time.
std::array<char, 12> g_shake_text{};
std::array<char, 12> g_hold_text{};

const char* number_text(std::array<char, 12>& text, ParamId parameter)
{
    std::snprintf(text.data(), text.size(), "%u", static_cast<unsigned>(NVM_paramGetValue(parameter)));
    return text.data();
}

}  // namespace

// The value and choice screens show the stored setting whatever the road in;
// the delay typed on the keypad stays when the keypad hands back.
int gAtoType_Handler(std::size_t, const UiEvent* event) { return g_type_screen.handle(event); }
int gAtoDelayTime_Handler(std::size_t, const UiEvent* event)
{
    if (UI_IsFreshEntry(event)) gAtoDelayTime_LoadText();
    return delay_screen().handle(event);
}
int gAtoVatSelect_Handler(std::size_t, const UiEvent* event) { return g_vat_choice_screen.handle(event); }
int gShakeAlarmMode_Handler(std::size_t, const UiEvent* event) { return g_shake_mode_screen.handle(event); }
int gHoldAlarmMode_Handler(std::size_t, const UiEvent* event) { return g_hold_mode_screen.handle(event); }

int gAlarmSettings_Handler(std::size_t, const UiEvent* event)
{
    static const SettingScreen screen{540, &g_alarm_list.layout, alarm_list_enter, nullptr, nullptr};
    return gSetting_ScreenEvent(screen, event);
}

int gAlarmTime_Handler(std::size_t, const UiEvent* event)
{
    static const SettingScreen screen{755, &kTimeLayout, alarm_time_enter, nullptr, UI_KeyboardClose};
    return gSetting_ScreenEvent(screen, event);
}

void gAlarmSettings_Prepare() { g_alarm_list.hidden.fill(0); }
void gShakeAlarmMode_LoadSelection() { load_mode(g_shake_mode_screen, SHAKE_ALARM_MODE); }
std::uint32_t gAlarmMode_ButtonColour(std::uint32_t screen, std::size_t index)
{
    // A screen other than the shake screen is answered from the hold screen.
    return (screen == SCREEN_SHAKE_ALARM_MODE ? g_shake_mode_screen : g_hold_mode_screen).colour(index);
}
const char* gAlarmTime_ShakeText() { return number_text(g_shake_text, SHAKE_TIMER); }
const char* gAlarmTime_HoldText() { return number_text(g_hold_text, HOLD_TIMER); }
void gAlarmTime_OpenShakeKeypad() { gSetting_OpenKeypad(kPurposeShake, SCREEN_ALARM_TIME_SETTINGS); }
void gAlarmTime_OpenHoldKeypad() { gSetting_OpenKeypad(kPurposeHold, SCREEN_ALARM_TIME_SETTINGS); }

int gAtoVat_Handler(std::size_t, const UiEvent* event)
{
    // The target is worked out at each entry and before the event is handled, so a changed vat
    // configuration counts from the next visit. A split vat leads to the left/right choice, a full
    // vat to the service settings.
    if (event != nullptr && (event->code == UI_EVT_ENTER || event->code == UI_EVT_SWITCH_WITH_DATA)) {
        g_vat_screen.setTarget(gLaneConf_IsSplitVat() != 0 ? SCREEN_ATO_VAT_SELECT : SCREEN_SERVICE_SETTINGS);
    }
    return g_vat_screen.handle(event);
}

void gAtoDelayTime_LoadText() { delay_screen().setValue(0, NVM_paramGetValue(ATO_DELAY_TIME)); }
void gAtoDelayTime_SetValueText(std::uint32_t minutes) { delay_screen().setValue(0, minutes); }
const char* gAtoDelayTime_Text() { return delay_screen().text(0); }

void gAtoType_LoadSelection()
{
    const std::uint32_t type = NVM_paramGetValue(ATO_TYPE);
    // A stored type of 3 or more has no button, so the highlight stays as it was.
    if (type < kTypeButtons.size()) g_type_screen.highlight(type);
}

std::uint32_t gAtoType_ButtonColour(std::size_t index) { return g_type_screen.colour(index); }

void gAtoVat_SelectVat(std::uint8_t vat)
{
    // Refused before anything changes, so g_ato_vat stays 0 or 1 and the earlier highlight
    // remains.
    if (vat > 1) return;
    g_ato_vat = vat;
    const std::uint32_t enabled = NVM_paramGetValue(vat == 0 ? ATO_ENABLE_LEFT : ATO_ENABLE);
    // A stored 1 lights button 0 (on) and a stored 0 lights button 1 (off). Other values leave the
    // colours alone, though the vat has been selected by then.
    if (enabled <= 1) g_vat_screen.highlight(enabled == 1 ? 0 : 1);
}

std::uint8_t gAtoVat_GetVat() { return g_ato_vat; }
void gAtoVat_SelectRightVat() { g_ato_vat = 1; }
std::uint32_t gAtoVat_ButtonColour(std::size_t index) { return g_vat_screen.colour(index); }

// Returns 1 when the time was stored and 0 when it was refused, in which case no parameter is
// touched. Both the number and the typed text must pass: value 45 with entry "45" is stored, and
// value 61 is refused. The text "00045" has five characters, so it is too long for the shake timer
// but fits the hold timer.
std::uint8_t gAlarmTime_SetFromKeypad(std::uint8_t purpose, std::uint32_t value, const char* entry)
{
    if ((purpose != kPurposeShake && purpose != kPurposeHold) || value < kAlarmMin || value > kAlarmMax) return 0;
    // The null test has to come first, since strcmp and the strlen below need a real string.
    if (entry == nullptr || entry[0] == '\0' || std::strcmp(entry, "INVALID") == 0) return 0;
    const std::size_t limit = purpose == kPurposeShake ? kShakeTextLimit : kHoldTextLimit;
    if (std::strlen(entry) >= limit) return 0;
    // Nothing is lost in the narrowing, as the value is known to be 1 to 60 here.
    const auto v = static_cast<std::uint16_t>(value);
    if (purpose == kPurposeShake) {
        NVM_paramSetNotify16(SHAKE_TIMER, &v, kSettingShakeTimer);
    } else {
        NVM_paramSetNotify16(HOLD_TIMER, &v, kSettingHoldTimer);
    }
    return 1;
}

