// Daily statistics: the report-card days move with the date (also while the
// settings-transfer lock holds the writer), single fields of today's record,
// the report card's grades and figures, its reset and the restore of the
// statistics record from the image.
#include "params_fixture.h"

#include "params/daily_stats.h"
#include "platform/byte_order.h"
#include "testkit/trace_capture.h"

#include <atomic>
#include <functional>
#include <initializer_list>
#include <optional>
#include <thread>

namespace {

using DailyStats = ParamsTest;
using Day = std::array<std::uint8_t, DAILY_STATS_SIZE>;

// Slot TODAY + k holds the record of k days ago, so a move ahead by n days pushes records towards
// higher ids.
constexpr ParamId TODAY = DAILY_STATS_TODAY;
// Both ends are included, hence the plus one; loops over k run from 0 to DAYS - 1.
constexpr int DAYS = DAILY_STATS_LAST - DAILY_STATS_TODAY + 1;

// Bytes 4 and 5 are the oil status of vat 0 and vat 1, where 3 means no reading; the rest is zero.
// Tests expect this exact record in a slot that a move or reset has emptied.
Day default_day()
{
    Day d{};
    d[4] = 3;
    d[5] = 3;
    return d;
}

Day day(ParamId id)
{
    // The buffer starts zeroed, so a comparison never depends on uninitialised stack bytes.
    Day d{};
    NVM_paramGet(id, d.data());
    return d;
}

// A record that says which day it was: its last reading fields hold the mark.
Day marked(std::uint16_t mark)
{
    // Only offsets 32 and 34 differ from the default record, so a nonzero mark tells a moved day
    // from an emptied one.
    Day d = default_day();
    put_le16(&d[32], mark);
    put_le16(&d[34], mark);
    return d;
}

void mark_all_days()
{
    // Marks start at 1000, so no slot looks like the default record and each day stays
    // recognisable wherever it lands.
    for (int k = 0; k < DAYS; ++k)
        NVM_paramSet(static_cast<ParamId>(TODAY + k), marked(static_cast<std::uint16_t>(1000 + k)).data());
}

TEST_F(DailyStats, TheReportCardDaysMoveWithTheDate)
{
    // Both directions run for each distance. The days are marked afresh on each pass, because a
    // move drops the records pushed past either end and the next case needs them all back.
    for (int n : {3, -3, 1, -1, 30, -30, 31, -31, 40, -40}) {
        mark_all_days();
        NVM_dailyStatsDayChange(n);
        for (int k = 0; k < DAYS; ++k) {
            // With n = 3, slot 5 must hold the mark 1002 and slots 0 to 2 the default. With n =
            // -3, slot 0 must hold 1003 and the last three slots the default.
            const int from = k - n;  // the day that moved into slot k
            const Day expected =
                from >= 0 && from < DAYS ? marked(static_cast<std::uint16_t>(1000 + from)) : default_day();
            EXPECT_EQ(day(static_cast<ParamId>(TODAY + k)), expected) << "move " << n << ", record " << TODAY + k;
        }
    }
}

TEST_F(DailyStats, ThreeDaysAheadMakeTodayThreeDaysAgo)
{
    Day today = default_day();
    today[0] = 1;               // measured, vat 0
    today[4] = 0;               // oil good
    put_le32(&today[20], 36000);  // on seconds, vat 0
    NVM_paramSet(TODAY, today.data());
    NVM_dailyStatsDayChange(3);
    EXPECT_EQ(day(TODAY + 3), today);
    // The list needs a single element type, so the sums are converted back to ParamId.
    for (ParamId id : {TODAY, ParamId(TODAY + 1), ParamId(TODAY + 2)}) {
        EXPECT_EQ(day(id), default_day());
        EXPECT_EQ(day(id)[4], 3);  // no reading
    }
}

// Counts added while the days move: each lands on one day, once.
TEST_F(DailyStats, CountsAddedWhileTheDaysMoveLandOnceEach)
{
    constexpr std::uint8_t kField = 6;  // prompted, vat 0: 16 bits at offset 6
    // 20000 fits the 16-bit counter even if every count were to land on the same day, so the sum
    // cannot be spoiled by a wrap.
    constexpr int kCounts = 20000;
    constexpr int kMoves = 20;
    std::atomic<int> added{0};
    // The progress figure is stored after the add returns, so the moving thread never sees a count
    // that is not yet finished.
    std::thread counter([&added] {
        for (int i = 0; i < kCounts; ++i) {
            NVM_dailyStatsAddValue(kField, 1);
            added.store(i + 1);
        }
    });
    // The moves spread over the counting.
    for (int m = 1; m <= kMoves; ++m) {
        while (added.load() < m * kCounts / (kMoves + 1)) std::this_thread::yield();
        NVM_dailyStatsDayChange(1);
    }
    // The records are read only after the counting thread has ended, otherwise late counts would
    // be missing from the sum.
    counter.join();
    // Twenty moves push the oldest counts at most twenty slots, so slots 0 to 20 cover them all. A
    // count lost between read and write makes the sum too small, one copied into two days makes it
    // too large.
    unsigned sum = 0;
    for (int k = 0; k <= kMoves; ++k)
        sum += get_le16(&day(static_cast<ParamId>(TODAY + k))[6]);
    EXPECT_EQ(sum, static_cast<unsigned>(kCounts));
}

TEST_F(DailyStats, ADayMoveDuringASettingsTransferIsWrittenWhenTheLockIsReleased)
{
    // Loading, marking and flushing first gives a written starting point, so the dirty flags
    // checked below come from the move and the field set made under the lock.
    ASSERT_EQ(NVM_loadAll(), 1);
    NVM_paramSet(TODAY, marked(7).data());
    NVM_flushDirtyGroups();

    NVM_flushLock.store(1);
    NVM_dailyStatsDayChange(1);
    // Set after the move, so the value 55 belongs to the new today, while the mark 7 has gone to
    // yesterday.
    NVM_dailyStatsSetValue(DAILY_STATS_LAST_READING_LEFT, 55);
    // Kept in memory and waiting for the writer; nothing written yet.
    EXPECT_EQ(day(TODAY + 1), marked(7));
    EXPECT_EQ(NVM_dailyStatsGetValue(DAILY_STATS_LAST_READING_LEFT), 55U);
    EXPECT_TRUE(NVM_paramIsDirty(TODAY));
    EXPECT_TRUE(NVM_paramIsDirty(TODAY + 1));
    // A flush attempted under the lock must leave the record pending; clearing the flag here would
    // lose the move.
    NVM_flushDirtyGroups();
    EXPECT_TRUE(NVM_paramIsDirty(TODAY + 1));

    // The flush has to come between the release and the restart: what is read back afterwards
    // shows that both the moved day and the new field value were written.
    NVM_flushLock.store(0);
    NVM_flushDirtyGroups();
    restart();
    EXPECT_EQ(day(TODAY + 1), marked(7));
    EXPECT_EQ(NVM_dailyStatsGetValue(DAILY_STATS_LAST_READING_LEFT), 55U);
}

TEST_F(DailyStats, FieldsOfTodayByIdWithIdsTwoAndThreeSwapped)
{
    struct Case {
        std::uint8_t field;
        std::uint32_t value;
        std::size_t offset;
        unsigned width;
    };
    // Id 2 lives at offset 3 and id 3 at offset 2. The wider fields get values that do not fit the
    // next smaller width, such as 513 or 70000, so a write that is too narrow changes the value
    // read back.
    const Case cases[] = {
        {0, 1, 0, 1},      {1, 1, 1, 1},      {2, 1, 3, 1},       {3, 1, 2, 1},       {4, 2, 4, 1},
        {5, 1, 5, 1},      {6, 513, 6, 2},    {7, 514, 8, 2},     {8, 515, 10, 2},    {9, 516, 12, 2},
        {10, 70000, 16, 4}, {11, 80000, 20, 4}, {12, 90000, 24, 4}, {13, 100000, 28, 4}, {14, 321, 32, 2},
        {15, 322, 34, 2},
    };
    for (const Case& c : cases) {
        // Each case starts from the default record. The check on the next record shows that the
        // preceding field writes did not mark yesterday as changed.
        NVM_paramSet(TODAY, default_day().data());
        ASSERT_FALSE(NVM_paramIsDirty(TODAY + 1));
        // The setter takes an untyped pointer, so each width gets an object of its own size to
        // point at.
        std::uint8_t v8 = static_cast<std::uint8_t>(c.value);
        std::uint16_t v16 = static_cast<std::uint16_t>(c.value);
        std::uint32_t v32 = c.value;
        const void* in = c.width == 1 ? static_cast<const void*>(&v8)
                                      : c.width == 2 ? static_cast<const void*>(&v16) : static_cast<const void*>(&v32);
        NVM_dailyStatsSet(c.field, in);
        const Day d = day(TODAY);
        EXPECT_EQ(get_le(&d[c.offset], c.width), c.value) << "field " << int(c.field);
        EXPECT_TRUE(NVM_paramIsDirty(TODAY));
        EXPECT_EQ(NVM_dailyStatsGetValue(c.field), c.value);
        // The fill pattern reveals bytes written beyond the field. Comparing the low bits of the
        // word relies on a little-endian host, where the first bytes in memory are the low ones.
        std::uint32_t out = 0xAAAAAAAA;
        NVM_dailyStatsGet(c.field, &out);
        // Width 1 gives 0xFF and width 2 gives 0xFFFF. Width 4 is handled apart because shifting a
        // 32-bit value by 32 is undefined.
        const std::uint32_t mask = c.width == 4 ? 0xFFFFFFFF : (1U << (8 * c.width)) - 1;
        EXPECT_EQ(out & mask, c.value);
        EXPECT_EQ(out & ~mask, 0xAAAAAAAA & ~mask) << "only the field's width is written";
    }
    // An id above 15 is ignored both ways.
    const Day before = day(TODAY);
    const std::uint32_t v = 9;
    NVM_dailyStatsSet(16, &v);
    NVM_dailyStatsSetValue(200, 9);
    EXPECT_EQ(day(TODAY), before);
    // The pointer form leaves the caller's 77 alone, while the value form has nothing to leave and
    // returns 0.
    std::uint32_t out = 77;
    NVM_dailyStatsGet(16, &out);
    EXPECT_EQ(out, 77U);
    EXPECT_EQ(NVM_dailyStatsGetValue(16), 0U);
}

// One vat's figures of a day.
struct Figures {
    // The member defaults match the default record. The tables fill this struct by position, so
    // the order measured, error, status, prompted, done, use, on must stay as it is.
    std::uint8_t measured = 0;
    std::uint8_t error = 0;
    std::uint8_t status = 3;
    std::uint16_t prompted = 0;
    std::uint16_t done = 0;
    std::uint32_t use = 0;
    std::uint32_t on = 0;
};

// The vats are interleaved with different strides: single bytes are one apart, 16-bit counters two
// apart, and use and on form an 8-byte block per vat. For vat 1 that puts prompted at 8, done at
// 12, use at 24 and on at 28.
void put_figures(Day& d, std::uint8_t vat, const Figures& f)
{
    d[vat] = f.measured;
    d[vat == 0 ? 2 : 3] = f.error;
    d[4 + vat] = f.status;
    put_le16(&d[6 + 2 * vat], f.prompted);
    put_le16(&d[10 + 2 * vat], f.done);
    put_le32(&d[16 + 8 * vat], f.use);
    put_le32(&d[20 + 8 * vat], f.on);
}

// The figures for one vat, with the other vat's bytes set to their opposite
// so that a mix-up of the vats shows.
void set_day(ParamId id, std::uint8_t vat, const Figures& f)
{
    Day d = default_day();
    // The other vat gets 1 of 10 prompts and 1 of 100 on time, that is 10 and 1 percent, figures
    // that no row of the tables expects.
    Figures other;
    other.measured = f.measured != 0 ? 0 : 1;
    other.error = f.error != 0 ? 0 : 1;
    other.status = f.status == 2 ? 0 : 2;
    other.prompted = 10;
    other.done = 1;
    other.use = 1;
    other.on = 100;
    put_figures(d, vat == 0 ? 1 : 0, other);
    put_figures(d, vat, f);
    NVM_paramSet(id, d.data());
}

TEST_F(DailyStats, TheDayReportCardInATableOfCases)
{
    struct Case {
        const char* what;
        Figures f;
        std::uint8_t grade, state, oil_status, utilisation, filtering;
    };
    // Percentages round down: 25000 of 36000 is 69. Without on time or prompts they read 100.
    // Three times the on time would be 300, which wraps to 44 in a byte unless capped first, and
    // the largest counters overflow 32 bits when multiplied by 100.
    const Case cases[] = {
        {"measured, oil good, busy, every prompt filtered", {1, 0, 0, 4, 4, 25000, 36000}, 1, 1, 0, 69, 100},
        {"not measured, discard now, half used, 3 of 4", {0, 0, 2, 4, 3, 18000, 36000}, 5, 0, 2, 50, 75},
        {"an error reads no reading and starts low", {1, 1, 1, 0, 0, 0, 0}, 2, 2, 3, 100, 100},
        {"an error keeps discard now", {1, 1, 2, 0, 0, 0, 0}, 3, 2, 2, 100, 100},
        {"64 percent is not busy, 84 percent is too few", {1, 0, 0, 25, 21, 6400, 10000}, 3, 1, 0, 64, 84},
        {"65 percent is busy, 85 percent is enough", {1, 0, 0, 20, 17, 6500, 10000}, 1, 1, 0, 65, 85},
        {"use above on time stays at 100", {1, 0, 0, 0, 0, 90000, 36000}, 1, 1, 0, 100, 100},
        {"use three times the on time does not wrap", {1, 0, 0, 0, 0, 30000, 10000}, 1, 1, 0, 100, 100},
        {"more done than prompted stays at 100", {1, 0, 0, 4, 5, 0, 0}, 1, 1, 0, 100, 100},
        {"the largest counters", {0, 0, 1, 65535, 65535, 0xFFFFFFFF, 0xFFFFFFFF}, 2, 0, 1, 100, 100},
        {"a small share of a large day", {0, 0, 1, 0, 0, 1, 0xFFFFFFFF}, 3, 0, 1, 0, 100},
    };
    for (const Case& c : cases) {
        for (std::uint8_t vat : {0, 1}) {
            // Today and yesterday get the same record so one row serves both sets of functions; a
            // mix-up of the two days is caught by the next test instead.
            set_day(TODAY, vat, c.f);
            set_day(TODAY + 1, vat, c.f);
            SCOPED_TRACE(std::string(c.what) + ", vat " + std::to_string(vat));
            EXPECT_EQ(NVM_reportCardGradeToday(vat), c.grade);
            EXPECT_EQ(NVM_reportCardOqsStateToday(vat), c.state);
            EXPECT_EQ(NVM_reportCardOilStatusToday(vat), c.oil_status);
            EXPECT_EQ(NVM_reportCardUtilizationToday(vat), c.utilisation);
            EXPECT_EQ(NVM_reportCardFilterPercentToday(vat), c.filtering);
            EXPECT_EQ(NVM_reportCardGradeYesterday(vat), c.grade);
            EXPECT_EQ(NVM_reportCardOqsStateYesterday(vat), c.state);
            EXPECT_EQ(NVM_reportCardOilStatusYesterday(vat), c.oil_status);
            EXPECT_EQ(NVM_reportCardUtilizationYesterday(vat), c.utilisation);
            EXPECT_EQ(NVM_reportCardFilterPercentYesterday(vat), c.filtering);
        }
    }
}

TEST_F(DailyStats, YesterdayReadsItsOwnRecord)
{
    set_day(TODAY, 1, {1, 0, 0, 4, 4, 25000, 36000});
    set_day(TODAY + 1, 1, {0, 0, 2, 4, 3, 18000, 36000});
    EXPECT_EQ(NVM_reportCardGradeToday(1), 1);
    EXPECT_EQ(NVM_reportCardGradeYesterday(1), 5);
    EXPECT_EQ(NVM_reportCardUtilizationYesterday(1), 50);
}

// Seven days before today, each with the same figures except where `measured`
// says otherwise.
void set_week(std::uint8_t vat, const Figures& f, int measured_days)
{
    // The measured days are the most recent ones: with 6, slots 1 to 6 are measured and slot 7 is
    // not.
    for (int k = 0; k < 7; ++k) {
        Figures d = f;
        d.measured = k < measured_days ? 1 : 0;
        set_day(static_cast<ParamId>(TODAY + 1 + k), vat, d);
    }
}

TEST_F(DailyStats, TheWeekReportCardInATableOfCases)
{
    struct Case {
        const char* what;
        Figures f;  // per day
        int measured_days;
        std::uint8_t grade, state, utilisation, filtering;
    };
    // State 1 needs all seven days measured; six give 0. In these rows the grade follows how many
    // of three goals are missed (measured, at least 60 percent use, at least 85 percent filtered):
    // none gives 1, one gives 2, two give 3 and three give 5. Seven times the largest counters
    // exceeds 16 and 32 bits, so the sums need wider types.
    const Case cases[] = {
        {"measured every day, 60 percent, 80 percent filtered", {0, 0, 0, 5, 4, 6000, 10000}, 7, 2, 1, 60, 80},
        {"measured on six days, 50 percent, 80 percent filtered", {0, 0, 0, 5, 4, 5000, 10000}, 6, 5, 0, 50, 80},
        {"measured every day, 59 percent, all filtered", {0, 0, 0, 5, 5, 5950, 10000}, 7, 2, 1, 59, 100},
        {"measured every day, busy, 85 percent filtered", {0, 0, 0, 20, 17, 7000, 10000}, 7, 1, 1, 70, 85},
        {"measured every day, busy, 84 percent filtered", {0, 0, 0, 25, 21, 7000, 10000}, 7, 2, 1, 70, 84},
        {"not measured, busy, 80 percent filtered", {0, 0, 0, 5, 4, 7000, 10000}, 0, 3, 0, 70, 80},
        {"nothing prompted and no on time", {0, 0, 0, 0, 0, 0, 0}, 0, 2, 0, 100, 100},
        {"more done than prompted", {0, 0, 0, 4, 5, 0, 10000}, 7, 2, 1, 0, 100},
        {"use above on time", {0, 0, 0, 0, 0, 20000, 10000}, 7, 1, 1, 100, 100},
        {"the largest counters summed", {0, 0, 0, 65535, 65535, 0xFFFFFFFF, 0xFFFFFFFF}, 7, 1, 1, 100, 100},
    };
    // Today's record has 100 prompts and none done. Counted by mistake, it would turn 28 of 35
    // over the week, 80 percent, into 28 of 135, about 20 percent.
    for (const Case& c : cases) {
        for (std::uint8_t vat : {0, 1}) {
            SCOPED_TRACE(std::string(c.what) + ", vat " + std::to_string(vat));
            // Today is not part of the week.
            set_day(TODAY, vat, {0, 0, 2, 100, 0, 0, 100});
            set_week(vat, c.f, c.measured_days);
            EXPECT_EQ(NVM_reportCardGradeWeek(vat), c.grade);
            EXPECT_EQ(NVM_reportCardOqsStateWeek(vat), c.state);
            EXPECT_EQ(NVM_reportCardUtilizationWeek(vat), c.utilisation);
            EXPECT_EQ(NVM_reportCardFilterPercentWeek(vat), c.filtering);
        }
    }
}

TEST_F(DailyStats, AVatOtherThanZeroAndOneReadsFixedValues)
{
    // Vat 1 holds good figures, so falling back to it would give grade 1 instead of the fixed 4 or
    // 3. The fixed values differ between the periods: oil status is 0 for today but 3 for
    // yesterday.
    set_day(TODAY, 1, {1, 0, 0, 4, 4, 25000, 36000});
    set_week(1, {1, 0, 0, 4, 4, 25000, 36000}, 7);
    for (std::uint8_t vat : {2, 255}) {
        EXPECT_EQ(NVM_reportCardGradeToday(vat), 4);
        EXPECT_EQ(NVM_reportCardGradeYesterday(vat), 4);
        EXPECT_EQ(NVM_reportCardGradeWeek(vat), 3);
        EXPECT_EQ(NVM_reportCardOqsStateToday(vat), 0);
        EXPECT_EQ(NVM_reportCardOqsStateYesterday(vat), 0);
        EXPECT_EQ(NVM_reportCardOqsStateWeek(vat), 0);
        EXPECT_EQ(NVM_reportCardOilStatusToday(vat), 0);
        EXPECT_EQ(NVM_reportCardOilStatusYesterday(vat), 3);
        EXPECT_EQ(NVM_reportCardUtilizationToday(vat), 0);
        EXPECT_EQ(NVM_reportCardUtilizationYesterday(vat), 0);
        EXPECT_EQ(NVM_reportCardUtilizationWeek(vat), 0);
        EXPECT_EQ(NVM_reportCardFilterPercentToday(vat), 0);
        EXPECT_EQ(NVM_reportCardFilterPercentYesterday(vat), 0);
        EXPECT_EQ(NVM_reportCardFilterPercentWeek(vat), 100);
    }
}

TEST_F(DailyStats, TheResetGivesEveryDayTheDefaultRecord)
{
    mark_all_days();
    NVM_reportCardReset();
    for (int k = 0; k < DAYS; ++k)
        EXPECT_EQ(day(static_cast<ParamId>(TODAY + k)), default_day()) << k;
    // The last day being dirty shows that the reset reaches the end of the range and leaves the
    // records for the writer.
    EXPECT_TRUE(NVM_paramIsDirty(DAILY_STATS_LAST));
}

TEST_F(DailyStats, TheFilterStatisticsShiftOneDayEitherWay)
{
    const auto filter_day = [](std::uint8_t mark) {
        std::array<std::uint8_t, DAILY_FILTER_STATS_SIZE> d{};
        d.fill(mark);
        return d;
    };
    const auto get = [](ParamId id) {
        std::array<std::uint8_t, DAILY_FILTER_STATS_SIZE> d{};
        NVM_paramGet(id, d.data());
        return d;
    };
    // Marks start at 1 because 0 stands for the emptied day in the checks below.
    for (ParamId id = DAILY_FILTER_STATS_TODAY; id <= DAILY_FILTER_STATS_LAST; ++id)
        NVM_paramSet(id, filter_day(static_cast<std::uint8_t>(id - DAILY_FILTER_STATS_TODAY + 1)).data());
    // Slot k held k + 1 and now holds k, with today emptied to zeros; the oldest day is dropped.
    NVM_dailyFilterStatsShiftForward();
    EXPECT_EQ(get(DAILY_FILTER_STATS_TODAY), filter_day(0));
    for (ParamId id = DAILY_FILTER_STATS_TODAY + 1; id <= DAILY_FILTER_STATS_LAST; ++id)
        EXPECT_EQ(get(id), filter_day(static_cast<std::uint8_t>(id - DAILY_FILTER_STATS_TODAY)));
    // Shifting back restores k + 1 in every slot but the last, whose record was lost in the
    // forward shift and stays zero.
    NVM_dailyFilterStatsShiftBack();
    for (ParamId id = DAILY_FILTER_STATS_TODAY; id < DAILY_FILTER_STATS_LAST; ++id)
        EXPECT_EQ(get(id), filter_day(static_cast<std::uint8_t>(id - DAILY_FILTER_STATS_TODAY + 1)));
    EXPECT_EQ(get(DAILY_FILTER_STATS_LAST), filter_day(0));
}

TEST_F(DailyStats, TheStatisticsRecordIsRestoredOnlyAfterACheckRead)
{
    ASSERT_EQ(NVM_loadAll(), 1);
    const Day other = marked(1);
    NVM_paramSet(TODAY + 5, other.data());  // not part of the statistics record
    const Bytes stored = param(DAILY_FILTER_STATS_TODAY);
    Bytes changed = stored;
    changed[0] = 9;

    {
        // This capture ends with the block, so the one opened after it sees only the output of the
        // check and the restore.
        TraceCapture trace;
        NVM_paramSet(DAILY_FILTER_STATS_TODAY, changed.data());
        NVM_statisticsRestoreOld();  // nothing read yet
        EXPECT_EQ(param(DAILY_FILTER_STATS_TODAY), changed);
        EXPECT_TRUE(trace.contains("no statistics read to restore"));
    }

    TraceCapture trace;
    // The check has to run before the flush, while the stored record still has the old bytes. The
    // flush then writes the changed record, so the restore can only succeed from the copy that the
    // check kept.
    EXPECT_EQ(NVM_statisticsOldCheck(), 1);
    EXPECT_TRUE(trace.contains("sizeof(Statistics_old_t:744"));
    EXPECT_TRUE(trace.contains("statCRCValue:-1, u32Checksumval:"));
    NVM_flushDirtyGroups();
    // With the record clean at this point, the dirty state tested at the end must come from the
    // restore.
    ASSERT_FALSE(NVM_paramIsDirty(DAILY_FILTER_STATS_TODAY));
    NVM_statisticsRestoreOld();
    EXPECT_EQ(param(DAILY_FILTER_STATS_TODAY), stored);
    // A day outside the statistics record keeps its mark, so the restore does not roll back other
    // parameters.
    EXPECT_EQ(param(TODAY + 5), Bytes(other.begin(), other.end()));
    EXPECT_TRUE(params_any_dirty(GROUP_STATISTICS.first, GROUP_STATISTICS.last));
}

}  // namespace
