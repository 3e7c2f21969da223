/*
 * Runs the three-page hub of picture buttons, the confirmation that clears the daily filter
 * statistics and three statistics screens, and supplies the shared time and version texts. On
 * entry the hub rebuilds its layout from one button table and the current page. A press or release
 * finds its button by widget id and prepares the target screen before the layout handles the
 * event. A reset button leaves a purpose code with UI_PasscodeRequest, which the confirmation
 * reads back. The statistics screens get each cell from a function of row and vat that reads the
 * parameters on every call and prints into buffers shared by the three screens.
 */
#include "screens/settings/information/information.h"

#include "can/can_send.h"
#include "gui/fonts.h"
#include "params/histories.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/bounded_string.h"
#include "platform/byte_order.h"
#include "platform/install_root.h"
#include "platform/rtc.h"
#include "platform/unique_fd.h"
#include "screens/cook/recipes/menu_product.h"
#include "screens/settings/information/filter_stats.h"
#include "screens/settings/information/oil_life.h"
#include "screens/settings/information/oil_stats.h"
#include "screens/settings/information/report_card.h"
#include "screens/settings/information/software_version.h"
#include "screens/settings/information/stats_screen.h"
#include "screens/settings/information/tpm_stats.h"
#include "screens/settings/settings_images.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "screens/settings/widgets/time_of_day.h"
#include "ui/gui_app.h"
#include "ui/keyboard.h"
#include "ui/keypad_entry.h"
#include "ui/picture_button.h"
#include "ui/screen_convention.h"
#include "ui/screen_router.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"
#include "ui/ui_utils.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>

namespace {

// ---- the hub ---------------------------------------------------------------------

constexpr std::uint16_t kTextStatistics = 283;
constexpr std::uint16_t kTextGeneral = 282;
// The purpose codes leave this file through UI_PasscodeRequest. The confirmation tests for 79, and
// the reset-done screen looks up 5, 45 and 79 in its own table, so a changed code must be changed
// there too.
constexpr std::int8_t kPurposeUsageReset = 5;
constexpr std::int8_t kPurposeFreshOilReset = 45;
constexpr std::int8_t kPurposeFilterReset = 79;
constexpr std::size_t kHubPages = 3;

// The work a button needs besides opening its target; hub_extra() carries it out.
enum class Extra : std::uint8_t {
    None, DailyStats, OilStats, FilterDays, ReportCard, TpmStats, SoftwareVersion, LifeStats, LastLoad,
    PurposeFilterReset, PurposeFreshOilReset, PurposeUsageReset,
};

// One button of the hub. Events are matched by id and the search stops at the first match, so each
// id may occur only once in the table.
struct HubButton {
    std::uint8_t page;  // 0..2
    std::uint8_t place; // 0..5: three a row, two rows
    std::uint16_t caption;
    int id;
    ScreenId target;
    Extra extra;
    // Adds UI_OPT_KEYPAD to the button; set for the three resets.
    bool padlock;
    const GUI_BITMAP* picture;
};

// SCREEN_RESET_VAT_SELECT takes USAGE RESET's place on a split fryer.
const std::array<HubButton, 14> kHub = {{
    {0, 0, 1152, 3141, SCREEN_DAILY_STATISTICS, Extra::DailyStats, false, &bmInfoDaily},
    {0, 1, 1088, 2648, SCREEN_OIL_STATISTICS, Extra::OilStats, false, &bmInfoOil},
    {0, 2, 224, 2653, SCREEN_FILTER_STATISTICS_DAY, Extra::FilterDays, false, &bmInfoFilter},
    {0, 3, 711, 2981, SCREEN_REPORT_CARD, Extra::ReportCard, false, &bmInfoReport},
    {0, 4, 1101, 2985, SCREEN_TPM_STATISTICS, Extra::TpmStats, false, &bmInfoTpm},
    {0, 5, 1060, 3119, SCREEN_RESET_CONFIRM, Extra::PurposeFilterReset, true, &bmInfoFilterReset},
    {1, 0, 1099, 2868, SCREEN_FRESH_OIL, Extra::None, false, &bmInfoFreshOil},
    {1, 1, 538, 2657, SCREEN_SOFTWARE_VERSION_INIT, Extra::SoftwareVersion, false, &bmInfoVersion},
    {1, 2, 578, 2649, SCREEN_USAGE_COUNTER, Extra::None, false, &bmInfoUsage},
    {1, 3, 444, 2654, SCREEN_RECOVERY_STATISTICS, Extra::None, false, &bmInfoRecovery},
    {1, 4, 628, 2869, SCREEN_USAGE_RESET_DONE, Extra::PurposeFreshOilReset, true, &bmInfoFreshOilReset},
    {1, 5, 1042, 2655, SCREEN_USAGE_RESET_DONE, Extra::PurposeUsageReset, true, &bmInfoUsageReset},
    {2, 0, 331, 2651, SCREEN_LIFE_STATISTICS, Extra::LifeStats, false, &bmInfoLife},
    {2, 1, 1100, 2650, SCREEN_LAST_LOAD, Extra::LastLoad, false, &bmInfoLastLoad},
}};

// Columns are 230 apart and captions 220 wide, so neighbouring captions keep a gap of 10.
constexpr std::array<int, 3> kHubColumnX = {95, 325, 555};
// The upper row's picture, gap and caption end at 76 + 110 + 2 + 50 = 238, just above the lower
// row at 240. A taller picture or caption would overlap it.
constexpr std::array<int, 2> kHubRowY = {76, 240};
constexpr int kPicture = 110;
constexpr int kCaptionWidth = 220;
constexpr int kCaptionHeight = 50;
constexpr int kCaptionGap = 2;

std::size_t g_hub_page = 0;
// The layout is given the addresses of these entries, so they must outlive hub_build(). Index i
// belongs to row i of kHub in all three arrays.
std::array<UiButtonDesc, kHub.size()> g_hub_buttons{};
std::array<UiElementState, kHub.size()> g_hub_states{};
std::array<UiTextDesc, kHub.size()> g_hub_captions{};

PagedLayout& hub_layout()
{
    static PagedLayout layout{SCREEN_INFORMATION};
    return layout;
}

// Refills the layout for g_hub_page. It must run again whenever the page or the vat type may have
// changed, which is why each entry calls it. Buttons of the other pages are added too, marked as
// not shown.
void hub_build()
{
    const bool split = UI_IsFullVat() == 0;
    PagedLayout& layout = hub_layout();
    layout.clear();
    for (std::size_t i = 0; i < kHub.size(); ++i) {
        const HubButton& b = kHub[i];
        const bool shown = b.page == g_hub_page;
        // Place 4 gives column 4 % 3 = 1 and row 4 / 3 = 1, so the picture is at 325, 240.
        const int x = kHubColumnX[b.place % 3];
        const int y = kHubRowY[b.place / 3];
        ScreenId target = b.target;
        // A split fryer must first be asked which vat to reset; a full vat goes straight to the
        // reset-done screen.
        if (b.extra == Extra::PurposeUsageReset && split) target = SCREEN_RESET_VAT_SELECT;
        g_hub_buttons[i] = gSetting_MenuPictureButton(*b.picture, *b.picture, b.padlock ? UI_OPT_KEYPAD : 0);
        // The widget is carried over from the old state, since a rebuild would otherwise lose the
        // link to a widget already recorded there.
        g_hub_states[i] = UiElementState{g_hub_states[i].widget, nullptr, SCREEN_INFORMATION, target, 0,
                                         static_cast<std::uint32_t>(b.id)};
        layout.add(UiElement{UI_ELEM_BUTTON, x, y, &g_hub_buttons[i]}, &g_hub_states[i], shown);
        const char* caption = UI_GetText(b.caption);
        // The font depends on the caption's current text and the width, so it is chosen again on
        // each build.
        g_hub_captions[i] = UiTextDesc{kCaptionWidth, kCaptionHeight, UI_FontToFit(caption, kCaptionWidth, &GUI_Font20),
                                       nullptr, nullptr, b.caption, GUI_BLACK, GUI_TA_HCENTER | GUI_TA_TOP};
        // The caption is wider than the picture and centred under it: for a picture at x = 325 it
        // starts at 325 + (110 - 220) / 2 = 270.
        layout.add(UiElement{UI_ELEM_STATIC_TEXT, x + (kPicture - kCaptionWidth) / 2, y + kPicture + kCaptionGap,
                             &g_hub_captions[i]},
                   nullptr, shown);
    }
    // The first page gets only the next key, the middle page both and the last page only the
    // previous key.
    layout.addPageKeys(g_hub_page > 0, g_hub_page + 1 < kHubPages);
}

// A button's extra action, on its press and again on its release (the
// gateway data request on the press only).
void hub_extra(int id, bool press)
{
    // An id that is not in the table, such as a page key, matches no row and does nothing here.
    for (const HubButton& b : kHub) {
        if (b.id != id) continue;
        switch (b.extra) {
        case Extra::None: break;
        case Extra::DailyStats: gFilterStatsDaily_Init(); break;
        case Extra::OilStats: gOilStats_Init(); break;
        case Extra::FilterDays: gFilterStatsDay_Init(); break;
        case Extra::ReportCard: gReportCard_Init(); break;
        case Extra::TpmStats: gTpmStats_Prepare(); break;
        case Extra::SoftwareVersion:
            if (press) CAN_Send_Gateway_Data_Request();
            gSoftwareVersion_ResetPage();
            break;
        case Extra::LifeStats: gLifeStats_Init(); break;
        case Extra::LastLoad: gLastLoad_Init(); break;
        // The second argument 1 hands over a new purpose; the calls with 0, 0 elsewhere read the
        // purpose back.
        case Extra::PurposeFilterReset: UI_PasscodeRequest(kPurposeFilterReset, 1); break;
        case Extra::PurposeFreshOilReset: UI_PasscodeRequest(kPurposeFreshOilReset, 1); break;
        case Extra::PurposeUsageReset: UI_PasscodeRequest(kPurposeUsageReset, 1); break;
        }
        return;
    }
}

// ---- FILTER RESET confirmation ----------------------------------------------------------

constexpr std::uint16_t kTextFilterReset = 1062;
constexpr std::uint16_t kTextConfirm = 69;
constexpr int kYesId = 3120;
constexpr int kNoId = 3121;

// The statistics are cleared only while the pending purpose is still the filter reset. The
// reset-done screen opens in either case and picks its message from the same purpose.
void confirm_yes(std::uint32_t, std::uintptr_t, std::uint32_t)
{
    if (UI_PasscodeRequest(0, 0) == kPurposeFilterReset) NVM_clearDailyFilterStats();
    UI_SwitchScreen(SCREEN_USAGE_RESET_DONE);
}

void confirm_no(std::uint32_t, std::uintptr_t, std::uint32_t) { UI_SwitchScreen(SCREEN_INFORMATION); }

UiButtonDesc choice_button(std::uint16_t text)
{
    return UI_TextButton(text, &GUI_Font32, UiButtonBox{240, 100, 224, 84}, UI_BTN_3D | UI_BTN_ALWAYS_CLICKABLE, 0);
}

std::array<UiButtonDesc, 2> g_confirm_buttons = {choice_button(606), choice_button(389)};
std::array<UiElementState, 2> g_confirm_states{};
const UiTextDesc kConfirmText{800, 50, &GUI_Font32, nullptr, nullptr, kTextConfirm, GUI_BLACK, GUI_TA_CENTER};
const std::array<UiElement, 3> kConfirmElements = {{
    {UI_ELEM_STATIC_TEXT, 0, 110, &kConfirmText},
    {UI_ELEM_BUTTON, 130, 210, &g_confirm_buttons[0]},
    {UI_ELEM_BUTTON, 430, 210, &g_confirm_buttons[1]},
}};
// Parallel to kConfirmElements: the text has no state, hence the null in front. The two must keep
// the same order.
std::array<void*, 3> g_confirm_runtime = {nullptr, &g_confirm_states[0], &g_confirm_states[1]};
const UiScreenLayout kConfirmLayout{SCREEN_RESET_CONFIRM, 3, kConfirmElements.data(), g_confirm_runtime.data(), nullptr};

// Fills in callbacks, targets and ids on every entry, because the states start out empty and
// gInformation_Reset() empties them again. The widgets are kept.
void confirm_enter()
{
    g_confirm_states[0] = UiElementState{g_confirm_states[0].widget, confirm_yes, SCREEN_RESET_CONFIRM,
                                         SCREEN_USAGE_RESET_DONE, 0, kYesId};
    g_confirm_states[1] = UiElementState{g_confirm_states[1].widget, confirm_no, SCREEN_RESET_CONFIRM,
                                         SCREEN_INFORMATION, 0, kNoId};
}

void confirm_exit()
{
    UI_KeyboardClose();
    // Clears the highlight bit alone and leaves the other flags, so that a key left highlighted
    // does not look pressed when the screen opens again.
    for (UiElementState& s : g_confirm_states) s.flags &= static_cast<std::uint8_t>(~UI_FLAG_HIGHLIGHT);
}

// Worked out for each event, so the title follows the purpose pending at that moment.
std::uint16_t confirm_title()
{
    return UI_PasscodeRequest(0, 0) == kPurposeFilterReset ? kTextFilterReset : kTextGeneral;
}

// ---- LAST LOAD, LIFE, USAGE --------------------------------------------------------------

StatsValueTexts g_values;
// A single buffer for all callers, so a text that must last is copied out, as the value functions
// do with g_values.print.
std::array<char, 16> g_min_sec{};
std::array<char, 16> g_bsp{};

// Paired parameters lie next to each other, left first: 315 is the left vat's and 316 the right's.
// Callers must have limited vat to 0 or 1, or the id runs into the next pair.
ParamId of_vat(ParamId left, std::uint8_t vat) { return static_cast<ParamId>(left + vat); }

// Takes the low 16 bits as a signed number, so a stored 0xFFFE reads as -2 and not as 65534.
std::int16_t param_i16(ParamId id) { return static_cast<std::int16_t>(NVM_paramGetValue(id)); }

// Converts the stored value to the display unit and adds that unit's text, so number and unit
// change together.
const char* temperature(std::uint8_t vat, ParamId left)
{
    return g_values.print(vat, "%d%s", static_cast<int>(GUI_App_ToDisplayTemp(param_i16(of_vat(left, vat)))),
                 gCommon_GetTempUnitText());
}

// A stored date and time {second, minute, hour, day, month, year, weekday}.
std::array<std::uint8_t, 7> stamp_of(ParamId id)
{
    // Starts as zeros and has room for all seven bytes that the parameter call writes.
    std::array<std::uint8_t, 7> s{};
    NVM_paramGet(id, s.data());
    return s;
}

std::uint32_t packed_time(const std::array<std::uint8_t, 7>& s)
{
    return rtc_pack_time(s[0], s[1], s[2]);
}

const char* date_and_time(std::uint8_t vat, ParamId id, bool seconds)
{
    const std::array<std::uint8_t, 7> s = stamp_of(id);
    char date[20];
    gStats_FormatDate(date, sizeof date, s[3], s[4], s[5]);
    // Without a date the time would stand alone and mislead, so the whole cell stays empty.
    if (date[0] == '\0') return "";
    return g_values.print(vat, "%s %s", date, gInfo_FormatTimeOfDay(packed_time(s), seconds ? 1 : 0));
}

const char* stored_text(std::uint8_t vat, ParamId id)
{
    std::array<char, 24> raw{};
    NVM_paramGet(id, raw.data());
    // The stored bytes may fill the buffer without a terminator; this ends the text before it is
    // copied.
    raw.back() = '\0';
    copy_cut_utf8(g_values.data(vat), g_values.size(), raw.data());
    return g_values.data(vat);
}

// The mask has one bit a row, with bit 0 for row 1: 0x00F is rows 1 to 4, 0x0F0 rows 5 to 8 and
// 0x300 rows 9 and 10. A new row needs its bit in one of the pages.
constexpr StatsPage kRows1To4{0x00F, false, true};
constexpr StatsPage kRows5To8{0x0F0, true, true};
constexpr StatsPage kRows9On{0x300, true, false};

const std::array<StatsRowSpec, 10> kLastLoadRows = {
    gStats_Row<gLastLoad_ValueText, 1>("1.", 325), gStats_Row<gLastLoad_ValueText, 2>("2.", 323),
    gStats_Row<gLastLoad_ValueText, 3>("3.", 1035), gStats_Row<gLastLoad_ValueText, 4>("4.", 322),
    gStats_Row<gLastLoad_ValueText, 5>("5.", 321), gStats_Row<gLastLoad_ValueText, 6>("6.", 1036),
    gStats_Row<gLastLoad_ValueText, 7>("7.", 1034), gStats_Row<gLastLoad_ValueText, 8>("8.", 424),
    gStats_Row<gLastLoad_ValueText, 9>("9.", 589), gStats_Row<gLastLoad_ValueText, 10>("10.", 697),
};
const std::array<StatsRowSpec, 9> kLifeRows = {
    gStats_RightRow<gLifeStats_ValueText, 1>("1.", 59), gStats_Row<gLifeStats_ValueText, 2>("2.", 607),
    gStats_Row<gLifeStats_ValueText, 3>("3.", 608), gStats_Row<gLifeStats_ValueText, 4>("4.", 1048),
    gStats_Row<gLifeStats_ValueText, 5>("5.", 554), gStats_Row<gLifeStats_ValueText, 6>("6.", 740),
    gStats_Row<gLifeStats_ValueText, 7>("7.", 742), gStats_RightRow<gLifeStats_ValueText, 8>("8.", 1332),
    gStats_Row<gLifeStats_ValueText, 9>("9.", 1248),
};
const std::array<StatsRowSpec, 4> kUsageRows = {
    gStats_Row<gUsage_ValueText, 1>("1.", 580), gStats_Row<gUsage_ValueText, 2>("2.", 555),
    gStats_Row<gUsage_ValueText, 3>("3.", 556), gStats_Row<gUsage_ValueText, 4>("4.", 557),
};

// Built on the first call and kept from then on, so its page survives between events. The two
// functions below work the same way.
StatsScreen& last_load_screen()
{
    static StatsScreen s{SCREEN_LAST_LOAD, 1033, kLastLoadRows, {kRows1To4, kRows5To8, kRows9On}};
    return s;
}
StatsScreen& life_screen()
{
    static StatsScreen s{SCREEN_LIFE_STATISTICS, 332, kLifeRows, {kRows1To4, kRows5To8, kRows9On}};
    return s;
}
StatsScreen& usage_screen()
{
    static StatsScreen s{SCREEN_USAGE_COUNTER, 579, kUsageRows, {kRows1To4}};
    return s;
}

// day_at is the byte where day, month and year begin: 0 for Commission_Date, 3 for a stamp that
// starts with its time of day.
const char* commission_date(std::uint8_t vat, ParamId id, std::size_t day_at)
{
    std::array<std::uint8_t, 7> d{};
    NVM_paramGet(id, d.data());
    // No month has a day 0, so it marks a date that was never stored.
    if (d[day_at] == 0) return STATS_NOT_COMPUTABLE;
    return gStats_FormatDate(g_values.data(vat), g_values.size(), d[day_at], d[day_at + 1], d[day_at + 2]);
}

}  // namespace

// ---- shared texts -----------------------------------------------------------------------------

const char* gInfo_FormatMinSec(std::uint32_t seconds)
{
    // The minutes wrap at 256: 125 seconds give "02:05", while 15360 seconds (256 minutes) give
    // "00:00" again.
    const unsigned minutes = (seconds / 60) & 0xFFU;
    std::snprintf(g_min_sec.data(), g_min_sec.size(), "%.2u:%.2u", minutes, static_cast<unsigned>(seconds % 60));
    return g_min_sec.data();
}

const char* gInfo_ReadBspVersion()
{
    constexpr std::size_t kMaxChars = 14;
    // Clearing all 16 bytes first, with at most 14 read, guarantees a terminator and leaves no
    // rest of an earlier, longer version.
    g_bsp.fill('\0');
    const UniqueFd fd{::open(root_path("/etc/version").c_str(), O_RDONLY | O_CLOEXEC)};
    if (fd.get() < 0) return g_bsp.data();
    std::size_t n = 0;
    // A read may return fewer bytes than asked for, so it repeats until 14 are in, the file ends
    // or an error occurs. What was read before an error is kept.
    while (n < kMaxChars) {
        const ssize_t got = ::read(fd.get(), &g_bsp[n], kMaxChars - n);
        if (got <= 0) break;
        n += static_cast<std::size_t>(got);
    }
    // The first line only, without its line end.
    g_bsp[std::strcspn(g_bsp.data(), "\r\n")] = '\0';
    return g_bsp.data();
}

// ---- the hub -------------------------------------------------------------------------------------

int gEvInformationHandler(std::size_t, const UiEvent* event)
{
    if (event == nullptr) return -1;
    switch (event->code) {
    case UI_EVT_ENTER:
    case UI_EVT_SWITCH_WITH_DATA:
        // The build must come before the layout handles the entry, so that the layout works with
        // the new page's elements.
        hub_build();
        break;
    case UI_EVT_PRESSED:
    case UI_EVT_RELEASED:
        // Prepares the target, for example setting its first page, before the layout may switch to
        // it.
        hub_extra(UI_EventWidgetId(event), event->code == UI_EVT_PRESSED);
        break;
    default:
        break;
    }
    const int result = hub_layout().handle(g_hub_page == 0 ? kTextStatistics : kTextGeneral, event);
    if (event->code != UI_EVT_EXIT) return result;
    // The page moves only on exit, after the layout has finished with the old one; the next entry
    // then builds the new page. The last widget used tells a page key from a real departure.
    const int last = hub_layout().takeLastWidget();
    if (last == STATS_NEXT_PAGE_ID) {
        g_hub_page = g_hub_page + 1 < kHubPages ? g_hub_page + 1 : g_hub_page;
    } else if (last == STATS_PREVIOUS_PAGE_ID) {
        g_hub_page = g_hub_page > 0 ? g_hub_page - 1 : 0;
    } else {
        // Left by anything but a page key, the hub opens on its first page next time.
        g_hub_page = 0;
    }
    return result;
}

void gInfo_ResetPage() { g_hub_page = 0; }
std::size_t gInfo_Page() { return g_hub_page; }

// ---- FILTER RESET confirmation ------------------------------------------------------------

int gEvResetConfirmHandler(std::size_t, const UiEvent* event)
{
    // The description is a temporary made for each event, unlike a static one, because its title
    // can change. It lasts until the call returns.
    return gSetting_ScreenEvent(SettingScreen{confirm_title(), &kConfirmLayout, confirm_enter, nullptr, confirm_exit},
                                event);
}

// ---- LAST LOAD, LIFE, USAGE ------------------------------------------------------------------------

const char* gLastLoad_ValueText(std::uint32_t row, std::uint8_t vat)
{
    // Keeps of_vat() within its pair and g_values within the two vats used here.
    if (vat > 1) return "";
    switch (row) {
    case 1: {
        // A product index beyond the library has no name of its own.
        const std::uint32_t product = NVM_paramGetValue(of_vat(315, vat));
        if (product >= 40) return STATS_NOT_AVAILABLE;
        const char* name = gMenuProduct_GetName(product);
        // A name that does not fit MENU_PRODUCT_NAME_SIZE together with its terminator is left out
        // instead of being shown cut.
        if (std::strlen(name) >= MENU_PRODUCT_NAME_SIZE) return "";
        copy_cut_utf8(g_values.data(vat), g_values.size(), name);
        return g_values.data(vat);
    }
    case 2: return date_and_time(vat, of_vat(317, vat), true);
    // Printed into the vat's own text, because the other vat's call reuses the buffer that
    // gInfo_FormatMinSec returns.
    case 3: return g_values.print(vat, "%s", gInfo_FormatMinSec(NVM_paramGetValue(of_vat(319, vat))));
    case 4: return g_values.print(vat, "%s", gInfo_FormatMinSec(NVM_paramGetValue(of_vat(321, vat))));
    case 5: return temperature(vat, 323);
    case 6: return temperature(vat, 325);
    case 7: {
        // temperature() can only show a stored parameter, so the mean of rows 5 and 6 is written
        // to 327 or 328 first. With 340 and 350 the sum is 690 and 345 is stored. Asking for this
        // text therefore changes the database.
        const auto sum = static_cast<std::uint16_t>(NVM_paramGetValue(of_vat(323, vat)) + NVM_paramGetValue(of_vat(325, vat)));
        NVM_paramSetValue(of_vat(327, vat), static_cast<std::uint16_t>(sum / 2));
        return temperature(vat, 327);
    }
    case 8: {
        const std::uint32_t cook = NVM_paramGetValue(of_vat(319, vat));
        float percent = 0.0F;
        // A cook time of zero would divide by zero, so the share stays 0.00. Otherwise 90 of 360
        // seconds give 25.00, and anything above 100 is held at 100.
        if (cook != 0) {
            percent = static_cast<float>(NVM_paramGetValue(of_vat(329, vat))) / static_cast<float>(cook) * 100.0F;
            if (percent > 100.0F) percent = 100.0F;
        }
        return g_values.print(vat, "%.2f", static_cast<double>(percent));
    }
    case 9: return temperature(vat, 331);
    case 10: return temperature(vat, 372);
    default: return "";
    }
}

const char* gLifeStats_ValueText(std::uint32_t row, std::uint8_t vat)
{
    if (vat > 1) return "";
    switch (row) {
    case 1: return commission_date(vat, Commission_Date, 0);
    case 2: return stored_text(vat, 10);
    case 3: return stored_text(vat, 11);
    // Whole units of 60 only, the rest is dropped: 7259 shows as 120.
    case 4: return g_values.print(vat, "%u", NVM_paramGetValue(of_vat(311, vat)) / 60);
    case 5: return g_values.print(vat, "%d", static_cast<std::int32_t>(NVM_paramGetValue(of_vat(313, vat))));
    case 6: return g_values.print(vat, "%u", NVM_paramGetValue(of_vat(276, vat)) / 60);
    case 7: {
        const std::uint32_t seconds = NVM_paramGetValue(of_vat(278, vat));
        // Formatted here and not by gInfo_FormatMinSec, so the minutes do not wrap at 256: 20000
        // seconds show as 333:20.
        return g_values.print(vat, "%02u:%02u", seconds / 60, seconds % 60);
    }
    case 8: return commission_date(vat, 509, 3);
    // This stamp is the same for both vats, and its date follows three bytes of time.
    case 9: return g_values.print(vat, "%s", gInfo_ReadBspVersion());
    default: return "";
    }
}

const char* gUsage_ValueText(std::uint32_t row, std::uint8_t vat)
{
    if (vat > 1) return "";
    switch (row) {
    case 1: {
        std::array<std::uint8_t, 3> commissioned{};
        NVM_paramGet(Commission_Date, commissioned.data());
        // Until a commissioning day is stored, dashes stand in for the date and time whatever
        // parameter 432 or 433 holds.
        if (commissioned[0] == 0) return "- -:- -:- - - -";
        return date_and_time(vat, of_vat(432, vat), false);
    }
    case 2: return g_values.print(vat, "%d", static_cast<std::int32_t>(NVM_paramGetValue(of_vat(307, vat))));
    case 3: return g_values.print(vat, "%d", static_cast<std::int32_t>(NVM_paramGetValue(of_vat(344, vat))));
    case 4: return g_values.print(vat, "%u", NVM_paramGetValue(of_vat(309, vat)) / 60);
    default: return "";
    }
}

int gEvLastLoadHandler(std::size_t, const UiEvent* event) { return last_load_screen().handle(event); }
int gEvLifeStatsHandler(std::size_t, const UiEvent* event) { return life_screen().handle(event); }
int gEvUsageCounterHandler(std::size_t, const UiEvent* event) { return usage_screen().handle(event); }
void gLastLoad_Init() { last_load_screen().setPage(0); }
void gLifeStats_Init() { life_screen().setPage(0); }
std::size_t gLastLoad_Page() { return last_load_screen().page(); }
std::size_t gLifeStats_Page() { return life_screen().page(); }

void gInformation_Reset()
{
    g_hub_page = 0;
    // Whole states can be emptied here because hub_build() and confirm_enter() fill them in on the
    // next entry.
    g_hub_states = {};
    hub_layout().forget();
    g_confirm_states = {};
    last_load_screen().reset();
    life_screen().reset();
    usage_screen().reset();
}
