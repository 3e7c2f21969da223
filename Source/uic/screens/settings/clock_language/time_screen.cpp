// The TIME screen (13): hours and minutes entered on the keypad, the 12/24-hour
// choice, and the save that sets the clock.

#include "can/can_send.h"
#include "control/clock/clock_ao.h"
#include "gui/edit.h"
#include "gui/fonts.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "screens/settings/clock_language/date_time.h"
#include "screens/settings/setting_images.h"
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

constexpr std::uint16_t kTextTitle = 549;  // "TIME"
constexpr std::uint16_t kText24Hr = 0;
constexpr std::int8_t kPurposeTime = 11;
constexpr std::uint8_t kPopupTimeSaved = 1;
constexpr std::uint8_t kSettingTimeFormat = 3;
constexpr std::uint8_t kSettingHour = 4;
constexpr std::uint8_t kSettingMinute = 5;
constexpr std::uint8_t kNoon = 12;
constexpr std::uint8_t kLastHour = 23;
constexpr std::uint8_t kLastMinute = 59;
constexpr std::size_t kFieldDigits = 2;
// The TIME_FORMAT values 0..2 index the marks, the choice buttons and their states, so those
// arrays must keep the order 24HR, AM, PM.
constexpr std::size_t kFormats = 3;

struct TimeState {
    std::array<char, 3> hours{'0', '0', '\0'};
    std::array<char, 3> minutes{'0', '0', '\0'};
    std::uint8_t shown = TIME_FORMAT_24H;
    std::array<std::uint8_t, kFormats> marks{1, 0, 0};  // by format: 24HR, AM, PM
    std::uint32_t field = 0;
};
TimeState g;

bool twelve_hour(std::uint8_t format) { return format == TIME_FORMAT_AM || format == TIME_FORMAT_PM; }

void write_two_digits(std::array<char, 3>& text, std::uint32_t value)
{
    // The remainder keeps the result at two digits, which with the terminator fill the three
    // bytes: 7 becomes "07".
    std::snprintf(text.data(), text.size(), "%02u", static_cast<unsigned>(value % 100));
}

// A field text's value; an empty or broken text counts as 0.
std::uint32_t value_of(const std::array<char, 3>& text)
{
    std::uint32_t v = 0;
    return gSetting_ParseDigits(text.data(), kFieldDigits, v) ? v : 0;
}

// ---- layout ----------------------------------------------------------------------

// The fields above and the choices below the place of the save popup, so
// that the time and the chosen format show beside it.
constexpr int kFieldY = 76;
constexpr int kFieldWidth = 160;
constexpr int kFieldHeight = 64;
constexpr int kHoursX = 190;
constexpr int kColonX = 355;
constexpr int kColonWidth = 40;
constexpr int kMinutesX = 400;
constexpr int kChoiceY = 350;
constexpr int kChoiceWidth = 180;
constexpr int kChoiceHeight = 54;

// The descriptors point straight at the text buffers in g, so a rewritten text needs no update
// here, but g must never move.
UiTextButtonDesc g_hours_desc{GUI_WHITE, UI_OPT_KEYPAD, GUI_BLACK, &GUI_Font40, g.hours.data(), kFieldWidth, kFieldHeight};
UiTextButtonDesc g_minutes_desc{GUI_WHITE, UI_OPT_KEYPAD, GUI_BLACK, &GUI_Font40, g.minutes.data(), kFieldWidth, kFieldHeight};
const UiFrameDesc kFieldFrame{0, 0, kFieldWidth + 4, kFieldHeight + 4};
const UiTextDesc kColon{kColonWidth, kFieldHeight, &GUI_Font40, ":", nullptr, 0, GUI_BLACK, GUI_TA_CENTER};
// By format: 24HR, AM, PM.
std::array<UiButtonDesc, kFormats> g_choices = {
    gSetting_ChoiceButton(kText24Hr, kChoiceWidth, kChoiceHeight, &GUI_Font30),
    gSetting_ChoiceButton(UI_TEXT_AM, kChoiceWidth, kChoiceHeight, &GUI_Font30),
    gSetting_ChoiceButton(UI_TEXT_PM, kChoiceWidth, kChoiceHeight, &GUI_Font30),
};
const UiButtonDesc kSave = gSetting_PictureButton(&bmSettingSave, true);

void choose(std::uint32_t format, std::uintptr_t, std::uint32_t);
void save(std::uint32_t, std::uintptr_t, std::uint32_t);

UiElementState g_hours{0, nullptr, SCREEN_SET_TIME, SCREEN_SET_TIME, 0, TIME_HOURS_ID};
UiElementState g_minutes{0, nullptr, SCREEN_SET_TIME, SCREEN_SET_TIME, 0, TIME_MINUTES_ID};
// The fourth value holds the format that choose takes as its first argument, where the other
// states hold a screen.
std::array<UiElementState, kFormats> g_choice_states = {{
    {0, choose, SCREEN_SET_TIME, TIME_FORMAT_24H, 0, TIME_24HR_ID},
    {0, choose, SCREEN_SET_TIME, TIME_FORMAT_AM, 0, TIME_AM_ID},
    {0, choose, SCREEN_SET_TIME, TIME_FORMAT_PM, 0, TIME_PM_ID},
}};
UiElementState g_save{0, save, SCREEN_SET_TIME, SCREEN_SET_TIME, 0, TIME_SAVE_ID};

// The choices in the order AM, PM, 24HR from the left.
const std::array<UiElement, 9> kElements = {{
    {UI_ELEM_FRAME, kHoursX - 2, kFieldY - 2, &kFieldFrame},
    {UI_ELEM_FRAME, kMinutesX - 2, kFieldY - 2, &kFieldFrame},
    {UI_ELEM_TEXT_BUTTON, kHoursX, kFieldY, &g_hours_desc},
    {UI_ELEM_TEXT, kColonX, kFieldY, &kColon},
    {UI_ELEM_TEXT_BUTTON, kMinutesX, kFieldY, &g_minutes_desc},
    {UI_ELEM_BUTTON, 110, kChoiceY, &g_choices[TIME_FORMAT_AM]},
    {UI_ELEM_BUTTON, 310, kChoiceY, &g_choices[TIME_FORMAT_PM]},
    {UI_ELEM_BUTTON, 510, kChoiceY, &g_choices[TIME_FORMAT_24H]},
    {UI_ELEM_BUTTON, SETTING_SAVE_X, SETTING_SAVE_Y, &kSave},
}};
// Matched to kElements by index, with null for the frames and the colon, which keep no state.
// Reordering one array means reordering the other.
std::array<void*, 9> g_runtime = {nullptr,
                                  nullptr,
                                  &g_hours,
                                  nullptr,
                                  &g_minutes,
                                  &g_choice_states[TIME_FORMAT_AM],
                                  &g_choice_states[TIME_FORMAT_PM],
                                  &g_choice_states[TIME_FORMAT_24H],
                                  &g_save};
const UiScreenLayout kLayout{SCREEN_SET_TIME, kElements.size(), kElements.data(), g_runtime.data(), nullptr};

void mark_choices(WM_HWIN)
{
    // Carries the marks from g into the button descriptors; gTime_SetAmPm alone changes only g.
    for (std::size_t f = 0; f < kFormats; ++f) gSetting_MarkChoice(g_choices[f], g.marks[f] != 0);
}

// Shows the clock's time in the stored format.
void load()
{
    const std::uint32_t format = NVM_paramGetValue(TIME_FORMAT);
    ClockTime now{};
    RTC_timeGet(RTC_getAO(), &now);
    std::uint8_t hour = now.hour;
    g.shown = TIME_FORMAT_24H;
    // A stored AM or PM only says that the 12-hour form is wanted; the half comes from the clock.
    // With AM stored and the clock at 15:05 the screen shows PM, "03" and "05". Any other stored
    // value shows the 24-hour form.
    if (format == TIME_FORMAT_AM || format == TIME_FORMAT_PM) {
        g.shown = hour < kNoon ? TIME_FORMAT_AM : TIME_FORMAT_PM;
        hour = gTime_To12Hour(hour);
    }
    write_two_digits(g.hours, hour);
    write_two_digits(g.minutes, now.minute);
    gTime_SetAmPm(g.shown);
}

// Coming back from its own keypad the screen keeps what was entered.
void enter()
{
    // Entering from any other screen reloads from the clock, so edits left without a save are
    // dropped.
    if (UI_GetPreviousScreen() != SCREEN_SET_TIME) load();
}

void choose(std::uint32_t format, std::uintptr_t, std::uint32_t)
{
    const auto f = static_cast<std::uint8_t>(format);
    gTime_SetAmPm(f);
    // The conversion compares with the format still shown, which gTime_SetAmPm leaves alone. Had
    // g.shown been changed first, the hours text would stay unconverted. Nothing is stored until
    // the save.
    gTime_ConvertHourForFormat(f);
    WM_InvalidateWindow(UI_GetScreenWindow());
}

void save(std::uint32_t, std::uintptr_t, std::uint32_t)
{
    const std::uint8_t hour = gTime_HourToSave();
    const auto minute = static_cast<std::uint8_t>(value_of(g.minutes));
    gSetting_Store8(TIME_FORMAT, g.shown, kSettingTimeFormat);
    ClockTime old{};
    // The old time is taken before the clock is set, so that only an hour or minute that really
    // differs is announced.
    RTC_timeGet(RTC_getAO(), &old);
    if (hour != old.hour) CAN_Send_Setting_Changed(kSettingHour, hour, old.hour);
    if (minute != old.minute) CAN_Send_Setting_Changed(kSettingMinute, minute, old.minute);
    // The members are given with minute before hour; swapping them would still compile and set a
    // wrong time.
    RTC_timeSet(RTC_getAO(), ClockTime{0, minute, hour});
    NVM_paramSetValue(DATE_MESSAGES_PENDING, 1);
    UI_ShowPopup(SCREEN_SET_TIME, kPopupTimeSaved);
}

}  // namespace

std::uint8_t gTime_To12Hour(std::uint8_t hour)
{
    if (hour == 0) return kNoon;
    return hour > kNoon ? static_cast<std::uint8_t>(hour - kNoon) : hour;
}

std::size_t gTime_PadTwoDigits(char* text)
{
    if (text == nullptr) return 0;
    const std::size_t length = std::strlen(text);
    if (length == 1) {
        // The digit moves right before the zero overwrites it: "7" becomes "07". Empty texts and
        // those of two or more characters stay as they are, and a null pointer returns 0.
        text[1] = text[0];
        text[0] = '0';
        text[2] = '\0';
    }
    return length;
}

std::uint32_t gTime_GetEditedField() { return g.field; }
void gTime_SetEditedField(std::uint32_t field) { g.field = field; }

std::uint8_t gTime_SetFieldFromKeypad(const char* entry, WM_HWIN edit, std::uint32_t field)
{
    std::uint32_t value = 0;
    bool ok = gSetting_ParseDigits(entry, kFieldDigits, value);
    if (ok && field == TIME_HOURS_ID) {
        // The range depends on the format shown at this moment: "13" is refused under AM or PM but
        // taken in 24-hour form, and "0" likewise.
        ok = twelve_hour(g.shown) ? value >= 1 && value <= kNoon : value <= kLastHour;
    } else if (ok && field == TIME_MINUTES_ID) {
        ok = value <= kLastMinute;
    } else {
        // Reached both by an entry that does not parse and by an unknown field, so neither can
        // write a text.
        ok = false;
    }
    if (!ok) {
        // The field text on the screen keeps its former value; only the keypad's entry is emptied,
        // and a zero handle skips even that.
        if (edit != 0) EDIT_SetText(edit, "");
        return 0;
    }
    write_two_digits(field == TIME_HOURS_ID ? g.hours : g.minutes, value);
    return 1;
}

void gTime_SetAmPm(std::uint8_t format)
{
    if (format >= kFormats) return;
    // Clearing all before setting one keeps exactly one choice marked. The shown format is not
    // changed here.
    g.marks.fill(0);
    g.marks[format] = 1;
}

void gTime_ConvertHourForFormat(std::uint8_t format)
{
    if (format >= kFormats || format == g.shown) return;
    std::uint32_t hour = value_of(g.hours);
    // Towards AM or PM the pressed half decides, not the old hour: "15" in 24-hour form becomes
    // "03" under either. Between AM and PM the digits stay, so "03" AM becomes "03" PM.
    if (twelve_hour(format)) {
        if (hour == 0) hour = kNoon;
        if (hour > kNoon && hour <= kLastHour) hour -= kNoon;
    } else if (g.shown == TIME_FORMAT_AM) {
        hour %= kNoon;
    } else if (hour < kNoon) {
        hour += kNoon;
    }
    write_two_digits(g.hours, hour);
    // Set last, because the branches above need the format the text was written in.
    g.shown = format;
}

std::uint8_t gTime_HourToSave()
{
    std::uint32_t hour = 0;
    const bool given = gSetting_ParseDigits(g.hours.data(), kFieldDigits, hour);
    // Works out the hour without changing the text: 12 AM gives 0, 11 PM gives 23, 12 PM stays 12,
    // and the 24-hour form passes through.
    switch (g.shown) {
    case TIME_FORMAT_AM:
        if (hour == kNoon) hour = 0;
        break;
    case TIME_FORMAT_PM:
        // Under PM an unreadable hours text saves as noon.
        if (!given) hour = kNoon;
        if (hour < kNoon) hour += kNoon;
        break;
    default:
        break;
    }
    return static_cast<std::uint8_t>(hour);
}

const char* gTime_HoursText() { return g.hours.data(); }
const char* gTime_MinutesText() { return g.minutes.data(); }
std::uint8_t gTime_GetShownFormat() { return g.shown; }
std::uint8_t gTime_IsMarked(std::uint8_t format) { return format < kFormats ? g.marks[format] : 0; }

int gEvSetTimeHandler(std::size_t, const UiEvent* event)
{
    static const SettingScreen screen{kTextTitle, &kLayout, enter, mark_choices, UI_PasscodeKeypadClose};
    if (event != nullptr && event->code == UI_EVT_RELEASED) {
        const int id = UI_EventWidgetId(event);
        if (id == TIME_HOURS_ID || id == TIME_MINUTES_ID) {
            // The field is noted before the keypad is requested, so that the entry can be matched
            // to hours or minutes. The release still goes on to the common handler afterwards.
            g.field = static_cast<std::uint32_t>(id);
            UI_PasscodeRequest(kPurposeTime, 1);
        }
    }
    return gSetting_ScreenEvent(screen, event);
}

// Assigns into the same object, so the text pointers held by the field descriptors stay valid. The
// texts return to "00" with 24HR shown and marked; window handles are not touched.
void gTime_Reset() { g = TimeState{}; }
