/*
 * Shows the stored report card for today, yesterday or the week. Screen 94 lists the three
 * reports; when it is left through a row, load_clicked_report copies that report's figures into
 * g_values, and screen 95 draws its title, grade, date and boxes from there. Loading therefore has
 * to come before drawing, and a redraw shows the same loaded figures until another load. Texts are
 * formatted into static buffers, so a returned pointer holds until the same text is asked for
 * again.
 */
#include "screens/settings/information/report_card.h"

#include "control/clock/clock_ao.h"
#include "gui/fonts.h"
#include "params/daily_stats.h"
#include "platform/rtc.h"
#include "screens/settings/information/filter_stats.h"
#include "screens/settings/information/stats_screen.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "ui/screen_convention.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"
#include "ui/ui_utils.h"

#include <array>
#include <cstdio>

namespace {

constexpr std::uint8_t kVat = 1;  // the right vat, the only one of a full-vat fryer
constexpr std::uint8_t kToday = 0;
constexpr std::uint8_t kWeek = 2;

// Colours carry blue in the high byte and red in the low one: 0x261FCE is red CE, green 1F, blue
// 26.
constexpr GUI_COLOR kBand = 0x51453B;
constexpr GUI_COLOR kRed = 0x261FCE;
constexpr GUI_COLOR kGreen = 0x58A716;
constexpr GUI_COLOR kGrey = 0xC3C3C3;
constexpr GUI_COLOR kOutline = 0x46B4FC;
constexpr int kBoxRadius = 10;

constexpr std::uint8_t kFilteredEnough = 85;
constexpr std::uint8_t kWeekBusyEnough = 60;
constexpr std::uint8_t kOptimized = 65;

constexpr std::uint16_t kTextReportCard = 711;
constexpr std::array<std::uint16_t, 3> kReportTitles = {712, 713, 714};
constexpr std::uint16_t kTextFryerGrade = 720;
constexpr std::uint16_t kTextFilteringWhenPrompted = 718;
constexpr std::array<std::uint16_t, 3> kTextOqs = {716, 715, 724};  // by OQS state
constexpr std::uint16_t kTextUtilization = 722;
constexpr std::array<std::uint16_t, 4> kTextOil = {681, 741, 739, 726};  // by oil status
constexpr std::array<char, 5> kGrades = {'A', 'B', 'C', 'D', 'F'};

// The stored values of each report, by type; the week has no oil status.
using ReportReader = std::uint8_t (*)(std::uint8_t vat);
struct ReportReaders {
    ReportReader grade;
    ReportReader filter_percent;
    ReportReader utilization;
    ReportReader oil_status;
    ReportReader oqs_state;
};
// Indexed by report type, 0 today, 1 yesterday, 2 week; kReportTitles and the rows of screen 94
// keep the same order. A null reader marks a figure the report lacks and has to be tested before
// the call.
constexpr std::array<ReportReaders, 3> kReaders = {{
    {NVM_reportCardGradeToday, NVM_reportCardFilterPercentToday, NVM_reportCardUtilizationToday,
     NVM_reportCardOilStatusToday, NVM_reportCardOqsStateToday},
    {NVM_reportCardGradeYesterday, NVM_reportCardFilterPercentYesterday, NVM_reportCardUtilizationYesterday,
     NVM_reportCardOilStatusYesterday, NVM_reportCardOqsStateYesterday},
    {NVM_reportCardGradeWeek, NVM_reportCardFilterPercentWeek, NVM_reportCardUtilizationWeek, nullptr,
     NVM_reportCardOqsStateWeek},
}};

ReportCardValues g_values{};
std::array<char, 64> g_grade{};
std::array<char, 32> g_date{};
std::array<std::array<char, 64>, 4> g_titles{};
std::array<std::array<char, 48>, 4> g_box_values{};

struct Rect {
    int x0, y0, x1, y1;
};
constexpr Rect kBandRect{5, 80, 790, 130};
// Wider than the band's last 125 pixels: "WEEKEND:" and a date do not fit them.
constexpr Rect kDateRect{540, 85, 785, 125};
constexpr std::array<Rect, 4> kBoxes = {{{5, 150, 395, 250}, {400, 150, 790, 250}, {5, 255, 395, 355}, {400, 255, 790, 355}}};

// Here box is the index of the text buffers, one below the number gReportCard_Box takes. From 65
// percent the title gains OPTIMIZED and the value is the bare number; below that the prefix goes
// before the number and the value is left-aligned.
ReportCardBox utilization_box(std::size_t box, const char* prefix, GUI_COLOR colour)
{
    const std::uint8_t u = g_values.utilization;
    const bool optimized = u >= kOptimized;
    if (optimized) {
        std::snprintf(g_titles[box].data(), g_titles[box].size(), "%s OPTIMIZED", UI_GetText(kTextUtilization));
        std::snprintf(g_box_values[box].data(), g_box_values[box].size(), "%u%%", static_cast<unsigned>(u));
    } else {
        std::snprintf(g_titles[box].data(), g_titles[box].size(), "%s", UI_GetText(kTextUtilization));
        std::snprintf(g_box_values[box].data(), g_box_values[box].size(), "%s%u%%", prefix, static_cast<unsigned>(u));
    }
    return ReportCardBox{colour, g_titles[box].data(), g_box_values[box].data(), !optimized};
}

// ---- screen 94 ------------------------------------------------------------------------

constexpr std::array<int, 3> kRowIds = {2982, 2983, 2984};
std::array<UiRowDesc, 3> g_rows{};
std::array<UiElementState, 3> g_row_states{};
std::array<UiElement, 3> g_row_elements{};
std::array<void*, 3> g_row_runtime{};
UiScreenLayout g_choice_layout{SCREEN_REPORT_CARD, 3, g_row_elements.data(), g_row_runtime.data(), nullptr};

// Fills the arrays g_choice_layout points to, which are empty until this has run. The rows land at
// y 90, 170 and 250 and lead to the same screen, so the target alone does not tell which report
// was picked. Widget handles are carried over.
void build_choice()
{
    for (std::size_t i = 0; i < g_rows.size(); ++i) {
        g_rows[i] = gSetting_Row(kReportTitles[i], 600, 56);
        g_row_states[i] = UiElementState{g_row_states[i].widget, nullptr, SCREEN_REPORT_CARD,
                                         SCREEN_REPORT_CARD_REPORTS, 0, static_cast<std::uint32_t>(kRowIds[i])};
        g_row_elements[i] = UiElement{UI_ELEM_LIST_ROW, 60, 90 + 80 * static_cast<int>(i), &g_rows[i]};
        g_row_runtime[i] = &g_row_states[i];
    }
}

// Left through a row: that report's values. The row released last is
// known only until its widget goes.
void load_clicked_report()
{
    const WM_HWIN clicked = UI_GetClickedRow();
    for (std::size_t i = 0; i < g_row_states.size(); ++i) {
        // Without the test for 0, a row that has no widget would match when nothing was clicked.
        // With no match the loaded report stays.
        if (clicked != 0 && g_row_states[i].widget == clicked) gReportCard_Load(static_cast<std::uint8_t>(i));
    }
}

// ---- screen 95 --------------------------------------------------------------------------

void draw_box_text(const Rect& r, const ReportCardBox& b)
{
    // Two texts split the box at its middle: in a box from y 150 to 250 the title gets 160 to 200
    // and the value 200 to 240. A title alone gets the full height.
    const int mid = (r.y0 + r.y1) / 2;
    const int width = r.x1 - r.x0 - 20;
    const bool two = b.value != nullptr && b.value[0] != '\0';
    GUI_SetFont(UI_FontToFit(b.title, width, &GUI_Font26));
    const GUI_RECT title{r.x0 + 10, two ? r.y0 + 10 : r.y0, r.x1 - 10, two ? mid : r.y1};
    GUI_DispStringInRect(b.title, &title, GUI_TA_HCENTER | GUI_TA_VCENTER);
    if (!two) return;
    GUI_SetFont(UI_FontToFit(b.value, width, &GUI_Font30));
    const GUI_RECT value{r.x0 + 10, mid, r.x1 - 10, r.y1 - 10};
    GUI_DispStringInRect(b.value, &value, (b.left_aligned ? GUI_TA_LEFT : GUI_TA_HCENTER) | GUI_TA_VCENTER);
}

// The band and the boxes, below the title.
void draw_report(WM_HWIN)
{
    // Transparent mode keeps the band and box colours behind the letters.
    GUI_SetTextMode(GUI_TM_TRANS);
    GUI_SetColor(kBand);
    GUI_FillRect(kBandRect.x0, kBandRect.y0, kBandRect.x1, kBandRect.y1);
    GUI_SetColor(GUI_WHITE);
    GUI_SetFont(&GUI_Font30);
    const GUI_RECT grade{kBandRect.x0 + 10, kBandRect.y0, kDateRect.x0 - 10, kBandRect.y1};
    GUI_DispStringInRect(gReportCard_GradeText(), &grade, GUI_TA_LEFT | GUI_TA_VCENTER);
    const char* date = gReportCard_DateText();
    GUI_SetFont(UI_FontToFit(date, kDateRect.x1 - kDateRect.x0, &GUI_Font24));
    const GUI_RECT date_rect{kDateRect.x0, kDateRect.y0, kDateRect.x1, kDateRect.y1};
    GUI_DispStringInRect(date, &date_rect, GUI_TA_CENTER);
    for (std::uint32_t i = 0; i < kBoxes.size(); ++i) {
        // Boxes are numbered from 1. A null title means the report has no such box, as with the
        // week's fourth.
        const ReportCardBox b = gReportCard_Box(i + 1);
        if (b.title == nullptr) continue;
        const Rect& r = kBoxes[i];
        GUI_SetColor(b.colour);
        GUI_FillRoundedRect(r.x0, r.y0, r.x1, r.y1, kBoxRadius);
        GUI_SetColor(kOutline);
        GUI_DrawRoundedRect(r.x0, r.y0, r.x1, r.y1, kBoxRadius);
        GUI_SetColor(GUI_WHITE);
        draw_box_text(r, b);
    }
}

}  // namespace

// An unknown type leaves the loaded report alone. The figures are gathered in a fresh record, so
// the week's missing oil status is the default and not a leftover of the report before.
void gReportCard_Load(std::uint8_t type)
{
    if (type >= kReaders.size()) return;
    const ReportReaders& r = kReaders[type];
    ReportCardValues v{};
    v.type = type;
    v.grade = r.grade(kVat);
    v.filter_percent = r.filter_percent(kVat);
    v.utilization = r.utilization(kVat);
    if (r.oil_status != nullptr) v.oil_status = r.oil_status(kVat);
    v.oqs_state = r.oqs_state(kVat);
    g_values = v;
}

const ReportCardValues& gReportCard_Values() { return g_values; }

ReportCardBox gReportCard_Box(std::uint32_t box)
{
    const bool week = g_values.type == kWeek;
    switch (box) {
    case 1:
        std::snprintf(g_box_values[0].data(), g_box_values[0].size(), "%u%%", static_cast<unsigned>(g_values.filter_percent));
        return ReportCardBox{g_values.filter_percent < kFilteredEnough ? kRed : kGreen,
                             UI_GetText(kTextFilteringWhenPrompted), g_box_values[0].data(), false};
    case 2: {
        const std::uint8_t s = g_values.oqs_state;
        // State 1 is green and 0 red; from 2 up the box is grey with the third text, which also
        // keeps the index inside the table.
        const GUI_COLOR colour = s == 1 ? kGreen : (s == 0 ? kRed : kGrey);
        return ReportCardBox{colour, UI_GetText(kTextOqs[s < kTextOqs.size() ? s : 2]), "", false};
    }
    case 3:
        // The week shows utilization here instead of an oil status. Colour and wording have
        // separate limits: 62 percent is green, being at least 60, but still carries the prefix
        // used below 65.
        if (week) return utilization_box(2, "NOT OPTIMIZED   ", g_values.utilization < kWeekBusyEnough ? kRed : kGreen);
        {
            const std::uint8_t s = g_values.oil_status;
            // 0 and 1 are green and 2 is red; from 3 up the box is grey with the last text.
            const GUI_COLOR colour = s <= 1 ? kGreen : (s == 2 ? kRed : kGrey);
            return ReportCardBox{colour, UI_GetText(kTextOil[s < kTextOil.size() ? s : 3]), "", false};
        }
    case 4:
        if (week) return ReportCardBox{0, nullptr, nullptr, false};
        return utilization_box(3, " NOT OPTIMIZED    ", g_values.utilization < kOptimized ? kRed : kGreen);
    default:
        return ReportCardBox{0, nullptr, nullptr, false};
    }
}

const char* gReportCard_GradeText()
{
    const std::uint8_t g = g_values.grade;
    // Grades count from 1, so 3 picks C and 5 picks F; 0 or a number above 5 shows the label
    // without a letter.
    if (g >= 1 && g <= kGrades.size()) {
        std::snprintf(g_grade.data(), g_grade.size(), "%s '%c'", UI_GetText(kTextFryerGrade), kGrades[g - 1]);
    } else {
        std::snprintf(g_grade.data(), g_grade.size(), "%s", UI_GetText(kTextFryerGrade));
    }
    return g_grade.data();
}

// Worked out from the clock at each call, not kept with the loaded figures. Yesterday and the week
// both show the day before today.
const char* gReportCard_DateText()
{
    const ClockRecord now = RTC_now();
    std::uint32_t date = rtc_pack_date(now);
    if (g_values.type != kToday) date = gInfo_PreviousDay(date);
    char day[20];
    gStats_FormatDate(day, sizeof day, rtc_packed_day(date), rtc_packed_month(date), rtc_packed_year(date));
    // With no date to show, the week's prefix is left out as well.
    if (day[0] == '\0') {
        g_date[0] = '\0';
        return g_date.data();
    }
    std::snprintf(g_date.data(), g_date.size(), "%s%s", g_values.type == kWeek ? "WEEKEND:" : "", day);
    return g_date.data();
}

int gEvReportCardHandler(std::size_t, const UiEvent* event)
{
    static const SettingScreen screen{kTextReportCard, &g_choice_layout, build_choice, nullptr, load_clicked_report};
    return gSetting_ScreenEvent(screen, event);
}

// The screen description is built per call, as its title follows the loaded report.
int gEvReportCardReportsHandler(std::size_t, const UiEvent* event)
{
    const std::uint16_t title = kReportTitles[g_values.type < kReportTitles.size() ? g_values.type : 0];
    return gSetting_ScreenEvent(SettingScreen{title, nullptr, nullptr, draw_report}, event);
}

void gReportCard_Init() { build_choice(); }

void gReportCard_Reset()
{
    g_values = ReportCardValues{};
    // Cleared before the rebuild, since build_choice would carry the old handles over.
    g_row_states = {};
    build_choice();
}
