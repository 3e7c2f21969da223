/*
 * Shows the list of service items, three rows a page, and opens the screen that edits the chosen
 * one; it also holds the screen for the number of return valves. The constant table kRows gives
 * each row its id, text, target and preparation, while g_list keeps what changes at run time. On
 * entry gServiceSettings_UpdateRows works out which rows are usable and shown, then `build` turns
 * that into the layout that is drawn. A chosen row first runs its preparation and then sends the
 * switch event. The valve screen goes through store_valves, which also keeps the flush times long
 * enough for two or more valves.
 */
#include "screens/settings/service/service_settings.h"

#include "can/can_send.h"
#include "gui/fonts.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/install_root.h"
#include "screens/cook/lanes/lane_config.h"
#include "screens/settings/manager/ato_alarm_settings.h"
#include "screens/settings/manager/basic_auto_filter.h"
#include "screens/settings/service/connectivity.h"
#include "screens/settings/filtration/flush_times.h"
#include "screens/settings/service/fryer_type.h"
#include "screens/settings/manager/on_off_settings.h"
#include "screens/settings/widgets/option_screen.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "screens/settings/filtration/oqs_setup.h"
#include "screens/settings/manager/screen_saver.h"
#include "screens/settings/settings_images.h"
#include "screens/settings/service/system_type.h"
#include "ui/element_kinds.h"
#include "ui/layout.h"
#include "ui/popups.h"
#include "ui/screen_convention.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"

#include <array>
#include <atomic>
#include <unistd.h>

namespace {

constexpr std::uint8_t kProgramEnter = 0;
constexpr std::uint8_t kServiceLevel = 2;
constexpr std::uint32_t kTextReturnValves = 1191;
constexpr std::uint8_t kSettingReturnValves = 157;
constexpr std::uint8_t kPopupSetupComplete = 13;
constexpr std::uint16_t kLeastFlushTime = 100;
// The 20 rows need 7 pages at three a page, which is the value of SERVICE_PAGES; a 22nd row would
// need that constant raised as well.
constexpr std::size_t kRowsPerPage = 3;
constexpr int kListX = 150;
constexpr int kListY = 100;
constexpr int kListPitch = 90;
constexpr int kListWidth = 500;
constexpr int kListHeight = 60;

// The IoT agent programs; any one of them makes CONNECTIVITY usable.
constexpr std::array<const char*, 4> kAgentPrograms = {
    "/opt/tobrix/iotagent_aws/bin/iotagent_aws",
    "/opt/tobrix/iotagent_generic/bin/iotagent_generic",
    "/opt/tobrix/iotagent_hivemq/bin/iotagent_hivemq",
    "/opt/tobrix/iotagent_vask/bin/iotagent_vask",
};

// Declared ahead because the kRows table needs its instances, while the body uses g_list, which is
// defined further down.
void prepare_system_item(std::uint8_t item);
// Fixes the item number at compile time, so that one plain function pointer without arguments can
// stand in the table for each system item.
template <std::uint8_t Item>
void system_item() { prepare_system_item(Item); }
void prepare_oqs_setup() { gOqsSetup_UpdateRows(); }
void prepare_connectivity() { gConnectivity_SelectPageSet(); }

// `prepare` may be null; `target` is only the default, since the target used at run time is taken
// from g_list.
struct ServiceRow {
    int id;
    std::uint32_t text;
    ScreenId target;
    void (*prepare)();
};
// In page order, three rows a page.
constexpr std::array<ServiceRow, 20> kRows = {{
    {SERVICE_LOCALE_ID, 333, SCREEN_SYSTEM_TYPE, system_item<SYSTEM_ITEM_LOCALE>},
    {SERVICE_ENERGY_TYPE_ID, 185, SCREEN_SYSTEM_TYPE, system_item<SYSTEM_ITEM_ENERGY>},
    {SERVICE_VAT_TYPE_ID, 590, SCREEN_SERVICE_SETTINGS, nullptr},
    {SERVICE_FRYER_TYPE_ID, 973, SCREEN_FRYER_TYPE, gFryerType_Load},
    {SERVICE_OIL_SYSTEM_ID, 408, SCREEN_SYSTEM_TYPE, system_item<SYSTEM_ITEM_OIL_SYSTEM>},
    {SERVICE_WASTE_OIL_ID, 601, SCREEN_SYSTEM_TYPE, system_item<SYSTEM_ITEM_WASTE_OIL>},
    {SERVICE_ATO_DELAY_ID, 20, SCREEN_ATO_DELAY_TIME, gAtoDelayTime_LoadText},
    {SERVICE_ATO_TYPE_ID, 699, SCREEN_ATO_TYPE, gAtoType_LoadSelection},
    {SERVICE_ATO_VAT_ID, 30, SCREEN_ATO_VAT, nullptr},
    {SERVICE_OQS_SETUP_ID, 733, SCREEN_OQS_SETUP, prepare_oqs_setup},
    {SERVICE_BASIC_AUTO_FILTER_ID, 645, SCREEN_BASIC_AUTO_FILTER, gBasicAutoFilter_Prepare},
    {SERVICE_FLUSH_TIMES_ID, 614, SCREEN_FLUSH_TIMES, gFlushTimes_ShowFirstPage},
    {SERVICE_LOW_TEMP_ALARM_ID, 876, SCREEN_LOW_TEMP_ALARM, gLowTempAlarm_LoadSelection},
    {SERVICE_SEDIMENT_TRAY_ID, 933, SCREEN_SYSTEM_TYPE, system_item<SYSTEM_ITEM_SEDIMENT_TRAY>},
    {SERVICE_TEMPERATURE_ID, 769, SCREEN_TEMPERATURE_SETTINGS, gTemperatureSettings_LoadSelection},
    {SERVICE_AIF_ATO_TEMP_ID, 657, SCREEN_AIF_ATO_TEMP_DISPLAY, gAifAtoTempDisplay_LoadSelection},
    {SERVICE_AUTO_SW_UPGRADE_ID, 1168, SCREEN_AUTO_SW_UPGRADE_SETTINGS, nullptr},
    {SERVICE_BYPASS_BUTTON_ID, 1189, SCREEN_BYPASS_BUTTON_DISPLAY, gBypassButtonDisplay_Prepare},
    {SERVICE_RETURN_VALVES_ID, kTextReturnValves, SCREEN_RETURN_VALVES, gReturnValves_Prepare},
    {SERVICE_CONNECTIVITY_ID, 1276, SCREEN_CONNECTIVITY, prepare_connectivity},
}};
constexpr std::size_t kRowCount = kRows.size();
constexpr std::size_t kElementCount = kRowCount + 2;

// Gives the position in kRows, or kRowCount for an unknown id. Callers that take an id from
// outside must test for that value before using it as an index.
std::size_t row_index(int id)
{
    for (std::size_t i = 0; i < kRowCount; ++i) {
        if (kRows[i].id == id) return i;
    }
    return kRowCount;
}

// The working copy of the list. `elements`, `runtime` and `hidden` run in parallel, one entry for
// each of the 20 rows followed by the two page buttons, and they point into the other arrays here,
// so the object has to stay where it is.
struct ListState {
    std::size_t page = 0;
    std::uint8_t system_item = 0;
    // The id of the last widget reported, kept until the page turn has used it; 0 means none.
    int last_widget = 0;
    std::array<bool, kRowCount> enabled{};
    std::array<bool, kRowCount> shown{};
    std::array<std::uint32_t, kRowCount> text{};
    std::array<ScreenId, kRowCount> target{};
    std::array<UiRowDesc, kRowCount> rows{};
    std::array<UiElementState, kRowCount> states{};
    std::array<UiButtonDesc, 2> page_buttons{};
    std::array<UiElementState, 2> page_states{};
    std::array<UiElement, kElementCount> elements{};
    std::array<void*, kElementCount> runtime{};
    std::array<std::uint32_t, kElementCount> hidden{};
    UiScreenLayout layout{};
};
ListState g_list;
std::atomic<std::uint8_t> g_hide_connectivity{0};

// Puts back the table's labels and targets, the two row properties that
// gServiceSettings_UpdateRows may replace.
void reset_texts()
{
    for (std::size_t i = 0; i < kRowCount; ++i) {
        g_list.text[i] = kRows[i].text;
        g_list.target[i] = kRows[i].target;
    }
}

// Only asks whether a program file exists under the install root, not whether it can run or is
// running; the first hit ends the search.
bool agent_installed()
{
    for (const char* program : kAgentPrograms) {
        if (::access(RootPath(program).c_str(), F_OK) == 0) return true;
    }
    return false;
}

// An id that is not in the table changes nothing.
void set_row(int id, bool enabled)
{
    const std::size_t i = row_index(id);
    if (i < kRowCount) g_list.enabled[i] = enabled;
}

// VAT TYPE names the model by fryer and energy type; other fryer types keep
// the label shown before.
void vat_type_label(std::uint32_t fryer, std::uint32_t energy)
{
    constexpr std::array<std::array<std::uint32_t, 2>, 2> kModel = {{{1145, 1146}, {1106, 1107}}};
    if (fryer > 1) return;
    // Fryer type 0 with energy type 0 gives text 1145; fryer type 1 with any energy type other
    // than 0 gives 1107.
    g_list.text[row_index(SERVICE_VAT_TYPE_ID)] = kModel[fryer][energy != 0 ? 1 : 0];
}

// Rows act on their own release: the preparation, then the switch.
void row_chosen(std::uint32_t target, std::uintptr_t widget, std::uint32_t)
{
    const std::size_t i = row_index(WM_GetId(static_cast<WM_HWIN>(widget)));
    // Repeats the greyed and hidden states here, so that a release from such a row neither
    // prepares nor opens anything.
    if (i >= kRowCount || !g_list.enabled[i] || !g_list.shown[i]) return;
    // Has to run before the switch, because the target screen is entered while the event is
    // dispatched and must find its selection loaded.
    if (kRows[i].prepare != nullptr) kRows[i].prepare();
    UiEvent e{UI_EVT_SWITCH, SCREEN_SERVICE_SETTINGS, target, 0, UI_GetScreenWindow()};
    UI_DispatchScreenEvent(UI_EVENT_SIZE, &e);
}

// Rewrites the whole layout from g_list. The rows of all pages are always part of it, and the page
// only decides which are hidden, so an element keeps the same position in the arrays whatever page
// is shown.
void build()
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < kRowCount; ++i) {
        UiRowDesc& r = g_list.rows[i];
        r = gSetting_Row(g_list.text[i], kListWidth, kListHeight);
        const std::uint8_t flags = g_list.enabled[i] ? UI_FLAG_CALLBACK : UI_FLAG_GREYED;
        // Keeps the widget handle of the previous build and renews the rest. The row's target is
        // stored here and comes back as the first argument of row_chosen.
        g_list.states[i] = UiElementState{g_list.states[i].widget, row_chosen, SCREEN_SERVICE_SETTINGS,
                                          g_list.target[i], flags, static_cast<std::uint32_t>(kRows[i].id)};
        // The row's place on its page sets the height: row 4 is the second on page 1, so y is 100
        // + 90 * 1 = 190.
        g_list.elements[n] = UiElement{UI_ELEM_LIST_ROW, kListX,
                                       kListY + kListPitch * static_cast<int>(i % kRowsPerPage), &r};
        g_list.runtime[n] = &g_list.states[i];
        // `n` moves on only here, after the three parallel entries have been written. Row 4
        // belongs to page 4 / 3 = 1 and is hidden on the others.
        g_list.hidden[n++] = (i / kRowsPerPage == g_list.page && g_list.shown[i]) ? 0 : 1;
    }
    const std::array<int, 2> ids = {SERVICE_PAGE_UP_ID, SERVICE_PAGE_DOWN_ID};
    const std::array<int, 2> ys = {80, 335};
    g_list.page_buttons = {gSetting_PageButton(false), gSetting_PageButton(true)};
    for (std::size_t b = 0; b < 2; ++b) {
        g_list.page_states[b] = UiElementState{g_list.page_states[b].widget, nullptr, SCREEN_SERVICE_SETTINGS,
                                               SCREEN_SERVICE_SETTINGS, 0, static_cast<std::uint32_t>(ids[b])};
        g_list.elements[n] = UiElement{UI_ELEM_BUTTON, 700, ys[b], &g_list.page_buttons[b]};
        g_list.runtime[n] = &g_list.page_states[b];
        // The up button is missing on page 0 and the down button on page 6, the last one.
        const bool shown = b == 0 ? g_list.page > 0 : g_list.page + 1 < SERVICE_PAGES;
        g_list.hidden[n++] = shown ? 0 : 1;
    }
    g_list.layout = UiScreenLayout{SCREEN_SERVICE_SETTINGS, static_cast<std::uint32_t>(n), g_list.elements.data(),
                                   g_list.runtime.data(), g_list.hidden.data()};
}

// The item must be stored before the load, which reads it back from g_list.
void prepare_system_item(std::uint8_t item)
{
    g_list.system_item = item;
    gOptionSelect_LoadCurrentValue();
}

// ---- return valves ---------------------------------------------------------------

constexpr std::array<OptionButtonSpec, 3> kValveButtons = {{
    {RETURN_VALVES_ONE_ID, 111, 80, 120, 160, 192},
    {RETURN_VALVES_TWO_ID, 112, 300, 120, 160, 192},
    {RETURN_VALVES_THREE_ID, 113, 520, 120, 160, 192},
}};
// Matches the number of entries in kValveButtons; a button added there needs this limit raised
// too.
constexpr std::uint32_t kMostValves = 3;

void valves_chosen(std::size_t index);

// Built on first use and shared by the handler, the preparation and the colour query, so they all
// see the same highlight.
OptionScreen& valves_screen()
{
    static OptionScreen s{SCREEN_RETURN_VALVES, kTextReturnValves, SCREEN_RETURN_VALVES, kValveButtons,
                          valves_chosen};
    return s;
}

// Used both for a new choice and for the stored number on entry, so the flush times are checked in
// both cases. One valve leaves them alone; two or three raise them.
void store_valves(std::uint32_t valves)
{
    gSetting_Store8(RETURN_VALVES_NUMBER, valves, kSettingReturnValves);
    if (valves >= 2) gReturnValves_RaiseFlushTimes();
}

void valves_chosen(std::size_t index)
{
    gCommon_StopInactivityTimer();
    // Button index 0 stands for one valve.
    store_valves(static_cast<std::uint32_t>(index + 1));
    UI_ShowPopup(SCREEN_RETURN_VALVES, kPopupSetupComplete);
    CAN_Send_FilterTimePart2Param_Cmd();
}

}  // namespace

// ---- the list --------------------------------------------------------------------

void gServiceSettings_EnterProgramMode(std::uint8_t hide_connectivity)
{
    // The flag is kept apart from the rows and is applied the next time
    // gServiceSettings_UpdateRows runs.
    g_hide_connectivity.store(hide_connectivity);
    g_list.page = 0;
    CAN_Send_ProgramMode(kProgramEnter, kServiceLevel);
}

std::uint8_t gServiceSettings_IsConnectivityHidden() { return g_hide_connectivity.load(); }

std::uint8_t gServiceSettings_GetSystemItem() { return g_list.system_item; }

// Starts with every row enabled and shown and then takes away what the stored settings rule out,
// so nothing is left over from an earlier entry. Labels and targets are not reset, which lets the
// VAT TYPE label last.
void gServiceSettings_UpdateRows()
{
    // The first row's table text is not 0, so a 0 here means the texts and targets have not been
    // filled yet.
    if (g_list.text[0] == 0) reset_texts();
    const std::uint32_t energy = NVM_paramGetValue(ENERGY_TYPE);
    const std::uint32_t demo = NVM_paramGetValue(DEMO_MODE);
    const std::uint32_t fryer = NVM_paramGetValue(FRYER_TYPE);
    const std::uint32_t node = NVM_paramGetValue(UI_NODE_ID);
    const std::uint32_t oqs = NVM_paramGetValue(OQS_SENSOR_DAYS);
    g_list.enabled.fill(true);
    g_list.shown.fill(true);
    vat_type_label(fryer, energy);
    // This row only displays the model and is never usable; its table target is the list itself.
    set_row(SERVICE_VAT_TYPE_ID, false);
    // Any one of the three conditions is enough to grey the row.
    set_row(SERVICE_BASIC_AUTO_FILTER_ID, !(fryer == FRYER_TYPE_KT20 || energy == 1 || demo == 1));
    set_row(SERVICE_OQS_SETUP_ID, !(demo == 1 || oqs == OQS_SENSOR_DAYS_DISABLED));
    // Usable on board number 0 alone, and the file system is searched only there, because && stops
    // at a false left side.
    set_row(SERVICE_CONNECTIVITY_ID, node == 0 && agent_installed());
    // Hiding leaves a gap rather than moving other rows up, since a row's place follows from its
    // table position.
    if (g_hide_connectivity.load() != 0) g_list.shown[row_index(SERVICE_CONNECTIVITY_ID)] = false;
    // The top-off enable screen edits the only vat directly on a full-vat fryer.
    const std::size_t ato = row_index(SERVICE_ATO_VAT_ID);
    if (gLaneConf_IsSplitVat() != 0) {
        // With split vats a vat has to be chosen first, so the row leads to the selection screen.
        g_list.target[ato] = SCREEN_ATO_VAT_SELECT;
    } else {
        // Set in this branch too, because the target may still hold the selection screen from an
        // earlier entry with split vats.
        g_list.target[ato] = SCREEN_ATO_VAT;
        gAtoVat_SelectVat(1);
        gAtoVat_SelectRightVat();
    }
}

bool gServiceSettings_IsRowEnabled(int id)
{
    const std::size_t i = row_index(id);
    return i < kRowCount && g_list.enabled[i];
}

bool gServiceSettings_IsRowShown(int id)
{
    const std::size_t i = row_index(id);
    return i < kRowCount && g_list.shown[i];
}

std::uint32_t gServiceSettings_RowText(int id)
{
    const std::size_t i = row_index(id);
    // Text 0 is the answer for an unknown id.
    return i < kRowCount ? g_list.text[i] : 0;
}

std::uint32_t gServiceSettings_RowTarget(int id)
{
    const std::size_t i = row_index(id);
    return i < kRowCount ? g_list.target[i] : SCREEN_NONE;
}

std::size_t gServiceSettings_Page() { return g_list.page; }

// Sets the layout and texts for the current item and then marks the option that matches the stored
// value. It depends on g_list.system_item having been set before.
void gOptionSelect_LoadCurrentValue()
{
    const std::uint8_t item = g_list.system_item;
    gSystemType_SetLayout(item);
    gSystemType_SetTexts(item);
    // Indexed by item number, so the order must follow the item constants; the 0 marks an item
    // with no parameter to read here.
    const ParamId parameters[] = {LOCALE_TYPE, ENERGY_TYPE, OIL_SYSTEM_TYPE, WASTE_OIL_TYPE, 0, SEDIMENT_TRAY};
    // The range is tested first, so the array is not read past its end. Such an item keeps its
    // layout and texts but gets no new highlight.
    if (item >= std::size(parameters) || parameters[item] == 0) return;
    const std::size_t option = gSystemType_OptionOfValue(item, NVM_paramGetValue(parameters[item]));
    // A stored sediment-tray value outside 0/1 leaves the colours as they were.
    if (item == SYSTEM_ITEM_SEDIMENT_TRAY && option >= SYSTEM_TYPE_OPTIONS) return;
    gSystemType_Highlight(static_cast<std::uint8_t>(option));
}

// The screen object is static and its callbacks capture nothing; they work on g_list, whose layout
// address stays the same while `build` rewrites its contents.
int gEvServiceSettingsHandler(std::size_t, const UiEvent* event)
{
    static const SettingScreen screen{
        UI_TEXT_SETTINGS,
        &g_list.layout,
        [] {
            // Must come before `build` runs, which reads the states, texts and targets this sets.
            gServiceSettings_UpdateRows();
            gBackButton_LaneConfigFromService(1, 1);
            gCommon_SetScreenTitle(UI_TEXT_SETTINGS);
        },
        [](WM_HWIN) { build(); },
        [] {
            // Page 5 can still go to 6, but 6 + 1 is not below 7, so the last page stays. The test
            // on page 0 keeps the unsigned number from wrapping.
            if (g_list.last_widget == SERVICE_PAGE_DOWN_ID && g_list.page + 1 < SERVICE_PAGES) ++g_list.page;
            if (g_list.last_widget == SERVICE_PAGE_UP_ID && g_list.page > 0) --g_list.page;
            // Cleared after use, so one press turns one page and a later call without a new press
            // turns none.
            g_list.last_widget = 0;
        },
        [](int id) { g_list.last_widget = id; },
        SettingTimer::restarted,
        0};
    return gSetting_ScreenEvent(screen, event);
}

// ---- return valves ---------------------------------------------------------------

void gReturnValves_Prepare()
{
    OptionScreen& s = valves_screen();
    s.setTitle(kTextReturnValves);
    const std::uint32_t valves = NVM_paramGetValue(RETURN_VALVES_NUMBER);
    // A stored 0 or a number above 3 names no button: none is painted and
    // nothing stored.
    if (valves == 0 || valves > kMostValves) {
        s.highlight(OptionScreen::kMaxButtons);
        return;
    }
    s.highlight(valves - 1);
    // Writes the stored number back, which with two or three valves also raises short flush times
    // and sends them, so merely entering the screen can change those parameters.
    store_valves(valves);
}

// Goes through the five parameters one by one and only lifts values: 60 becomes 100, while 100 and
// 240 stay as they are.
void gReturnValves_RaiseFlushTimes()
{
    constexpr std::array<ParamId, 5> kFlushTimes = {POLISH_TIME, BOILOUT_TIME, AUTO_FILTER_FLUSH_TIME,
                                                   CLEAN_FILTER_FLUSH_TIME, OQS_FILTER_FLUSH_TIME};
    for (ParamId p : kFlushTimes) {
        if (NVM_paramGetValue(p) < kLeastFlushTime) NVM_paramSetValue(p, kLeastFlushTime);
    }
    // Sent even when no value had to be raised.
    CAN_Send_FilterTimeSettings_Cmd();
}

// Takes the number of valves, not the button index: 3 reads the colour of button 2. The argument
// must be at least 1.
std::uint32_t gReturnValves_ButtonColour(std::size_t valves) { return valves_screen().colour(valves - 1); }

// Loads the stored number before the shared screen code handles an entry, so the right button is
// already marked then.
int gServiceSettingsTMValveNumberSelection(std::size_t, const UiEvent* event)
{
    if (event != nullptr && (event->code == UI_EVT_ENTER || event->code == UI_EVT_SWITCH_WITH_DATA)) {
        gReturnValves_Prepare();
    }
    return valves_screen().handle(event);
}

// Also drops the widget handles and restores the table's labels, including that of VAT TYPE.
void gServiceSettings_Reset()
{
    g_list.page = 0;
    g_list.system_item = 0;
    g_list.last_widget = 0;
    g_list.states = {};
    g_list.page_states = {};
    reset_texts();
    g_hide_connectivity.store(0);
}
