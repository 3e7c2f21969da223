/*
 * Turns seven stored daily records into the filter statistics screens and moves the records on
 * when the clock's date changes. Leaving one of the two day lists stores its chosen index, and the
 * screen behind it reads the record at that index, 0 being today. The calendar functions serve
 * both sides: the roll-over counts the days between two dates, while the lists and titles step
 * back from today and turn dates into weekday names. Texts are formatted on demand into static
 * buffers that later calls overwrite.
 */
#include "screens/settings/information/filter_stats.h"

#include "control/clock/clock_ao.h"
#include "gui/fonts.h"
#include "params/daily_stats.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/bounded_string.h"
#include "platform/byte_order.h"
#include "platform/rtc.h"
#include "screens/settings/information/stats_screen.h"
#include "ui/screen_convention.h"
#include "ui/ui_common.h"
#include "ui/ui_text.h"
#include "ui/ui_utils.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr std::uint8_t kLastMonth = 12;
constexpr std::uint8_t kDecember31 = 31;
constexpr std::int32_t kDaysPerWeek = 7;
constexpr std::uint16_t kDaysAfterNovember = 337;  // January .. November without February

// Weekday names by J mod 7 (0 Monday).
constexpr std::array<std::uint16_t, 7> kWeekdayText = {386, 558, 603, 548, 1065, 472, 537};

constexpr std::uint16_t kTextFilterStatistics = 235;
constexpr std::uint16_t kTextDailyStatistics = 1151;
constexpr std::uint16_t kTextDay1 = 91;
constexpr std::uint16_t kTextEnabled = 176;
constexpr std::uint16_t kTextDisabled = 117;
constexpr std::uint16_t kTextFilters = 238;
constexpr std::uint16_t kTextSkippedFilters = 1150;
constexpr std::uint16_t kTextCooks = 73;

// ---- value texts of screen 25 ------------------------------------------------

std::uint8_t g_day = 0;        // chosen on screen 71
// Kept apart from g_day, so a choice on one list does not change the day shown behind the other.
std::uint8_t g_daily_day = 0;  // chosen on screen 122

// No real date has day 0, so a zero in the day byte marks a record without data.
bool empty(const DailyFilterRecord& r) { return r[DAILY_FILTER_DATE_OFFSET] == 0; }

StatsValueTexts g_values;

const char* date_text(std::uint8_t vat, const DailyFilterRecord& today_record, std::uint8_t k)
{
    std::uint32_t date = rtc_pack_date(today_record[DAILY_FILTER_DATE_OFFSET], today_record[DAILY_FILTER_DATE_OFFSET + 1],
                              today_record[DAILY_FILTER_DATE_OFFSET + 2]);
    // The date is counted back from today's record, not taken from the chosen one, so a day with
    // an empty record still gets its date. With k = 2, 1 March 2024 becomes 29 February and then
    // 28 February.
    for (std::uint8_t i = 0; i < k; ++i) date = gInfo_PreviousDay(date);
    char day[20];
    gStats_FormatDate(day, sizeof day, rtc_packed_day(date), rtc_packed_month(date), rtc_packed_year(date));
    // Without a formatted date the row stays blank and does not show a weekday alone.
    if (day[0] == '\0') return "";
    return g_values.print(vat, "%s %s", gInfo_WeekdayText(date), day);
}

// ---- screen 25 -----------------------------------------------------------------

template <std::uint32_t Row>
constexpr StatsRowSpec row(const char* number, std::uint16_t text)
{
    return gStats_Row<gFilterStats_ValueText, Row>(number, text);
}
const std::array<StatsRowSpec, 9> kRows = {
    gStats_RightRow<gFilterStats_ValueText, 1>("1.", 82),
    row<2>("2.", 75), row<3>("3.", 86), row<4>("4.", 87), row<5>("5.", 88),
    row<6>("6.", 32), row<7>("7.", 694), row<8>("8.", 695), row<9>("9.", 242),
};
// Bit n of the mask stands for row n + 1, so 0x0F0 is rows 5 to 8 and 0x100 is row 9. The two
// flags tell whether the page has a key back and a key on.
constexpr StatsPage kRows1To4{0x00F, false, true};
constexpr StatsPage kRows5To8{0x0F0, true, true};
constexpr StatsPage kRow9{0x100, true, false};
constexpr StatsPage kRows5And6{0x030, true, false};

StatsScreen& values_screen()
{
    static StatsScreen s{SCREEN_FILTER_STATISTICS, kTextFilterStatistics, kRows, {kRows1To4, kRows5To8, kRow9}};
    return s;
}

// Today offers three pages; an earlier day a short second page of rows 5
// and 6. 2119 pages on, 2118 back (from page 2 to 1); any other exit
// resets the screen to page 1 for the next visit.
void values_paging(StatsScreen& s, int widget)
{
    const std::size_t page = s.page();
    if (widget == STATS_NEXT_PAGE_ID) {
        // The last page is kept when there is none after it: on page 1 of two, 1 + 1 is not below
        // 2.
        s.setPage(page + 1 < s.pageCount() ? page + 1 : page);
    } else if (widget == STATS_PREVIOUS_PAGE_ID) {
        s.setPage(page == 2 ? 1 : 0);
    } else {
        s.setPage(0);
    }
}

void values_pages_for_day()
{
    // Rows 7 and 8 add up all seven days and row 9 is a setting, so they do not depend on the
    // chosen day and are offered with today only.
    if (g_day == 0) {
        values_screen().setPages({kRows1To4, kRows5To8, kRow9});
    } else {
        values_screen().setPages({kRows1To4, kRows5And6});
    }
}

// ---- screens 71 and 122: the lists of days ---------------------------------------

constexpr int kListX = 60;
constexpr int kListY = 80;
constexpr int kListPitch = 72;
constexpr int kListWidth = 600;
constexpr int kListHeight = 56;
constexpr std::size_t kListRows = 7;
// Seven rows at four a page give a page of four and a page of three.
constexpr std::size_t kRowsPerPage = 4;

// A list of the seven days, four a page; a row switches to the day's
// screen, which reads the day chosen here.
class DayList {
public:
    // Rows named DAY 1 .. DAY 7 from `first_text` on, or by setRowText.
    DayList(ScreenId screen, ScreenId target, std::uint16_t title, int previous_id, int next_id, int first_row_id,
            std::uint16_t first_text = 0)
        : paged_(screen, previous_id, next_id), screen_(screen), target_(target), title_(title),
          previous_id_(previous_id), next_id_(next_id), first_row_id_(first_row_id)
    {
        if (first_text == 0) return;
        for (std::size_t i = 0; i < kListRows; ++i) rows_[i].text_id = static_cast<std::uint16_t>(first_text + i);
    }
    void setRowText(std::size_t row, std::uint16_t text) { rows_[row].text_id = text; }
    // Goes back to the first page but keeps the chosen day, unlike reset.
    void resetPage() { page_ = 0; }
    std::uint8_t chosen() const { return chosen_; }
    void reset()
    {
        page_ = 0;
        chosen_ = 0;
        states_ = {};
        paged_.forget();
    }

    int handle(const UiEvent* event)
    {
        if (event == nullptr) return -1;
        // The rows are built before the layout handles the entry below, as that is what it has to
        // show. Building on each entry also brings in a page or row text changed since the last
        // one.
        if (event->code == UI_EVT_ENTER || event->code == UI_EVT_SWITCH_WITH_DATA) build();
        // The row released last is known only until its widget goes.
        if (event->code == UI_EVT_EXIT) {
            const WM_HWIN clicked = UI_GetClickedRow();
            for (std::size_t i = 0; i < kListRows; ++i) {
                // A row that has no widget holds 0, so a clicked handle of 0 must not count as a
                // match. When no row matches, for example on leaving by a page key, the earlier
                // choice stays.
                if (clicked != 0 && states_[i].widget == clicked) chosen_ = static_cast<std::uint8_t>(i);
            }
        }
        const int result = paged_.handle(title_, event);
        if (event->code == UI_EVT_EXIT) {
            // The last widget is taken after the layout has handled the exit. The page set here
            // takes effect at the next entry, when build runs again.
            const int widget = paged_.takeLastWidget();
            if (widget == next_id_) page_ = 1;
            if (widget == previous_id_) page_ = 0;
        }
        return result;
    }

private:
    void build()
    {
        // Without this, each entry would add the seven rows once more to those of the visit
        // before.
        paged_.clear();
        for (std::size_t i = 0; i < kListRows; ++i) {
            rows_[i].width = kListWidth;
            rows_[i].height = kListHeight;
            // The widget handle is carried over while the other fields are set anew. Row ids run
            // on from the first: with 2823, the seventh row gets 2829.
            states_[i] = UiElementState{states_[i].widget, nullptr, screen_, target_, 0,
                                        static_cast<std::uint32_t>(first_row_id_ + static_cast<int>(i))};
            // The position restarts on each page: row index 4 has remainder 0 and sits at y = 80
            // like index 0, and index 6 sits at 80 + 72 * 2 = 224. All seven rows are added, but
            // only those of the current page are marked as shown.
            paged_.add(UiElement{UI_ELEM_LIST_ROW, kListX, kListY + kListPitch * static_cast<int>(i % kRowsPerPage),
                                 &rows_[i]},
                       &states_[i], (i / kRowsPerPage) == page_);
        }
        // The second page gets the key back and the first page the key on.
        paged_.addPageKeys(page_ == 1, page_ == 0);
    }

    PagedLayout paged_;
    ScreenId screen_;
    ScreenId target_;
    std::uint16_t title_;
    int previous_id_;
    int next_id_;
    int first_row_id_;
    std::size_t page_ = 0;
    std::uint8_t chosen_ = 0;
    std::array<UiRowDesc, kListRows> rows_{};
    std::array<UiElementState, kListRows> states_{};
};

DayList& day_list()
{
    static DayList l{SCREEN_FILTER_STATISTICS_DAY, SCREEN_FILTER_STATISTICS, kTextFilterStatistics, 2821, 2822, 2823,
                     kTextDay1};
    return l;
}

DayList& daily_list()
{
    // No first text is given here, so the rows need setRowText before the list is shown; the
    // screen's handler does this on every entry.
    static DayList l{SCREEN_DAILY_STATISTICS, SCREEN_DAILY_FILTER_STATS, kTextDailyStatistics, 3139, 3140, 3142};
    return l;
}

// ---- screen 123 -------------------------------------------------------------------

// The longest weekday name of every language with " STATS" fits (tested).
std::array<char, 64> g_daily_title{};
std::array<std::array<char, 16>, 3> g_daily_values{};

const char* daily_title_text(std::uintptr_t, std::uintptr_t) { return gDailyFilterStats_Title(); }

// The right-vat (full-vat) counts of the chosen day, on every fryer type.
const char* daily_value(std::size_t column)
{
    // The record is copied, so the empty test and the printed number come from the same reading.
    const DailyFilterRecord r = NVM_dailyFilterStatsRead()[g_daily_day];
    char* out = g_daily_values[column].data();
    const std::size_t size = g_daily_values[column].size();
    if (empty(r)) {
        copy_cut_utf8(out, size, STATS_NOT_AVAILABLE);
        return out;
    }
    // Done and skipped counts take one byte per vat and cooks two, so the second vat starts at + 1
    // and at + 2.
    const unsigned values[3] = {r[DAILY_FILTER_DONE_OFFSET + 1], r[DAILY_FILTER_SKIPPED_OFFSET + 1],
                                get_le16(&r[DAILY_FILTER_COOKS_OFFSET + 2])};
    std::snprintf(out, size, "%u", values[column]);
    return out;
}
// A text callback is not told its column, so each column gets a function of its own.
template <std::size_t Column>
const char* daily_value_text(std::uintptr_t, std::uintptr_t) { return daily_value(Column); }

constexpr int kDailyColumnWidth = 240;
// Columns 240 wide at these positions leave gaps of 10 pixels and end at 770, inside the 800 of
// the title.
constexpr std::array<int, 3> kDailyColumnX = {30, 280, 530};
constexpr int kDailyTitleY = 90;
constexpr int kDailyCaptionY = 170;
constexpr int kDailyValueY = 240;

UiTextDesc g_daily_title_desc{800, 50, &GUI_Font32, nullptr, daily_title_text, 0, GUI_BLACK, GUI_TA_CENTER};
std::array<UiTextDesc, 3> g_daily_captions = {{
    {kDailyColumnWidth, 60, &GUI_Font26, nullptr, nullptr, kTextFilters, GUI_BLACK, GUI_TA_CENTER},
    {kDailyColumnWidth, 60, &GUI_Font26, nullptr, nullptr, kTextSkippedFilters, GUI_BLACK, GUI_TA_CENTER},
    {kDailyColumnWidth, 60, &GUI_Font26, nullptr, nullptr, kTextCooks, GUI_BLACK, GUI_TA_CENTER},
}};
std::array<UiTextDesc, 3> g_daily_value_descs = {{
    {kDailyColumnWidth, 50, &GUI_Font38, nullptr, daily_value_text<0>, 0, GUI_BLACK, GUI_TA_CENTER},
    {kDailyColumnWidth, 50, &GUI_Font38, nullptr, daily_value_text<1>, 0, GUI_BLACK, GUI_TA_CENTER},
    {kDailyColumnWidth, 50, &GUI_Font38, nullptr, daily_value_text<2>, 0, GUI_BLACK, GUI_TA_CENTER},
}};
const std::array<UiElement, 7> kDailyElements = {{
    {UI_ELEM_CALLBACK_TEXT, 0, kDailyTitleY, &g_daily_title_desc},
    {UI_ELEM_STATIC_TEXT, kDailyColumnX[0], kDailyCaptionY, &g_daily_captions[0]},
    {UI_ELEM_STATIC_TEXT, kDailyColumnX[1], kDailyCaptionY, &g_daily_captions[1]},
    {UI_ELEM_STATIC_TEXT, kDailyColumnX[2], kDailyCaptionY, &g_daily_captions[2]},
    {UI_ELEM_CALLBACK_TEXT, kDailyColumnX[0], kDailyValueY, &g_daily_value_descs[0]},
    {UI_ELEM_CALLBACK_TEXT, kDailyColumnX[1], kDailyValueY, &g_daily_value_descs[1]},
    {UI_ELEM_CALLBACK_TEXT, kDailyColumnX[2], kDailyValueY, &g_daily_value_descs[2]},
}};
// Needs one slot for each entry of kDailyElements.
std::array<void*, 7> g_daily_runtime{};
const UiScreenLayout kDailyLayout{SCREEN_DAILY_FILTER_STATS, static_cast<std::uint32_t>(kDailyElements.size()),
                                  kDailyElements.data(), g_daily_runtime.data(), nullptr};

// The captions and the title take a smaller font where a language's text is
// too wide for them.
void daily_fit_fonts(WM_HWIN)
{
    for (std::size_t i = 0; i < g_daily_captions.size(); ++i) {
        const char* caption = UI_GetText(static_cast<std::uint16_t>(g_daily_captions[i].text_id));
        // The search starts from the large font every time, so a caption made smaller for one
        // language can grow again in another. The width tested is 10 pixels below the column's,
        // which keeps neighbouring captions apart.
        g_daily_captions[i].font = UI_FontToFit(caption, kDailyColumnWidth - 10, &GUI_Font26);
    }
    g_daily_title_desc.font = UI_FontToFit(gDailyFilterStats_Title(), 780, &GUI_Font32);
}

}  // namespace

// ---- calendar ------------------------------------------------------------------------

std::int32_t gFilterStats_DayNumber(std::uint32_t packed)
{
    // Example: 1 March 2001 is 366 days for the year 2000, 59 for January and February and 1 for
    // the day, together 426. 1 January 2000 is therefore day 1, which leaves 0 for the empty date.
    const std::uint8_t day = rtc_packed_day(packed);
    const std::uint8_t month = rtc_packed_month(packed);
    const std::uint8_t year = rtc_packed_year(packed);
    std::int32_t before_month = 0;
    if (month > kLastMonth) {
        // 337 and February's 28 or 29 days make 365 or 366, so a month above 12 counts as the
        // whole year.
        before_month = kDaysAfterNovember + rtc_month_length(2, year);
    } else if (month > 0) {
        before_month = rtc_days_before_month(month, year);
    }
    // Days of the years before plus the month and the day of this one.
    return rtc_day_number(0, 1, year) + before_month + day;
}

std::int16_t gFilterStats_DaysBetween(std::uint32_t a, std::uint32_t b)
{
    // Positive when b is the later date. 16 bits hold up to 32767 days, a little under 90 years.
    return static_cast<std::int16_t>(gFilterStats_DayNumber(b) - gFilterStats_DayNumber(a));
}

void gFilterStats_ShiftDays(std::int32_t days)
{
    NVM_dailyFilterStatsModify([days](DailyFilterDays& records) { NVM_dailyFilterDaysShift(records, days); });
}

bool gFilterStats_RollOver(std::uint32_t today, std::int32_t& moved)
{
    bool differed = false;
    // Cleared first, so a call on an unchanged date reports no movement whatever the caller had in
    // the variable.
    moved = 0;
    NVM_dailyFilterStatsModify([&](DailyFilterDays& records) {
        std::uint8_t* date = &records[0][DAILY_FILTER_DATE_OFFSET];
        const std::uint32_t stored = rtc_pack_date(date[0], date[1], date[2]);
        if (stored == today) return;
        differed = true;
        // An empty record counts from day 0: thousands of days that would
        // wipe the report-card days and the clock's daily counters.
        if (date[0] != 0) {
            // From 30 April to 2 May this is 2. When the clock was set back the number is negative
            // and the records move the other way.
            moved = gFilterStats_DaysBetween(stored, today);
            NVM_dailyFilterDaysShift(records, moved);
        }
        // Written after the shift, which moves the records, so that today's slot ends up with
        // today's date whatever the shift left there.
        date[0] = rtc_packed_day(today);
        date[1] = rtc_packed_month(today);
        date[2] = rtc_packed_year(today);
    });
    return differed;
}

std::uint32_t gInfo_PreviousDay(std::uint32_t packed)
{
    std::uint8_t day = rtc_packed_day(packed);
    std::uint8_t month = rtc_packed_month(packed);
    std::uint8_t year = rtc_packed_year(packed);
    if (day > 1) return rtc_pack_date(static_cast<std::uint8_t>(day - 1), month, year);
    if (month > 1) {
        --month;
        // The month is already the one before, so its own length is the last day: from 1 March
        // 2024 this gives 29.
        day = rtc_month_length(month, year);
    } else {
        month = kLastMonth;
        day = kDecember31;
        --year;
    }
    return rtc_pack_date(day, month, year);
}

void gFilterStats_LastSevenDates(std::uint32_t today, FilterStatsWeek& out)
{
    std::uint32_t date = today;
    for (FilterStatsDate& d : out) {
        // The date is stored before the step back, which puts today at index 0 and the oldest day
        // at index 6.
        d = FilterStatsDate{rtc_packed_day(date), rtc_packed_month(date), rtc_packed_year(date)};
        date = gInfo_PreviousDay(date);
    }
}

std::uint16_t gInfo_WeekdayTextId(unsigned year, unsigned month, unsigned day)
{
    // January and February count as months 10 and 11 of the year before, since a is 1 for them and
    // 0 for the others. The leap day then falls at the end of the counted year, and one formula
    // fits all months.
    const std::int64_t a = (14 - static_cast<std::int64_t>(month)) / 12;
    const std::int64_t y = static_cast<std::int64_t>(year) + 4800 - a;
    const std::int64_t m = static_cast<std::int64_t>(month) + 12 * a - 3;
    // The Julian day number, in whole-number divisions. For 1 January 2024, a is 1, y is 6823 and
    // m is 10, which gives 2460311; this divides by 7 without remainder and so selects the Monday
    // text.
    const std::int64_t j = day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
    // The second remainder keeps the index within 0 to 6 even for a negative j.
    return kWeekdayText[static_cast<std::size_t>(((j % kDaysPerWeek) + kDaysPerWeek) % kDaysPerWeek)];
}

const char* gInfo_WeekdayText(std::uint32_t packed)
{
    return UI_GetText(gInfo_WeekdayTextId(RTC_YEAR_BASE + rtc_packed_year(packed), rtc_packed_month(packed), rtc_packed_day(packed)));
}

// ---- screen 25 ------------------------------------------------------------------------

const char* gFilterStats_ValueText(std::uint32_t row, std::uint8_t vat)
{
    if (vat > 1) return "";
    // One copy of all seven records serves the whole call, so the counts of a row belong together.
    const DailyFilterDays days = NVM_dailyFilterStatsRead();
    const DailyFilterRecord& r = days[g_day];
    const unsigned cooks = get_le16(&r[DAILY_FILTER_COOKS_OFFSET + 2U * vat]);
    const unsigned filters = r[DAILY_FILTER_DONE_OFFSET + vat];
    switch (row) {
    case 1:
        return date_text(vat, days[0], g_day);
    case 2:
        if (NVM_paramGetValue(FILTER_PROMPT_TYPE) == FILTER_PROMPT_BY_COOKS && g_day == 0) {
            // The remaining cooks are a current counter and not part of a daily record, so an
            // earlier day has nothing to show here.
            return g_values.print(vat, "%u", NVM_paramGetValue(vat == 0 ? COOKS_TO_FILTER_LEFT : COOKS_TO_FILTER_RIGHT));
        }
        return STATS_NOT_AVAILABLE;
    case 3:
        return empty(r) ? STATS_NOT_AVAILABLE : g_values.print(vat, "%u", cooks);
    case 4:
        return empty(r) ? STATS_NOT_AVAILABLE : g_values.print(vat, "%u", filters);
    case 5:
        return empty(r) ? STATS_NOT_AVAILABLE : g_values.print(vat, "%u", r[DAILY_FILTER_SKIPPED_OFFSET + vat]);
    case 6:
        if (empty(r)) return STATS_NOT_AVAILABLE;
        // The division drops the remainder: 25 cooks and 4 filters give 6. A day with no filters
        // is caught first, as it would divide by zero.
        return filters == 0 ? STATS_NOT_COMPUTABLE : g_values.print(vat, "%u", cooks / filters);
    case 7:
    case 8: {
        // Plain sums: seven one-byte counts reach 1785.
        const std::size_t offset = row == 7 ? DAILY_FILTER_DONE_OFFSET : DAILY_FILTER_SKIPPED_OFFSET;
        unsigned sum = 0;
        for (const DailyFilterRecord& d : days) sum += d[offset + vat];
        return g_values.print(vat, "%u", sum);
    }
    case 9: {
        const std::uint32_t missing = NVM_paramGetValue(FIB_MISSING);
        if (missing == 0) return UI_GetText(kTextEnabled);
        return missing == 1 ? UI_GetText(kTextDisabled) : "";
    }
    default:
        return "";
    }
}

int gEvFilterStatsHandler(std::size_t, const UiEvent* event)
{
    if (event != nullptr && (event->code == UI_EVT_ENTER || event->code == UI_EVT_SWITCH_WITH_DATA)) {
        // The page set must match the chosen day before the screen handles the entry, because the
        // day may have changed on the list since the last visit.
        values_pages_for_day();
        values_screen().setExitRule(values_paging);
    }
    return values_screen().handle(event);
}

// ---- screens 71, 122, 123 -------------------------------------------------------------------

int gEvFilterStatsDayHandler(std::size_t, const UiEvent* event)
{
    const int result = day_list().handle(event);
    // Read after the list has handled the exit, since that is where the clicked row becomes the
    // chosen day.
    if (event != nullptr && event->code == UI_EVT_EXIT) g_day = day_list().chosen();
    return result;
}

int gEvFilterStatsDailyListHandler(std::size_t, const UiEvent* event)
{
    if (event != nullptr && (event->code == UI_EVT_ENTER || event->code == UI_EVT_SWITCH_WITH_DATA)) {
        FilterStatsWeek week{};
        gFilterStats_LastSevenDates(rtc_pack_date(RTC_now()), week);
        for (std::size_t i = 0; i < week.size(); ++i) {
            // The names are worked out again on each entry, so the list follows the clock's date.
            // Row 0 is today.
            daily_list().setRowText(i, gInfo_WeekdayTextId(RTC_YEAR_BASE + week[i].year, week[i].month, week[i].day));
        }
    }
    const int result = daily_list().handle(event);
    if (event != nullptr && event->code == UI_EVT_EXIT) g_daily_day = daily_list().chosen();
    return result;
}

const char* gDailyFilterStats_Title()
{
    // The weekday comes from the clock and the chosen index, not from the date in the record, so
    // an empty day has a title too.
    FilterStatsWeek week{};
    gFilterStats_LastSevenDates(rtc_pack_date(RTC_now()), week);
    const FilterStatsDate& d = week[g_daily_day];
    std::snprintf(g_daily_title.data(), g_daily_title.size(), "%s STATS",
                  UI_GetText(gInfo_WeekdayTextId(RTC_YEAR_BASE + d.year, d.month, d.day)));
    return g_daily_title.data();
}

int gEvDailyFilterStatsHandler(std::size_t, const UiEvent* event)
{
    static const SettingScreen screen{kTextDailyStatistics, &kDailyLayout, nullptr, daily_fit_fonts};
    return gSetting_ScreenEvent(screen, event);
}

void gFilterStatsDaily_Init() { daily_list().resetPage(); }
void gFilterStatsDay_Init() { day_list().resetPage(); }
std::uint8_t gFilterStats_ChosenDay() { return g_day; }
std::uint8_t gFilterStatsDaily_ChosenDay() { return g_daily_day; }

void gFilterStats_Reset()
{
    g_day = 0;
    g_daily_day = 0;
    day_list().reset();
    daily_list().reset();
    values_screen().reset();
}
