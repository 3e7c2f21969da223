/*
 * Drives four screens that edit recipe-group change times and the automatic software upgrade. The
 * menu screen keeps its texts, switch states and layout tables in file-level state; entry fills
 * them from the parameters once, and later keypad entries and toggles update parameter and copy
 * together. The upgrade list picks a page, prepares it and dispatches a switch to the screen that
 * shows either the enable choice or the time. The prompt handles its YES and NO side effects
 * before passing the event to the shared screen code. Descriptors are referenced by pointer, so
 * they live in static storage and are rewritten in place.
 */
#include "screens/settings/upgrade/auto_menu_upgrade.h"

#include "can/can_send.h"
#include "can/gateway_messages.h"
#include "control/vat/menu_groups.h"
#include "gui/button.h"
#include "platform/bounded_string.h"
#include "screens/cook/recipes/recipe_groups.h"
#include "ui/keypad_entry.h"
#include "ui/ui_text.h"
#include "gui/fonts.h"
#include "screens/settings/widgets/option_screen.h"
#include "screens/settings/widgets/button_pair.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "screens/settings/widgets/value_screen.h"
#include "ui/desktop.h"
#include "ui/element_kinds.h"
#include "ui/layout.h"
#include "ui/screen_convention.h"
#include "ui/screen_router.h"
#include "ui/keyboard.h"
#include "ui/ui_common.h"
#include "upgrade/auto_upgrade.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/trace.h"
#include "ui/popups.h"
#include "ui/screen_ids.h"
#include "ui/text_utils.h"
#include "ui/ui_utils.h"

#include <array>
#include <cstdio>

namespace {
// Keypad purposes double as indexes: 57 to 64 are the hours of groups 1 to 8 and 65 to 72 their
// minutes. Adding kParamOffset gives parameters 517 to 532, adding kSettingOffset gives settings
// 111 to 126.
constexpr std::uint8_t kFirstHoursPurpose = 57;
constexpr std::uint8_t kFirstMinutesPurpose = 65;
constexpr std::uint8_t kLastMinutesPurpose = 72;
constexpr std::uint8_t kGroups = 8;
constexpr std::uint32_t kParamOffset = 460;
constexpr std::uint32_t kSettingOffset = 54;
// Stored in both the hour and the minute parameter to mean that no upgrade time is set.
constexpr std::uint8_t kNoTime = 255;
constexpr std::uint8_t kSettingUpgradeHour = 154;
constexpr std::uint8_t kSettingUpgradeMinute = 155;
constexpr std::uint8_t kPopupUpgradeTime = 63;
constexpr std::uint32_t kHoursMax = 23;
constexpr std::uint32_t kMinutesMax = 59;
// Room for the longest 32-bit number: 4294967295 has ten digits, plus the terminator.
constexpr std::size_t kTextSize = 12;
// Hours of groups 1..8, then their minutes.
std::array<std::array<char, kTextSize>, 2 * kGroups> g_fields{};

void set_text(std::array<char, kTextSize>& text, std::uint32_t value)
{
    std::snprintf(text.data(), text.size(), "%u", static_cast<unsigned>(value));
}

// ---- AUTO MENU CHANGE (113) ------------------------------------------------------------------

constexpr std::uint8_t kFirstSwitchSetting = 103;
// Also the divisor that splits the eight groups into two pages, so kRowY needs exactly this many
// rows.
constexpr std::uint8_t kGroupsPerPage = 4;
constexpr GUI_COLOR kFieldOn = GUI_WHITE;
constexpr GUI_COLOR kFieldOff = 0xD3D3D3;
constexpr int kSwitchSize = 60;
constexpr int kSwitchMargin = 6;
constexpr std::array<int, kGroupsPerPage> kRowY = {90, 165, 240, 315};
constexpr int kFieldWidth = 100;
constexpr int kFieldHeight = 60;
constexpr int kNameWidth = 200;  // from the name's x to just before the hours field

// State and drawing tables of the menu screen. The element, runtime and layout tables hold
// pointers into the other arrays of the same object, so it must not be copied or moved while a
// layout built from it is in use.
struct MenuChange {
    std::array<std::uint8_t, kGroups> on{};
    std::uint32_t groups = 0;
    std::uint8_t page = 0;
    // Guards the one-time read of the parameters; gAutoMenuChange_Reset clears it to force another
    // read.
    bool loaded = false;
    std::array<std::array<char, 24>, kGroups> names{};
    std::array<UiTextDesc, kGroups> labels{};
    // Entries 0 to 7 are the hours fields and 8 to 15 the minutes fields, the same order as in
    // g_fields.
    std::array<UiTextButtonDesc, 2 * kGroups> field_descs{};
    std::array<UiElementState, 2 * kGroups> fields{};
    std::array<UiElementState, kGroups> switches{};
    std::array<UiElementState, 2> pages{};
    // Five elements per group (switch, name, hours, colon, minutes) plus two column titles and two
    // page buttons: 5 * 8 + 4 = 44. The put helper in build_menu does not check bounds, so a new
    // element there needs a larger count here.
    static constexpr std::size_t kElements = 5 * kGroups + 4;
    std::array<UiElement, kElements> elements{};
    std::array<void*, kElements> runtime{};
    // Parallel to elements: 1 hides the element with the same index, 0 shows it.
    std::array<std::uint32_t, kElements> hidden{};
    UiScreenLayout layout{};
};
MenuChange g_menu;

// The callback signature has no group argument, so each switch gets its own small wrapper that
// supplies the number 1 to 8.
const std::array<UiPlainButtonDesc, kGroups> kSwitches = {{
    {0, 0, gAutoMenuChange_SwitchCb1, 0, 0, kSwitchSize, kSwitchSize},
    {0, 0, gAutoMenuChange_SwitchCb2, 0, 0, kSwitchSize, kSwitchSize},
    {0, 0, gAutoMenuChange_SwitchCb3, 0, 0, kSwitchSize, kSwitchSize},
    {0, 0, gAutoMenuChange_SwitchCb4, 0, 0, kSwitchSize, kSwitchSize},
    {0, 0, gAutoMenuChange_SwitchCb5, 0, 0, kSwitchSize, kSwitchSize},
    {0, 0, gAutoMenuChange_SwitchCb6, 0, 0, kSwitchSize, kSwitchSize},
    {0, 0, gAutoMenuChange_SwitchCb7, 0, 0, kSwitchSize, kSwitchSize},
    {0, 0, gAutoMenuChange_SwitchCb8, 0, 0, kSwitchSize, kSwitchSize},
}};
const UiTextDesc kColon{30, kFieldHeight, &GUI_Font32, ":", nullptr, 0, GUI_BLACK, GUI_TA_CENTER};
// The column titles sit between the title bar and the first row.
constexpr int kColumnTitleY = UI_TITLE_BAR_BOTTOM + 1;
// The 90 repeats the y of the first row in kRowY; both have to change together or the titles run
// into the fields.
constexpr int kColumnTitleHeight = 90 - kColumnTitleY - 1;
// The title is 40 wider than the field and starts 20 further left (430 against 450), which centres
// both on x = 500. The minutes column does the same around 650.
const UiTextDesc kHoursTitle{kFieldWidth + 40, kColumnTitleHeight, &GUI_Font20, nullptr, nullptr, 275, GUI_BLACK,
                             GUI_TA_CENTER};
const UiTextDesc kMinutesTitle{kFieldWidth + 40, kColumnTitleHeight, &GUI_Font20, nullptr, nullptr, 380, GUI_BLACK,
                               GUI_TA_CENTER};
const UiButtonDesc kDown = gSetting_PageButton(true);
const UiButtonDesc kUp = gSetting_PageButton(false);

// A group that is ON has white fields that open the keypad, one that is OFF
// light-grey fields that do not react.
void colour_fields(std::size_t group)
{
    // Visits the hours field and the minutes field of one group: index 2 gives entries 2 and 10.
    for (std::size_t f : {group, group + kGroups}) {
        g_menu.field_descs[f].colour = g_menu.on[group] != 0 ? kFieldOn : kFieldOff;
        g_menu.fields[f].flags = g_menu.on[group] != 0 ? 0 : UI_FLAG_DISABLED;
    }
}

// Exactly 1 counts as ON; 0 and any other stored value read as OFF.
void read_switches()
{
    for (std::size_t g = 0; g < kGroups; ++g) {
        g_menu.on[g] = NVM_paramGetValue(static_cast<ParamId>(AUTOMENU_CHANGE_RECIPE1_ON_OFF + g)) == 1 ? 1 : 0;
    }
}

// Rebuilds the complete element table for the current page. Groups of the other page are added
// too, only hidden, so an element keeps its index whichever page is shown.
void build_menu()
{
    MenuChange& m = g_menu;
    std::size_t n = 0;
    const auto put = [&m, &n](const UiElement& e, void* rt, bool shown) {
        m.elements[n] = e;
        m.runtime[n] = rt;
        // The index advances in this last write, so the three tables stay in step.
        m.hidden[n++] = shown ? 0 : 1;
    };
    put(UiElement{UI_ELEM_STATIC_TEXT, 430, kColumnTitleY, &kHoursTitle}, nullptr, true);
    put(UiElement{UI_ELEM_STATIC_TEXT, 580, kColumnTitleY, &kMinutesTitle}, nullptr, true);
    for (std::size_t g = 0; g < kGroups; ++g) {
        // Group index 5 belongs to page 5 / 4 = 1 and takes row 5 % 4 = 1, at y = 165.
        const bool shown = g / kGroupsPerPage == m.page;
        const int y = kRowY[g % kGroupsPerPage];
        // The state is written afresh on each rebuild, so the widget value is carried over;
        // leaving it out would lose the link to the existing widget.
        m.switches[g] = UiElementState{m.switches[g].widget, nullptr, SCREEN_AUTO_MENU_CHANGE, SCREEN_AUTO_MENU_CHANGE, 0,
                                       static_cast<std::uint32_t>(AUTO_MENU_FIRST_SWITCH_ID + static_cast<int>(g))};
        put(UiElement{UI_ELEM_PLAIN_BUTTON, 130, y, &kSwitches[g]}, &m.switches[g], shown);
        put(UiElement{UI_ELEM_TEXT, 240, y, &m.labels[g]}, nullptr, shown);
        for (std::size_t f : {g, g + kGroups}) {
            // Hours ids run from 3072 and minutes ids from 3080, both counted by group, not by
            // field index.
            const int id = f < kGroups ? AUTO_MENU_FIRST_HOURS_ID + static_cast<int>(g)
                                       : AUTO_MENU_FIRST_MINUTES_ID + static_cast<int>(g);
            // The colour is copied from the old descriptor because colour_fields owns it; a
            // constant here would undo the ON/OFF colouring at each page change.
            m.field_descs[f] = UiTextButtonDesc{m.field_descs[f].colour, UI_OPT_KEYPAD, GUI_BLACK, &GUI_Font32,
                                                g_fields[f].data(), kFieldWidth, kFieldHeight};
            // The flags are kept for the same reason: they hold the disabled state of an OFF
            // group.
            m.fields[f] = UiElementState{m.fields[f].widget, nullptr, SCREEN_AUTO_MENU_CHANGE, SCREEN_AUTO_MENU_CHANGE,
                                         m.fields[f].flags, static_cast<std::uint32_t>(id)};
            put(UiElement{UI_ELEM_TEXT_BUTTON, f < kGroups ? 450 : 600, y, &m.field_descs[f]}, &m.fields[f], shown);
        }
        put(UiElement{UI_ELEM_TEXT, 560, y, &kColon}, nullptr, shown);
    }
    m.pages[0] = UiElementState{m.pages[0].widget, nullptr, SCREEN_AUTO_MENU_CHANGE, SCREEN_AUTO_MENU_CHANGE, 0,
                                AUTO_MENU_PAGE_DOWN_ID};
    m.pages[1] = UiElementState{m.pages[1].widget, nullptr, SCREEN_AUTO_MENU_CHANGE, SCREEN_AUTO_MENU_CHANGE, 0,
                                AUTO_MENU_PAGE_UP_ID};
    // Only one page button shows at a time: down on the first page, up on the second.
    put(UiElement{UI_ELEM_BUTTON, 20, 252, &kDown}, &m.pages[0], m.page == 0);
    put(UiElement{UI_ELEM_BUTTON, 20, 152, &kUp}, &m.pages[1], m.page == 1);
    // Built last, because the element count is known only after the final put.
    m.layout = UiScreenLayout{SCREEN_AUTO_MENU_CHANGE, static_cast<std::uint32_t>(n), m.elements.data(),
                              m.runtime.data(), m.hidden.data()};
}

// Order matters: the fields are loaded first so that their colours and flags exist, then names and
// labels are filled, and build_menu ties them together at the end.
void menu_enter()
{
    gAutoMenuChange_LoadFields();
    g_menu.groups = gRG_GetNumGroups();
    for (std::size_t g = 0; g < kGroups; ++g) {
        auto& name = g_menu.names[g];
        if (g < g_menu.groups) {
            // Group 0 has no stored name: it is "ALL RECIPES" wherever it shows.
            copy_cut_utf8(name.data(), name.size(), UI_GetMenuNameText(static_cast<std::uint32_t>(g)));
        } else {
            // Positions beyond the existing groups still get a row with this text;
            // gAutoMenuChange_Toggle ignores their switches apart from the timer restart and the
            // schedule reload.
            copy_cut_utf8(name.data(), name.size(), "NO MENUS");
        }
        // Follows the copy above, since the font is chosen by fitting the finished name into 200
        // pixels. The label keeps a pointer to the name, not a second copy.
        g_menu.labels[g] = UiTextDesc{kNameWidth, kFieldHeight, UI_FontToFit(name.data(), kNameWidth, &GUI_Font24),
                                      name.data(), nullptr, 0, GUI_BLACK, GUI_TA_LEFT | GUI_TA_VCENTER};
    }
    build_menu();
}

// Switch n: green "ON" in white or grey "OFF" in black; a release toggles an
// existing group and the vats reload the schedule in every case.
void switch_window(WM_MESSAGE* msg, std::uint8_t group)
{
    if (msg == nullptr) return;
    // Callbacks count groups from 1, the arrays from 0.
    const std::size_t g = static_cast<std::size_t>(group - 1);
    if (msg->MsgId == WM_PAINT) {
        const UiSavedDrawState saved;
        const bool on = g_menu.on[g] != 0;
        GUI_SetColor(on ? UI_COLOR_PRESSED : UI_COLOR_FACE_3D);
        GUI_FillRoundedRect(0, 0, kSwitchSize - 1, kSwitchSize - 1, 8);
        GUI_SetColor(on ? GUI_WHITE : GUI_BLACK);
        const char* text = UI_GetText(on ? 411 : 399);
        // The text has 60 - 6 = 54 pixels, so a long translation gets a font that fits.
        GUI_SetFont(UI_FontToFit(text, kSwitchSize - kSwitchMargin, &GUI_Font24));
        GUI_SetTextMode(GUI_TM_TRANS);
        GUI_SetTextAlign(GUI_TA_CENTER);
        GUI_DispStringAt(text, kSwitchSize / 2, kSwitchSize / 2);
        return;
    }
    // Touches are handled below and do not reach the standard button callback; painting is done
    // above, and the remaining messages keep the default behaviour.
    if (msg->MsgId != WM_TOUCH) {
        BUTTON_Callback(msg);
        return;
    }
    const auto* s = static_cast<const GUI_PID_STATE*>(msg->Data.p);
    if (s != nullptr && s->Pressed != 0) return;
    gAutoMenuChange_Toggle(group);
}


constexpr std::uint8_t kSettingUpgradeEnable = 153;
// Written to AUTO_UPGRADE_SKIPPED by both answers of the prompt, not only by NO.
constexpr std::uint8_t kSkippedPrompts = 5;
constexpr std::uint32_t kKindSoftware = 1;
constexpr std::uint32_t kKindSoftwareToo = 2;
constexpr std::uint32_t kKindMenus = 3;

// ---- AUTO SW UPGRADE: the enable page and the time page of 129 ----------------------------

constexpr auto kEnableButtons = gOption_TwoSquares(AUTO_UPGRADE_ENABLE_ID, 175, AUTO_UPGRADE_DISABLE_ID, 637);

// Index 0 stores 1 and index 1 stores 0, the reverse of the index. The choice is stored before the
// settings are sent.
void enable_chosen(std::size_t index)
{
    gSetting_Store8(AUTO_UPGRADE_ENABLE, index == 0 ? 1 : 0, kSettingUpgradeEnable);
    UI_ShowPopup(SCREEN_AUTO_SW_UPGRADE_TIME, kPopupUpgradeTime);
    CAN_Send_OilRotationSettings();
}

// The page is created on the first call and the same object is returned afterwards, so its
// highlighted choice survives between events.
OptionScreen& enable_page()
{
    static OptionScreen s{SCREEN_AUTO_SW_UPGRADE_TIME, 1169, SCREEN_AUTO_SW_UPGRADE_TIME, kEnableButtons,
                          enable_chosen};
    return s;
}

void time_saved() { gAutoSwUpgradeTime_Save(); }
// The position in this table is the field index used by setValue, value and text: 0 for hours, 1
// for minutes.
constexpr std::array<ValueBoxSpec, 2> kTimeBoxes = {{
    {AUTO_UPGRADE_HOURS_ID, 82, 225, 170, 0, 275},
    {AUTO_UPGRADE_MINUTES_ID, 83, 425, 170, 0, 1084},
}};

ValueScreen& time_page()
{
    static ValueScreen s{SCREEN_AUTO_SW_UPGRADE_TIME, 1170, kTimeBoxes, AUTO_UPGRADE_SAVE_ID,
                         SCREEN_AUTO_SW_UPGRADE_TIME, time_saved};
    // The static initialiser runs once, so the note is added a single time; a plain call here
    // would add another one each time the page is fetched.
    static const bool noted = (s.addNote(1158, 90), true);
    (void)noted;
    return s;
}

// Remembers which of the two pages screen 129 shows, because both share one screen number and one
// handler.
struct UpgradeState {
    std::uint8_t page = AUTO_UPGRADE_PAGE_ENABLE;
};
UpgradeState g_upgrade;

// ---- AUTO SW UPGRADE SETTINGS (130) ---------------------------------------------------------

void upgrade_row_chosen(std::uint32_t, std::uintptr_t widget, std::uint32_t)
{
    // One callback serves both rows; the widget's id tells them apart.
    const int id = WM_GetId(static_cast<WM_HWIN>(widget));
    // Has to come before the dispatch, since the handler of screen 129 picks its page from the
    // state set here.
    gAutoSwUpgradeTime_Prepare(id == AUTO_UPGRADE_ENABLE_ROW_ID ? AUTO_UPGRADE_PAGE_ENABLE : AUTO_UPGRADE_PAGE_TIME);
    UiEvent e{UI_EVT_SWITCH, SCREEN_AUTO_SW_UPGRADE_SETTINGS, SCREEN_AUTO_SW_UPGRADE_TIME, 0, UI_GetScreenWindow()};
    UI_DispatchScreenEvent(UI_EVENT_SIZE, &e);
}

const std::array<UiRowDesc, 2> kSettingsRows = {gSetting_Row(1169, 600, 60), gSetting_Row(1170, 600, 60)};
std::array<UiElementState, 2> g_settings_rows{};
const std::array<UiElement, 2> kSettingsElements = {{
    {UI_ELEM_LIST_ROW, 100, 140, &kSettingsRows[0]},
    {UI_ELEM_LIST_ROW, 100, 230, &kSettingsRows[1]},
}};
// Points at the row states themselves, so settings_enter can replace their contents without
// touching the layout.
std::array<void*, 2> g_settings_runtime = {&g_settings_rows[0], &g_settings_rows[1]};
const UiScreenLayout kSettingsLayout{SCREEN_AUTO_SW_UPGRADE_SETTINGS, kSettingsElements.size(),
                                     kSettingsElements.data(), g_settings_runtime.data(), nullptr};

// The time row reacts only while the automatic upgrade is enabled.
void settings_enter()
{
    // Read again on each entry, so a change made on the enable page shows when the list is next
    // entered.
    const bool enabled = NVM_paramGetValue(AUTO_UPGRADE_ENABLE) == 1;
    g_settings_rows[0] = UiElementState{g_settings_rows[0].widget, upgrade_row_chosen, SCREEN_AUTO_SW_UPGRADE_SETTINGS,
                                        SCREEN_AUTO_SW_UPGRADE_TIME, UI_FLAG_CALLBACK, AUTO_UPGRADE_ENABLE_ROW_ID};
    // While disabled, the row gets the greyed flag in place of the callback flag, not in addition
    // to it.
    g_settings_rows[1] = UiElementState{g_settings_rows[1].widget, upgrade_row_chosen, SCREEN_AUTO_SW_UPGRADE_SETTINGS,
                                        SCREEN_AUTO_SW_UPGRADE_TIME,
                                        static_cast<std::uint8_t>(enabled ? UI_FLAG_CALLBACK : UI_FLAG_GREYED),
                                        AUTO_UPGRADE_TIME_ROW_ID};
}

// ---- SOFTWARE UPGRADE prompt (128) ------------------------------------------------------------

UiTextDesc g_prompt_text{800, 200, &GUI_Font32, nullptr, nullptr, 998, GUI_BLACK, GUI_TA_CENTER};
// Each answer is paired with its target: YES with the software-upgrade screen, NO with the home
// screen.
QuestionLayout g_prompt{{SCREEN_AUTO_SW_UPGRADE_PROMPT, 75, 300, 100, SCREEN_SOFTWARE_UPGRADE, AUTO_UPGRADE_YES_ID,
                         SCREEN_HOME, AUTO_UPGRADE_NO_ID},
                        g_prompt_text};

void prompt_enter()
{
    // The text is chosen before the layout is armed, so the prompt is set up with the current kind
    // of upgrade.
    gAutoSwUpgradePrompt_LoadText();
    g_prompt.arm();
}

}  // namespace

void gAutoMenuChange_SwitchCb1(WM_MESSAGE* msg) { switch_window(msg, 1); }
void gAutoMenuChange_SwitchCb2(WM_MESSAGE* msg) { switch_window(msg, 2); }
void gAutoMenuChange_SwitchCb3(WM_MESSAGE* msg) { switch_window(msg, 3); }
void gAutoMenuChange_SwitchCb4(WM_MESSAGE* msg) { switch_window(msg, 4); }
void gAutoMenuChange_SwitchCb5(WM_MESSAGE* msg) { switch_window(msg, 5); }
void gAutoMenuChange_SwitchCb6(WM_MESSAGE* msg) { switch_window(msg, 6); }
void gAutoMenuChange_SwitchCb7(WM_MESSAGE* msg) { switch_window(msg, 7); }
void gAutoMenuChange_SwitchCb8(WM_MESSAGE* msg) { switch_window(msg, 8); }

void gAutoMenuChange_Toggle(std::uint8_t group)
{
    gCommon_RestartInactivityTimer();
    // Both limits apply: with three groups stored, a tap on switch 4 changes no state and stores
    // nothing.
    if (group >= 1 && group <= kGroups && group <= gRG_GetNumGroups()) {
        const std::size_t g = static_cast<std::size_t>(group - 1);
        g_menu.on[g] = g_menu.on[g] != 0 ? 0 : 1;
        // Group 3 has index 2 and so uses setting 103 + 2 = 105 and the third ON/OFF parameter.
        gSetting_Store8(static_cast<ParamId>(AUTOMENU_CHANGE_RECIPE1_ON_OFF + g), g_menu.on[g],
                        static_cast<std::uint8_t>(kFirstSwitchSetting + g));
        // Needs the inverted state from above. The whole window is then invalidated, because the
        // two time fields lie outside the switch.
        colour_fields(g);
        WM_InvalidateWindow(UI_GetScreenWindow());
    }
    VAT_menuGroupTimesLoad();
}

std::uint8_t gAutoMenuChange_IsOn(std::uint8_t group)
{
    return group >= 1 && group <= kGroups ? g_menu.on[group - 1] : 0;
}

std::uint32_t gAutoMenuChange_FieldColour(std::uint8_t group, bool minutes)
{
    if (group < 1 || group > kGroups) return 0;
    // Group 3 with minutes set reads entry 2 + 8 = 10. The colour is the one last set by
    // colour_fields.
    return g_menu.field_descs[static_cast<std::size_t>(group - 1 + (minutes ? kGroups : 0))].colour;
}

// The pointer refers to the screen's own name buffer, which the next entry overwrites. Before the
// first entry it is an empty text.
const char* gAutoMenuChange_Label(std::uint8_t group)
{
    return group >= 1 && group <= kGroups ? g_menu.names[group - 1].data() : "";
}

// Resets the page only; loaded texts and switch states stay, unlike in gAutoMenuChange_Reset.
void gAutoMenuChange_Prepare() { g_menu.page = 0; }

void gAutoMenuChange_Reset()
{
    g_menu.page = 0;
    g_menu.loaded = false;
}
std::uint8_t gAutoMenuChange_Page() { return g_menu.page; }

void gAutoMenuChange_LoadFields()
{
    // Later entries keep the texts in memory. They stay in step because
    // gAutoMenuChange_SetTimeFromKeypad writes parameter and text together; a time stored by
    // another path shows only after a reset.
    if (g_menu.loaded) return;
    g_menu.loaded = true;
    for (std::size_t g = 0; g < kGroups; ++g) {
        // Group 1 reads parameter 57 + 460 = 517 for its hours and 65 + 460 = 525 for its minutes.
        set_text(g_fields[g], NVM_paramGetValue(static_cast<ParamId>(kFirstHoursPurpose + kParamOffset + g)));
        set_text(g_fields[g + kGroups], NVM_paramGetValue(static_cast<ParamId>(kFirstMinutesPurpose + kParamOffset + g)));
    }
    read_switches();
    // Runs after read_switches, whose states decide the colours and disabled flags.
    for (std::size_t g = 0; g < kGroups; ++g) colour_fields(g);
}

int gAutoMenuChange_Handler(std::size_t, const UiEvent* event)
{
    // Constant although the page changes: it holds the address of the layout, whose contents
    // build_menu rewrites.
    static const SettingScreen screen{964, &g_menu.layout, menu_enter, nullptr, UI_KeyboardClose};
    if (event != nullptr && event->code == UI_EVT_RELEASED) {
        const int id = UI_EventWidgetId(event);
        // One range covers hours and minutes, because their ids follow each other from 3072 to
        // 3087.
        if (id >= AUTO_MENU_FIRST_HOURS_ID && id < AUTO_MENU_FIRST_MINUTES_ID + kGroups) {
            read_switches();
            // Folds both blocks onto the group index: id 3082 gives 10 % 8 = 2, the minutes of
            // group 3.
            const auto g = static_cast<std::size_t>((id - AUTO_MENU_FIRST_HOURS_ID) % kGroups);
            colour_fields(g);
            // Turns the id into a keypad purpose: 3072 becomes 57 and 3087 becomes 72, the range
            // gAutoMenuChange_SetTimeFromKeypad accepts. The switch was read again just above, so
            // an OFF group opens no keypad.
            if (g_menu.on[g] != 0) UI_PasscodeRequest(static_cast<std::int8_t>(id - 3015), 1);
        }
        if (id == AUTO_MENU_PAGE_DOWN_ID) g_menu.page = 1;
        if (id == AUTO_MENU_PAGE_UP_ID) g_menu.page = 0;
        // Comes before the shared event handling, which then finds the hidden flags of the new
        // page.
        build_menu();
    }
    return gSetting_ScreenEvent(screen, event);
}

void gAutoSwUpgradeTime_Prepare(std::uint8_t page)
{
    // Any value other than the enable page selects the time page.
    g_upgrade.page = page == AUTO_UPGRADE_PAGE_ENABLE ? AUTO_UPGRADE_PAGE_ENABLE : AUTO_UPGRADE_PAGE_TIME;
    const std::uint32_t enabled = NVM_paramGetValue(AUTO_UPGRADE_ENABLE);
    // Stored 1 highlights index 0 and stored 0 highlights index 1; another value leaves the
    // highlight as it was.
    if (enabled <= 1) enable_page().highlight(enabled == 1 ? 0 : 1);
    const std::uint32_t hours = NVM_paramGetValue(AUTO_UPGRADE_TIME_HR);
    time_page().setValue(0, hours == kNoTime ? 0 : hours);
    // The hour alone decides whether a time is set: with 255 there, the minutes show 0 whatever is
    // stored.
    time_page().setValue(1, hours == kNoTime ? 0 : NVM_paramGetValue(AUTO_UPGRADE_TIME_MIN));
}

std::uint8_t gAutoSwUpgradeTime_Page() { return g_upgrade.page; }
std::uint32_t gAutoSwUpgradeTime_EnableColour(std::size_t index) { return enable_page().colour(index); }

int gAutoSwUpgradeTime_Handler(std::size_t, const UiEvent* event)
{
    // The stored choice and time on the page last chosen, whatever the road
    // in; the time typed on the keypad stays when the keypad hands back.
    if (UI_IsFreshEntry(event)) gAutoSwUpgradeTime_Prepare(g_upgrade.page);
    return g_upgrade.page == AUTO_UPGRADE_PAGE_ENABLE ? enable_page().handle(event) : time_page().handle(event);
}

int gAutoSwUpgradeSettings_Handler(std::size_t, const UiEvent* event)
{
    static const SettingScreen screen{1168, &kSettingsLayout, settings_enter, nullptr, nullptr};
    return gSetting_ScreenEvent(screen, event);
}

void gAutoSwUpgradePrompt_LoadText()
{
    const std::uint32_t kind = CAN_SUISwUpgradeFlagGet();
    // Separate tests without a default, so an unlisted kind falls through both and leaves the text
    // id alone.
    if (kind == kKindSoftware || kind == kKindSoftwareToo) g_prompt_text.text_id = 998;
    if (kind == kKindMenus) g_prompt_text.text_id = 1331;
}

std::uint32_t gAutoSwUpgradePrompt_Text() { return g_prompt_text.text_id; }

int gAutoSwUpgradePrompt_Handler(std::size_t, const UiEvent* event)
{
    static const SettingScreen screen{516, &g_prompt.layout, prompt_enter, nullptr, nullptr};
    // The answer's side effects run first; the same event then goes on to the shared handler
    // below.
    if (event != nullptr && event->code == UI_EVT_RELEASED) {
        const int id = UI_EventWidgetId(event);
        if (id == AUTO_UPGRADE_YES_ID) {
            SWUP_autoUpgradeStart();
            NVM_paramSetValue(AUTO_UPGRADE_SKIPPED, kSkippedPrompts);
            // Set only on YES; NO writes just the skipped count.
            NVM_paramSetValue(SWUP_IMAGES_FROM_TRANSFER, 1);
        } else if (id == AUTO_UPGRADE_NO_ID) {
            NVM_paramSetValue(AUTO_UPGRADE_SKIPPED, kSkippedPrompts);
            UIC_TRACE("Auto Upgrade skipped in Auto Prompt");
        }
    }
    return gSetting_ScreenEvent(screen, event);
}

std::uint8_t gAutoMenuChange_SetTimeFromKeypad(std::uint8_t purpose, std::uint32_t value, const char*)
{
    if (purpose < kFirstHoursPurpose || purpose > kLastMinutesPurpose) return 0;
    // Purposes from 65 up are minutes. Purpose 66 with value 60 is refused, purpose 58 with value
    // 23 is accepted, and a refused value changes neither parameter nor text.
    if (value > (purpose >= kFirstMinutesPurpose ? kMinutesMax : kHoursMax)) return 0;
    // Purpose 66, the minutes of group 2, goes to parameter 526 and setting 120, and its text is
    // entry 66 - 57 = 9.
    gSetting_Store8(static_cast<ParamId>(purpose + kParamOffset), value,
                    static_cast<std::uint8_t>(purpose + kSettingOffset));
    set_text(g_fields[static_cast<std::size_t>(purpose - kFirstHoursPurpose)], value);
    return 1;
}

const char* gAutoMenuChange_FieldText(std::uint8_t group, bool minutes)
{
    if (group < 1 || group > kGroups) return "";
    // The pointer refers to the live field buffer, so a later keypad entry changes the text behind
    // it.
    return g_fields[static_cast<std::size_t>(group - 1 + (minutes ? kGroups : 0))].data();
}

void gAutoSwUpgradeTime_Save()
{
    std::uint32_t hours = gAutoSwUpgradeTime_GetHours();
    std::uint32_t minutes = gAutoSwUpgradeTime_GetMinutes();
    UI_ShowPopup(SCREEN_AUTO_SW_UPGRADE_TIME, kPopupUpgradeTime);
    // Only the pair 0 and 0 is replaced: 0:30 is stored as 0 and 30. Midnight therefore cannot be
    // chosen as an upgrade time.
    if (hours == 0 && minutes == 0) hours = minutes = kNoTime;
    gSetting_Store8(AUTO_UPGRADE_TIME_HR, hours, kSettingUpgradeHour);
    gSetting_Store8(AUTO_UPGRADE_TIME_MIN, minutes, kSettingUpgradeMinute);
    // Sent after both halves are stored, so the send never falls between a new hour and an old
    // minute.
    CAN_Send_OilRotationSettings();
}

// Changes the page's field only; the parameters are written when gAutoSwUpgradeTime_Save runs.
void gAutoSwUpgradeTime_SetHoursText(std::uint32_t hours) { time_page().setValue(0, hours); }
void gAutoSwUpgradeTime_SetMinutesText(std::uint32_t minutes) { time_page().setValue(1, minutes); }
std::uint32_t gAutoSwUpgradeTime_GetHours() { return time_page().value(0); }
std::uint32_t gAutoSwUpgradeTime_GetMinutes() { return time_page().value(1); }
const char* gAutoSwUpgradeTime_Text(std::size_t field) { return time_page().text(field); }
