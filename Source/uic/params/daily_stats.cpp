/*
 * Daily figures are kept as fixed-size records in the parameter store, with today in the first
 * record of each series and older days behind it. Recording a figure reads today's whole record
 * under a mutex, changes one field and writes the record back; a date change moves the records
 * along and puts an empty one in the freed place. The filter statistics and the report-card days
 * each have their own mutex, and neither can be taken twice by one thread. Report-card queries
 * decode a day, or the sum of seven, into one vat's figures and derive grades, states and
 * percentages from them without storing any result. Restoring old statistics takes two calls in
 * order: the check fills a buffer, then the restore copies it.
 */
#include "params/daily_stats.h"

#include "control/clock/clock_ao.h"
#include "params/eeprom_records.h"
#include "params/param_catalogue.h"
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/param_store.h"
#include "params/settings_files.h"
#include "platform/byte_order.h"
#include "platform/eeprom_file.h"
#include "platform/rtc.h"
#include "platform/trace.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

namespace {

using DayRecord = std::array<std::uint8_t, DAILY_STATS_SIZE>;

// Parameters 449 to 479 give 31 days.
constexpr std::int32_t DAILY_STATS_DAYS = DAILY_STATS_LAST - DAILY_STATS_TODAY + 1;
constexpr ParamId YESTERDAY = DAILY_STATS_TODAY + 1;
constexpr ParamId WEEK_FIRST = YESTERDAY;
constexpr ParamId WEEK_LAST = YESTERDAY + 6;

// A report-card day with nothing recorded: both oil statuses "no reading".
constexpr DayRecord make_default_day()
{
    DayRecord d{};
    // Status 0 means good oil, so a day that was merely zero-filled would claim a reading nobody
    // took.
    d[4] = OIL_STATUS_NO_READING;
    d[5] = OIL_STATUS_NO_READING;
    return d;
}
constexpr std::array<DayRecord, DAILY_STATS_DAYS> kDefaultDays = [] {
    std::array<DayRecord, DAILY_STATS_DAYS> days{};
    days.fill(make_default_day());
    return days;
}();
constexpr const DayRecord& kDefaultDay = kDefaultDays[0];

// Where each field id lies in a day record; ids 2 and 3 are swapped against
// their offsets (id 2 is the right vat's error byte).
constexpr std::array<catalogue::Field, DAILY_STATS_FIELD_COUNT> DAY_FIELDS = {{
    {0, 1}, {1, 1}, {3, 1}, {2, 1}, {4, 1}, {5, 1}, {6, 2}, {8, 2},
    {10, 2}, {12, 2}, {16, 4}, {20, 4}, {24, 4}, {28, 4}, {32, 2}, {34, 2},
}};
// Ties the table to the record size: the last field starts at 34 and is 2 bytes wide, which makes
// 36.
static_assert(DAY_FIELDS[DAILY_STATS_LAST_READING_RIGHT].offset + 2 == DAILY_STATS_SIZE);

// The field ids of one vat's figures, vat 0 first.
struct VatFields {
    // Left and right fields are not evenly spaced in the id list, so this table lets the grading
    // code serve both vats with just a vat index.
    std::uint8_t measured, error, status, prompted, done, use, on;
};
constexpr std::array<VatFields, 2> VAT_FIELDS = {{
    {DAILY_STATS_OQS_MEASURED_LEFT, DAILY_STATS_OQS_ERROR_LEFT, DAILY_STATS_OIL_STATUS_LEFT,
     DAILY_STATS_PROMPTED_LEFT, DAILY_STATS_DONE_LEFT, DAILY_STATS_USE_SECONDS_LEFT, DAILY_STATS_ON_SECONDS_LEFT},
    {DAILY_STATS_OQS_MEASURED_RIGHT, DAILY_STATS_OQS_ERROR_RIGHT, DAILY_STATS_OIL_STATUS_RIGHT,
     DAILY_STATS_PROMPTED_RIGHT, DAILY_STATS_DONE_RIGHT, DAILY_STATS_USE_SECONDS_RIGHT, DAILY_STATS_ON_SECONDS_RIGHT},
}};

constexpr std::uint8_t OQS_NOT_MEASURED = 0;
constexpr std::uint8_t OQS_MEASURED = 1;
constexpr std::uint8_t OQS_ERROR = 2;
constexpr std::uint8_t ERROR_BYTE_SET = 1;

// Lower is better: a good figure takes one off the grade and a poor one adds one.
constexpr std::uint8_t GRADE_BEST = 1;
constexpr std::uint8_t GRADE_WORST = 5;
constexpr std::uint8_t GRADE_MEASURED_START = 3;
constexpr std::uint8_t GRADE_UNMEASURED_START = 4;
constexpr std::uint8_t WEEK_MEASURED_START = 2;
constexpr std::uint8_t WEEK_UNMEASURED_START = 3;
constexpr std::uint8_t BUSY_DAY_UTILISATION = 64;   // above: one grade better
constexpr std::uint8_t BUSY_WEEK_UTILISATION = 60;  // at least: one grade better
constexpr std::uint8_t FILTERED_ENOUGH = 85;        // below: one grade worse

constexpr std::uint8_t FULL = 100;

// What a vat other than 0 and 1 reads.
constexpr std::uint8_t NO_VAT_GRADE_DAY = 4;
constexpr std::uint8_t NO_VAT_GRADE_WEEK = 3;
constexpr std::uint8_t NO_VAT_OIL_STATUS_TODAY = OIL_STATUS_GOOD;
constexpr std::uint8_t NO_VAT_OIL_STATUS_YESTERDAY = OIL_STATUS_NO_READING;

// Read-modify-write of the report-card days.
std::mutex g_report_card_lock;
// Read-modify-write of the seven daily filter statistics records.
std::mutex g_filter_days_lock;

constexpr std::int32_t FILTER_DAYS = static_cast<std::int32_t>(DAILY_FILTER_DAYS);
// Parameters 300 to 306 must match the seven elements of DailyFilterDays, because the loops index
// both together.
static_assert(DAILY_FILTER_STATS_LAST - DAILY_FILTER_STATS_TODAY + 1 == DAILY_FILTER_DAYS);

// The statistics record as read by the last check, for the restore.
std::array<std::uint8_t, store_size(Store::Statistics)> g_old_statistics{};
// True only after a successful read, so a restore can never copy a buffer that was not filled.
bool g_old_statistics_read = false;

DayRecord day_record(ParamId id)
{
    DayRecord r{};
    NVM_paramGet(id, r.data());
    return r;
}

// The field id indexes the table unchecked, so callers must have limited it to 0..15.
std::uint32_t field_of(const DayRecord& r, std::uint8_t field)
{
    const catalogue::Field f = DAY_FIELDS[field];
    return get_le(&r[f.offset], f.width);
}

bool known_vat(std::uint8_t vat) { return vat < VAT_FIELDS.size(); }

// One vat's figures of one day.
struct DayFigures {
    bool measured;
    bool error;
    std::uint8_t status;
    std::uint32_t prompted, done, use, on;
};

// The vat indexes VAT_FIELDS unchecked; callers test known_vat first.
DayFigures figures(const DayRecord& r, std::uint8_t vat)
{
    const VatFields& f = VAT_FIELDS[vat];
    // The two flags are decoded differently: any nonzero byte counts as measured, but only the
    // value 1 counts as an error.
    return DayFigures{field_of(r, f.measured) != 0,
                      field_of(r, f.error) == ERROR_BYTE_SET,
                      static_cast<std::uint8_t>(field_of(r, f.status)),
                      field_of(r, f.prompted),
                      field_of(r, f.done),
                      field_of(r, f.use),
                      field_of(r, f.on)};
}

// part / whole x 100 in single precision, truncated. Bounded to 100, so the
// result always fits its byte (a part above the whole is corrupt data).
std::uint8_t percent(std::uint64_t part, std::uint64_t whole)
{
    // The whole must not be 0: 0 / 0 gives NaN, which slips past the bound below and has no
    // defined conversion to a byte. Example: 17 of 20 gives about 85, 25 of 20 is held at 100.
    const float p = static_cast<float>(part) / static_cast<float>(whole) * 100.0F;
    return p >= static_cast<float>(FULL) ? FULL : static_cast<std::uint8_t>(p);
}

std::uint8_t day_utilisation(const DayFigures& d) { return d.on == 0 ? FULL : percent(d.use, d.on); }
std::uint8_t day_filtering(const DayFigures& d) { return d.prompted == 0 ? FULL : percent(d.done, d.prompted); }

// Example: measured without error, status good, 7 of 10 hours in use and 8 of 10 filtrations done
// gives 3 - 1 - 1 + 1 = 2. An empty default day gives 4 - 1 - 1 = 2, since no reading is not
// "discard now" and no on time counts as busy. The steps reach from 3 - 2 = 1 to 4 + 1 = 5.
std::uint8_t day_grade(const DayFigures& d)
{
    std::uint8_t grade = d.measured && !d.error ? GRADE_MEASURED_START : GRADE_UNMEASURED_START;
    // The stored status is used here, not the one day_oil_status reports, so a failed measurement
    // costs its point through the start value alone.
    if (d.status != OIL_STATUS_DISCARD_NOW)
        --grade;
    if (d.on == 0 || day_utilisation(d) > BUSY_DAY_UTILISATION)
        --grade;
    if (d.prompted != 0 && day_filtering(d) < FILTERED_ENOUGH)
        ++grade;
    return std::clamp(grade, GRADE_BEST, GRADE_WORST);
}

std::uint8_t day_oqs_state(const DayFigures& d)
{
    if (!d.measured)
        return OQS_NOT_MEASURED;
    return d.error ? OQS_ERROR : OQS_MEASURED;
}

std::uint8_t day_oil_status(const DayFigures& d)
{
    // "Discard now" survives a measurement error so that the warning is not hidden. An error byte
    // without the measured flag leaves the status as stored.
    if (d.measured && d.error && d.status != OIL_STATUS_DISCARD_NOW)
        return OIL_STATUS_NO_READING;
    return d.status;
}

// The seven days before today, summed.
struct WeekFigures {
    bool measured_every_day = true;
    // 64 bits wide, so seven 32-bit day values cannot overflow the sums.
    std::uint64_t prompted = 0, done = 0, use = 0, on = 0;
};

WeekFigures week_figures(std::uint8_t vat)
{
    WeekFigures w;
    const std::lock_guard lock(g_report_card_lock);  // seven days of one moment, not half a move
    for (ParamId id = WEEK_FIRST; id <= WEEK_LAST; ++id) {
        const DayFigures d = figures(day_record(id), vat);
        // One unmeasured day clears this for the whole week; a day whose measurement failed still
        // counts as measured.
        w.measured_every_day = w.measured_every_day && d.measured;
        w.prompted += d.prompted;
        w.done += d.done;
        w.use += d.use;
        w.on += d.on;
    }
    return w;
}

std::uint8_t week_utilisation(const WeekFigures& w)
{
    // More use than on time reads 100 as well. The week's percentage comes from the summed
    // seconds, so a long day weighs more than a short one; it is not a mean of seven percentages.
    return w.on == 0 || w.on < w.use ? FULL : percent(w.use, w.on);
}

std::uint8_t week_filtering(const WeekFigures& w)
{
    return w.prompted == 0 || w.done > w.prompted ? FULL : percent(w.done, w.prompted);
}

// Shared path of the single-day queries: the vat is checked before the record is read and decoded,
// and an unknown vat gets the caller's fallback. No module lock is taken, as only one record is
// read.
template <typename Figure>
std::uint8_t of_day(ParamId day, std::uint8_t vat, std::uint8_t no_vat, Figure figure)
{
    return known_vat(vat) ? figure(figures(day_record(day), vat)) : no_vat;
}

// Moves records first..last one place: toward last (forward) or toward first
// (back); the record left free gets `fresh`.
template <std::size_t N>
void shift_records(ParamId first, ParamId last, bool forward, const std::array<std::uint8_t, N>& fresh)
{
    // N is deduced from the fresh record and must equal the stored size, because the parameter
    // calls are given no length.
    std::array<std::uint8_t, N> buf{};
    if (forward) {
        // Starts at the far end so that each record is copied on before it is overwritten: 479
        // takes 478, down to 450 taking 449. The other direction would spread today's record over
        // every day.
        for (ParamId id = last; id > first; --id) {
            NVM_paramGet(static_cast<ParamId>(id - 1), buf.data());
            NVM_paramSet(id, buf.data());
        }
        NVM_paramSet(first, fresh.data());
    } else {
        for (ParamId id = first; id < last; ++id) {
            NVM_paramGet(static_cast<ParamId>(id + 1), buf.data());
            NVM_paramSet(id, buf.data());
        }
        NVM_paramSet(last, fresh.data());
    }
}

// The caller holds the report-card lock.
void all_days_default()
{
    for (ParamId id = DAILY_STATS_TODAY; id <= DAILY_STATS_LAST; ++id)
        NVM_paramSet(id, kDefaultDays[id - DAILY_STATS_TODAY].data());
}

}  // namespace

void NVM_statsDatesStamp()
{
    RtcTimeDate t{};
    HAL_getTimeDate(&t);
    // Byte order of a stored date: day, month, year.
    const std::uint8_t today[3] = {t.day, t.month, t.year};
    NVM_paramSet(DISPOSAL_DATE_LEFT, today);
    NVM_paramSet(DISPOSAL_DATE_RIGHT, today);
    nvm_record_save(RECORD_STATISTICS);
}

void NVM_commissionTimesStamp()
{
    // One clock reading serves both vats, so their stamps are identical. The save comes last so
    // that the written record holds them.
    RtcTimeDate t{};
    HAL_getTimeDate(&t);
    NVM_paramSetStamp(OIL_LIFE_RESET_LEFT, t);
    NVM_paramSetStamp(OIL_LIFE_RESET_RIGHT, t);
    nvm_record_save(RECORD_COMMISSION);
}

DailyFilterDays NVM_dailyFilterStatsRead()
{
    // Takes no lock of its own, because NVM_dailyFilterStatsUpdate calls it with the mutex already
    // held.
    DailyFilterDays days{};
    for (std::size_t i = 0; i < days.size(); ++i)
        NVM_paramGet(static_cast<ParamId>(DAILY_FILTER_STATS_TODAY + i), days[i].data());
    return days;
}

void NVM_dailyFilterStatsUpdate(DailyFilterChange change, void* context)
{
    if (change == nullptr)
        return;
    const std::lock_guard lock(g_filter_days_lock);
    // The callback works on a copy, so nothing reaches the parameters until it has returned.
    DailyFilterDays days = NVM_dailyFilterStatsRead();
    change(days, context);
    // The setter writes (and marks dirty) only the records whose bytes changed.
    for (std::size_t i = 0; i < days.size(); ++i)
        NVM_paramSet(static_cast<ParamId>(DAILY_FILTER_STATS_TODAY + i), days[i].data());
}

void NVM_dailyFilterStatsCount(DailyFilterCount what, std::uint8_t vat)
{
    if (!known_vat(vat))
        return;
    NVM_dailyFilterStatsModify([what, vat](DailyFilterDays& days) {
        // The done and skipped counts are single bytes and wrap from 255 to 0.
        std::uint8_t* today = days[0].data();
        switch (what) {
        case DailyFilterCount::FiltrationDone: ++today[DAILY_FILTER_DONE_OFFSET + vat]; break;
        case DailyFilterCount::FiltrationSkipped: ++today[DAILY_FILTER_SKIPPED_OFFSET + vat]; break;
        case DailyFilterCount::Cook: {
            // Two little-endian bytes per vat: vat 1 has its cooks in bytes 6 and 7.
            std::uint8_t* cooks = today + DAILY_FILTER_COOKS_OFFSET + 2 * vat;
            put_le16(cooks, static_cast<std::uint16_t>(get_le16(cooks) + 1));
            break;
        }
        }
    });
}

void NVM_dailyFilterDaysShift(DailyFilterDays& days, std::int32_t n)
{
    if (n == 0)
        return;
    // This test comes before the negation below, so even the smallest 32-bit value is never
    // negated, and the step count stays within 1..6.
    if (n >= FILTER_DAYS || n <= -FILTER_DAYS) {
        days = DailyFilterDays{};
        return;
    }
    const auto steps = static_cast<std::size_t>(n > 0 ? n : -n);
    if (n > 0) {
        // With n = 2, today's record moves to [2] and the two oldest drop out. The shift leaves
        // the vacated front elements with unspecified contents, so they are emptied explicitly.
        std::shift_right(days.begin(), days.end(), static_cast<std::ptrdiff_t>(steps));
        std::fill_n(days.begin(), steps, DailyFilterRecord{});
    } else {
        std::shift_left(days.begin(), days.end(), static_cast<std::ptrdiff_t>(steps));
        std::fill_n(days.end() - static_cast<std::ptrdiff_t>(steps), steps, DailyFilterRecord{});
    }
}

void NVM_dailyFilterStatsShiftForward()
{
    NVM_dailyFilterStatsModify([](DailyFilterDays& days) { NVM_dailyFilterDaysShift(days, 1); });
}

void NVM_dailyFilterStatsShiftBack()
{
    NVM_dailyFilterStatsModify([](DailyFilterDays& days) { NVM_dailyFilterDaysShift(days, -1); });
}

void NVM_dailyStatsDayChange(std::int32_t days)
{
    if (days == 0)
        return;
    {
        const std::lock_guard lock(g_report_card_lock);
        if (days >= DAILY_STATS_DAYS || days <= -DAILY_STATS_DAYS) {
            all_days_default();
        } else {
            const bool forward = days > 0;
            // One pass over the records per day. After a move of 3, records 449 to 451 hold
            // defaults and the former today is in 452.
            for (std::int32_t n = forward ? days : -days; n > 0; --n)
                shift_records(DAILY_STATS_TODAY, DAILY_STATS_LAST, forward, kDefaultDay);
        }
    }
    // Called after the inner block has released the lock; code reached from here that writes a day
    // field would otherwise block on a mutex its own thread holds.
    RTC_dailyCountersReset(RTC_getAO());
}

void NVM_dailyStatsSet(std::uint8_t field, const void* value)
{
    if (field >= DAILY_STATS_FIELD_COUNT || value == nullptr)
        return;
    const catalogue::Field f = DAY_FIELDS[field];
    std::uint8_t v8 = 0;
    std::uint16_t v16 = 0;
    std::uint32_t v32 = 0;
    // Reads exactly as many bytes as the field is wide, then widens the value. The copy also
    // accepts an unaligned pointer.
    switch (f.width) {
    case 1: std::memcpy(&v8, value, sizeof v8); v32 = v8; break;
    case 2: std::memcpy(&v16, value, sizeof v16); v32 = v16; break;
    default: std::memcpy(&v32, value, sizeof v32); break;
    }
    NVM_dailyStatsSetValue(field, v32);
}

namespace {

// Reads, changes and writes today's record under one lock, so a day move cannot fall in between.
// It must not be called with that lock held.
template <typename Change>
void change_today_field(std::uint8_t field, Change change)
{
    if (field >= DAILY_STATS_FIELD_COUNT)
        return;
    const catalogue::Field f = DAY_FIELDS[field];
    const std::lock_guard lock(g_report_card_lock);
    DayRecord r = day_record(DAILY_STATS_TODAY);
    // Only the field's own bytes are stored, so higher bits drop out: adding 1 to a 16-bit field
    // at 65535 leaves 0 and does not touch its neighbour.
    put_le(&r[f.offset], change(field_of(r, field)), f.width);
    NVM_paramSet(DAILY_STATS_TODAY, r.data());
}

}  // namespace

void NVM_dailyStatsSetValue(std::uint8_t field, std::uint32_t value)
{
    change_today_field(field, [value](std::uint32_t) { return value; });
}

void NVM_dailyStatsAddValue(std::uint8_t field, std::uint32_t delta)
{
    change_today_field(field, [delta](std::uint32_t old) { return old + delta; });
}

void NVM_dailyStatsGet(std::uint8_t field, void* out)
{
    if (field >= DAILY_STATS_FIELD_COUNT || out == nullptr)
        return;
    const std::uint32_t v = field_of(day_record(DAILY_STATS_TODAY), field);
    const auto v8 = static_cast<std::uint8_t>(v);
    const auto v16 = static_cast<std::uint16_t>(v);
    // Writes only the field's width, so a caller's 8-bit variable is not overrun.
    switch (DAY_FIELDS[field].width) {
    case 1: std::memcpy(out, &v8, sizeof v8); break;
    case 2: std::memcpy(out, &v16, sizeof v16); break;
    default: std::memcpy(out, &v, sizeof v); break;
    }
}

std::uint32_t NVM_dailyStatsGetValue(std::uint8_t field)
{
    return field < DAILY_STATS_FIELD_COUNT ? field_of(day_record(DAILY_STATS_TODAY), field) : 0;
}

std::uint8_t NVM_reportCardGradeToday(std::uint8_t vat)
{
    return of_day(DAILY_STATS_TODAY, vat, NO_VAT_GRADE_DAY, day_grade);
}

std::uint8_t NVM_reportCardGradeYesterday(std::uint8_t vat)
{
    return of_day(YESTERDAY, vat, NO_VAT_GRADE_DAY, day_grade);
}

// A measured week starts at 2 and ends between 1 and 3; an unmeasured one starts at 3 and ends at
// 2, 3 or 5.
std::uint8_t NVM_reportCardGradeWeek(std::uint8_t vat)
{
    if (!known_vat(vat))
        return NO_VAT_GRADE_WEEK;
    const WeekFigures w = week_figures(vat);
    std::uint8_t grade = w.measured_every_day ? WEEK_MEASURED_START : WEEK_UNMEASURED_START;
    if (week_utilisation(w) >= BUSY_WEEK_UTILISATION)
        --grade;
    // Poor filtering costs one grade, except that a week still at 3 falls straight to 5. Only an
    // unmeasured week without enough use is at 3 here, so 4 is never returned. More filtrations
    // done than prompted is not held against the vat.
    if (w.prompted != 0 && w.done <= w.prompted && percent(w.done, w.prompted) < FILTERED_ENOUGH)
        grade = grade == WEEK_UNMEASURED_START ? GRADE_WORST : static_cast<std::uint8_t>(grade + 1);
    return grade;
}

std::uint8_t NVM_reportCardOqsStateToday(std::uint8_t vat)
{
    return of_day(DAILY_STATS_TODAY, vat, OQS_NOT_MEASURED, day_oqs_state);
}

std::uint8_t NVM_reportCardOqsStateYesterday(std::uint8_t vat)
{
    return of_day(YESTERDAY, vat, OQS_NOT_MEASURED, day_oqs_state);
}

std::uint8_t NVM_reportCardOqsStateWeek(std::uint8_t vat)
{
    if (!known_vat(vat))
        return OQS_NOT_MEASURED;
    // A failed measurement is not reported for the week: the result is 1 or 0, never the error
    // state.
    return week_figures(vat).measured_every_day ? OQS_MEASURED : OQS_NOT_MEASURED;
}

std::uint8_t NVM_reportCardOilStatusToday(std::uint8_t vat)
{
    return of_day(DAILY_STATS_TODAY, vat, NO_VAT_OIL_STATUS_TODAY, day_oil_status);
}

std::uint8_t NVM_reportCardOilStatusYesterday(std::uint8_t vat)
{
    return of_day(YESTERDAY, vat, NO_VAT_OIL_STATUS_YESTERDAY, day_oil_status);
}

std::uint8_t NVM_reportCardUtilizationToday(std::uint8_t vat)
{
    return of_day(DAILY_STATS_TODAY, vat, 0, day_utilisation);
}

std::uint8_t NVM_reportCardUtilizationYesterday(std::uint8_t vat)
{
    return of_day(YESTERDAY, vat, 0, day_utilisation);
}

std::uint8_t NVM_reportCardUtilizationWeek(std::uint8_t vat)
{
    return known_vat(vat) ? week_utilisation(week_figures(vat)) : 0;
}

std::uint8_t NVM_reportCardFilterPercentToday(std::uint8_t vat)
{
    return of_day(DAILY_STATS_TODAY, vat, 0, day_filtering);
}

std::uint8_t NVM_reportCardFilterPercentYesterday(std::uint8_t vat)
{
    return of_day(YESTERDAY, vat, 0, day_filtering);
}

std::uint8_t NVM_reportCardFilterPercentWeek(std::uint8_t vat)
{
    // An unknown vat reads 100 here, whereas the two single-day queries return 0 for it.
    return known_vat(vat) ? week_filtering(week_figures(vat)) : FULL;
}

// Unlike a day change, this leaves the clock object's per-day counters alone.
void NVM_reportCardReset()
{
    const std::lock_guard lock(g_report_card_lock);
    all_days_default();
}

int NVM_statisticsOldCheck()
{
    const std::uint32_t size = static_cast<std::uint32_t>(g_old_statistics.size());
    debug_printf("sizeof(Statistics_old_t:%d", static_cast<int>(size));
    // A failed read also clears the flag of an earlier good one, which blocks the restore until a
    // later check succeeds.
    g_old_statistics_read = EEPROM_Read(RECORD_STATISTICS.primary, g_old_statistics.data(), size) == 1;
    if (!g_old_statistics_read) {
        UIC_TRACE("statistics record not readable");
        return 1;
    }
    // The first four bytes hold the stored sum. Both sums go to the trace only; neither the flag
    // nor the return value depends on them.
    debug_printf("statCRCValue:%d, u32Checksumval:%d", static_cast<int>(get_le32(g_old_statistics.data())),
                 static_cast<int>(group_checksum(GROUP_STATISTICS, g_old_statistics.data())));
    return 1;
}

void NVM_statisticsRestoreOld()
{
    if (!g_old_statistics_read) {
        UIC_TRACE("no statistics read to restore");
        return;
    }
    store_adopt(Store::Statistics, g_old_statistics);
    // Marked after the copy, so that a write triggered by the mark finds the restored bytes. The
    // group's first parameter stands for the whole record.
    NVM_paramMarkDirty(GROUP_STATISTICS.first);
}

void nvm_statistics_old_clear()
{
    g_old_statistics.fill(0);
    // Clearing the flag is what disables the restore; it then does nothing until the next
    // successful check.
    g_old_statistics_read = false;
}
