// FILTER OFF SETTINGS (52), FILTER PROMPT (114), FILTER LOCKOUT (115).

#include "screens/settings/filtration/filter_off.h"

#include "can/can_send.h"
#include "control/clock/clock_ao.h"
#include "gui/edit.h"
#include "gui/fonts.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/byte_order.h"
#include "screens/settings/clock_language/date_time.h"
#include "screens/settings/filtration/filtration_settings.h"
#include "screens/settings/setting_images.h"
#include "screens/settings/settings_images.h"
#include "screens/settings/widgets/button_pair.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "ui/keypad_entry.h"
#include "ui/popups.h"
#include "ui/screen_convention.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

// Twelve windows of four values each, in the order start hour, start minute, end hour, end minute;
// hours are stored in 24-hour form.
constexpr std::size_t kValues = 48;
constexpr std::size_t kFieldsPerWindow = 4;
constexpr std::uint16_t kFirstSettingId = 46;
constexpr std::uint32_t kTwentyFourHourEntry = 0;  // TIME_FORMAT
constexpr unsigned kNoon = 12;
constexpr unsigned kLastHour = 23;
constexpr unsigned kLastMinute = 59;
constexpr unsigned kMinutesPerHour = 60;
constexpr unsigned kHalfDay = 720;
constexpr std::uint16_t kTextTitle = 243;
constexpr std::uint16_t kTextEnd = 177;
constexpr std::uint16_t kTextHours = 275;
constexpr std::uint16_t kTextMinutes = 1084;
constexpr std::array<std::uint16_t, FILTER_OFF_WINDOWS> kWindowNames = {338, 339, 340, 341, 468, 469,
                                                                        470, 471, 533, 534, 535, 536};
constexpr std::int8_t kPurposeTime = 10;
constexpr std::uint32_t kPopupSaved = 7;
constexpr std::uint32_t kPopupInvalidSelection = UI_POPUP_INVALID_SELECTION;

// Clock weekdays: 1 Sunday, 2..6 Monday to Friday, 7 Saturday.
constexpr std::uint8_t kSunday = 1;
constexpr std::uint8_t kFriday = 6;
constexpr std::uint8_t kSaturday = 7;

using FieldText = std::array<char, 3>;

// The edit state of screen 52. table holds the windows in 24-hour form, while fields and the two
// choices hold the shown window as it appears on the screen. Edits reach table through
// gFilterOffSettings_StoreWindow and the stored parameter through the save button, so leaving
// without saving loses them.
struct WorkCopy {
    std::array<std::uint16_t, kValues> table{};
    std::uint8_t window = 0;
    std::array<FieldText, kFieldsPerWindow> fields{};
    std::uint8_t start_choice = FILTER_OFF_NO_CHOICE;
    std::uint8_t end_choice = FILTER_OFF_NO_CHOICE;
    std::uint32_t field = FILTER_OFF_START_HOURS;
};
// The button descriptions below point at the texts inside this object, so it is changed in place
// and has to stay a single static object.
WorkCopy g;

// Looked up in the stored parameters at every call, so there is no cached format to refresh; a
// value other than 0 means 12-hour entry.
bool twelve_hour_entry() { return NVM_paramGetValue(TIME_FORMAT) != kTwentyFourHourEntry; }

void read_table(std::array<std::uint16_t, kValues>& out)
{
    // The parameter is 96 bytes, two for each value with the low byte first. The call gets no
    // length, so the buffer has to be that large.
    std::array<std::uint8_t, kValues * 2> bytes{};
    NVM_paramGet(FILTER_OFF_TIME_TABLE, bytes.data());
    for (std::size_t i = 0; i < kValues; ++i)
        out[i] = get_le16(&bytes[2 * i]);
}

void write_table(const std::array<std::uint16_t, kValues>& table)
{
    std::array<std::uint8_t, kValues * 2> bytes{};
    for (std::size_t i = 0; i < kValues; ++i) put_le16(&bytes[2 * i], table[i]);
    NVM_paramSet(FILTER_OFF_TIME_TABLE, bytes.data());
}

void write_two_digits(FieldText& text, unsigned value)
{
    // The remainder keeps the text to two digits, which with the terminator fill the three
    // characters: 123 would become 23.
    std::snprintf(text.data(), text.size(), "%u", value % 100);
    gTime_PadTwoDigits(text.data());
}

unsigned value_of(const FieldText& text)
{
    std::uint32_t v = 0;
    return gSetting_ParseDigits(text.data(), 2, v) ? v : 0;
}

// A shown hour in 24-hour form; no choice counts as AM.
unsigned to_24(unsigned hour, std::uint8_t choice)
{
    // 12 is the exception on both sides: 1 PM gives 13, but 12 PM stays 12 and 12 AM becomes 0.
    if (choice == FILTER_OFF_PM) return hour == kNoon ? kNoon : hour + kNoon;
    return hour == kNoon ? 0 : hour;
}

// hours_field has to be 0 (start) or 2 (end), the indexes of the hour texts; choice is ignored in
// 24-hour entry.
unsigned hour_24(std::uint32_t hours_field, std::uint8_t choice)
{
    const unsigned h = value_of(g.fields[hours_field]);
    return twelve_hour_entry() ? to_24(h, choice) : h;
}

// Minutes of the day of a side as the screen shows it.
unsigned minutes_of(unsigned hour, std::uint8_t choice, unsigned minute)
{
    if (!twelve_hour_entry()) return hour * kMinutesPerHour + minute;
    // 12:30 PM gives 720 + 30 = 750 and 1:05 PM gives 60 + 720 + 5 = 785; 12:30 AM gives 30.
    if (choice == FILTER_OFF_PM) return (hour == kNoon ? kHalfDay : hour * kMinutesPerHour + kHalfDay) + minute;
    return (hour == kNoon ? 0 : hour * kMinutesPerHour) + minute;
}

unsigned start_minutes()
{
    return minutes_of(value_of(g.fields[0]), g.start_choice, value_of(g.fields[1]));
}
unsigned end_minutes() { return minutes_of(value_of(g.fields[2]), g.end_choice, value_of(g.fields[3])); }

// Collapses the window onto its start. Used when a new start would lie after the end, to keep the
// end from coming before it.
void end_takes_start()
{
    g.fields[2] = g.fields[0];
    g.fields[3] = g.fields[1];
    g.end_choice = g.start_choice;
}

void show_side(std::uint16_t hours, std::uint16_t minutes, FieldText& hours_text, FieldText& minutes_text,
               std::uint8_t& choice)
{
    // choice is changed only for an hour up to 23 in 12-hour entry: 13 sets PM, 11 sets AM. In
    // 24-hour entry, and for an hour above 23, it keeps what it had before.
    unsigned shown = hours;
    if (twelve_hour_entry()) {
        if (hours < kNoon) {
            choice = FILTER_OFF_AM;
        } else if (hours <= kLastHour) {
            choice = FILTER_OFF_PM;
        }
        shown = hours <= kLastHour ? gTime_To12Hour(static_cast<std::uint8_t>(hours)) : hours;
    }
    write_two_digits(hours_text, shown);
    write_two_digits(minutes_text, minutes);
}

// ---- screen 52 -----------------------------------------------------------------------

constexpr int kFieldWidth = 110;
constexpr int kFieldHeight = 70;
constexpr int kFieldY = 150;
constexpr std::array<int, kFieldsPerWindow> kFieldX = {150, 280, 460, 590};
constexpr int kChoiceY = 250;
constexpr int kChoiceWidth = 110;
constexpr int kChoiceHeight = 60;
constexpr int kArrowX = 14;
constexpr int kPreviousY = 100;
constexpr int kNextY = 306;

void field_touched(std::uint32_t, std::uintptr_t, std::uint32_t);
void choice_touched(std::uint32_t value, std::uintptr_t, std::uint32_t);
void arrow_touched(std::uint32_t id, std::uintptr_t, std::uint32_t);
void save_touched(std::uint32_t, std::uintptr_t, std::uint32_t);

// Each description keeps a pointer to its text in g, so a changed text shows at the next drawing
// without touching this table.
std::array<UiTextButtonDesc, kFieldsPerWindow> g_field_desc = {{
    {GUI_WHITE, UI_OPT_KEYPAD, GUI_BLACK, &GUI_Font40, g.fields[0].data(), kFieldWidth, kFieldHeight},
    {GUI_WHITE, UI_OPT_KEYPAD, GUI_BLACK, &GUI_Font40, g.fields[1].data(), kFieldWidth, kFieldHeight},
    {GUI_WHITE, UI_OPT_KEYPAD, GUI_BLACK, &GUI_Font40, g.fields[2].data(), kFieldWidth, kFieldHeight},
    {GUI_WHITE, UI_OPT_KEYPAD, GUI_BLACK, &GUI_Font40, g.fields[3].data(), kFieldWidth, kFieldHeight},
}};
const UiFrameDesc kFieldFrame{0, 0, kFieldWidth + 4, kFieldHeight + 4};
// Start AM, start PM, end AM, end PM.
std::array<UiButtonDesc, 4> g_choice_desc = {
    gSetting_ChoiceButton(UI_TEXT_AM, kChoiceWidth, kChoiceHeight, &GUI_Font30),
    gSetting_ChoiceButton(UI_TEXT_PM, kChoiceWidth, kChoiceHeight, &GUI_Font30),
    gSetting_ChoiceButton(UI_TEXT_AM, kChoiceWidth, kChoiceHeight, &GUI_Font30),
    gSetting_ChoiceButton(UI_TEXT_PM, kChoiceWidth, kChoiceHeight, &GUI_Font30),
};
const UiButtonDesc kPrevious = gSetting_PictureButton(&bmPageUp, true);
const UiButtonDesc kNext = gSetting_PictureButton(&bmPageDown, true);
const UiButtonDesc kSave = gSetting_PictureButton(&bmSettingSave, true);

// These values serve twice: as the index into g_choice_desc and as the value a touched button
// hands to choice_touched.
constexpr std::uint32_t kStartAm = 0, kStartPm = 1, kEndAm = 2, kEndPm = 3;
// The start and end buttons share the AM and PM ids, so an id cannot tell the side; the value in
// the fourth place does.
std::array<UiElementState, 11> g_states = {{
    {0, field_touched, SCREEN_FILTER_OFF_SETTINGS, SCREEN_FILTER_OFF_SETTINGS, 0, FILTER_OFF_START_HOURS_ID},
    {0, field_touched, SCREEN_FILTER_OFF_SETTINGS, SCREEN_FILTER_OFF_SETTINGS, 0, FILTER_OFF_START_MINUTES_ID},
    {0, field_touched, SCREEN_FILTER_OFF_SETTINGS, SCREEN_FILTER_OFF_SETTINGS, 0, FILTER_OFF_END_HOURS_ID},
    {0, field_touched, SCREEN_FILTER_OFF_SETTINGS, SCREEN_FILTER_OFF_SETTINGS, 0, FILTER_OFF_END_MINUTES_ID},
    {0, choice_touched, SCREEN_FILTER_OFF_SETTINGS, kStartAm, 0, FILTER_OFF_AM_ID},
    {0, choice_touched, SCREEN_FILTER_OFF_SETTINGS, kStartPm, 0, FILTER_OFF_PM_ID},
    {0, choice_touched, SCREEN_FILTER_OFF_SETTINGS, kEndAm, 0, FILTER_OFF_AM_ID},
    {0, choice_touched, SCREEN_FILTER_OFF_SETTINGS, kEndPm, 0, FILTER_OFF_PM_ID},
    {0, arrow_touched, SCREEN_FILTER_OFF_SETTINGS, FILTER_OFF_PREVIOUS_ID, 0, FILTER_OFF_PREVIOUS_ID},
    {0, arrow_touched, SCREEN_FILTER_OFF_SETTINGS, FILTER_OFF_NEXT_ID, 0, FILTER_OFF_NEXT_ID},
    {0, save_touched, SCREEN_FILTER_OFF_SETTINGS, SCREEN_FILTER_OFF_SETTINGS, 0, FILTER_OFF_SAVE_ID},
}};
// Positions in kElements, after four frames and four fields. They have to follow a change of that
// table, since g_hidden is addressed with them.
constexpr std::size_t kFirstChoiceElement = 8;
constexpr std::size_t kPreviousElement = 12;
constexpr std::size_t kNextElement = 13;
const std::array<UiElement, 15> kElements = {{
    {UI_ELEM_FRAME, kFieldX[0] - 2, kFieldY - 2, &kFieldFrame},
    {UI_ELEM_FRAME, kFieldX[1] - 2, kFieldY - 2, &kFieldFrame},
    {UI_ELEM_FRAME, kFieldX[2] - 2, kFieldY - 2, &kFieldFrame},
    {UI_ELEM_FRAME, kFieldX[3] - 2, kFieldY - 2, &kFieldFrame},
    {UI_ELEM_TEXT_BUTTON, kFieldX[0], kFieldY, &g_field_desc[0]},
    {UI_ELEM_TEXT_BUTTON, kFieldX[1], kFieldY, &g_field_desc[1]},
    {UI_ELEM_TEXT_BUTTON, kFieldX[2], kFieldY, &g_field_desc[2]},
    {UI_ELEM_TEXT_BUTTON, kFieldX[3], kFieldY, &g_field_desc[3]},
    {UI_ELEM_BUTTON, kFieldX[0], kChoiceY, &g_choice_desc[0]},
    {UI_ELEM_BUTTON, kFieldX[1], kChoiceY, &g_choice_desc[1]},
    {UI_ELEM_BUTTON, kFieldX[2], kChoiceY, &g_choice_desc[2]},
    {UI_ELEM_BUTTON, kFieldX[3], kChoiceY, &g_choice_desc[3]},
    {UI_ELEM_BUTTON, kArrowX, kPreviousY, &kPrevious},
    {UI_ELEM_BUTTON, kArrowX, kNextY, &kNext},
    {UI_ELEM_BUTTON, SETTING_SAVE_X, SETTING_SAVE_Y, &kSave},
}};
// Runs parallel to kElements, entry by entry. The frames have no state record, hence the four null
// pointers.
std::array<void*, 15> g_runtime = {nullptr,      nullptr,      nullptr,      nullptr,      &g_states[0],
                                   &g_states[1], &g_states[2], &g_states[3], &g_states[4], &g_states[5],
                                   &g_states[6], &g_states[7], &g_states[8], &g_states[9], &g_states[10]};
std::array<std::uint32_t, 15> g_hidden{};
const UiScreenLayout kLayout{SCREEN_FILTER_OFF_SETTINGS, kElements.size(), kElements.data(), g_runtime.data(),
                             g_hidden.data()};

void mark_choices()
{
    gSetting_MarkChoice(g_choice_desc[kStartAm], g.start_choice == FILTER_OFF_AM);
    gSetting_MarkChoice(g_choice_desc[kStartPm], g.start_choice == FILTER_OFF_PM);
    gSetting_MarkChoice(g_choice_desc[kEndAm], g.end_choice == FILTER_OFF_AM);
    gSetting_MarkChoice(g_choice_desc[kEndPm], g.end_choice == FILTER_OFF_PM);
}

// Hides the AM and PM buttons in 24-hour entry and the arrow that would lead past either end:
// previous at window 0, next at window 11. It reads g.window, so it has to follow a change of
// window.
void apply_visibility()
{
    const std::uint32_t choices_hidden = twelve_hour_entry() ? 0 : 1;
    for (std::size_t i = 0; i < 4; ++i) g_hidden[kFirstChoiceElement + i] = choices_hidden;
    g_hidden[kPreviousElement] = g.window == 0 ? 1 : 0;
    g_hidden[kNextElement] = g.window + 1 >= FILTER_OFF_WINDOWS ? 1 : 0;
    mark_choices();
}

void text_at(std::uint16_t id, int x0, int y0, int x1, int y1, const GUI_FONT* font)
{
    GUI_SetFont(font);
    GUI_SetColor(GUI_BLACK);
    GUI_SetTextMode(GUI_TM_TRANS);
    const GUI_RECT r{x0, y0, x1, y1};
    GUI_DispStringInRect(UI_GetText(id), &r, GUI_TA_CENTER);
}

void draw(WM_HWIN)
{
    apply_visibility();
    text_at(kWindowNames[g.window % FILTER_OFF_WINDOWS], 90, 72, 710, 98, &GUI_Font30);
    text_at(UI_TEXT_START, kFieldX[0], 100, kFieldX[1] + kFieldWidth, 122, &GUI_Font24);
    text_at(kTextEnd, kFieldX[2], 100, kFieldX[3] + kFieldWidth, 122, &GUI_Font24);
    for (std::size_t i = 0; i < kFieldsPerWindow; ++i) {
        text_at(i % 2 == 0 ? kTextHours : kTextMinutes, kFieldX[i] - 10, 124, kFieldX[i] + kFieldWidth + 10, 146,
                &GUI_Font20);
    }
}

// Empty because gEvFilterOffSettingsHandler acts on the release itself, using the widget id.
void field_touched(std::uint32_t, std::uintptr_t, std::uint32_t) {}

void choice_touched(std::uint32_t value, std::uintptr_t, std::uint32_t)
{
    // The value carries the side and the half of the day together: kEndAm (2) becomes end side
    // with AM, kStartPm (1) start side with PM.
    gFilterOffSettings_ChooseAmPm(value == kStartAm || value == kStartPm,
                                  value == kStartAm || value == kEndAm ? FILTER_OFF_AM : FILTER_OFF_PM);
    UI_InvalidateScreen();
}

void arrow_touched(std::uint32_t id, std::uintptr_t, std::uint32_t)
{
    if (id == FILTER_OFF_NEXT_ID && g.window + 1 < FILTER_OFF_WINDOWS) {
        // Stored first, because loading replaces the shown texts and g.window; the edits go to the
        // work copy, not yet to the stored parameter.
        gFilterOffSettings_StoreWindow();
        gFilterOffSettings_LoadWindow(static_cast<std::uint8_t>(g.window + 1));
    } else if (id == FILTER_OFF_PREVIOUS_ID && g.window > 0) {
        gFilterOffSettings_StoreWindow();
        gFilterOffSettings_LoadWindow(static_cast<std::uint8_t>(g.window - 1));
    }
    UI_SwitchScreen(SCREEN_FILTER_OFF_SETTINGS);
}

void save_touched(std::uint32_t, std::uintptr_t, std::uint32_t)
{
    // Without this the edits of the window on show would be missing from the table written next.
    gFilterOffSettings_StoreWindow();
    write_table(g.table);
    UI_SwitchScreen(SCREEN_FILTRATION_SETTINGS);
    UI_ShowPopup(SCREEN_FILTRATION_SETTINGS, kPopupSaved);
}

std::uint32_t field_of(int id)
{
    switch (id) {
    case FILTER_OFF_START_MINUTES_ID: return FILTER_OFF_START_MINUTES;
    case FILTER_OFF_END_HOURS_ID: return FILTER_OFF_END_HOURS;
    case FILTER_OFF_END_MINUTES_ID: return FILTER_OFF_END_MINUTES;
    default: return FILTER_OFF_START_HOURS;
    }
}

void refuse(WM_HWIN edit)
{
    // Shows the invalid text in the entry itself; with a handle of 0 there is no edit widget to
    // write to, and the refusal shows in the caller's return value alone.
    if (edit != 0) EDIT_SetText(edit, UI_GetText(UI_TEXT_INVALID));
}

// ---- screens 114 and 115 ------------------------------------------------------------------

constexpr std::uint16_t kTextPrompt = 966;
constexpr std::uint16_t kTextLockout = 229;
constexpr std::uint8_t kSettingPromptType = 35;
constexpr std::uint8_t kSettingLockout = 38;
constexpr std::uint32_t kPopupLockout = 54;
constexpr std::uint8_t kAfterTime = 1;
constexpr std::uint8_t kAfterCook = 2;
// The page numbers do not follow the stored values: kAfterTime is stored as 1 and opens page 1,
// kAfterCook as 2 and opens page 0.
constexpr std::uint8_t kPageAfterCook = 0;
constexpr std::uint8_t kPageAfterTime = 1;
// Outside the stored values 0 and 1, so that neither ON nor OFF counts as marked.
constexpr std::uint8_t kNoMark = 2;

std::uint8_t g_prompt_marked = 0;
std::uint8_t g_lockout_marked = kNoMark;

void prompt_chosen(std::uint32_t value, std::uintptr_t, std::uint32_t);
ButtonPair g_prompt{SCREEN_FILTER_PROMPT,
                    {{{0, prompt_chosen, SCREEN_FILTER_PROMPT, kAfterTime, 0, FILTER_PROMPT_TIME_ID},
                      {0, prompt_chosen, SCREEN_FILTER_PROMPT, kAfterCook, 0, FILTER_PROMPT_COOK_ID}}},
                    {{{150, 120}, {150, 220}}},
                    {gSetting_ChoiceButton(967, 500, 70, &GUI_Font30), gSetting_ChoiceButton(968, 500, 70, &GUI_Font30)}};

void mark_prompt(WM_HWIN)
{
    gSetting_MarkChoice(g_prompt.face[0], g_prompt_marked == kAfterTime);
    gSetting_MarkChoice(g_prompt.face[1], g_prompt_marked == kAfterCook);
}

// Both rows lead to the attribute editor on their page.
void prompt_chosen(std::uint32_t value, std::uintptr_t, std::uint32_t)
{
    // The page follows the touched row rather than the stored type, which is written further down.
    gFiltrationSettings_SetAttributePage(value == kAfterTime ? kPageAfterTime : kPageAfterCook);
    gSubFilterAttrInit();
    gSetting_Store8(FILTER_PROMPT_TYPE, value, kSettingPromptType);
    g_prompt_marked = static_cast<std::uint8_t>(value);
    UI_SwitchScreen(SCREEN_FILTER_ATTRIBUTES);
}

void lockout_chosen(std::uint32_t value, std::uintptr_t, std::uint32_t);
ButtonPair g_lockout{SCREEN_FILTER_LOCKOUT, gSetting_OnOffRecords(SCREEN_FILTER_LOCKOUT, lockout_chosen),
                     {{{170, 150}, {450, 150}}}};

void colour_lockout(WM_HWIN)
{
    g_lockout.showOnOff(g_lockout_marked != kNoMark, g_lockout_marked);
}

void lockout_chosen(std::uint32_t value, std::uintptr_t, std::uint32_t)
{
    gSetting_Store8(FILTER_LOCKOUT, value, kSettingLockout);
    g_lockout_marked = static_cast<std::uint8_t>(value);
    UI_InvalidateScreen();
    UI_ShowPopup(SCREEN_FILTER_LOCKOUT, kPopupLockout);
}

}  // namespace

// ---- the window logic -----------------------------------------------------------------------

void gFilterOffSettings_Prepare()
{
    // Replaces the work copy, unsaved edits included. The table has to be read before the first
    // window is loaded from it.
    read_table(g.table);
    g.field = FILTER_OFF_START_HOURS;
    gFilterOffSettings_LoadWindow(0);
}

void gFilterOffSettings_LoadWindow(std::uint8_t window)
{
    if (window >= FILTER_OFF_WINDOWS) return;
    g.window = window;
    const std::size_t base = window * kFieldsPerWindow;
    show_side(g.table[base], g.table[base + 1], g.fields[0], g.fields[1], g.start_choice);
    show_side(g.table[base + 2], g.table[base + 3], g.fields[2], g.fields[3], g.end_choice);
    apply_visibility();
}

// Converts the shown window to 24-hour form and copies it into the work copy, reporting each value
// that differs. It relies on g.window still naming the window the texts belong to.
void gFilterOffSettings_StoreWindow()
{
    const std::size_t base = g.window * kFieldsPerWindow;
    std::array<std::uint16_t, kFieldsPerWindow> now = {
        static_cast<std::uint16_t>(hour_24(0, g.start_choice)), static_cast<std::uint16_t>(value_of(g.fields[1])),
        static_cast<std::uint16_t>(hour_24(2, g.end_choice)), static_cast<std::uint16_t>(value_of(g.fields[3]))};
    for (std::size_t i = 0; i < kFieldsPerWindow; ++i) {
        // Reported before the entry is overwritten, as the old value goes along. In window 1 an
        // end hour changed to 5 PM goes out as setting 46 + 4 + 2 = 52 with the value 17.
        if (now[i] != g.table[base + i])
            CAN_Send_Setting_Changed(static_cast<std::uint16_t>(kFirstSettingId + base + i), now[i], g.table[base + i]);
        g.table[base + i] = now[i];
    }
}

std::uint32_t gFilterOffSettings_GetField() { return g.field; }
void gFilterOffSettings_SetField(std::uint32_t field) { g.field = field < kFieldsPerWindow ? field : 0; }

// Checks a keypad entry for one field of the shown window and, if accepted, puts it into the texts
// and returns 1. A new start pulls the end along when it would pass it; a new end before the start
// is refused. Refusal leaves the texts as they were and returns 0, as does an empty entry, which
// shows no invalid text.
std::uint8_t gFilterOffSettings_ValidateTime(const char* entry, WM_HWIN edit, std::uint32_t field)
{
    if (entry == nullptr || entry[0] == '\0') return 0;
    std::uint32_t v = 0;
    if (std::strlen(entry) > 2 || !gSetting_ParseDigits(entry, 2, v) || field >= kFieldsPerWindow) {
        refuse(edit);
        return 0;
    }
    const bool hours = field == FILTER_OFF_START_HOURS || field == FILTER_OFF_END_HOURS;
    const bool twelve = twelve_hour_entry();
    const bool in_range = hours ? (twelve ? v >= 1 && v <= kNoon : v <= kLastHour) : v <= kLastMinute;
    if (!in_range) {
        refuse(edit);
        return 0;
    }
    FieldText text{};
    write_two_digits(text, v);
    switch (field) {
    case FILTER_OFF_START_HOURS:
        g.fields[0] = text;
        // Window 08:00 to 10:00 with start hour 11: 660 is above 600, so the end becomes 11:00
        // too.
        if (start_minutes() > end_minutes()) end_takes_start();
        break;
    case FILTER_OFF_START_MINUTES:
        g.fields[1] = text;
        // Minutes matter only within the same hour: 08:10 to 08:20 with start minute 30 moves the
        // end to 08:30.
        if (hour_24(0, g.start_choice) == hour_24(2, g.end_choice) && value_of(g.fields[3]) < v) g.fields[3] = text;
        break;
    case FILTER_OFF_END_HOURS: {
        // The text still holds the old hour, so the entry is converted on its own and compared
        // before it is stored.
        const unsigned end_hour = twelve ? to_24(v, g.end_choice) : v;
        const unsigned start_hour = hour_24(0, g.start_choice);
        // Start 09:30 and end 10:15: hour 9 is refused, since the hours are equal and 15 is below
        // 30.
        if (end_hour < start_hour || (end_hour == start_hour && value_of(g.fields[3]) < value_of(g.fields[1]))) {
            refuse(edit);
            return 0;
        }
        g.fields[2] = text;
        break;
    }
    default:
        // The remaining field is the end minutes, as larger numbers were refused above. A smaller
        // minute is accepted while the end hour is later than the start hour.
        if (hour_24(2, g.end_choice) == hour_24(0, g.start_choice) && v < value_of(g.fields[1])) {
            refuse(edit);
            return 0;
        }
        g.fields[3] = text;
        break;
    }
    return 1;
}

std::uint8_t gFilterOffSettings_EndNotBeforeStart() { return end_minutes() >= start_minutes() ? 1 : 0; }

// Sets AM or PM for one side while keeping the end from coming before the start. A choice for the
// start moves the end if needed, but a choice for the end gives way to the start.
void gFilterOffSettings_ChooseAmPm(bool start, std::uint8_t choice)
{
    if (start) {
        g.start_choice = choice;
        // 9 AM to 10 AM with the start set to PM: 1260 is above 600, so the end becomes 9 PM as
        // well.
        if (gFilterOffSettings_EndNotBeforeStart() == 0) end_takes_start();
    } else {
        const std::uint8_t before = g.end_choice;
        g.end_choice = choice;
        // The test reads g.end_choice, so the new choice is set first and taken back when it
        // fails: with a start of 1 PM (780), changing an end of 2 PM to 2 AM (120) restores PM.
        if (gFilterOffSettings_EndNotBeforeStart() == 0) {
            g.end_choice = before;
            UI_ShowPopup(SCREEN_FILTER_OFF_SETTINGS, kPopupInvalidSelection);
        }
    }
    mark_choices();
}

// Tells from the stored table whether the clock is inside a filter-off window, so unsaved edits on
// the screen do not count. It answers 0 unless FILTER_OFF_TIME is 1.
std::uint8_t gFilterOffSettings_IsFilterOffNow()
{
    if (NVM_paramGetValue(FILTER_OFF_TIME) != 1) return 0;
    const ClockRecord now = RTC_now();
    std::size_t first = 0;
    // Four windows belong to each group of days: 0..3 Monday to Friday, 4..7 Saturday, 8..11
    // Sunday. Another weekday number gives 0.
    if (now.weekday >= 2 && now.weekday <= kFriday) {
        first = 0;
    } else if (now.weekday == kSaturday) {
        first = 4;
    } else if (now.weekday == kSunday) {
        first = 8;
    } else {
        return 0;
    }
    std::array<std::uint16_t, kValues> table{};
    read_table(table);
    const auto minute_of_day = static_cast<std::uint16_t>(now.hour * kMinutesPerHour + now.minute);
    for (std::size_t w = first; w < first + 4; ++w) {
        const std::size_t b = w * kFieldsPerWindow;
        const auto start = static_cast<std::uint16_t>(table[b] * kMinutesPerHour + table[b + 1]);
        const auto end = static_cast<std::uint16_t>(table[b + 2] * kMinutesPerHour + table[b + 3]);
        // Both ends count: 08:00 to 09:30 covers minutes 480 to 570. With the end at a smaller
        // minute than the start nothing matches, so a window cannot run past midnight.
        if (start <= minute_of_day && minute_of_day <= end) return 1;
    }
    return 0;
}

std::uint8_t gFilterOffSettings_GetWindow() { return g.window; }
const char* gFilterOffSettings_FieldText(std::uint32_t field)
{
    return field < kFieldsPerWindow ? g.fields[field].data() : "";
}
std::uint8_t gFilterOffSettings_StartChoice() { return g.start_choice; }
std::uint8_t gFilterOffSettings_EndChoice() { return g.end_choice; }
std::uint16_t gFilterOffSettings_CopyValue(std::size_t index) { return index < kValues ? g.table[index] : 0; }

int gEvFilterOffSettingsHandler(std::size_t, const UiEvent* event)
{
    static const SettingScreen screen{kTextTitle, &kLayout, apply_visibility, draw, UI_PasscodeKeypadClose};
    // The stored windows whatever the road in; an arrow, a popup or the
    // keypad brings the screen back to the copy being edited.
    if (UI_IsFreshEntry(event)) gFilterOffSettings_Prepare();
    if (event != nullptr && event->code == UI_EVT_RELEASED) {
        const int id = UI_EventWidgetId(event);
        // This range test needs the four field ids to be consecutive, from start hours to end
        // minutes. g.field is set before the keypad is asked for, so gFilterOffSettings_GetField
        // names the touched field during the entry.
        if (id >= FILTER_OFF_START_HOURS_ID && id <= FILTER_OFF_END_MINUTES_ID) {
            g.field = field_of(id);
            UI_PasscodeRequest(kPurposeTime, 1);
        }
    }
    return gSetting_ScreenEvent(screen, event);
}

// ---- 114 and 115 ---------------------------------------------------------------------------------

void gFilterPrompt_Prepare()
{
    const std::uint32_t stored = NVM_paramGetValue(FILTER_PROMPT_TYPE);
    g_prompt_marked = stored == kAfterTime || stored == kAfterCook ? static_cast<std::uint8_t>(stored) : 0;
}

void gFilterLockout_Prepare()
{
    const std::uint32_t stored = NVM_paramGetValue(FILTER_LOCKOUT);
    // Unlike the prompt type, where an unknown value clears the mark, such a value keeps the
    // earlier mark here.
    if (stored == 0 || stored == 1) g_lockout_marked = static_cast<std::uint8_t>(stored);
}

std::uint8_t gFilterPrompt_Marked() { return g_prompt_marked; }
std::uint8_t gFilterLockout_Marked() { return g_lockout_marked; }

int gEvFilterPromptHandler(std::size_t, const UiEvent* event)
{
    static const SettingScreen screen{kTextPrompt, &g_prompt.layout, nullptr, mark_prompt};
    if (UI_IsFreshEntry(event)) gFilterPrompt_Prepare();
    return gSetting_ScreenEvent(screen, event);
}

int gEvFilterLockoutHandler(std::size_t, const UiEvent* event)
{
    static const SettingScreen screen{kTextLockout, &g_lockout.layout, nullptr, colour_lockout};
    if (UI_IsFreshEntry(event)) gFilterLockout_Prepare();
    return gSetting_ScreenEvent(screen, event);
}

void gFilterOffSettings_Reset()
{
    // Assigned in place, so the text pointers in g_field_desc stay valid.
    g = WorkCopy{};
    g_prompt_marked = 0;
    g_lockout_marked = kNoMark;
    for (UiElementState& s : g_states) s.widget = 0;
    for (UiElementState& s : g_prompt.record) s.widget = 0;
    for (UiElementState& s : g_lockout.record) s.widget = 0;
    g_hidden.fill(0);
}
