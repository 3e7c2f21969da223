/*
 * Shows dated TPM readings day by day on two pages, in three columns of five, with the oil life
 * above them for two of the OQS_ENABLE settings. gTpmStats_Prepare belongs before the screen
 * opens: it fixes the dates, the days since the cloud message and the first page. Entry then loads
 * the readings into the text buffers, and drawing only reads those buffers. The released page key
 * is kept in g_released, and leaving the screen turns g_page by it for the next entry.
 */
#include "screens/settings/information/tpm_stats.h"

#include "control/clock/clock_ao.h"
#include "gui/fonts.h"
#include "params/daily_stats.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/byte_order.h"
#include "platform/rtc.h"
#include "screens/settings/information/filter_stats.h"
#include "screens/settings/information/oil_life.h"
#include "screens/settings/widgets/setting_widgets.h"
#include "screens/settings/information/stats_screen.h"
#include "ui/screen_convention.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

constexpr std::size_t kTpmOffset = 34;  // the day's last reading, tenths
constexpr std::uint16_t kTitle = 822;
constexpr std::uint16_t kTextLife = 1139;
constexpr std::uint16_t kTextDays = 99;
constexpr std::uint16_t kTextUnavailable = 1140;
constexpr std::uint16_t kTextDate = 89;
constexpr std::uint16_t kTextTpm = 824;
constexpr std::uint32_t kVirtual = 2;
constexpr std::uint32_t kPredictive = 3;
constexpr std::size_t kColumns = 3;
constexpr std::size_t kRowsPerColumn = 5;
constexpr int kColumnWidth = 266;
constexpr int kLifeY = 78;
constexpr int kCaptionY = 126;  // below the page button
constexpr int kFirstCellY = 160;
constexpr int kCellPitch = 46;
constexpr int kLinesTop = 115;
constexpr int kLinesBottom = 395;
constexpr int kPageX = 730;
constexpr int kPageY = 70;
constexpr GUI_COLOR kRed = 0x0000FF;

std::array<std::array<char, 20>, TPM_STATS_DAYS> g_dates{};
// Eight characters hold the largest 16-bit reading, 65535, as "6553.5" with its terminator.
std::array<std::array<char, 8>, TPM_STATS_DAYS> g_tpm{};
std::array<char, 16> g_life{};
std::uint16_t g_report_days = 0;
std::size_t g_page = 0;
int g_released = 0;

std::array<UiButtonDesc, 2> g_page_desc = {gSetting_PageButton(false), gSetting_PageButton(true)};
std::array<UiElementState, 2> g_page_states = {{
    {0, nullptr, SCREEN_TPM_STATISTICS, SCREEN_TPM_STATISTICS, 0, STATS_PREVIOUS_PAGE_ID},
    {0, nullptr, SCREEN_TPM_STATISTICS, SCREEN_TPM_STATISTICS, 0, STATS_NEXT_PAGE_ID},
}};
const std::array<UiElement, 2> kElements = {{
    {UI_ELEM_BUTTON, kPageX, kPageY, &g_page_desc[0]},
    {UI_ELEM_BUTTON, kPageX, kPageY, &g_page_desc[1]},
}};
std::array<void*, 2> g_runtime = {&g_page_states[0], &g_page_states[1]};
std::array<std::uint32_t, 2> g_hidden{};
const UiScreenLayout kLayout{SCREEN_TPM_STATISTICS, 2, kElements.data(), g_runtime.data(), g_hidden.data()};

// A 0 shows the key and a 1 hides it: the first page offers only next, the second only previous.
// kLayout points at g_hidden, so it sees the change.
void apply_page()
{
    g_hidden[0] = g_page == 1 ? 0 : 1;
    g_hidden[1] = g_page == 0 ? 0 : 1;
}

void text_at(const char* text, int x, int y, int width, GUI_COLOR colour, int align = GUI_TA_LEFT)
{
    GUI_SetColor(colour);
    const GUI_RECT r{x, y, x + width - 1, y + 30};
    GUI_DispStringInRect(text, &r, align | GUI_TA_VCENTER);
}

// The oil life and the days' cells, between the title and the page keys.
void draw_cells(WM_HWIN)
{
    const UiSavedDrawState saved;
    GUI_SetTextMode(GUI_TM_TRANS);
    GUI_SetFont(&GUI_Font20);
    if (gTpmStats_LifeShown()) {
        text_at(UI_GetText(kTextLife), 20, kLifeY, 320, GUI_BLACK);
        // Only a count of 0 days shows the number; from 1 on the text for unavailable replaces it.
        if (g_report_days == 0) {
            text_at(g_life.data(), 340, kLifeY, 80, GUI_BLACK, GUI_TA_RIGHT);
            text_at(UI_GetText(kTextDays), 430, kLifeY, 120, GUI_BLACK);
        } else {
            text_at(UI_GetText(kTextUnavailable), 340, kLifeY, 300, GUI_BLACK);
        }
    }
    GUI_SetColor(GUI_BLACK);
    for (std::size_t c = 1; c < kColumns; ++c)
        GUI_DrawVLine(static_cast<int>(c) * kColumnWidth, kLinesTop, kLinesBottom);
    for (std::size_t c = 0; c < kColumns; ++c) {
        const int x = static_cast<int>(c) * kColumnWidth;
        text_at(UI_GetText(kTextDate), x + 40, kCaptionY, 140, GUI_BLACK);
        text_at(UI_GetText(kTextTpm), x + 180, kCaptionY, 80, GUI_BLACK);
    }
    for (std::size_t k = 0; k < TPM_STATS_PER_PAGE; ++k) {
        // Cells fill one column before the next: k = 7 is column 1, row 2, at x 266 and y 160 + 2
        // * 46 = 252. Days count from 1, today first, and run on across the pages.
        const std::size_t day = g_page * TPM_STATS_PER_PAGE + k + 1;
        const int x = static_cast<int>(k / kRowsPerColumn) * kColumnWidth;
        const int y = kFirstCellY + static_cast<int>(k % kRowsPerColumn) * kCellPitch;
        char number[8];
        std::snprintf(number, sizeof number, "%u.", static_cast<unsigned>(day));
        text_at(number, x + 4, y, 36, GUI_BLACK);
        text_at(g_dates[day - 1].data(), x + 30, y, 150, GUI_BLACK);
        text_at(g_tpm[day - 1].data(), x + 180, y, 80, kRed);
    }
}

void load_cells()
{
    for (std::size_t i = 0; i < TPM_STATS_DAYS; ++i) {
        std::array<std::uint8_t, DAILY_STATS_SIZE> record{};
        NVM_paramGet(static_cast<ParamId>(DAILY_STATS_TODAY + i), record.data());
        const std::uint16_t tenths = get_le16(&record[kTpmOffset]);
        // A reading of 0 stands for no reading; 145 prints as "14.5".
        if (tenths == 0) {
            std::snprintf(g_tpm[i].data(), g_tpm[i].size(), "%s", STATS_NOT_AVAILABLE);
        } else {
            std::snprintf(g_tpm[i].data(), g_tpm[i].size(), "%u.%u", tenths / 10U, tenths % 10U);
        }
    }
    const std::uint32_t life = NVM_paramGetValue(OIL_LIFE_DAYS_FROM_CLOUD);
    // Compared first because the subtraction is unsigned: a life of 10 and a count of 12 give 0,
    // not a huge number.
    const std::uint32_t left = life > g_report_days ? life - g_report_days : 0;
    std::snprintf(g_life.data(), g_life.size(), "%u", static_cast<unsigned>(left));
}

void enter()
{
    apply_page();
    load_cells();
}

// Two pages: the key released last turns to the other.
void turn_page()
{
    // A release of the key that the page does not offer changes nothing, and clearing g_released
    // keeps an exit by another way from turning the page.
    if (g_released == STATS_NEXT_PAGE_ID && g_page == 0) g_page = 1;
    else if (g_released == STATS_PREVIOUS_PAGE_ID && g_page == 1) g_page = 0;
    g_released = 0;
}

}  // namespace

// Reads the clock once and walks back a day at a time, so the list stays consecutive even when
// built around midnight. Slot 0 is today.
void gTpmStats_BuildDates()
{
    const ClockRecord now = RTC_now();
    std::uint32_t packed = rtc_pack_date(now);
    for (std::size_t i = 0; i < TPM_STATS_DAYS; ++i) {
        if (i > 0) packed = gInfo_PreviousDay(packed);
        char date[16];
        gStats_FormatDate(date, sizeof date, rtc_packed_day(packed), rtc_packed_month(packed), rtc_packed_year(packed));
        if (date[0] == '\0') {
            g_dates[i][0] = '\0';
        } else {
            std::snprintf(g_dates[i].data(), g_dates[i].size(), "  %s", date);
        }
    }
}

// Kept apart from enter because a page turn re-enters the screen, and setting g_page to 0 there
// would undo the turn.
void gTpmStats_Prepare()
{
    g_report_days = gGetCloudMsgReceivedDays();
    gTpmStats_BuildDates();
    g_page = 0;
}

const char* gTpmStats_DateText(std::size_t day) { return day >= 1 && day <= TPM_STATS_DAYS ? g_dates[day - 1].data() : ""; }

// Reloads the texts of all days first, so the answer is current even when the screen was not
// entered; the returned buffer is rewritten by the next load.
const char* gTpmStats_TpmText(std::size_t day)
{
    load_cells();
    return day >= 1 && day <= TPM_STATS_DAYS ? g_tpm[day - 1].data() : "";
}

bool gTpmStats_LifeShown()
{
    const std::uint32_t type = NVM_paramGetValue(OQS_ENABLE);
    return type == kVirtual || type == kPredictive;
}

const char* gTpmStats_LifeText()
{
    load_cells();
    return g_report_days == 0 ? g_life.data() : UI_GetText(kTextUnavailable);
}

std::size_t gTpmStats_Page() { return g_page; }

int gEvTpmStatsHandler(std::size_t, const UiEvent* event)
{
    static const SettingScreen screen{kTitle, &kLayout, enter, draw_cells, turn_page};
    if (event != nullptr && event->code == UI_EVT_RELEASED) g_released = UI_EventWidgetId(event);
    return gSetting_ScreenEvent(screen, event);
}

// Drops the widgets but keeps the key ids and target screens, which are set only in the
// initializer. The date texts stay until the next gTpmStats_BuildDates.
void gTpmStats_Reset()
{
    g_page = 0;
    g_released = 0;
    g_report_days = 0;
    for (auto& s : g_page_states) s.widget = 0;
}
