// FILTRATION SETTINGS (50), the filtration attribute editor (51), SCRAPE PAD
// (137) and QUICK FILTER SETTINGS (110).

#include "screens/settings/filtration/filtration_settings.h"

#include "can/can_send.h"
#include "filtration/filter_main/filter_main.h"
#include "gui/fonts.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/record_access.h"
#include "platform/fryer_config.h"
#include "screens/settings/filtration/clean_screen.h"
#include "screens/settings/service/connectivity.h"
#include "screens/settings/filtration/filter_off.h"
#include "screens/settings/widgets/menu_list.h"
#include "screens/settings/setting_images.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "ui/gui_app_filtration.h"
#include "ui/keypad_entry.h"
#include "screens/settings/manager/manager_settings.h"
#include "ui/popups.h"
#include "ui/screen_convention.h"
#include "ui/screen_router.h"
#include "ui/text_utils.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"

#include <array>

namespace {

constexpr std::uint16_t kTextQuickFilter = 952;
constexpr std::uint16_t kTextExpressFilter = 1131;
constexpr std::uint32_t kExpressCustomer = 1;  // CUSTOMER_TYPE

// ---- the list ------------------------------------------------------------------------------

constexpr MenuRow row(std::uint8_t page, std::uint16_t text, int id, ScreenId target)
{
    // No flags or callback are given, so a press simply opens the target screen; preparation for
    // it happens in the leave hooks below.
    return MenuRow{page, text, static_cast<std::uint16_t>(id), static_cast<std::uint16_t>(target)};
}

// Three rows a page, as every list of the panel is drawn.
template <std::uint16_t QuickText>
constexpr std::array<MenuRow, 12> kListRows = {{
    row(0, 966, FILTRATION_PROMPT_ID, SCREEN_FILTER_PROMPT),
    row(0, 229, FILTRATION_LOCKOUT_ID, SCREEN_FILTER_LOCKOUT),
    row(0, 971, FILTRATION_SKIPPED_COUNT_ID, SCREEN_FILTER_ATTRIBUTES),
    row(1, QuickText, FILTRATION_QUICK_FILTER_ID, SCREEN_QUICK_FILTER_SETTINGS),
    row(1, 230, FILTRATION_OFF_TIME_ID, SCREEN_FILTER_ATTRIBUTES),
    row(1, 243, FILTRATION_OFF_SETTINGS_ID, SCREEN_FILTER_OFF_SETTINGS),
    row(2, 50, FILTRATION_CLEAN_ID, SCREEN_CLEAN),
    row(2, 1259, FILTRATION_DISPOSAL_ID, SCREEN_CLEANING_DISPOSAL_TYPE),
    row(2, 1153, FILTRATION_NIGHT_FILTER_ID, SCREEN_NIGHT_FILTER_SETTINGS),
    row(3, 1186, FILTRATION_ROTATE_ID, SCREEN_ROTATE_SHORTENING),
    row(3, 1230, FILTRATION_SCRAPE_PAD_ID, SCREEN_SCRAPE_PAD),
    row(3, 1241, FILTRATION_WASH_DOWN_ID, SCREEN_FILTER_ATTRIBUTES),
}};

// Two lists with the same rows, differing in the text of the quick-filter row, which is fixed at
// compile time by the template argument.
MenuList g_quick_list(SCREEN_FILTRATION_SETTINGS, kListRows<kTextQuickFilter>, FILTRATION_DOWN_ID, FILTRATION_UP_ID);
MenuList g_express_list(SCREEN_FILTRATION_SETTINGS, kListRows<kTextExpressFilter>, FILTRATION_DOWN_ID,
                        FILTRATION_UP_ID);
// The list in use. It changes in choose_list and gFiltrationSettings_Reset, so the events between
// two entries reach the same list.
MenuList* g_list = &g_quick_list;
// The page is held outside the lists, so coming back from a row's screen shows the page left, even
// if the customer type has switched lists meanwhile.
std::size_t g_page = 0;

MenuList& choose_list()
{
    g_list = NVM_paramGetValue(CUSTOMER_TYPE) == kExpressCustomer ? &g_express_list : &g_quick_list;
    g_list->set_page(g_page);
    return *g_list;
}

// Both lists are kept alike, which lets gFiltrationSettings_IsRowDisabled ask just one of them and
// keeps the greying right after a change of list.
void set_row_disabled(int id, bool disabled)
{
    g_quick_list.set_disabled(id, disabled);
    g_express_list.set_disabled(id, disabled);
}

void open_page(FilterAttrPage page)
{
    // The page must be set first, because gSubFilterAttrInit loads the value of whatever page is
    // current.
    gFiltrationSettings_SetAttributePage(page);
    gSubFilterAttrInit();
}

void list_entered()
{
    gFiltrationSettings_LoadFilterOffRow();
    gFiltrationSettings_LoadSkippedCountRow();
}

void list_turned(int) { g_page = g_list->page(); }

// Each row prepares its own screen.
void list_left(int id)
{
    // Several rows share the attribute editor, so the row id is what tells it which setting to
    // show. Rows that fall to the default open without preparation here.
    switch (id) {
    case FILTRATION_PROMPT_ID: gFilterPrompt_Prepare(); break;
    case FILTRATION_LOCKOUT_ID: gFilterLockout_Prepare(); break;
    case FILTRATION_SKIPPED_COUNT_ID: open_page(FILTER_ATTR_SKIPPED_COUNT); break;
    case FILTRATION_OFF_TIME_ID: open_page(FILTER_ATTR_OFF_TIME); break;
    case FILTRATION_OFF_SETTINGS_ID: gFilterOffSettings_Prepare(); break;
    case FILTRATION_CLEAN_ID: gCleanType_LoadSelection(); break;
    case FILTRATION_DISPOSAL_ID: gCleaningDisposalTypeSelect_Init(); break;
    case FILTRATION_WASH_DOWN_ID: open_page(FILTER_ATTR_WASH_DOWN); break;
    default: break;
    }
}

// ---- the editor ------------------------------------------------------------------------------

constexpr std::uint8_t kSettingAfterCook = 37;
constexpr std::uint16_t kSettingAfterTime = 36;
constexpr std::uint32_t kMinutesPerHour = 60;
constexpr std::uint32_t kPercent = 100;
// Any mark other than 0 or 1 leaves both buttons unmarked.
constexpr std::uint8_t kNoMark = 2;

// Selects how a page's value is read in stored_value and written in store. A new kind must be
// handled in store, and also in stored_value if its value is not a plain parameter.
enum class Store : std::uint8_t {
    after_cook,     // the vat-library field and the cooks-to-filter counters
    after_time,     // the vat-library field, both vats' timers restarted
    notify,         // the parameter with its setting number
    notify_aif,     // ... and the delay timers to the filter board
    notify_cooks,   // ... and the cooks to filter recomputed
    notify_clean,   // ... and the clean-screen settings to the other boards
    notify_part2,   // ... and the filter times, part 2
    ntp,            // the gateway configuration's NTP line
};

// One editable setting. The editor is driven by this record alone: the unit decides between keypad
// and ON/OFF, the purpose selects the keypad's entry mode, and the popup is the one shown after a
// successful store.
struct AttrPage {
    std::uint8_t page;
    std::uint16_t title;
    std::uint16_t unit;     // 0: an ON/OFF page
    std::int8_t purpose;
    ParamId param;          // 0: the value lives elsewhere
    std::uint8_t setting;
    Store store;
    std::uint8_t popup;
};

// The after-time entry has setting number 0 because its store sends kSettingAfterTime itself. The
// order of entries is free, as they are searched by page number, but the first one is also the
// fallback for an unknown page.
constexpr std::array<AttrPage, 13> kPages = {{
    {FILTER_ATTR_AFTER_COOK, 968, 970, 8, 0, kSettingAfterCook, Store::after_cook, 5},
    {FILTER_ATTR_AFTER_TIME, 967, 969, 9, 0, 0, Store::after_time, 6},
    {FILTER_ATTR_OFF_TIME, 230, 0, 0, FILTER_OFF_TIME, 45, Store::notify, 7},
    {FILTER_ATTR_INITIAL_DELAY, 953, 380, 55, INITIAL_DELAY_TIMER, 40, Store::notify_aif, 49},
    {FILTER_ATTR_SKIPPED_DELAY, 954, 980, 56, SKIPPED_DELAY_TIME, 44, Store::notify_aif, 50},
    {FILTER_ATTR_SKIPPED_COUNT, 971, 972, 74, SKIPPED_FILTER_COUNT, 39, Store::notify, 55},
    {FILTER_ATTR_SKIPPED_COOKS, 977, 970, 75, SKIPPED_COOK_COUNT, 42, Store::notify_cooks, 57},
    {FILTER_ATTR_SKIPPED_PERCENT, 978, 979, 76, SKIPPED_PERCENTAGE, 43, Store::notify, 58},
    {FILTER_ATTR_CLEAN_SCREEN, 1143, 1144, 78, CLEAN_SCREEN_TIME_HRS, 32, Store::notify_clean, 60},
    {FILTER_ATTR_SCRAPE_PAD, 1231, 0, 0, SCRAPE_PAD_ON_OFF, 100, Store::notify, 7},
    {FILTER_ATTR_SCRAPE_PAD_TIME, 1227, 1235, 84, SCRAPE_PAD_TIME, 101, Store::notify_part2, 72},
    {FILTER_ATTR_WASH_DOWN, 1242, 0, 0, WASH_DOWN_HOSE_ON_OFF, 102, Store::notify_part2, 7},
    {FILTER_ATTR_NTP, 1329, 0, 0, 0, 0, Store::ntp, 77},
}};

std::uint8_t g_attr_page = FILTER_ATTR_AFTER_COOK;
std::uint8_t g_mark = kNoMark;

// Never fails: a page number that is not in the table yields the after-cook entry, so callers need
// no check.
const AttrPage& current_page()
{
    for (const AttrPage& p : kPages) {
        if (p.page == g_attr_page) return p;
    }
    return kPages[0];
}

bool on_off(const AttrPage& p) { return p.unit == 0; }
// The vat-library record that both the after-cook and after-time values are read from and written
// to.
std::uint32_t tuning_record() { return gAR_Base_GetVATTuningId(); }

// The three kinds with parameter 0 are taken out first, so the default branch is reached only with
// a real parameter id.
std::uint32_t stored_value(const AttrPage& p)
{
    switch (p.store) {
    case Store::after_cook: return NVM_vatLibFieldGetValue(FIELD_FILTER_AFTER_COOK, tuning_record());
    case Store::after_time: return NVM_vatLibFieldGetValue(FIELD_FILTER_AFTER_TIME, tuning_record());
    case Store::ntp: return gConnectivity_GetNtpStatus();
    default: return NVM_paramGetValue(p.param);
    }
}

// Most of these settings are one byte wide: each is stored at its own width.
void notify16(ParamId id, std::uint32_t value, std::uint8_t setting)
{
    if (NVM_paramLength(id) == 1) {
        gSetting_Store8(id, value, setting);
        return;
    }
    const auto v = static_cast<std::uint16_t>(value);
    NVM_paramSetNotify16(id, &v, setting);
}

// What the other boards or the filtration learn after a notified value.
void send_after_notify(Store store)
{
    // Runs after the parameter has been stored. Plain notify matches none of these tests and sends
    // nothing more.
    if (store == Store::notify_aif) CAN_Send_ODFlowRate_AIFDelayTimer();
    if (store == Store::notify_cooks) GUI_App_UpdateCooksToFilter();
    if (store == Store::notify_clean) CAN_Send_CleanScreenSettings_Cmd();
    if (store == Store::notify_part2) CAN_Send_FilterTimePart2Param_Cmd();
}

// The page's store; false when the value could not be stored.
bool store(const AttrPage& p, std::uint32_t v)
{
    switch (p.store) {
    case Store::after_cook:
        NVM_vatLibFieldSetValue(FIELD_FILTER_AFTER_COOK, tuning_record(), static_cast<std::uint16_t>(v));
        // The right reload value goes through the notifying store, while the left values are
        // written plainly, so one edit gives one setting notice.
        notify16(COOKS_TO_FILTER_RELOAD_RIGHT, v, p.setting);
        NVM_paramSetValue(COOKS_TO_FILTER_RELOAD_LEFT, v);
        NVM_paramSetValue(COOKS_TO_FILTER_LEFT, v);
        // Comes after the library field and the counters are written, so the recomputation starts
        // from the new setting.
        GUI_App_UpdateCooksToFilter();
        return true;
    case Store::after_time: {
        // Read before the field is overwritten, as the notice to the other boards carries both the
        // new and the old value.
        const std::uint16_t old = NVM_vatLibFieldGetValue(FIELD_FILTER_AFTER_TIME, tuning_record());
        CAN_Send_Setting_Changed(kSettingAfterTime, static_cast<std::uint16_t>(v), old);
        NVM_vatLibFieldSetValue(FIELD_FILTER_AFTER_TIME, tuning_record(), static_cast<std::uint16_t>(v));
        // The setting is in hours and the timers count minutes: 4 hours are stored as 240 for both
        // vats.
        NVM_paramSetValue(TIME_TO_FILTER_RIGHT, v * kMinutesPerHour);
        NVM_paramSetValue(TIME_TO_FILTER_LEFT, v * kMinutesPerHour);
        FILTER_filterDoneTimeStamp(1);
        FILTER_filterDoneTimeStamp(0);
        return true;
    }
    case Store::notify:
    case Store::notify_aif:
    case Store::notify_cooks:
    case Store::notify_clean:
    case Store::notify_part2:
        notify16(p.param, v, p.setting);
        send_after_notify(p.store);
        return true;
    case Store::ntp:
        // The file is changed first. If that does not succeed, the status is left alone and the
        // caller shows the failure popup, so the shown status does not run ahead of the
        // configuration.
        if (replace_line_in_file(CFG_NTP, v != 0 ? "Enable" : "Disable") != 1) return false;
        gConnectivity_SetNtpStatus(v != 0 ? 1 : 0);
        return true;
    }
    // Reached only by a value outside the enumeration, since each enumerator returns above.
    return false;
}

// The value box spans x 280 to 520 and the unit text 100 to 700, so both are centred on 400. The
// frame starts 2 pixels outside the box and is 4 larger each way, leaving a 2-pixel border.
constexpr int kValueX = 280;
constexpr int kValueY = 120;
constexpr int kValueWidth = 240;
constexpr int kValueHeight = 80;
constexpr GUI_RECT kUnitArea{100, 215, 700, 290};

void save_touched(std::uint32_t, std::uintptr_t, std::uint32_t);
void on_off_touched(std::uint32_t value, std::uintptr_t, std::uint32_t);

// The text pointer is empty until arrange points it at the keypad's value text, so arrange has to
// run before the box is drawn.
UiTextButtonDesc g_value_desc{GUI_WHITE, UI_OPT_KEYPAD, GUI_BLACK, &GUI_Font40, nullptr, kValueWidth, kValueHeight};
const UiFrameDesc kValueFrame{0, 0, kValueWidth + 4, kValueHeight + 4};
const UiButtonDesc kSave = gSetting_PictureButton(&bmSettingSave, true);
// Not constant, unlike the other descriptors, because arrange changes their look to show the
// current choice.
std::array<UiButtonDesc, 2> g_on_off = {
    gSetting_ChoiceButton(411, 240, 100, &GUI_Font32),
    gSetting_ChoiceButton(637, 240, 100, &GUI_Font32),
};
// Has no touch callback; a press on the value box is answered in editor_released, which opens the
// keypad.
UiElementState g_value{0, nullptr, SCREEN_FILTER_ATTRIBUTES, SCREEN_FILTER_ATTRIBUTES, 0, FILTER_ATTR_VALUE_ID};
UiElementState g_save{0, save_touched, SCREEN_FILTER_ATTRIBUTES, SCREEN_FILTER_ATTRIBUTES, 0, FILTER_ATTR_SAVE_ID};
// The 1 and 0 in the target field are the values handed to on_off_touched and stored, not screen
// numbers.
std::array<UiElementState, 2> g_on_off_states = {{
    {0, on_off_touched, SCREEN_FILTER_ATTRIBUTES, 1, 0, FILTER_ATTR_ON_ID},
    {0, on_off_touched, SCREEN_FILTER_ATTRIBUTES, 0, 0, FILTER_ATTR_OFF_ID},
}};
// The runtime and hidden arrays below run parallel to this one, so an element added or moved here
// must be added or moved in all three. The frame takes no input and has a null runtime entry.
const std::array<UiElement, 5> kEditorElements = {{
    {UI_ELEM_FRAME, kValueX - 2, kValueY - 2, &kValueFrame},
    {UI_ELEM_TEXT_BUTTON, kValueX, kValueY, &g_value_desc},
    {UI_ELEM_BUTTON, SETTING_SAVE_X, SETTING_SAVE_Y, &kSave},
    {UI_ELEM_BUTTON, SETTING_ON_X, SETTING_ON_OFF_Y, &g_on_off[0]},
    {UI_ELEM_BUTTON, SETTING_OFF_X, SETTING_ON_OFF_Y, &g_on_off[1]},
}};
std::array<void*, 5> g_editor_runtime = {nullptr, &g_value, &g_save, &g_on_off_states[0], &g_on_off_states[1]};
std::array<std::uint32_t, 5> g_editor_hidden{};
const UiScreenLayout kEditorLayout{SCREEN_FILTER_ATTRIBUTES, kEditorElements.size(), kEditorElements.data(),
                                   g_editor_runtime.data(), g_editor_hidden.data()};

void arrange()
{
    const bool choice = on_off(current_page());
    const std::uint32_t numeric_hidden = choice ? 1 : 0;
    // A numeric page gives 0, 0, 0, 1, 1 and shows frame, value and SAVE; an ON/OFF page gives 1,
    // 1, 1, 0, 0 and shows the two buttons.
    g_editor_hidden = {numeric_hidden, numeric_hidden, numeric_hidden, 1 - numeric_hidden, 1 - numeric_hidden};
    g_value_desc.text = gKeypad_ValueText();
    gSetting_MarkChoice(g_on_off[0], g_mark == 1);
    gSetting_MarkChoice(g_on_off[1], g_mark == 0);
}

void draw_editor(WM_HWIN)
{
    // Repeated on each draw, so that a mark changed by on_off_touched or a newly typed value is
    // picked up.
    arrange();
    const AttrPage& p = current_page();
    if (on_off(p)) return;
    GUI_SetFont(&GUI_Font24);
    GUI_SetColor(GUI_BLACK);
    GUI_SetTextMode(GUI_TM_TRANS);
    GUI_DispStringInRect(UI_GetText(p.unit), &kUnitArea, GUI_TA_HCENTER | GUI_TA_TOP);
}

void save_touched(std::uint32_t, std::uintptr_t, std::uint32_t)
{
    const AttrPage& p = current_page();
    // The typed text is the only copy of an unsaved value; leaving without SAVE stores nothing.
    const std::uint32_t v = UI_DecimalTextToInt(gKeypad_ValueText());
    // Among the store kinds only the NTP one can report failure, and that is an ON/OFF page, so
    // for the numeric pages this branch is a precaution.
    if (!store(p, v)) {
        UI_ShowPopup(SCREEN_FILTER_ATTRIBUTES, UI_POPUP_SETUP_FAILED);
        return;
    }
    UI_ShowPopup(SCREEN_FILTER_ATTRIBUTES, p.popup);
}

void on_off_touched(std::uint32_t value, std::uintptr_t, std::uint32_t)
{
    const AttrPage& p = current_page();
    if (!store(p, value)) {
        // The old choice stays shown.
        UI_ShowPopup(SCREEN_FILTER_ATTRIBUTES, UI_POPUP_SETUP_FAILED);
        return;
    }
    // Set only after the store succeeded, so the marked button matches what is kept.
    g_mark = static_cast<std::uint8_t>(value);
    // The NTP page stays open and is redrawn with its new mark. The other ON/OFF pages return to
    // the settings list.
    if (p.store == Store::ntp) {
        UI_InvalidateScreen();
        UI_ShowPopup(SCREEN_FILTER_ATTRIBUTES, p.popup);
        return;
    }
    // The switch comes first, since the popup is then opened over the list and names it as its
    // screen.
    UI_SwitchScreen(SCREEN_FILTRATION_SETTINGS);
    UI_ShowPopup(SCREEN_FILTRATION_SETTINGS, p.popup);
}

void editor_released(int id)
{
    // The purpose comes from the current page. ON/OFF pages hide the value box, so their purpose
    // of 0 is not requested from here.
    if (id == FILTER_ATTR_VALUE_ID) UI_PasscodeRequest(current_page().purpose, 1);
}

// Leaving the percentage page fixes the cooks before the next prompt.
void editor_left()
{
    // Done on every exit, before the page test, so an open keypad does not outlive the editor.
    UI_PasscodeKeypadClose();
    if (g_attr_page != FILTER_ATTR_SKIPPED_PERCENT) return;
    const std::uint32_t cooks = NVM_vatLibFieldGetValue(FIELD_FILTER_AFTER_COOK, tuning_record());
    // The division drops the fraction: 12 cooks at 50 percent give 6, and 5 cooks at 50 percent
    // give 2. It runs on leaving even if nothing was saved, so it uses the stored percentage, not
    // the typed one.
    NVM_paramSetValue(NEXT_PROMPT_COOKS,
                      static_cast<std::uint8_t>(cooks * NVM_paramGetValue(SKIPPED_PERCENTAGE) / kPercent));
}

// ---- scrape pad and quick filter -------------------------------------------------------------------

constexpr std::array<MenuRow, 2> kScrapeRows = {{
    row(0, 1231, SCRAPE_PAD_PROMPT_ID, SCREEN_FILTER_ATTRIBUTES),
    row(0, 1227, SCRAPE_PAD_TIME_ID, SCREEN_FILTER_ATTRIBUTES),
}};
MenuList g_scrape(SCREEN_SCRAPE_PAD, kScrapeRows);

// Both rows lead to the same editor screen, so the page must be chosen here, before it opens.
void scrape_left(int id)
{
    if (id == SCRAPE_PAD_PROMPT_ID) open_page(FILTER_ATTR_SCRAPE_PAD);
    if (id == SCRAPE_PAD_TIME_ID) open_page(FILTER_ATTR_SCRAPE_PAD_TIME);
}

constexpr std::array<MenuRow, 2> kQuickRows = {{
    row(0, 953, QUICK_FILTER_DELAY_ID, SCREEN_FILTER_ATTRIBUTES),
    row(0, 976, QUICK_FILTER_SKIPPED_TYPE_ID, SCREEN_SKIPPED_FILTER_TYPE),
}};
MenuList g_quick(SCREEN_QUICK_FILTER_SETTINGS, kQuickRows);

void quick_left(int id)
{
    if (id == QUICK_FILTER_DELAY_ID) open_page(FILTER_ATTR_INITIAL_DELAY);
    // This row has a screen of its own and needs its current item selected instead of an attribute
    // page.
    if (id == QUICK_FILTER_SKIPPED_TYPE_ID) UI_SelectSkippedFilterTypeItem();
}

std::uint16_t quick_title()
{
    // Uses the same customer test as choose_list, so the title agrees with the row that led here.
    return NVM_paramGetValue(CUSTOMER_TYPE) == kExpressCustomer ? kTextExpressFilter : kTextQuickFilter;
}

}  // namespace

// Starts the list from its first page. Both lists are set back because the customer type, and with
// it the list used, is looked up only on entry.
void gFiltrationSettings_Prepare()
{
    g_page = 0;
    g_quick_list.set_page(0);
    g_express_list.set_page(0);
}

std::size_t gFiltrationSettings_GetPage() { return g_page; }

// Stores the page number and nothing else. gSubFilterAttrInit has to follow before the value, the
// mark and the hidden elements belong to the new page.
void gFiltrationSettings_SetAttributePage(std::uint8_t page) { g_attr_page = page; }
std::uint8_t gFiltrationSettings_GetAttributePage() { return g_attr_page; }

// Loads the stored value into the editor, replacing anything typed but not saved. It must
// therefore not run when the keypad returns with a new entry.
void gSubFilterAttrInit()
{
    const AttrPage& p = current_page();
    const std::uint32_t v = stored_value(p);
    if (on_off(p)) {
        // A stored value other than 0 or 1 marks neither button, rather than being taken for ON.
        g_mark = v == 0 || v == 1 ? static_cast<std::uint8_t>(v) : kNoMark;
    } else {
        gKeypad_SetValueText(static_cast<std::int32_t>(v));
    }
    arrange();
}

std::uint8_t gFiltrationSettings_IsOnOffPage() { return on_off(current_page()) ? 1 : 0; }
std::uint8_t gFiltrationSettings_OnOffMark() { return g_mark; }

void gFiltrationSettings_LoadFilterOffRow()
{
    const std::uint32_t v = NVM_paramGetValue(FILTER_OFF_TIME);
    // Any value other than 0 or 1 leaves the row as it was.
    if (v == 0) set_row_disabled(FILTRATION_OFF_SETTINGS_ID, true);
    if (v == 1) set_row_disabled(FILTRATION_OFF_SETTINGS_ID, false);
}

void gFiltrationSettings_LoadSkippedCountRow()
{
    // The row can be used only while the lockout parameter is exactly 1; it is looked up again on
    // each entry to the list.
    set_row_disabled(FILTRATION_SKIPPED_COUNT_ID, NVM_paramGetValue(FILTER_LOCKOUT) != 1);
}

std::uint8_t gFiltrationSettings_IsRowDisabled(int button_id) { return g_quick_list.is_disabled(button_id) ? 1 : 0; }

int gEvFiltrationSettingsHandler(std::size_t, const UiEvent* event)
{
    static constexpr MenuHooks hooks{.enter = list_entered, .left = list_left, .turned = list_turned};
    // The quick-filter row's text follows CUSTOMER_TYPE: the list is chosen before it is drawn.
    if (event != nullptr && (event->code == UI_EVT_ENTER || event->code == UI_EVT_SWITCH_WITH_DATA)) choose_list();
    // Page turns, presses and paints go to the list chosen at the last entry, so it cannot change
    // under an open screen.
    return g_list->handle(event, UI_TEXT_SETTINGS, hooks);
}

int gEvSubFilterAttributesHandler(std::size_t, const UiEvent* event)
{
    // The stored value of the page whatever the road in; a typed one back from the keypad.
    static SettingScreen screen{.layout = &kEditorLayout,
                                .draw = draw_editor,
                                .exit = editor_left,
                                .released = editor_released,
                                .fresh = gSubFilterAttrInit};
    // The screen record is static and shared by all attribute pages, so its title is renewed
    // before every event.
    screen.title = current_page().title;
    return gSetting_ScreenEvent(screen, event);
}

int gEvScrapePadHandler(std::size_t, const UiEvent* event)
{
    return g_scrape.handle(event, 1230, {.left = scrape_left});
}

int gEvQuickFilterSettingsHandler(std::size_t, const UiEvent* event)
{
    // The title is looked up per event, so it follows a change of customer type.
    return g_quick.handle(event, quick_title(), {.left = quick_left});
}

void gFiltrationSettings_Reset()
{
    gFiltrationSettings_Prepare();
    g_list = &g_quick_list;
    g_attr_page = FILTER_ATTR_AFTER_COOK;
    g_mark = kNoMark;
    // These are the only two rows this code ever greys, so enabling them restores both lists
    // fully.
    for (int id : {FILTRATION_OFF_SETTINGS_ID, FILTRATION_SKIPPED_COUNT_ID}) set_row_disabled(id, false);
    g_value.widget = 0;
    g_save.widget = 0;
    for (UiElementState& s : g_on_off_states) s.widget = 0;
}
