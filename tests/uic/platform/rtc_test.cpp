// The real-time clock driver: requests carried out on the tick, the stand-in
// chip, the year rule, the time-zone conversion and the date helpers.
#include "params/param_db.h"
#include "params/param_ids.h"
#include "params/settings_files.h"
#include "platform/ao_bootstrap.h"
#include "platform/fryer_config.h"
#include "platform/platform_signals.h"
#include "platform/rtc.h"
#include "screens/settings/service/connectivity.h"
#include "qf/qf_test.h"
#include "testkit/temp_root.h"
#include "testkit/trace_capture.h"
#include "testkit/utc_time.h"
#include "ui/time_zone.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

namespace {

// Counts the readings the driver announces.
class ReadingCounter : public QActive {
public:
    // The subscription is made in the initial transition, so the object has to be started by the
    // framework before a tick announces a reading.
    ReadingCounter() : QActive(&ReadingCounter::initial) {}
    // Moves only when the framework dispatches RTC_TIME_SIG to this object, so a tick must be
    // settled before the value is compared.
    int readings = 0;

private:
    QState initial(QEvt const*)
    {
        subscribe(RTC_TIME_SIG);
        return tran(&ReadingCounter::counting);
    }
    QState counting(QEvt const* e)
    {
        if (e->sig == RTC_TIME_SIG) {
            ++readings;
            return handled();
        }
        return super(&ReadingCounter::top);
    }
};

std::string chip_at(long long t, const std::string& extra = "")
{
    return "time=" + std::to_string(t) + "\n" + extra;
}

class RtcDriver : public ::testing::Test {
protected:
    // The parameter store is reset before YEAR_BASE is written, so the reset cannot undo the base.
    // The counter is started before a test can tick, so its subscription is in place for the first
    // reading. The chip ends up at Sunday 10 March 2024, 14:25:36 UTC, the time that many tests
    // below rely on.
    RtcDriver()
    {
        nvm_reset_memory();
        NVM_paramSetValue(YEAR_BASE, 2000);
        rtc_reset_state();
        counter_ = std::make_unique<ReadingCounter>();
        fw_ = std::make_unique<qf_test::Deterministic>();
        fw_->start(*counter_, 1, 8);
        root.write(RTC_DEVICE_PATH, chip_at(utc_seconds(2024, 3, 10, 14, 25, 36)));
    }
    // The framework holds a reference to the counter, so it goes first. The driver, the zone
    // switch and the parameters are process-wide and outlast the fixture; without these resets a
    // pending request or an enabled zone would leak into the next test.
    ~RtcDriver() override
    {
        fw_.reset();
        rtc_reset_state();
        TZ_SetEnabled(0);
        nvm_reset_memory();
    }
    // Settles after each tick, so a reading announced on one tick is counted before the next tick
    // runs. Tests can therefore tie a count to an exact tick.
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            QF_onClockTick();
            fw_->settle();
        }
    }
    int readings() const { return counter_->readings; }
    // Skips the five characters of "time="; stoll stops at the line end, so extra lines after it
    // do no harm. "time=1710080736\n" gives 1710080736. It does not fit a file in the "offset="
    // form.
    long long chip_time() const { return std::stoll(root.read(RTC_DEVICE_PATH).substr(5)); }

    TempRoot root;
    std::unique_ptr<ReadingCounter> counter_;
    std::unique_ptr<qf_test::Deterministic> fw_;
};

// Fields run seconds, minutes, hours, day, month, two-digit year, weekday, and the weekday counts
// from 1 for Sunday.
constexpr RtcTimeDate SUNDAY_10_MARCH_2024{36, 25, 14, 10, 3, 24, 1};

TEST_F(RtcDriver, ReadsTheChipNowAndOnTheNextTickWhenAsked)
{
    EXPECT_EQ(rtc_mcp_init(), 1);
    RtcTimeDate now{};
    ASSERT_EQ(HAL_getTimeDate(&now), 1);
    EXPECT_EQ(now, SUNDAY_10_MARCH_2024);

    // Ticks alone must not touch the chip: a reading needs a request first.
    ticks(2);
    EXPECT_EQ(readings(), 0);  // nothing asked, nothing read
    ASSERT_EQ(HAL_requestTimeDateRead(), 1);
    ticks(1);
    EXPECT_EQ(readings(), 1);
    RtcTimeDate last{};
    HAL_getLastTimeDate(&last);
    EXPECT_EQ(last, SUNDAY_10_MARCH_2024);
    // The request was used up by the first tick, so three more ticks add nothing.
    ticks(3);
    EXPECT_EQ(readings(), 1);  // one reading per request
}

TEST_F(RtcDriver, AWriteBlocksReadsUntilCarriedOutThenIsReadBack)
{
    // 28 February 2024 was a Wednesday, hence weekday 4. It has to be the true one, because the
    // read-back is compared as a whole struct further down.
    const RtcTimeDate set{0, 30, 23, 28, 2, 24, 4};
    HAL_requestTimeDateWrite(&set);
    // A read taken now would hand back the old time, so the request is refused with 0 while the
    // write is pending.
    EXPECT_EQ(HAL_requestTimeDateRead(), 0);
    ticks(1);  // the write
    EXPECT_EQ(chip_time(), utc_seconds(2024, 2, 28, 23, 30, 0));
    EXPECT_EQ(readings(), 0);
    ticks(1);  // the read-back
    EXPECT_EQ(readings(), 1);
    RtcTimeDate last{};
    HAL_getLastTimeDate(&last);
    EXPECT_EQ(last, set);
    // Once the read-back is done the driver accepts read requests again.
    EXPECT_EQ(HAL_requestTimeDateRead(), 1);
}

TEST_F(RtcDriver, AYearBeforeTheBaseStaysPendingUntilANewWriteReplacesIt)
{
    // With the base at 2020, the two-digit year 19 lies just below the accepted range.
    NVM_paramSetValue(YEAR_BASE, 2020);
    TraceCapture trace;
    const RtcTimeDate old{0, 0, 12, 1, 6, 19, 7};
    HAL_requestTimeDateWrite(&old);
    // The refused write is kept and tried again on each tick, so five ticks leave five traces. The
    // traced numbers are year 19, month 6 and weekday 7; the chip keeps its old time.
    ticks(5);
    EXPECT_EQ(trace.count("invalid 19 6 7"), 5);
    EXPECT_EQ(chip_time(), utc_seconds(2024, 3, 10, 14, 25, 36));
    EXPECT_EQ(HAL_requestTimeDateRead(), 0);

    // A new write request overwrites the pending one, which is the way out of the blocked state.
    // The first of the two ticks writes, the second reads back, and that makes the single reading
    // counted in this test.
    const RtcTimeDate good{0, 0, 12, 1, 6, 37, 2};
    HAL_requestTimeDateWrite(&good);
    ticks(2);
    EXPECT_EQ(chip_time(), utc_seconds(2037, 6, 1, 12, 0, 0));
    EXPECT_EQ(readings(), 1);
}

TEST_F(RtcDriver, YearRuleFollowsTheBase)
{
    struct Case {
        std::uint32_t base;
        std::uint8_t year;
        int valid;
    };
    // For base 2020 both edges are tried from each side: 19 fails, 20 and 37 pass, 38 fails. A
    // base of 1990 still accepts year 0. Year 200 is -56 when taken as a signed byte.
    const Case cases[] = {
        {2020, 19, 0}, {2020, 20, 1}, {2020, 37, 1}, {2020, 38, 0}, {1990, 0, 1},
        {2000, 0, 1},  {2000, 200, 0},  // a negative year as a signed byte
    };
    for (const Case& c : cases) {
        NVM_paramSetValue(YEAR_BASE, c.base);
        const RtcTimeDate r{0, 0, 0, 1, 1, c.year, 1};
        EXPECT_EQ(HAL_isYearValid(&r), c.valid) << "base " << c.base << " year " << int(c.year);
    }
}

TEST_F(RtcDriver, ARefusingChipKeepsTheRequestAndRetriesEveryTick)
{
    root.write(RTC_DEVICE_PATH, chip_at(utc_seconds(2024, 3, 10, 14, 25, 36), "write=fail\nread=fail\n"));
    TraceCapture trace;
    const RtcTimeDate set{0, 0, 8, 2, 4, 24, 3};
    HAL_requestTimeDateWrite(&set);
    ticks(3);
    EXPECT_EQ(trace.count("ioctl read time error"), 3);
    EXPECT_EQ(HAL_requestTimeDateRead(), 0);

    // The chip comes back: the write goes through, then the read after it.
    root.write(RTC_DEVICE_PATH, chip_at(utc_seconds(2024, 3, 10, 14, 25, 36), "read=fail\n"));
    // Reads still fail but writes work again, so the kept write of 2 April, 08:00 reaches the chip
    // on this tick and its read-back stays pending over the next four.
    ticks(1);
    EXPECT_EQ(chip_time(), utc_seconds(2024, 4, 2, 8, 0, 0));
    ticks(4);
    EXPECT_EQ(readings(), 0);  // reads still refused, tried every tick
    EXPECT_EQ(trace.count("ioctl set time error"), 2 * 4);  // a trace and the error's report each
    // Writing the file anew drops the "read=fail" line, and the read still pending succeeds on the
    // next tick without a new request.
    root.write(RTC_DEVICE_PATH, chip_at(utc_seconds(2024, 4, 2, 8, 0, 1)));
    ticks(1);
    EXPECT_EQ(readings(), 1);
}

TEST_F(RtcDriver, AMissingDeviceFailsEveryRead)
{
    root.remove(RTC_DEVICE_PATH);
    EXPECT_EQ(rtc_mcp_init(), 0);
    // Filled with distinct values so that the comparison shows a failed read leaves the caller's
    // struct as it was.
    RtcTimeDate out{1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(HAL_getTimeDate(&out), 0);
    EXPECT_EQ(out, (RtcTimeDate{1, 2, 3, 4, 5, 6, 7}));
    // Three ticks with a request waiting still announce nothing, because a failed read must not be
    // passed on as a reading.
    HAL_requestTimeDateRead();
    ticks(3);
    EXPECT_EQ(readings(), 0);
}

TEST_F(RtcDriver, TheRunningStandInFollowsTheHostClockByItsOffset)
{
    // In this form the chip's time is the host clock plus the offset, so a write stores the
    // difference to the host clock instead of a fixed time.
    root.write(RTC_DEVICE_PATH, "offset=0\n");
    const RtcTimeDate set{0, 0, 0, 1, 1, 30, 3};
    HAL_requestTimeDateWrite(&set);
    ticks(1);
    const long long offset = std::stoll(root.read(RTC_DEVICE_PATH).substr(7));
    const long long expected = utc_seconds(2030, 1, 1, 0, 0, 0) - static_cast<long long>(std::time(nullptr));
    // The host clock is read once by the driver and again by the test, so the two differences may
    // lie a second or so apart.
    EXPECT_NEAR(static_cast<double>(offset), static_cast<double>(expected), 2.0);
    RtcTimeDate now{};
    ASSERT_EQ(HAL_getTimeDate(&now), 1);
    // The clock goes on running after the write, so the seconds are left out of the comparison.
    EXPECT_EQ(now.year, 30);
    EXPECT_EQ(now.month, 1);
}

class RtcTimeZone : public RtcDriver {
protected:
    // Runs after the base fixture has set up the root and the chip, and adds what a zone needs:
    // the switch, a table entry and a zone file. A test can then take away one of these and watch
    // the effect.
    RtcTimeZone()
    {
        TZ_SetEnabled(1);
        // Zones are used only when the gateway's time-zone table names them.
        root.write(TIMEZONE_TABLE_PATH, "US\t+415100-0873900\tAmerica/Chicago\nDE\t+5230+01322\tEurope/Berlin\n");
        // The zone files the root carries, taken from this machine's.
        for (const char* name : {"America/Chicago", "Europe/Berlin"}) {
            // The same directory name is used twice: through root.host() as the target inside the
            // root, and plainly as the source on this machine. The parent directory is made first
            // because copy_file does not create it. A machine without these zone files makes
            // copy_file throw, which fails the test.
            const std::string to = root.host(std::string(TZ_ZONEINFO_DIR) + "/" + name);
            std::filesystem::create_directories(std::filesystem::path(to).parent_path());
            std::filesystem::copy_file(std::string(TZ_ZONEINFO_DIR) + "/" + name, to);
        }
    }
    // The new name counts only once readConfig() has read the file again, so both steps belong
    // together.
    void zone(const std::string& name)
    {
        root.write(FRYER_CONF_PATH, "TIMEZONE=" + name + "\n");
        readConfig();
    }
};

TEST_F(RtcTimeZone, ReadsAndWritesGoThroughTheConfiguredZone)
{
    const char* tz = std::getenv("TZ");
    // Copied into a string, since the pointer from getenv may not survive a later change of the
    // environment.
    const std::string tz_before = tz != nullptr ? tz : "(unset)";
    zone("America/Chicago");
    root.write(RTC_DEVICE_PATH, chip_at(utc_seconds(2024, 7, 1, 12, 0, 0)));
    RtcTimeDate now{};
    ASSERT_EQ(HAL_getTimeDate(&now), 1);
    EXPECT_EQ(now, (RtcTimeDate{0, 0, 7, 1, 7, 24, 2}));  // daylight time, UTC-5, a Monday

    // 08:00 in Chicago plus six hours is 14:00 UTC. Using one date in July and one in January
    // means that a fixed offset could not pass both checks.
    const RtcTimeDate winter{0, 0, 8, 15, 1, 24, 2};
    HAL_requestTimeDateWrite(&winter);
    ticks(1);
    EXPECT_EQ(chip_time(), utc_seconds(2024, 1, 15, 14, 0, 0));  // standard time, UTC-6
    // The process's own zone is never touched.
    tz = std::getenv("TZ");
    EXPECT_EQ(tz != nullptr ? tz : "(unset)", tz_before);
}

TEST_F(RtcTimeZone, AZoneThatCannotBeUsedReadsAndWritesTheClockInUtc)
{
    // An unknown name, or a zone of the table whose file the root lacks:
    // the clock still reads (as UTC), it does not fall back on 1 January
    // 2000.
    for (const char* name : {"Nowhere/Atlantis", "Europe/Berlin"}) {
        SCOPED_TRACE(name);
        // Removed just before its own pass, so Berlin is still named in the table but has no file.
        // That is a different failure from the unknown name of the first pass.
        if (std::string(name) == "Europe/Berlin")
            root.remove(std::string(TZ_ZONEINFO_DIR) + "/Europe/Berlin");
        TraceCapture trace;
        zone(name);
        RtcTimeDate now{};
        ASSERT_EQ(HAL_getTimeDate(&now), 1);
        // Hour 14 is the chip's own UTC hour; Berlin in early March would read 15.
        EXPECT_EQ(now.hour, 14);
        EXPECT_EQ(now.year, 24);
        // The counter runs on over both passes, so the check is made against its value before the
        // request.
        const int before = readings();
        HAL_requestTimeDateRead();
        ticks(3);
        EXPECT_EQ(readings(), before + 1);
        RtcTimeDate last{};
        HAL_getLastTimeDate(&last);
        EXPECT_EQ(last.hour, 14);
        // The clock has been read at least twice since the zone was set, yet the notice appears
        // once per configured zone and does not flood the trace.
        EXPECT_EQ(trace.count("the clock runs in UTC"), 1);
    }
    // Berlin without its file is still the configured zone here. 08:00 goes to the chip as 08:00
    // UTC; with the zone in use it would have been 07:00.
    const RtcTimeDate winter{0, 0, 8, 15, 1, 24, 2};
    HAL_requestTimeDateWrite(&winter);
    ticks(1);
    EXPECT_EQ(chip_time(), utc_seconds(2024, 1, 15, 8, 0, 0));
}

TEST(TimeZone, ShortBuffersAndUnparsableTextsFail)
{
    // "2024-01-01 00:00:00" has 19 characters and needs 20 with its terminator, so this buffer is
    // one short. The other two calls have room enough and fail on the text alone.
    char small[19];
    char buf[32];
    EXPECT_EQ(TZ_Convert("2024-01-01 00:00:00", small, sizeof small, TZ_UTC_TO_LOCAL), nullptr);
    EXPECT_EQ(TZ_Convert(nullptr, buf, sizeof buf, TZ_UTC_TO_LOCAL), nullptr);
    EXPECT_EQ(TZ_Convert("yesterday", buf, sizeof buf, TZ_UTC_TO_LOCAL), nullptr);
}

TEST(TimeHelpers, NthSundayOfTheClocksYear)
{
    TempRoot root;
    root.write(RTC_DEVICE_PATH, chip_at(utc_seconds(2024, 6, 1, 0, 0, 0)));
    // 1 March 2024 was a Friday, so its Sundays fall on the 3rd and the 10th. The year is not an
    // argument: it comes from the chip, which is why the chip is set first.
    EXPECT_EQ(gDST_GetNthSundayOfMonth(3, 2), 10);
    EXPECT_EQ(gDST_GetNthSundayOfMonth(11, 1), 3);
    EXPECT_EQ(gDST_GetNthSundayOfMonth(0, 1), 7);  // month 0 counts as January
    root.write(RTC_DEVICE_PATH, chip_at(utc_seconds(2026, 6, 1, 0, 0, 0)));
    // The month begins on a Sunday, so the 1st itself must count as the first one: 1 + 4 * 7 = 29.
    EXPECT_EQ(gDST_GetNthSundayOfMonth(3, 5), 29);  // 1 March 2026 is a Sunday
    TraceCapture trace;
    // A month past December gives 0, which is no day of a month, and leaves an assertion in the
    // trace.
    EXPECT_EQ(gDST_GetNthSundayOfMonth(13, 1), 0);
    EXPECT_TRUE(trace.contains("QP ASSERT !: gDST_GetNthSundayOfMonth"));
}

TEST(TimeHelpers, SecondsSince2000CountDaysFromOne)
{
    // Packs one field per byte, the smallest unit lowest. date(29, 2, 24) is 0x18021D, which is
    // why a failing case prints its date in hex.
    const auto date = [](unsigned d, unsigned m, unsigned y) { return d | (m << 8) | (y << 16); };
    const auto time = [](unsigned s, unsigned mi, unsigned h) { return s | (mi << 8) | (h << 16); };
    struct Case {
        std::uint32_t date;
        std::uint32_t time;
        std::int32_t seconds;
    };
    // Expected values are (day + days before the month + leap days of earlier years) * 86400 +
    // years * 31536000. The day is not reduced by one, so 1 January 2000 gives 86400 and not 0.
    // For 29 February 2024 the 6 stands for the leap years 2000 to 2020; for 1 March the 60
    // already includes that 29 February, and by the end of 2025 there are 7.
    const Case cases[] = {
        {date(1, 1, 0), time(0, 0, 0), 86400},
        {date(1, 1, 0), time(59, 59, 23), 86400 + 86399},
        {date(29, 2, 24), time(0, 0, 0), (29 + 31 + 6) * 86400 + 24 * 31536000},
        {date(1, 3, 24), time(0, 0, 0), (1 + 60 + 6) * 86400 + 24 * 31536000},
        {date(31, 12, 25), time(0, 0, 0), (31 + 334 + 7) * 86400 + 25 * 31536000},
        {date(1, 0, 24), time(0, 0, 0), (1 + 6) * 86400 + 24 * 31536000},  // month 0 counts as January
    };
    for (const Case& c : cases)
        EXPECT_EQ(gOilStats_SecondsSince2000(c.date, c.time), c.seconds) << std::hex << c.date;
}

}  // namespace
