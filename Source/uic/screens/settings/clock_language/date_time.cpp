// DATE & TIME (19), DST SETUP (75) and the DST screen (76), the daylight-saving
// keypad checks and the shared date functions. The time screen and the date
// screen have files of their own.

#include "screens/settings/clock_language/date_time.h"

#include "control/clock/clock_ao.h"
#include "gui/fonts.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "screens/settings/setting_images.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "ui/element_kinds.h"
#include "ui/keypad_entry.h"
#include "ui/popups.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"
#include "ui/ui_utils.h"

#include <array>
#include <cstdio>

namespace {

constexpr std::uint8_t kLastMonth = 12;
constexpr std::uint8_t kDaysPerWeek = 7;

// ---- DATE & TIME (19) ----------------------------------------------------------------

constexpr std::uint16_t kTextDateTime = 550;
constexpr std::size_t kEntries = 3;
// The entries are 230 apart, which leaves room for the 220 wide captions without overlap.
constexpr std::array<int, kEntries> kEntryX = {95, 325, 555};
constexpr int kEntryY = 110;
constexpr int kPicture = 110;
constexpr int kCaptionWidth = 220;
constexpr int kCaptionHeight = 50;
constexpr int kCaptionGap = 4;

const std::array<UiButtonDesc, kEntries> kEntryButtons = {
    gSetting_PictureButton(&bmDateTimeTime, false),
    gSetting_PictureButton(&bmDateTimeDate, false),
    gSetting_PictureButton(&bmDateTimeDst, false),
};
constexpr UiTextDesc caption(std::uint32_t text)
{
    return UiTextDesc{kCaptionWidth, kCaptionHeight, &GUI_Font24, nullptr, nullptr, text, GUI_BLACK,
                      GUI_TA_HCENTER | GUI_TA_TOP};
}
// Not const, because date_time_enter() replaces the fonts.
std::array<UiTextDesc, kEntries> g_entry_captions = {caption(495), caption(494), caption(139)};
// No callback here: the fourth field names the screen each entry leads to.
std::array<UiElementState, kEntries> g_entries = {{
    {0, nullptr, SCREEN_DATE_TIME, SCREEN_SET_TIME, 0, DATE_SET_TIME_ID},
    {0, nullptr, SCREEN_DATE_TIME, SCREEN_SET_DATE, 0, DATE_SET_DATE_ID},
    {0, nullptr, SCREEN_DATE_TIME, SCREEN_DST_SETUP, 0, DATE_DST_SETUP_ID},
}};

// Centres the wider caption under its picture: for the first entry 95 + (110 - 220) / 2 = 40.
constexpr int caption_x(std::size_t i) { return kEntryX[i] + (kPicture - kCaptionWidth) / 2; }
constexpr int kCaptionY = kEntryY + kPicture + kCaptionGap;
const std::array<UiElement, 2 * kEntries> kEntryElements = {{
    {UI_ELEM_BUTTON, kEntryX[0], kEntryY, &kEntryButtons[0]},
    {UI_ELEM_BUTTON, kEntryX[1], kEntryY, &kEntryButtons[1]},
    {UI_ELEM_BUTTON, kEntryX[2], kEntryY, &kEntryButtons[2]},
    {UI_ELEM_STATIC_TEXT, caption_x(0), kCaptionY, &g_entry_captions[0]},
    {UI_ELEM_STATIC_TEXT, caption_x(1), kCaptionY, &g_entry_captions[1]},
    {UI_ELEM_STATIC_TEXT, caption_x(2), kCaptionY, &g_entry_captions[2]},
}};
// Parallel to kEntryElements; the captions have no state record and take null.
std::array<void*, 2 * kEntries> g_entry_runtime = {&g_entries[0], &g_entries[1], &g_entries[2],
                                                    nullptr,      nullptr,      nullptr};
const UiScreenLayout kDateTimeLayout{SCREEN_DATE_TIME, kEntryElements.size(), kEntryElements.data(),
                                     g_entry_runtime.data(), nullptr};

// Longer captions of some languages take a smaller font rather than be cut.
void date_time_enter()
{
    // Starts from the 24 point font on every entry rather than from the current one, so a caption
    // that was shrunk for one language gets its full size back in another.
    for (UiTextDesc& c : g_entry_captions) {
        c.font = UI_FontToFit(UI_GetText(static_cast<std::uint16_t>(c.text_id)), kCaptionWidth, &GUI_Font24);
    }
}

// ---- DST SETUP (75) and DST (76) -----------------------------------------------------

constexpr std::uint16_t kTextDst = 98;  // "DAYLIGHT SAVING TIME"
constexpr std::uint8_t kModeOnOff = 0;
constexpr std::uint8_t kModeSettings = 1;
constexpr std::uint8_t kPopupDstOnOff = 22;
constexpr std::uint8_t kSettingDstOnOff = 10;
constexpr std::uint8_t kSettingStartMonth = 11;
constexpr std::uint8_t kSettingStartSunday = 12;
constexpr std::uint8_t kSettingEndMonth = 13;
constexpr std::uint8_t kSettingEndSunday = 14;
constexpr std::uint8_t kPurposeStartMonth = 37;
constexpr std::uint8_t kPurposeStartSunday = 38;
constexpr std::uint8_t kPurposeEndMonth = 39;
constexpr std::uint8_t kPurposeEndSunday = 40;
constexpr std::uint8_t kFifthSunday = 5;
constexpr std::uint8_t kFourthSunday = 4;
constexpr std::size_t kEntryDigits = 9;
constexpr std::int16_t kRowWidth = 560;
constexpr std::int16_t kRowHeight = 60;
constexpr int kFirstRowY = 100;
constexpr int kRowPitch = 70;

// Selects which half of the DST screen is shown: the on/off buttons or the four rows. setup_exit()
// sets it while leaving screen 75, and show_dst_choice() reads it when screen 76 is entered.
std::uint8_t g_enable_mode = kModeOnOff;

constexpr UiRowDesc menu_row(std::uint32_t text, UiRowTextCallback value = nullptr)
{
    return gSetting_Row(text, kRowWidth, kRowHeight, value);
}

std::array<UiRowDesc, 2> g_setup_rows = {menu_row(137), menu_row(138)};
// Both rows lead to the same screen, so the target alone cannot tell them apart; setup_exit() does
// that by the widget.
std::array<UiElementState, 2> g_setup_states = {{
    {0, nullptr, SCREEN_DST_SETUP, SCREEN_DST_ENABLE, 0, DST_ON_OFF_ROW_ID},
    {0, nullptr, SCREEN_DST_SETUP, SCREEN_DST_ENABLE, 0, DST_SETTINGS_ROW_ID},
}};
const std::array<UiElement, 2> kSetupElements = {{
    {UI_ELEM_MENU_ROW, 0, kFirstRowY, &g_setup_rows[0]},
    {UI_ELEM_MENU_ROW, 0, kFirstRowY + kRowPitch, &g_setup_rows[1]},
}};
std::array<void*, 2> g_setup_runtime = {&g_setup_states[0], &g_setup_states[1]};
const UiScreenLayout kSetupLayout{SCREEN_DST_SETUP, kSetupElements.size(), kSetupElements.data(),
                                  g_setup_runtime.data(), nullptr};

struct DstRow {
    int id;
    std::uint16_t text;
    ParamId parameter;
    std::uint8_t purpose;
};
// Ties each row to its parameter and keypad purpose. dst_value() looks a row up by text id and the
// event handler by row id, so both must be unique in this table, and the text ids must match those
// in g_dst_rows.
constexpr std::array<DstRow, 4> kDstRows = {{
    {DST_START_MONTH_ROW_ID, 140, DST_START_MONTH, kPurposeStartMonth},
    {DST_START_SUNDAY_ROW_ID, 141, DST_START_SUNDAY, kPurposeStartSunday},
    {DST_END_MONTH_ROW_ID, 135, DST_END_MONTH, kPurposeEndMonth},
    {DST_END_SUNDAY_ROW_ID, 136, DST_END_SUNDAY, kPurposeEndSunday},
}};

// One buffer for all four rows: a returned text is valid only until the next call of dst_value().
std::array<char, 12> g_row_value{};
const char* dst_value(std::int32_t, std::uint32_t text_id, std::uint32_t)
{
    // A text id that is not in the table yields an empty value rather than that of the row asked
    // before.
    g_row_value[0] = '\0';
    for (const DstRow& r : kDstRows) {
        if (r.text == text_id) {
            std::snprintf(g_row_value.data(), g_row_value.size(), "%d", static_cast<int>(NVM_paramGetValue(r.parameter)));
        }
    }
    return g_row_value.data();
}

// Filled by show_dst_choice() on entry, as the look depends on the stored choice.
std::array<UiButtonDesc, 2> g_on_off{};
std::array<UiRowDesc, 4> g_dst_rows = {menu_row(140, dst_value), menu_row(141, dst_value), menu_row(135, dst_value),
                                       menu_row(136, dst_value)};
void dst_on_off(std::uint32_t value, std::uintptr_t, std::uint32_t);
// The buttons pass 1 or 0 to dst_on_off(). The rows have no callback; their touches arrive in
// gEvDstEnableHandler() as row events.
std::array<UiElementState, 6> g_dst_states = {{
    {0, dst_on_off, SCREEN_DST_ENABLE, 1, 0, DST_ON_ID},
    {0, dst_on_off, SCREEN_DST_ENABLE, 0, 0, DST_OFF_ID},
    {0, nullptr, SCREEN_DST_ENABLE, 0, UI_FLAG_ROW_EVENT, DST_START_MONTH_ROW_ID},
    {0, nullptr, SCREEN_DST_ENABLE, 0, UI_FLAG_ROW_EVENT, DST_START_SUNDAY_ROW_ID},
    {0, nullptr, SCREEN_DST_ENABLE, 0, UI_FLAG_ROW_EVENT, DST_END_MONTH_ROW_ID},
    {0, nullptr, SCREEN_DST_ENABLE, 0, UI_FLAG_ROW_EVENT, DST_END_SUNDAY_ROW_ID},
}};
const std::array<UiElement, 6> kDstElements = {{
    {UI_ELEM_BUTTON, SETTING_ON_X, SETTING_ON_OFF_Y, &g_on_off[0]},
    {UI_ELEM_BUTTON, SETTING_OFF_X, SETTING_ON_OFF_Y, &g_on_off[1]},
    {UI_ELEM_MENU_ROW, 0, kFirstRowY, &g_dst_rows[0]},
    {UI_ELEM_MENU_ROW, 0, kFirstRowY + kRowPitch, &g_dst_rows[1]},
    {UI_ELEM_MENU_ROW, 0, kFirstRowY + 2 * kRowPitch, &g_dst_rows[2]},
    {UI_ELEM_MENU_ROW, 0, kFirstRowY + 3 * kRowPitch, &g_dst_rows[3]},
}};
std::array<void*, 6> g_dst_runtime = {&g_dst_states[0], &g_dst_states[1], &g_dst_states[2],
                                      &g_dst_states[3], &g_dst_states[4], &g_dst_states[5]};
// One entry for each element of kDstElements, in the same order: two buttons, then four rows.
// Non-zero hides the element.
std::array<std::uint32_t, 6> g_dst_hidden{};
const UiScreenLayout kDstLayout{SCREEN_DST_ENABLE, kDstElements.size(), kDstElements.data(), g_dst_runtime.data(),
                                g_dst_hidden.data()};

// Prepares screen 76 on entry: builds both buttons, marks the stored choice and hides the part
// that the mode does not show.
void show_dst_choice()
{
    const std::uint32_t on = NVM_paramGetValue(DST_ON_OFF);
    for (std::size_t i = 0; i < 2; ++i) {
        // Built anew each time, so a mark from an earlier visit does not remain.
        g_on_off[i] = gCommon_OnOffButton(static_cast<int>(i));
        g_on_off[i].flags |= UI_BTN_ALWAYS_CLICKABLE | UI_BTN_COLOURED_FACE;
    }
    // A stored value other than 0 or 1 leaves both buttons unmarked.
    if (on <= 1) {
        gSetting_MarkChoice(g_on_off[0], on == 1);
        gSetting_MarkChoice(g_on_off[1], on == 0);
    }
    const bool settings = g_enable_mode == kModeSettings;
    // Hidden when "is a button" equals "settings mode". In settings mode i = 0 and 1 give true ==
    // true and are hidden, while rows 2 to 5 stay; in on/off mode the rows give false == false and
    // are hidden instead.
    for (std::size_t i = 0; i < g_dst_hidden.size(); ++i) g_dst_hidden[i] = (i < 2) == settings ? 1 : 0;
}

// Takes a press of ON (1) or OFF (0). The marks are changed directly, since show_dst_choice() runs
// only on entry, and the choice is then stored with its notice.
void dst_on_off(std::uint32_t value, std::uintptr_t, std::uint32_t)
{
    const auto on = static_cast<std::int8_t>(value);
    gSetting_MarkChoice(g_on_off[0], on == 1);
    gSetting_MarkChoice(g_on_off[1], on == 0);
    UI_InvalidateScreen();
    UI_ShowPopup(SCREEN_DST_ENABLE, kPopupDstOnOff);
    NVM_paramSetNotify8(DST_ON_OFF, &on, kSettingDstOnOff);
    NVM_paramSetValue(DST_SEND_PENDING, 1);
}

// The settings row can be used only while daylight saving is on.
void setup_enter() { g_setup_rows[1].disabled = NVM_paramGetValue(DST_ON_OFF) == 0 ? 1 : 0; }

// The row that leaves the screen chooses what screen 76 shows.
void setup_exit()
{
    const WM_HWIN row = UI_GetClickedMenuRow();
    // Left by something other than a row: the mode stays. Handles of rows without a widget are 0
    // as well, so without this test they would match.
    if (row == 0) return;
    if (row == g_setup_states[0].widget) g_enable_mode = kModeOnOff;
    if (row == g_setup_states[1].widget) g_enable_mode = kModeSettings;
}

void dst_exit() { UI_PasscodeKeypadClose(); }

// The full year from the clock, which itself counts from DATE_YEAR_FIRST.
std::uint16_t clock_year()
{
    ClockDate today{};
    RTC_dateGet(RTC_getAO(), &today);
    return static_cast<std::uint16_t>(DATE_YEAR_FIRST + today.year);
}

std::uint8_t stored(ParamId id) { return static_cast<std::uint8_t>(NVM_paramGetValue(id)); }

// Takes the parameter id of the month, not a month number, and checks against the month stored at
// that moment.
bool sunday_fits(std::uint32_t sunday, ParamId month)
{
    // Every month has four Sundays: the first falls on day 7 at the latest, so the fourth is day
    // 28 or earlier.
    if (sunday >= 1 && sunday <= kFourthSunday) return true;
    // A fifth Sunday depends on the year too; the clock's current year decides.
    return sunday == kFifthSunday && gDST_HasFifthSunday(stored(month), clock_year()) != 0;
}

// A month change pulls a fifth Sunday back when the new month has none.
void pull_back_sunday(std::uint32_t month, ParamId sunday, std::uint8_t setting)
{
    // Checks the new month passed in, because the stored one is still the old month at this point.
    if (NVM_paramGetValue(sunday) == kFifthSunday &&
        gDST_HasFifthSunday(static_cast<std::uint8_t>(month), clock_year()) == 0) {
        gSetting_Store8(sunday, kFourthSunday, setting);
    }
}

// One end of the daylight-saving period: its month and its Sunday of the
// month, each with the setting notice its change sends.
struct DstEnd {
    ParamId month;
    std::uint8_t month_setting;
    ParamId sunday;
    std::uint8_t sunday_setting;
};
// The two ends differ only in their parameters and notices, so set_month() and set_sunday() serve
// both.
constexpr DstEnd kDstStart{DST_START_MONTH, kSettingStartMonth, DST_START_SUNDAY, kSettingStartSunday};
constexpr DstEnd kDstEnd{DST_END_MONTH, kSettingEndMonth, DST_END_SUNDAY, kSettingEndSunday};

// `in_order`: the month keeps the start before the end.
bool set_month(const DstEnd& end, std::uint32_t v, bool in_order)
{
    // Tested before anything is written, so a refused month changes neither the month nor its
    // Sunday.
    if (v < 1 || v > kLastMonth || !in_order) return false;
    // The Sunday is corrected first, so the new month is not stored beside a fifth Sunday it lacks
    // this year.
    pull_back_sunday(v, end.sunday, end.sunday_setting);
    gSetting_Store8(end.month, v, end.month_setting);
    return true;
}

bool set_sunday(const DstEnd& end, std::uint32_t v)
{
    if (!sunday_fits(v, end.month)) return false;
    gSetting_Store8(end.sunday, v, end.sunday_setting);
    return true;
}

// Sends an entry to the month or Sunday it belongs to. The start month must stay strictly below
// the end month, each compared with the stored other end. Moving a period from 3-5 to 8-10
// therefore has to begin with the end month: a start of 8 is refused while the end is still 5.
bool dst_check(std::uint8_t purpose, std::uint32_t v)
{
    switch (purpose) {
    case kPurposeStartMonth:
        return set_month(kDstStart, v, v < NVM_paramGetValue(DST_END_MONTH));
    case kPurposeStartSunday:
        return set_sunday(kDstStart, v);
    case kPurposeEndMonth:
        return set_month(kDstEnd, v, v > NVM_paramGetValue(DST_START_MONTH));
    case kPurposeEndSunday:
        return set_sunday(kDstEnd, v);
    default:
        return false;
    }
}

}  // namespace

// ---- shared date functions -----------------------------------------------------------------

RtcTimeDate* gDate_GetCurrentDateTime(RtcTimeDate* record)
{
    // A null record is handed back without reading the clock; otherwise the caller's own record is
    // filled and returned.
    if (record != nullptr) RTC_dateTimeGet(RTC_getAO(), record);
    return record;
}

std::uint32_t gDate_GetCurrentDate()
{
    ClockDate today{};
    RTC_dateGet(RTC_getAO(), &today);
    return rtc_pack_date(today.day, today.month, today.year);
}

std::uint16_t gDate_DaysBeforeMonth(std::uint8_t month, std::uint16_t year)
{
    // Takes a full year such as 2024. The subtraction is unsigned, so a year below RTC_YEAR_BASE
    // would wrap to a huge number.
    return rtc_days_before_month(month, static_cast<unsigned>(year) - RTC_YEAR_BASE);
}

std::uint8_t gDST_HasFifthSunday(std::uint8_t month, std::uint16_t year)
{
    // An invalid month counts as having no fifth Sunday, so callers need no check of their own.
    if (month < 1 || month > kLastMonth) return 0;
    const unsigned first_sunday = rtc_first_sunday(gDST_WeekdayOfFirst(month, year));
    // The fifth Sunday is 28 days after the first. In a month starting on a Friday the first
    // Sunday is day 3, so the fifth would be day 31: it exists in a month of 31 days but not in
    // one of 30.
    const unsigned fifth_sunday = first_sunday + 4U * kDaysPerWeek;
    return fifth_sunday <= rtc_month_length(month, static_cast<unsigned>(year) - RTC_YEAR_BASE) ? 1 : 0;
}

// Entry point for the keypad values of the four DST rows. Returns 1 only when the value passed its
// check and was stored.
std::uint8_t gDST_SetFromKeypad(std::uint8_t purpose, std::uint8_t value, const char* entry)
{
    // The four purposes are consecutive, 37 to 40, so a range test is enough; anything else leaves
    // without touching a parameter.
    if (purpose < kPurposeStartMonth || purpose > kPurposeEndSunday) return 0;
    std::uint32_t v = value;
    // The typed text, when there is one, replaces the byte value. A byte cannot hold more than
    // 255, and 257 would become 1 and pass as a month, while the parsed text keeps 257 and is
    // refused. Text that does not parse is refused as well.
    const bool given = entry == nullptr || gSetting_ParseDigits(entry, kEntryDigits, v);
    const bool accepted = given && dst_check(purpose, v);
    NVM_paramSetValue(DST_SEND_PENDING, 1);
    return accepted ? 1 : 0;
}

std::uint8_t gDST_GetEnableMode() { return g_enable_mode; }
// Any mode other than the settings one becomes on/off, so the variable holds one of two values.
void gDST_SetEnableMode(std::uint8_t mode) { g_enable_mode = mode == kModeSettings ? kModeSettings : kModeOnOff; }

// ---- screen handlers ----------------------------------------------------------------------

int gEvDateTimeHandler(std::size_t, const UiEvent* event)
{
    static const SettingScreen screen{kTextDateTime, &kDateTimeLayout, date_time_enter};
    return gSetting_ScreenEvent(screen, event);
}

int gEvDstSetupHandler(std::size_t, const UiEvent* event)
{
    // setup_exit must stay in the exit place: the clicked row is read there, before screen 76 is
    // entered and uses the mode.
    static const SettingScreen screen{kTextDst, &kSetupLayout, setup_enter, nullptr, setup_exit};
    return gSetting_ScreenEvent(screen, event);
}

int gEvDstEnableHandler(std::size_t, const UiEvent* event)
{
    // Row touches are taken here and go no further; all other events follow the shared screen
    // handling below.
    if (event != nullptr && event->code == UI_EVT_ROW_SELECTED) {
        const auto* row = UI_EventArgAs<const UiRowSelection>(*event);
        for (const DstRow& r : kDstRows) {
            // A missing selection or an unknown id opens no keypad. The purpose handed over is the
            // one gDST_SetFromKeypad() later expects with the value.
            if (row != nullptr && static_cast<int>(row->id) == r.id) {
                gSetting_OpenKeypad(static_cast<std::int8_t>(r.purpose), SCREEN_DST_ENABLE);
            }
        }
        return 0;
    }
    static const SettingScreen screen{kTextDst, &kDstLayout, show_dst_choice, nullptr, dst_exit};
    return gSetting_ScreenEvent(screen, event);
}

// Returns the date and time screens to their starting state. Widget handles are only forgotten,
// not deleted, and stored parameters are not touched.
void gDateTime_Reset()
{
    gTime_Reset();
    gDate_Reset();
    g_enable_mode = kModeOnOff;
    // Listed by address because the loop writes through the pointers; copies would leave the real
    // handles set.
    for (UiElementState* s : {&g_entries[0], &g_entries[1], &g_entries[2], &g_setup_states[0], &g_setup_states[1]})
        s->widget = 0;
    for (UiElementState& s : g_dst_states) s.widget = 0;
}
