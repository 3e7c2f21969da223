// The header bar: item table, item lists per screen, rebuilding, the window
// callback with the language toggle and the filtration and energy entries.

#include "ui/header_bar.h"

#include "control/audio/audio_ao.h"
#include "control/vat/vat_states.h"
#include "gui/button.h"
#include "gui/edit.h"
#include "params/param_ids.h"
#include "screens/cook/cook_screen.h"
#include "screens/cook/vat_views/cook_vat_views.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/cook/recipes/menu_product.h"
#include "screens/cook/recipes/recipe_icon.h"
#include "screens/settings/widgets/choose_menu.h"
#include "screens/settings/filtration/clean_screen.h"
#include "screens/settings/filtration/filtration_menu.h"
#include "screens/settings/information/information.h"
#include "ui/gui_app.h"
#include "ui/gui_app_upgrade.h"
#include "ui/keyboard.h"
#include "ui/nav_keys.h"
#include "ui/popups.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_images.h"
#include "ui/ui_text.h"

#include <array>
#include <atomic>
#include <initializer_list>

namespace {

constexpr int kWindowX = 0;
constexpr int kWindowY = 415;
constexpr int kWindowWidth = 700;
constexpr int kWindowHeight = 75;
// Position i starts at 20 + 75 * i, which leaves 10 pixels between buttons. The eighth button
// spans 545 to 610, still inside the 700 wide window.
constexpr int kButtonX = 20;
constexpr int kButtonStep = 75;
constexpr int kButtonWidth = 65;
constexpr int kButtonHeight = 50;
constexpr std::uint32_t kNoTarget = SCREEN_NONE;
constexpr std::uint32_t kHeaderSource = 142;
// UI_ToggleLanguage lowers larger stored language numbers to this one.
constexpr std::uint32_t kMaxLanguage = 9;
constexpr std::uint8_t kSplit = 1;  // VAT_LIB_SIZE
constexpr std::uint8_t kViewInit = ngVAT_InitState;
// Used as a lower bound: blocked_on_home treats each view state from this value up as a panel, so
// the numeric order of the ngVAT states matters.
constexpr std::uint8_t kViewFirstPanel = ngVAT_AFState;
constexpr std::uint8_t kViewDeepClean = ngVAT_DCState;

using ItemCallback = int (*)();

// What a release does with an item that has no case of its own in released(). Without a callback
// it switches to the target, if there is one. With a callback, the switch follows only when the
// callback returns non-zero, so a callback that has done its own navigation returns 0.
struct HeaderItem {
    std::uint32_t target;
    const GUI_BITMAP* normal;
    ItemCallback callback;
    const GUI_BITMAP* pressed;
};

int temperature_item()
{
    gCook_TempDisplayButtonCallback();
    return 0;
}

// Returns 0, so the main menu target in this item's record is not used: the called handler alone
// decides where to go.
int back_item()
{
    gBackButton_Pressed();
    return 0;
}

int information_item()
{
    gInfo_OpenInformation(0);
    return 0;
}

// One record per item code 0..13.
const std::array<HeaderItem, UI_HEADER_NO_ITEM> kItems = {{
    {SCREEN_MAIN_MENU, &bmHeaderMenu, nullptr, &bmHeaderMenuPressed},
    {kNoTarget, &bmHeaderInert, nullptr, &bmHeaderInertPressed},
    {kNoTarget, &bmHeaderLanguage, nullptr, &bmHeaderLanguagePressed},
    {SCREEN_VAT_SELECT, &bmHeaderFiltration, nullptr, &bmHeaderFiltrationPressed},
    {kNoTarget, &bmHeaderTemperature, temperature_item, &bmHeaderTemperaturePressed},
    {kNoTarget, &bmHeaderMenuBook, gChooseMenu_HeaderButtonPressed, &bmHeaderMenuBookPressed},
    {SCREEN_MAIN_MENU, &bmHeaderBack, back_item, &bmHeaderBackPressed},
    {SCREEN_INFORMATION, &bmHeaderInformation, information_item, &bmHeaderInformationPressed},
    {kNoTarget, &bmHeaderList, gChooseMenu_HeaderButtonPressed, &bmHeaderListPressed},
    {kNoTarget, &bmHeaderDelete, gChooseMenu_DiscardButtonPressed, &bmHeaderDeletePressed},
    {SCREEN_DIAGNOSTICS, &bmHeaderDiagnostics, nullptr, &bmHeaderDiagnosticsPressed},
    {kNoTarget, &bmHeaderEnergy, nullptr, &bmHeaderEnergyPressed},
    {kNoTarget, &bmHeaderVatRight, nullptr, &bmHeaderVatRightPressed},
    {kNoTarget, &bmHeaderVatLeft, nullptr, &bmHeaderVatLeftPressed},
}};

// The default comparison covers the whole array, including entries past count. The lists here
// leave those entries at zero, so equal lists compare equal. As zero is also a valid item code,
// readers must stop at count.
struct ItemList {
    std::uint32_t count;
    std::array<std::uint8_t, UI_HEADER_MAX_ITEMS> items;
    friend bool operator==(const ItemList&, const ItemList&) = default;
};

// The fixed lists, one per group of screens; a rebuild is skipped when the
// list chosen is the object built last and still holds what was built (the
// home list is one object whose items follow the configuration).
constexpr ItemList kListMainMenu{3, {2, 3, 7}};
constexpr ItemList kListDefault{3, {0, 6, 2}};
constexpr ItemList kListMenuGroupsFromHome{2, {0, 2}};
constexpr ItemList kListMenuGroups{5, {0, 6, 2, 9, 8}};
constexpr ItemList kListKeypad{2, {6, 2}};
constexpr ItemList kListProductsFromEditor{5, {0, 6, 8, 9, 2}};
constexpr ItemList kListInformation{4, {0, 6, 2, 7}};
constexpr ItemList kListDiagnostics{4, {0, 6, 2, 10}};
constexpr ItemList kListLanguageOnly{1, {2}};
constexpr ItemList kListNone{0, {}};
constexpr ItemList kListComponentCheck{2, {0, 2}};
// Stays empty until build_home_list has run with a vat library size of 0 or 1.
ItemList g_home_list{0, {}};

// "chosen" is the list wanted for the current screen and "built" the one the buttons were made
// from. A null "built" means that nothing valid is shown: it forces the next rebuild and makes the
// item queries report an empty bar.
struct HeaderState {
    WM_HWIN window = 0;
    std::array<WM_HWIN, UI_HEADER_MAX_ITEMS> buttons{};
    const ItemList* chosen = &kListNone;
    const ItemList* built = nullptr;
    ItemList built_items{0, {}};  // what the buttons show
    std::uint32_t vat_select_return = SCREEN_HOME;
    std::uint8_t secondary = 0;
    std::uint32_t temp_display_mode = 1;
    std::uint32_t keypad_text = 0;
    std::uint8_t oqs_shortcut = 0;
};
HeaderState g_header;
// Atomic because a refresh may be requested from a thread other than the one that runs it.
std::atomic<std::uint8_t> g_refresh_requested{0};

bool in(std::uint32_t v, std::initializer_list<std::uint32_t> set)
{
    for (std::uint32_t s : set) {
        if (s == v) return true;
    }
    return false;
}

bool ato_type() { return in(NVM_paramGetValue(ATO_TYPE), {1, 2}); }

void build_home_list()
{
    const std::uint32_t size = NVM_paramGetValue(VAT_LIB_SIZE);
    // Any larger size leaves the previous home list in place.
    if (size > kSplit) return;
    ItemList l{0, {}};
    // Adds without a bounds check. All conditions together give eight items, so
    // UI_HEADER_MAX_ITEMS must be at least that; a further item needs the limit checked again.
    auto add = [&l](std::uint8_t item) { l.items[l.count++] = item; };
    add(UI_HEADER_MENU);
    add(UI_HEADER_LANGUAGE);
    if (size == kSplit && ato_type()) add(UI_HEADER_LEFT_VAT);
    add(UI_HEADER_FILTRATION);
    if (NVM_paramGetValue(TEMPERATURE_DISPLAY) == 1) add(UI_HEADER_TEMPERATURE);
    if (NVM_paramGetValue(MENU_BOOK) == 1) add(UI_HEADER_MENU_BOOK);
    // Here 0 puts the item in, unlike the two parameters above, where 1 does. For example size 0,
    // ATO type 1, temperature display 1, menu book 0 and this at 0 give menu, language,
    // filtration, temperature, energy and right vat.
    if (NVM_paramGetValue(ENERGY_SAVING_ENABLE) == 0) add(UI_HEADER_ENERGY);
    if (ato_type()) add(UI_HEADER_RIGHT_VAT);
    // The object's address stays the same when its items change, which is why rebuild() compares
    // contents as well as pointers.
    g_home_list = l;
}

const ItemList* upgrade_list()
{
    const std::uint32_t s = GUI_App_SwUpgrade_GetState();
    // The groups are tested in order and unlisted states fall through to the language item alone:
    // state 26 gets the diagnostics list, 3 gets no buttons, 2 gets language only.
    if (in(s, {1, 4, 6, 25, 26, 27, 28, 30})) return &kListDiagnostics;
    if (in(s, {3, 5, 9, 10, 11, 12, 13, 15, 17, 19})) return &kListNone;
    if (in(s, {42, 43, 44})) return &kListDefault;
    if (s == 49) return &kListComponentCheck;
    return &kListLanguageOnly;
}

// The list for a screen; nullptr keeps the list (and builds nothing).
const ItemList* list_for(std::uint32_t screen)
{
    const std::int32_t previous = UI_GetPreviousScreen();
    switch (screen) {
    case SCREEN_MAIN_MENU:
        return &kListMainMenu;
    case SCREEN_HOME:
        build_home_list();
        return &g_home_list;
    case SCREEN_RECIPE_EDIT:
        // Gives a list only if the editor is already the current screen; otherwise the bar keeps
        // its present buttons.
        return UI_GetCurrentScreen() == SCREEN_RECIPE_EDIT ? &kListDefault : nullptr;
    case SCREEN_MENU_GROUPS:
        return previous == SCREEN_HOME ? &kListMenuGroupsFromHome : &kListMenuGroups;
    case SCREEN_KEYBOARD:
        return &kListKeypad;
    case SCREEN_PRODUCT_SELECTION: {
        // The same product screen is reached from several places, so the caller decides the items;
        // an unknown caller leaves the bar unchanged.
        const std::uint32_t caller = gMenuGroup_GetCallerScreen();
        if (caller == SCREEN_RECIPE_EDIT) return &kListProductsFromEditor;
        if (caller == SCREEN_HOME || caller == SCREEN_LANE_ASSIGNMENT) return &kListKeypad;
        if (caller == SCREEN_MENU_GROUPS) return &kListDefault;
        return nullptr;
    }
    case SCREEN_SOFTWARE_UPGRADE:
        return upgrade_list();
    case SCREEN_OQS_COMMISSIONED:
        return &kListNone;
    case SCREEN_COMPONENT_CHECK:
        return &kListComponentCheck;
    case SCREEN_VAT_ID_SETUP:
        // Only while the system error popup shows kind 22; it never does yet.
        return nullptr;
    case SCREEN_DIAG_DONE:
        return previous == SCREEN_TEMP_MODE_CONFIRM ? &kListDefault : &kListDiagnostics;
    default:
        break;
    }
    // Reached only by screens without a case above, so a case wins over these numbers. A screen in
    // neither gets kListDefault.
    if (in(screen, {24, 25, 26, 27, 28, 29, 30, 35, 71, 122})) return &kListInformation;
    if (in(screen, {36, 37, 39, 40, 41, 43, 48, 49, 53, 54, 55, 57, 58, 60, 61, 62, 63, 65, 67, 131, 132})) {
        return &kListDiagnostics;
    }
    if (in(screen, {64, 72, 74, 111, 118, 120, 127, 128})) return &kListLanguageOnly;
    return &kListDefault;
}

const GUI_BITMAP* item_bitmap(std::uint8_t item, bool pressed)
{
    const HeaderItem& h = kItems[item];
    // On the home screen the icon also shows how pressing filtration is. A smart filter state
    // above 2 gives the urgent icon, whatever the dispose parameter says. State 2, or a pending
    // dispose with a lower state, gives the due icon: pending 1 with state 0 is due, state 3 is
    // urgent. The icon is picked while building, so a later change of these values needs a refresh
    // to show.
    if (item == UI_HEADER_FILTRATION && UI_GetCurrentScreen() == SCREEN_HOME) {
        const std::uint32_t smart = NVM_paramGetValue(SYS_KT2600_SMART_FILTER_STATE);
        if (NVM_paramGetValue(OQS_DISPOSE_PENDING) == 1 || smart >= 2) {
            if (smart > 2) return pressed ? &bmHeaderFiltrationUrgentPressed : &bmHeaderFiltrationUrgent;
            return pressed ? &bmHeaderFiltrationDuePressed : &bmHeaderFiltrationDue;
        }
    }
    return pressed ? h.pressed : h.normal;
}

void delete_buttons()
{
    for (WM_HWIN& b : g_header.buttons) UI_DeleteWidget(&b);
}

void rebuild()
{
    if (g_header.window == 0) return;
    // The pointer catches a change of list, the contents catch a home list refilled in place.
    const bool unchanged = g_header.chosen == g_header.built && *g_header.chosen == g_header.built_items;
    // The upgrade screen is rebuilt on each call, even with the same list.
    if (unchanged && UI_GetCurrentScreen() != SCREEN_SOFTWARE_UPGRADE) return;
    GUI_ScopedLock lock;
    // The window manager's selected window is shared state, so the previous one is kept and
    // selected again at the end, all under the lock.
    const WM_HWIN old = WM_SelectWindow(g_header.window);
    delete_buttons();
    const ItemList& l = *g_header.chosen;
    for (std::uint32_t i = 0; i < l.count && i < UI_HEADER_MAX_ITEMS; ++i) {
        const std::uint8_t item = l.items[i];
        // Position and id both come from i, so a skipped entry leaves a gap instead of moving
        // later buttons. UI_HeaderBarCb relies on this to turn an id back into a list position.
        if (item >= UI_HEADER_NO_ITEM) continue;
        // Transparent: the bar shows through the icons' rounded corners.
        const WM_HWIN b = BUTTON_CreateEx(kButtonX + kButtonStep * static_cast<int>(i), 0, kButtonWidth, kButtonHeight,
                                          g_header.window, WM_CF_SHOW | WM_CF_HASTRANS, 0,
                                          UI_HEADER_FIRST_ID + static_cast<int>(i));
        if (b == 0) continue;
        BUTTON_SetBitmap(b, BUTTON_BI_UNPRESSED, item_bitmap(item, false));
        if (kItems[item].pressed != nullptr) BUTTON_SetBitmap(b, BUTTON_BI_PRESSED, item_bitmap(item, true));
        g_header.buttons[i] = b;
    }
    // Recorded once the buttons exist; from here on the item queries and the release handler go by
    // this copy, not by "chosen".
    g_header.built = g_header.chosen;
    g_header.built_items = l;
    WM_SelectWindow(old);
}

std::uint8_t view_state(std::uint8_t view)
{
    // Starts at 0 so that a read that stores nothing still gives a defined value.
    std::uint8_t s = 0;
    NVM_vatViewStateGet(view, &s);
    return s;
}

// On the home screen a vat in its initialisation or in a guided panel lets
// only some items through.
bool blocked_on_home(std::uint8_t item)
{
    const bool temp_toggle = item == UI_HEADER_TEMPERATURE && NVM_paramGetValue(TEMPERATURE_DISPLAY) == 1;
    const std::uint8_t views = gLaneConf_IsSplitVat() != 0 ? 2 : 1;
    // One blocking view is enough to stop the item, even if the other vat is free. On a fryer
    // without split vats only view 0 is looked at.
    for (std::uint8_t view = 0; view < views; ++view) {
        const std::uint8_t s = view_state(view);
        // Tested before the exceptions below, so during initialisation even the temperature item
        // is held back and only language passes.
        if (s == kViewInit && item != UI_HEADER_LANGUAGE) return true;
        const bool filtration_in_deep_clean = item == UI_HEADER_FILTRATION && s == kViewDeepClean;
        // From the first panel on, language passes, temperature passes while its display is on,
        // and filtration passes only in a view that is in deep clean. With one vat in deep clean
        // and the other in another panel, the other vat still blocks filtration.
        if (s >= kViewFirstPanel && !filtration_in_deep_clean && item != UI_HEADER_LANGUAGE && !temp_toggle) return true;
    }
    return false;
}

void switch_from_header(std::uint32_t target)
{
    // Dispatches a switch event through the normal screen path, with the header's own source
    // number and the current screen window.
    const UiEvent e{UI_EVT_SWITCH, kHeaderSource, target, 0, UI_GetScreenWindow()};
    UI_DispatchScreenEvent(UI_EVENT_SIZE, &e);
}

void refresh_keypad_message()
{
    constexpr std::array<std::uint32_t, 10> kMessages = {142, 186, 188, 189, 190, 193, 292, 463, 605, 1327};
    const WM_HWIN field = UI_KeypadGetEditField();
    if (field == 0) return;
    // Four bytes are enough because only emptiness is tested. An empty field stays empty.
    char text[4] = "";
    EDIT_GetText(field, text, sizeof text);
    if (text[0] == '\0') return;
    for (std::uint32_t id : kMessages) {
        // The text is replaced only if the id noted by UI_KeypadSetFieldText is one of these
        // messages; with the initial id 0 nothing matches and the field keeps its contents.
        if (id == g_header.keypad_text) EDIT_SetText(field, UI_GetText(static_cast<std::uint16_t>(id)));
    }
}

// The filtration item.
void filtration_entry()
{
    // Without split vats there is nothing to choose, so this branch goes straight to the
    // filtration menu and skips the vat selection screen.
    if (gLaneConf_IsSplitVat() == 0) {
        // Vat 1's full-vat flag is how a one-vat fryer is built, always set
        // here: it must not keep the menu shut.
        const std::uint8_t s = Get_Current_Vat_Status(1);
        const bool busy =
            in(s, {VAT_STATE_FILTER, VAT_STATE_ENERGY_SAVING, VAT_STATE_BOIL_OUT, VAT_STATE_HILIMIT_TEST});
        if (getFilterstatus() != 0 || busy || UI_IsVatErrorShown(0) != 0) return;
        gFiltrationMenu_Prepare();
        GUI_App_GoToMenuScreen(SCREEN_FILTRATION_MENU);
        return;
    }
    gVatSelect_Purpose(VAT_SELECT_FILTRATION, 1);
    if (GUI_App_IsFullVat(0) != 0 && GUI_App_IsFullVat(1) != 0) return;
    const std::uint8_t s0 = Get_Current_Vat_Status(0);
    const std::uint8_t s1 = Get_Current_Vat_Status(1);
    if (getFilterstatus() != 0 || in(s0, {VAT_STATE_HILIMIT_TEST, VAT_STATE_FILTER}) ||
        in(s1, {VAT_STATE_HILIMIT_TEST, VAT_STATE_FILTER})) return;
    // Both hide flags are written anew on each pass, so none is left from an earlier use of the
    // selection screen, which the energy item also sets up.
    for (std::uint8_t vat = 0; vat < 2; ++vat) {
        const std::uint8_t s = Get_Current_Vat_Status(vat);
        const bool hide = in(s, {VAT_STATE_BOIL_OUT, VAT_STATE_HILIMIT_TEST, VAT_STATE_ENERGY_SAVING}) ||
                          GUI_App_IsFullVat(vat) != 0 || UI_IsVatErrorShown(vat) != 0;
        gVatSelect_SetVatHidden(vat, hide ? 1 : 0);
    }
    // With both vats in the same one of these states, for instance both saving energy, neither can
    // be chosen and the screen is not opened.
    if (s0 == s1 && in(s0, {VAT_STATE_BOIL_OUT, VAT_STATE_HILIMIT_TEST, VAT_STATE_ENERGY_SAVING})) return;
    GUI_App_GoToMenuScreen(SCREEN_VAT_SELECT);
}

// The energy-saving item.
void energy_entry()
{
    const bool split = gLaneConf_IsSplitVat() != 0;
    if (!split && GUI_App_IsFullVat(0) != 0) return;
    if (split && GUI_App_IsFullVat(0) != 0 && GUI_App_IsFullVat(1) != 0) return;
    // Noted only after the full-vat checks, so a press refused by them keeps the earlier return
    // screen.
    UI_SetVatSelectReturnScreen(static_cast<std::uint32_t>(UI_GetCurrentScreen()));
    if (!split) {
        const std::uint8_t s = Get_Current_Vat_Status(1);
        // Only states 1 to 4 go on; 0 or 5 ends the press without effect.
        if (s < 1 || s > 4) return;
        if (GUI_App_GetSibCfgFlag(1) != 1) {
            GUI_App_EnergySaver_ShowAndTime(1);
        } else {
            // The parameter is passed by address as a single byte, so the enumerator needs a byte
            // variable of its own. The view state is stored before the handler is called.
            const auto state = static_cast<std::uint8_t>(ngVAT_EnergySavingState);
            NVM_paramSet(VAT_VIEW_STATE_RIGHT, &state);
            gCookVATSpecific_EnergySaving_HeaderPressed(3);
        }
        return;
    }
    bool offered_any = false;
    for (std::uint8_t vat = 0; vat < 2; ++vat) {
        const std::uint8_t s = Get_Current_Vat_Status(vat);
        // A vat is offered in states 1 to 4, when it is not a full vat and its flag is 1. With vat
        // 0 in state 2 and flag 1, and vat 1 in state 6, only vat 0 is shown.
        const bool offered = s >= 1 && s <= 4 && GUI_App_IsFullVat(vat) == 0 && GUI_App_GetSibCfgFlag(vat) == 1;
        gVatSelect_SetVatHidden(vat, offered ? 0 : 1);
        offered_any = offered_any || offered;
    }
    // With no vat to offer, the selection screen would be empty, so each active vat gets the timed
    // display directly.
    if (!offered_any) {
        for (std::uint8_t vat = 0; vat < 2; ++vat) {
            if (gCookVATSpecific_IsVatActive(vat) != 0) GUI_App_EnergySaver_ShowAndTime(vat);
        }
        return;
    }
    gVatSelect_Purpose(VAT_SELECT_ENERGY_SAVING, 1);
    GUI_App_GoToMenuScreen(SCREEN_VAT_SELECT);
}

void vat_request(std::uint8_t vat)
{
    const std::uint8_t s = Get_Current_Vat_Status(vat);
    const bool split = gLaneConf_IsSplitVat() != 0;
    if (vat == 1 && !(s == VAT_STATE_READY || (!split && s == VAT_STATE_COOKING))) return;
    if (vat == 0 && !(split && (s == VAT_STATE_READY || s == VAT_STATE_COOKING))) return;
    // The vat is set first because the request takes no vat argument.
    gVatSelect_SetVat(vat);
    gFiltrationMenu_StartRequest20();
}

// The checks run from general to specific: home screen blocks, then the beep, then the items with
// their own handling, then the item table. A press refused on the home screen returns before the
// beep and so stays silent.
void released(std::uint32_t position, std::uint8_t item)
{
    const bool home = UI_GetCurrentScreen() == SCREEN_HOME;
    if (home) {
        // While either vat reports 1 here, only the language item works, and blocked_on_home is
        // not asked.
        if (GUI_App_GetVatAFState(0) == 1 || GUI_App_GetVatAFState(1) == 1) {
            if (item == UI_HEADER_LANGUAGE) UI_ToggleLanguage();
            return;
        }
        if (blocked_on_home(item)) return;
    }
    // Set before filtration_entry runs, so it is noted even when that function then refuses to
    // open a screen.
    if (item == UI_HEADER_FILTRATION) UI_SetVatSelectReturnScreen(static_cast<std::uint32_t>(UI_GetCurrentScreen()));
    AUDIO_keyBeep(AUDIO_getAO(), 1);
    // Holds back positions beyond the built list, for which UI_HeaderBarItem gave
    // UI_HEADER_NO_ITEM; the beep has sounded by then.
    if (position >= g_header.built_items.count) return;
    switch (item) {
    case UI_HEADER_MENU:
        g_header.oqs_shortcut = 0;
        gHomeButton_Pressed();
        return;
    case UI_HEADER_LANGUAGE:
        // In clean-screen mode 1 the language stays as it is.
        if (UI_GetCurrentScreen() == SCREEN_CLEAN_SCREEN && gCleanScreen_GetMode() == 1) return;
        UI_ToggleLanguage();
        return;
    case UI_HEADER_FILTRATION:
        filtration_entry();
        return;
    case UI_HEADER_DIAGNOSTICS:
        UI_HeaderDiagnosticsPressed();
        return;
    case UI_HEADER_ENERGY:
        energy_entry();
        return;
    case UI_HEADER_RIGHT_VAT:
        vat_request(1);
        return;
    case UI_HEADER_LEFT_VAT:
        vat_request(0);
        return;
    default:
        break;
    }
    // Guards the table lookup below: UI_HEADER_NO_ITEM is the table's size, one past the last
    // record.
    if (item >= UI_HEADER_NO_ITEM) return;
    const HeaderItem& h = kItems[item];
    if (h.callback != nullptr) {
        if (h.callback() != 0 && h.target != kNoTarget) switch_from_header(h.target);
    } else if (h.target != kNoTarget) {
        switch_from_header(h.target);
    }
}

}  // namespace

void UI_HeaderBarCreate()
{
    GUI_ScopedLock lock;
    // Buttons and window must go before the state is replaced, since their handles are kept only
    // there. The new state also resets the return screen, the language flag and the other values
    // in it. The new window has no buttons until a list is chosen.
    delete_buttons();
    if (g_header.window != 0) WM_DeleteWindow(g_header.window);
    g_header = HeaderState{};
    g_header.window = WM_CreateWindow(kWindowX, kWindowY, kWindowWidth, kWindowHeight, WM_CF_SHOW | WM_CF_HASTRANS,
                                      UI_HeaderBarCb, 0);
}

WM_HWIN UI_HeaderBarWindow() { return g_header.window; }

void UI_HeaderBarSetForScreen(std::size_t, const UiEvent* event)
{
    if (event == nullptr) return;
    const ItemList* list = list_for(event->screen);
    if (list == nullptr) return;
    g_header.chosen = list;
    rebuild();
    // Runs after each home event, even when rebuild() found nothing to change.
    if (event->screen == SCREEN_HOME) gCook_UpdateTempVisibility();
}

// Only notes the request; several calls before the next UI_HeaderBarRunPending lead to one
// rebuild.
void UI_HeaderBarRefresh() { g_refresh_requested.store(1); }

void UI_HeaderBarRunPending()
{
    // Reads and clears in one step, so a request that arrives during the rebuild is kept for the
    // next run.
    if (g_refresh_requested.exchange(0) == 0) return;
    // The header is also chosen by screen switches from other threads.
    GUI_ScopedLock lock;
    // Forces new buttons even for an unchanged list, because the filtration icon can change while
    // the items do not.
    g_header.built = nullptr;
    // The other lists are constant; only the home list depends on parameters and has to be filled
    // again.
    if (g_header.chosen == &g_home_list) build_home_list();
    rebuild();
}

// Counts list entries, not buttons: an entry whose button could not be created is still included.
std::uint32_t UI_HeaderBarItemCount() { return g_header.built != nullptr ? g_header.built_items.count : 0; }

std::uint8_t UI_HeaderBarItem(std::uint32_t position)
{
    if (g_header.built == nullptr || position >= g_header.built_items.count) return UI_HEADER_NO_ITEM;
    return g_header.built_items.items[position];
}

WM_HWIN UI_HeaderBarButton(std::uint32_t position)
{
    return position < UI_HEADER_MAX_ITEMS ? g_header.buttons[position] : 0;
}

void UI_HeaderBarCb(WM_MESSAGE* msg)
{
    if (msg == nullptr) return;
    if (msg->MsgId != WM_NOTIFY_PARENT) {
        WM_DefaultProc(msg);
        return;
    }
    const int id = WM_GetId(msg->hWinSrc);
    // Notifications from children outside the header's id range are dropped.
    if (id < UI_HEADER_FIRST_ID || id >= UI_HEADER_FIRST_ID + static_cast<int>(UI_HEADER_MAX_ITEMS)) return;
    const auto position = static_cast<std::uint32_t>(id - UI_HEADER_FIRST_ID);
    // Taken from the built list, so the code matches the button the user sees even if another list
    // has been chosen since.
    const std::uint8_t item = UI_HeaderBarItem(position);
    if (msg->Data.v == WM_NOTIFICATION_CLICKED) {
        // The press starts the long-press timing for this item; its normal action waits for the
        // release, as with the other items.
        if (item == UI_HEADER_MENU_BOOK) {
            gCommon_ClearMenuKeyLongPress();
            gCommon_StartMenuKeyTimer();
        }
        return;
    }
    if (msg->Data.v == WM_NOTIFICATION_RELEASED) released(position, item);
}

void UI_SetVatSelectReturnScreen(std::uint32_t screen) { g_header.vat_select_return = screen; }
std::uint32_t UI_GetVatSelectReturnScreen() { return g_header.vat_select_return; }

void UI_UpdateLanguageToggle()
{
    GUI_ScopedLock lock;
    // Derived by comparison: with the same language as primary and secondary it gives 0.
    g_header.secondary = NVM_paramGetValue(CURRENT_LANGUAGE) != NVM_paramGetValue(PRIMARY_LANGUAGE) ? 1 : 0;
}

std::uint8_t UI_IsSecondaryLanguageShown() { return g_header.secondary; }

void UI_ToggleLanguage()
{
    gCommon_RestartInactivityTimer();
    gCommon_RestartShortInactivityTimer();
    // The toggle goes by this flag and not by the language in use, so with the same language on
    // both sides it still flips.
    g_header.secondary = g_header.secondary != 0 ? 0 : 1;
    const ParamId source = g_header.secondary != 0 ? SECONDARY_LANGUAGE : PRIMARY_LANGUAGE;
    std::uint32_t language = NVM_paramGetValue(source);
    if (language > kMaxLanguage) language = kMaxLanguage;
    // Must be written before UI_LoadLanguage, which takes no argument. The keypad message is
    // fetched after that, so it comes out in the new language, and the redraw is last.
    NVM_paramSetValue(CURRENT_LANGUAGE, language);
    UI_LoadLanguage();
    refresh_keypad_message();
    UI_InvalidateScreen();
}

std::uint32_t UI_LoadTempDisplayMode()
{
    g_header.temp_display_mode = NVM_paramGetValue(TEMPERATURE_DISPLAY);
    return g_header.temp_display_mode;
}

void UI_SetTempDisplayMode(std::uint32_t mode)
{
    // Changes only the copy held here; the parameter is not written, so UI_LoadTempDisplayMode
    // brings the stored value back.
    g_header.temp_display_mode = mode;
    if (mode == 1) gCook_UpdateTempVisibility();
}

std::uint32_t UI_GetTempDisplayMode() { return g_header.temp_display_mode; }

void UI_KeypadSetFieldText(std::uint32_t text_id) { g_header.keypad_text = text_id; }

void UI_SetOqsShortcut(std::uint8_t value) { g_header.oqs_shortcut = value; }
std::uint8_t UI_GetOqsShortcut() { return g_header.oqs_shortcut; }

void UI_HeaderBarReset()
{
    GUI_ScopedLock lock;
    // Forgets the window and button handles without deleting them, whereas UI_HeaderBarCreate
    // deletes first.
    g_header = HeaderState{};
    g_home_list = ItemList{0, {}};
    g_refresh_requested.store(0);
}
