/*
 * Lets the user set one system-wide item by pressing one of a few buttons, with a table deciding
 * what a press means. A row of kItems ties an item to its parameter, the value behind each button
 * and the texts. A press arrives through the shared OptionScreen in chosen(), which raises the
 * popup, stores the value and then marks the system settings for sending. Layout, texts and
 * highlight all change that one OptionScreen object, so they have to be set for the same item
 * before the screen is used.
 */
#include "screens/settings/service/system_type.h"

#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/record_access.h"
#include "screens/settings/widgets/option_screen.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "screens/settings/service/service_settings.h"
#include "ui/app_flags.h"
#include "ui/popup_window.h"
#include "ui/popups.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"

#include <array>

namespace {

constexpr std::int16_t kSmall = 115;
constexpr std::int16_t kSmallPressed = 147;
constexpr std::int16_t kLarge = 160;
constexpr std::int16_t kLargePressed = 192;
constexpr std::int32_t kTwoY = 120;
constexpr std::int32_t kFourY = 135;
constexpr std::array<std::int32_t, 2> kTwoX = {170, 420};
constexpr std::array<std::int32_t, 4> kFourX = {47, 230, 413, 596};
constexpr std::uint8_t kPopupSetupComplete = 13;
constexpr std::uint32_t kNoValue = 0xFFFFFFFF;

// The position in this array is the option index used by place(), show() and the values of kItems.
// Enable and disable sit at the same coordinates as the first two buttons in the two-button
// layout, so the two pairs must not be shown together.
constexpr std::array<OptionButtonSpec, SYSTEM_TYPE_OPTIONS> kButtons = {{
    {SYSTEM_TYPE_FIRST_ID, 47, kTwoX[0], kTwoY, kLarge, kLargePressed},
    {SYSTEM_TYPE_SECOND_ID, 392, kTwoX[1], kTwoY, kLarge, kLargePressed},
    {SYSTEM_TYPE_THIRD_ID, 900, kFourX[2], kFourY, kSmall, kSmallPressed},
    {SYSTEM_TYPE_FOURTH_ID, 901, kFourX[3], kFourY, kSmall, kSmallPressed},
    {SYSTEM_TYPE_ENABLE_ID, 175, kTwoX[0], kTwoY, kLarge, kLargePressed},
    {SYSTEM_TYPE_DISABLE_ID, 637, kTwoX[1], kTwoY, kLarge, kLargePressed},
}};

// One row per item: the parameter, its width, the value each option stores
// (kNoValue: the option means nothing for the item), the notice's setting
// id, the title and the labels.
struct SystemItem {
    std::uint8_t item;
    ParamId parameter;
    bool wide;
    std::array<std::uint32_t, SYSTEM_TYPE_OPTIONS> values;
    std::uint8_t setting;
    std::uint32_t title;
    // Covers options 0 to 3 only; 0 leaves a label alone. Options 4 and 5 keep the text ids given
    // in kButtons.
    std::array<std::uint32_t, 4> labels;
};
constexpr std::uint32_t N = kNoValue;
// The option index is not the stored value: the first locale button stores 1 and the second 0,
// while the oil system stores 1 and 2.
constexpr std::array<SystemItem, 5> kItems = {{
    {SYSTEM_ITEM_LOCALE, LOCALE_TYPE, false, {1, 0, N, N, N, N}, 127, 333, {47, 392, 0, 0}},
    {SYSTEM_ITEM_ENERGY, ENERGY_TYPE, true, {0, 1, N, N, N, N}, 128, 178, {250, 168, 0, 0}},
    {SYSTEM_ITEM_OIL_SYSTEM, OIL_SYSTEM_TYPE, true, {1, 2, N, N, N, N}, 130, 407, {307, 40, 0, 0}},
    {SYSTEM_ITEM_WASTE_OIL, WASTE_OIL_TYPE, true, {0, 1, 2, 3, N, N}, 131, 601, {899, 40, 900, 901}},
    {SYSTEM_ITEM_SEDIMENT_TRAY, SEDIMENT_TRAY, false, {N, N, N, N, 1, 0}, 150, 933, {0, 0, 0, 0}},
}};

// Searches by item number, because the numbers have a gap: the sediment tray is item 5 but sits at
// index 4. An item without a row gives nullptr, which the callers check.
const SystemItem* item_of(std::uint8_t item)
{
    for (const SystemItem& i : kItems) {
        if (i.item == item) return &i;
    }
    return nullptr;
}

// Declared ahead because screen() hands it to the OptionScreen before its body appears.
void chosen(std::size_t option);

OptionScreen& screen()
{
    // Built on the first call and kept, so positions, labels and highlight survive from one visit
    // to the next until they are set again.
    static OptionScreen s{SCREEN_SYSTEM_TYPE, 333, SCREEN_SERVICE_SETTINGS, kButtons, chosen};
    return s;
}

void chosen(std::size_t option)
{
    // The item is read at the moment of the press; this screen keeps no copy of it.
    const std::uint8_t item = gServiceSettings_GetSystemItem();
    // The two oil items also mark the setup as changed and stop the inactivity timer; locale,
    // energy and sediment tray skip both.
    if (item == SYSTEM_ITEM_OIL_SYSTEM || item == SYSTEM_ITEM_WASTE_OIL) {
        UI_SetSetupChangedFlag();
        gCommon_StopInactivityTimer();
    }
    UI_ShowPopup(SCREEN_SYSTEM_TYPE, kPopupSetupComplete);
    gSystemType_Store(item, option);
    // Raised after the store, so the new value is already written when the pending flag is seen.
    NVM_paramSetValue(SYSTEM_SETTINGS_SEND_PENDING, 1);
}

}  // namespace

int gSystemType_Handler(std::size_t, const UiEvent* event)
{
    // Whatever the road in, the screen shows the buttons, texts and choice
    // of the item it is opened for, never those it was left with.
    if (UI_IsFreshEntry(event)) gOptionSelect_LoadCurrentValue();
    return screen().handle(event);
}

void gSystemType_SetLayout(std::uint8_t item)
{
    OptionScreen& s = screen();
    // Everything is hidden first, so no button of the previous item stays visible, and an item
    // without a layout ends up with none.
    for (std::size_t i = 0; i < SYSTEM_TYPE_OPTIONS; ++i) s.show(i, false);
    if (item == SYSTEM_ITEM_WASTE_OIL) {
        for (std::size_t i = 0; i < kFourX.size(); ++i) {
            s.place(i, kFourX[i], kFourY, kSmall, kSmallPressed);
            s.show(i, true);
        }
    } else if (item <= SYSTEM_ITEM_OIL_SYSTEM) {
        // Items 0 to 2 use two large buttons. They are placed again each time because the waste
        // oil layout moves and shrinks them: button 0 has to go from x 47 back to 170.
        for (std::size_t i = 0; i < kTwoX.size(); ++i) {
            s.place(i, kTwoX[i], kTwoY, kLarge, kLargePressed);
            s.show(i, true);
        }
    } else if (item == SYSTEM_ITEM_SEDIMENT_TRAY) {
        // Options 4 and 5 are not moved by any layout, so their positions from kButtons still
        // hold.
        s.show(4, true);
        s.show(5, true);
    }
}

void gSystemType_Highlight(std::uint8_t option) { screen().highlight(option); }

void gSystemType_SetTexts(std::uint8_t item)
{
    const SystemItem* i = item_of(item);
    if (i == nullptr) return;
    screen().setTitle(i->title);
    for (std::size_t k = 0; k < i->labels.size(); ++k) {
        // The two-button items leave labels 2 and 3 as they were, which does not show because the
        // layout hides those buttons.
        if (i->labels[k] != 0) screen().setLabel(k, i->labels[k]);
    }
}

// The reverse of gSystemType_Store. For the oil system a stored 2 is found at index 1 and gives
// option 1; a stored 0 is not in the row and gives 6, which highlights nothing.
std::size_t gSystemType_OptionOfValue(std::uint8_t item, std::uint32_t value)
{
    const SystemItem* i = item_of(item);
    if (i == nullptr) return SYSTEM_TYPE_OPTIONS;
    for (std::size_t k = 0; k < SYSTEM_TYPE_OPTIONS; ++k) {
        if (i->values[k] == value) return k;
    }
    return SYSTEM_TYPE_OPTIONS;
}

std::uint8_t gSystemType_Store(std::uint8_t item, std::size_t option)
{
    const SystemItem* i = item_of(item);
    // The range test has to stand before values[option], which would otherwise be read past its
    // end.
    if (i == nullptr || option >= SYSTEM_TYPE_OPTIONS || i->values[option] == kNoValue) return 0;
    const std::uint32_t value = i->values[option];
    // Gets the new value while the parameter still holds the old one.
    if (item == SYSTEM_ITEM_LOCALE) GUI_App_CheckLocaleBlower(value);
    if (i->wide) {
        const auto v = static_cast<std::uint16_t>(value);
        NVM_paramSetNotify16(i->parameter, &v, i->setting);
    } else {
        gSetting_Store8(i->parameter, value, i->setting);
    }
    // Runs after the energy type is written. Value 1 also switches the automatic filter setting
    // on; going back to 0 does not switch it off.
    if (item == SYSTEM_ITEM_ENERGY) {
        NVM_vatTuningIdUpdate();
        if (value == 1) NVM_paramSetValue(BASIC_AUTO_FILTER, 1);
    }
    return 1;
}

std::uint32_t gSystemType_ButtonColour(std::size_t option) { return screen().colour(option); }
bool gSystemType_ButtonShown(std::size_t option) { return screen().shown(option); }
std::int32_t gSystemType_ButtonX(std::size_t option) { return screen().x(option); }
std::uint32_t gSystemType_ButtonLabel(std::size_t option) { return screen().label(option); }
std::uint32_t gSystemType_Title() { return screen().title(); }
