// MENUBOOK (109), NIGHT FILTER (124, 125) and NIGHT FILTER TIME (126).

#include "screens/settings/filtration/night_filter.h"

#include "gui/fonts.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "screens/settings/widgets/menu_list.h"
#include "screens/settings/setting_images.h"
#include "screens/settings/widgets/button_pair.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "ui/keypad_entry.h"
#include "ui/popups.h"
#include "ui/screen_convention.h"
#include "ui/screen_router.h"
#include "ui/text_utils.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"

#include <array>
#include <cstdio>

namespace {

// Equals neither stored value, 0 or 1, so colour() can tell "nothing read yet" from OFF.
constexpr std::uint8_t kNoMark = 2;
constexpr int kPairY = 150;

// ---- the two ON/OFF screens -----------------------------------------------------------

void pair_chosen(std::uint32_t value, std::uintptr_t, std::uint32_t);

// One ON/OFF screen: the parameter it edits, the setting number passed along with a store, the
// popup shown after it, and the button pair. Both screens share the functions below and differ
// only in these values.
struct OnOffScreen {
    ParamId param;
    std::uint8_t setting;
    std::uint32_t popup;
    ScreenId screen;
    std::uint8_t marked = kNoMark;
    // Built from screen, so screen has to stay declared above pair: members are initialised in
    // declaration order.
    ButtonPair pair{screen, gSetting_OnOffRecords(screen, pair_chosen), {{{SETTING_ON_X, kPairY}, {SETTING_OFF_X, kPairY}}}};
};

OnOffScreen g_menubook{MENU_BOOK, 31, 48, SCREEN_MENUBOOK};
OnOffScreen g_night{NIGHTLY_FILTER_REQUIRED, 96, 61, SCREEN_NIGHT_FILTER};

// With kNoMark the first argument is false, so the pair is told that there is no valid choice to
// show.
void colour(OnOffScreen& s) { s.pair.showOnOff(s.marked != kNoMark, s.marked); }

// A stored value other than 0 or 1 leaves the previous mark in place. After a reset, for instance,
// a stored 5 keeps the mark at 2 and neither button counts as chosen.
void prepare(OnOffScreen& s)
{
    const std::uint32_t v = NVM_paramGetValue(s.param);
    if (v == 0 || v == 1) s.marked = static_cast<std::uint8_t>(v);
    colour(s);
}

void pair_chosen(std::uint32_t value, std::uintptr_t, std::uint32_t)
{
    // Both pairs share this callback, so the current screen decides which setting is written. Any
    // screen other than MENUBOOK counts as NIGHT FILTER; a third ON/OFF screen would need its own
    // case here.
    OnOffScreen& s = UI_GetCurrentScreen() == SCREEN_MENUBOOK ? g_menubook : g_night;
    gCommon_StoreOnOffChoice(s.param, value == 1 ? UI_BUTTON_ON : UI_BUTTON_OFF, s.setting);
    // The mark follows the press directly, without reading the parameter again, and has to be set
    // before colour() uses it.
    s.marked = static_cast<std::uint8_t>(value);
    colour(s);
    UI_InvalidateScreen();
    UI_ShowPopup(s.screen, s.popup);
}

void draw_menubook(WM_HWIN) { colour(g_menubook); }
void draw_night(WM_HWIN) { colour(g_night); }

// ---- 124 ---------------------------------------------------------------------------------

constexpr std::array<MenuRow, 2> kNightRows = {{
    {0, 1155, NIGHT_FILTER_REQUIRED_ID, SCREEN_NIGHT_FILTER},
    {0, 1156, NIGHT_FILTER_TIME_ID, SCREEN_NIGHT_FILTER_TIME},
}};
MenuList g_night_list(SCREEN_NIGHT_FILTER_SETTINGS, kNightRows);

// Reads the target screen's values as the list is left, chosen by the row's id. Any other id loads
// nothing.
void night_list_left(int id)
{
    if (id == NIGHT_FILTER_REQUIRED_ID) gNightFilter_Prepare();
    if (id == NIGHT_FILTER_TIME_ID) gNightFilterTime_Load();
}

// ---- 126 ---------------------------------------------------------------------------------

constexpr std::size_t kTextSize = 12;
// The purpose number is all that differs between the two keypad requests, so hours and minutes
// must keep distinct values.
constexpr std::int8_t kPurposeHours = 80;
constexpr std::int8_t kPurposeMinutes = 81;
constexpr std::uint8_t kSettingHours = 97;
constexpr std::uint8_t kSettingMinutes = 98;
constexpr std::uint32_t kPopupTime = 62;
constexpr int kFieldWidth = 160;
constexpr int kFieldHeight = 100;
constexpr int kFieldY = 150;
constexpr int kHoursX = 190;
constexpr int kMinutesX = 400;
// These texts are the only working copy of the time being edited: the buttons show them, the
// keypad replaces them and saving parses them. The button descriptors keep pointers to them, so
// they must have static lifetime.
std::array<char, kTextSize> g_hours{};
std::array<char, kTextSize> g_minutes{};

// Pads to two digits: 7 becomes "07" and 12 stays "12". The largest 32-bit value has ten digits,
// so it fits the 12-byte buffer with its terminator.
void set_text(std::array<char, kTextSize>& text, std::uint32_t value)
{
    std::snprintf(text.data(), text.size(), "%02u", static_cast<unsigned>(value));
}

void save_time(std::uint32_t, std::uintptr_t, std::uint32_t);
UiTextButtonDesc g_hours_desc{GUI_WHITE, UI_OPT_KEYPAD, GUI_BLACK, &GUI_Font40, g_hours.data(), kFieldWidth, kFieldHeight};
UiTextButtonDesc g_minutes_desc{GUI_WHITE, UI_OPT_KEYPAD, GUI_BLACK, &GUI_Font40, g_minutes.data(), kFieldWidth,
                                kFieldHeight};
// 4 larger than the field each way. The elements place it 2 to the left and 2 above, at x 188 for
// the hours field at 190, so the border shows around the button.
const UiFrameDesc kFieldFrame{0, 0, kFieldWidth + 4, kFieldHeight + 4};
const UiTextDesc kColon{40, kFieldHeight, &GUI_Font40, ":", nullptr, 0, GUI_BLACK, GUI_TA_CENTER};
const UiButtonDesc kSave = gSetting_PictureButton(&bmSettingSave, true);
// Only SAVE has a callback. The two fields carry nullptr because time_released() handles them by
// id.
std::array<UiElementState, 3> g_time_states = {{
    {0, nullptr, SCREEN_NIGHT_FILTER_TIME, SCREEN_NIGHT_FILTER_TIME, 0, NIGHT_FILTER_HOURS_ID},
    {0, nullptr, SCREEN_NIGHT_FILTER_TIME, SCREEN_NIGHT_FILTER_TIME, 0, NIGHT_FILTER_MINUTES_ID},
    {0, save_time, SCREEN_NIGHT_FILTER_TIME, SCREEN_NIGHT_FILTER_TIME, 0, NIGHT_FILTER_SAVE_ID},
}};
const std::array<UiElement, 6> kTimeElements = {{
    {UI_ELEM_FRAME, kHoursX - 2, kFieldY - 2, &kFieldFrame},
    {UI_ELEM_FRAME, kMinutesX - 2, kFieldY - 2, &kFieldFrame},
    {UI_ELEM_TEXT_BUTTON, kHoursX, kFieldY, &g_hours_desc},
    {UI_ELEM_TEXT, 355, kFieldY, &kColon},
    {UI_ELEM_TEXT_BUTTON, kMinutesX, kFieldY, &g_minutes_desc},
    {UI_ELEM_BUTTON, 715, 330, &kSave},
}};
// Matched to kTimeElements by index: frames and the colon have no state, so slots 0, 1 and 3 are
// null, while 2, 4 and 5 hold hours, minutes and SAVE. Reordering the elements means reordering
// this too.
std::array<void*, 6> g_time_runtime = {nullptr, nullptr, &g_time_states[0], nullptr, &g_time_states[1], &g_time_states[2]};
const UiScreenLayout kTimeLayout{SCREEN_NIGHT_FILTER_TIME, kTimeElements.size(), kTimeElements.data(),
                                 g_time_runtime.data(), nullptr};

// Font, colour and text mode are emWin drawing state that persists between calls, so each label
// sets all three instead of relying on what was drawn before.
void text_in(std::uint16_t id, const GUI_RECT& r, const GUI_FONT* font)
{
    GUI_SetFont(font);
    GUI_SetColor(GUI_BLACK);
    GUI_SetTextMode(GUI_TM_TRANS);
    GUI_DispStringInRect(UI_GetText(id), &r, GUI_TA_CENTER);
}

void draw_time(WM_HWIN)
{
    text_in(1158, GUI_RECT{50, 70, 750, 100}, &GUI_Font24);
    text_in(275, GUI_RECT{kHoursX, 110, kHoursX + kFieldWidth, 140}, &GUI_Font20);
    text_in(1084, GUI_RECT{kMinutesX, 110, kMinutesX + kFieldWidth, 140}, &GUI_Font20);
}

// Parses both texts back into numbers and stores them as two separate parameters, then shows the
// popup. The text setters don't touch the database; this is the step that does.
void save_time(std::uint32_t, std::uintptr_t, std::uint32_t)
{
    gSetting_Store8(NIGHTLY_FILTER_TIME_HRS, gNightFilterTime_GetHours(), kSettingHours);
    gSetting_Store8(NIGHTLY_FILTER_TIME_MIN, gNightFilterTime_GetMinutes(), kSettingMinutes);
    UI_ShowPopup(SCREEN_NIGHT_FILTER_TIME, kPopupTime);
}

}  // namespace

void gMenubook_Prepare() { prepare(g_menubook); }
void gNightFilter_Prepare() { prepare(g_night); }
std::uint8_t gMenubook_Marked() { return g_menubook.marked; }
std::uint8_t gNightFilter_Marked() { return g_night.marked; }

// Overwrites both texts, so a time typed but not saved is lost. That is why it runs on a fresh
// entry and not when the keypad returns.
void gNightFilterTime_Load()
{
    set_text(g_hours, NVM_paramGetValue(NIGHTLY_FILTER_TIME_HRS));
    set_text(g_minutes, NVM_paramGetValue(NIGHTLY_FILTER_TIME_MIN));
}

// Changes only the buffer; neither a store nor a repaint happens here.
void gNightFilterTime_SetHoursText(std::uint32_t hours) { set_text(g_hours, hours); }
void gNightFilterTime_SetMinutesText(std::uint32_t minutes) { set_text(g_minutes, minutes); }
// The number comes from the displayed text, so "07" reads back as 7 and an unsaved entry is
// already included.
std::uint32_t gNightFilterTime_GetHours() { return UI_DecimalTextToInt(g_hours.data()); }
std::uint32_t gNightFilterTime_GetMinutes() { return UI_DecimalTextToInt(g_minutes.data()); }
const char* gNightFilterTime_HoursText() { return g_hours.data(); }
const char* gNightFilterTime_MinutesText() { return g_minutes.data(); }

namespace {
// Opens the keypad for the field released. SAVE matches neither id and is left to its own
// callback.
void time_released(int id)
{
    if (id == NIGHT_FILTER_HOURS_ID) UI_PasscodeRequest(kPurposeHours, 1);
    if (id == NIGHT_FILTER_MINUTES_ID) UI_PasscodeRequest(kPurposeMinutes, 1);
}
}  // namespace

int gEvMenubookHandler(std::size_t, const UiEvent* event)
{
    // Each screen shows the stored setting whatever the road in; the time
    // typed on the keypad stays when the keypad hands back.
    static const SettingScreen screen{
        .title = 936, .layout = &g_menubook.pair.layout, .draw = draw_menubook, .fresh = gMenubook_Prepare};
    return gSetting_ScreenEvent(screen, event);
}

int gEvNightFilterHandler(std::size_t, const UiEvent* event)
{
    // Static, so it is built once. It keeps a pointer into g_night, which lives as long as the
    // program.
    static const SettingScreen screen{
        .title = 1153, .layout = &g_night.pair.layout, .draw = draw_night, .fresh = gNightFilter_Prepare};
    return gSetting_ScreenEvent(screen, event);
}

int gEvNightFilterSettingsHandler(std::size_t, const UiEvent* event)
{
    return g_night_list.handle(event, 540, {.left = night_list_left});
}

int gEvNightFilterTimeHandler(std::size_t, const UiEvent* event)
{
    // The exit hook closes the keypad along with the screen, and the fresh hook reloads the stored
    // time.
    static const SettingScreen screen{.title = 1156,
                                      .layout = &kTimeLayout,
                                      .draw = draw_time,
                                      .exit = UI_PasscodeKeypadClose,
                                      .released = time_released,
                                      .fresh = gNightFilterTime_Load};
    return gSetting_ScreenEvent(screen, event);
}

// Clears only what is held in memory: marks, widget handles and texts. The stored parameters stay,
// and the next prepare or load reads them again.
void gNightFilter_Reset()
{
    for (OnOffScreen* s : {&g_menubook, &g_night}) {
        s->marked = kNoMark;
        for (UiElementState& st : s->pair.record) st.widget = 0;
    }
    g_hours = {};
    g_minutes = {};
    for (UiElementState& s : g_time_states) s.widget = 0;
}
