/*
 * Reads and sets a clock device and does the calendar arithmetic around it. Requesters record a
 * read or a write under g_rtc_lock and install the matching hook; the tick then runs
 * mcp_rtc_get_callback or mcp_rtc_set, which do the device work outside the lock. A finished write
 * asks for a read, and a finished read fills g_last and publishes RTC_TIME_SIG. HAL_getTimeDate
 * bypasses this path and reads at once in the caller's thread. When the device path names a
 * regular file, its text takes the place of the chip. With time zones enabled, records are local
 * time, converted from and to UTC at the device.
 */
#include "platform/rtc.h"

#include "params/param_db.h"
#include "params/param_ids.h"
#include "platform/ao_bootstrap.h"
#include "platform/install_root.h"
#include "platform/os_layer.h"
#include "platform/platform_signals.h"
#include "platform/trace.h"
#include "platform/unique_fd.h"
#include "qf/qf.h"
#include "ui/time_zone.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/rtc.h>
#include <mutex>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int TM_YEAR_2000 = 100;       // struct tm counts years from 1900
constexpr int TM_YEAR_BASE = 1900;
constexpr int RTC_RESET_YEAR = 2001;    // a chip that lost its battery restarts before this
constexpr int LOC_MONTH_RANGE = 10;     // assertion location: month above 12
constexpr std::size_t TZ_TEXT_SIZE = 32;
constexpr std::size_t TIME_TEXT_SIZE = 64;  // room for any field values
constexpr const char* TIME_TEXT_FORMAT = "%04d-%02d-%02d %02d:%02d:%02d";
constexpr const char* TIME_PARSE_FORMAT = "%Y-%m-%d %H:%M:%S";

// February stands at 28 here; rtc_month_length supplies the 29 of a leap year.
constexpr std::array<std::uint8_t, 12> kMonthDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Day of month of the first Sunday when the first falls on Sunday .. Saturday.
constexpr std::array<std::uint8_t, 7> kFirstSunday{1, 7, 6, 5, 4, 3, 2};
constexpr std::int64_t SECONDS_PER_YEAR = 31536000;

constexpr QEvt kRtcTimeEvt{RTC_TIME_SIG, 0, 0};

std::atomic<RtcReadHook> g_read_hook{nullptr};

// The request carried out on the tick, the records and the write-pending
// flag, shared by the requesters and the tick thread.
enum class Request : std::uint8_t { none, read, write };
std::mutex g_rtc_lock;
Request g_request = Request::none;
// All zero until the first read on the tick succeeds; HAL_getLastTimeDate returns 1 even then.
RtcTimeDate g_last{};
RtcTimeDate g_pending{};
bool g_write_pending = false;
unsigned g_write_seq = 0;  // tells the tick whether a newer write replaced the one it carried out

// The caller must hold g_rtc_lock. Request and tick hook are changed together here, so that the
// tick cannot be left running a function that g_request no longer names.
void set_request_locked(Request r)
{
    g_request = r;
    clock_tick_set_rtc_hook(r == Request::read ? mcp_rtc_get_callback : r == Request::write ? mcp_rtc_set : nullptr);
}

// ---- the stand-in file -------------------------------------------------------

struct StandIn {
    bool fixed = false;        // "time=": the clock stands still
    std::int64_t value = 0;    // the time (fixed) or the offset to the host clock
    bool read_fail = false;
    bool write_fail = false;
};

constexpr std::size_t STAND_IN_MAX = 256;

// Text after the digits is ignored, so "12x" gives 12. With no leading number, or one outside 64
// bits, it returns false and leaves *out as it was.
bool parse_number(std::string_view text, std::int64_t* out)
{
    const auto r = std::from_chars(text.data(), text.data() + text.size(), *out);
    return r.ec == std::errc{};
}

// Looks at the first 256 bytes at most. A later "offset=" or "time=" line overrides an earlier
// one, unknown lines are skipped, and the last line needs no newline. An empty file loads as
// offset 0, which is the host clock itself.
bool stand_in_load(int fd, StandIn* s)
{
    std::array<char, STAND_IN_MAX> buf{};
    const ssize_t n = ::pread(fd, buf.data(), buf.size(), 0);
    if (n < 0)
        return false;
    std::string_view all(buf.data(), static_cast<std::size_t>(n));
    while (!all.empty()) {
        const std::size_t eol = all.find('\n');
        std::string_view line = all.substr(0, eol);
        all = eol == std::string_view::npos ? std::string_view{} : all.substr(eol + 1);
        if (line.starts_with("offset=")) {
            s->fixed = false;
            if (!parse_number(line.substr(7), &s->value))
                return false;
        } else if (line.starts_with("time=")) {
            s->fixed = true;
            if (!parse_number(line.substr(5), &s->value))
                return false;
        } else if (line == "read=fail") {
            s->read_fail = true;
        } else if (line == "write=fail") {
            s->write_fail = true;
        }
    }
    return true;
}

// Rewrites the whole file from the record: the fail switches survive a time change, while lines
// stand_in_load did not recognize are lost. The text is built and its length checked before the
// file is truncated, so a record that does not fit leaves the old content in place.
bool stand_in_store(int fd, const StandIn& s)
{
    std::array<char, STAND_IN_MAX> buf{};
    const int n = std::snprintf(buf.data(), buf.size(), "%s=%lld\n%s%s", s.fixed ? "time" : "offset",
                                static_cast<long long>(s.value), s.read_fail ? "read=fail\n" : "",
                                s.write_fail ? "write=fail\n" : "");
    if (n <= 0 || static_cast<std::size_t>(n) >= buf.size())
        return false;
    return ::ftruncate(fd, 0) == 0 && ::pwrite(fd, buf.data(), static_cast<std::size_t>(n), 0) == n;
}

std::int64_t clock_ns(clockid_t id)
{
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// The host clock as this program's time runs: from its origin on it advances
// os_time_scale() seconds a real second, so that a time stamp taken after
// some seconds of the program's time lies that many seconds later. The origin
// is UIC_TIME_ORIGIN ("<wall ns>,<monotonic ns>", one instant on both clocks)
// when given, so that every controller of one fryer, and one started again,
// keeps the fryer's one clock; else this program's first reading.
std::int64_t host_now()
{
    const std::uint32_t scale = os_time_scale();
    if (scale == 1)
        return std::time(nullptr);
    struct Base {
        std::int64_t wall_ns;
        std::int64_t mono_ns;
    };
    // Fixed once, at the first call with a scale above 1; a later change of the environment has no
    // effect.
    static const Base base = [] {
        Base b{clock_ns(CLOCK_REALTIME), clock_ns(CLOCK_MONOTONIC)};
        long long wall = 0;
        long long mono = 0;
        char end = 0;
        const char* env = std::getenv("UIC_TIME_ORIGIN");
        // The trailing %c catches leftover text: "5,7x" converts three items and is refused, so
        // exactly two means a clean pair. A monotonic value above the current one is refused too,
        // because the elapsed time below would start negative.
        if (env != nullptr && std::sscanf(env, "%lld,%lld%c", &wall, &mono, &end) == 2 && wall > 0 && mono > 0 &&
            mono <= b.mono_ns)
            b = Base{wall, mono};
        else if (env != nullptr)
            debug_printf("UIC_TIME_ORIGIN=%s ignored: not a past instant as <wall ns>,<monotonic ns>\n", env);
        return b;
    }();
    // Elapsed time is taken from the monotonic clock, so setting the host's clock does not make
    // this one jump. At scale 60, two real seconds after the origin give a time 120 seconds past
    // it.
    return (base.wall_ns + (clock_ns(CLOCK_MONOTONIC) - base.mono_ns) * scale) / 1000000000LL;
}

// The date and time of day of one broken-down time into another (the kernel's
// rtc_time and the C library's tm name them alike).
template <class To, class From>
void date_time_copy(To& to, const From& from)
{
    to.tm_sec = from.tm_sec;
    to.tm_min = from.tm_min;
    to.tm_hour = from.tm_hour;
    to.tm_mday = from.tm_mday;
    to.tm_mon = from.tm_mon;
    to.tm_year = from.tm_year;
}

bool stand_in_read(int fd, rtc_time* out)
{
    StandIn s;
    if (!stand_in_load(fd, &s) || s.read_fail)
        return false;
    // A fixed value is the time itself in seconds since 1970; otherwise value is added to the
    // running clock, so an offset of -3600 reads one hour behind the host.
    const std::time_t t = static_cast<std::time_t>(s.fixed ? s.value : host_now() + s.value);
    std::tm tm{};
    if (::gmtime_r(&t, &tm) == nullptr)
        return false;
    *out = rtc_time{tm.tm_sec, tm.tm_min, tm.tm_hour, tm.tm_mday, tm.tm_mon, tm.tm_year, tm.tm_wday, tm.tm_yday, 0};
    return true;
}

// The chip refuses what the kernel's clock drivers refuse.
bool rtc_time_valid(const rtc_time& t)
{
    if (t.tm_mon < 0 || t.tm_mon > 11 || t.tm_year < 70)
        return false;
    // For 1970 to 1999 the year difference wraps around as unsigned, and adding the base in
    // rtc_is_leap_year wraps it back: 1996 passes as -4 and is still found to be a leap year.
    const auto len = rtc_month_length(static_cast<std::uint8_t>(t.tm_mon + 1),
                                      static_cast<unsigned>(t.tm_year - TM_YEAR_2000));
    return t.tm_mday >= 1 && t.tm_mday <= len && t.tm_hour >= 0 && t.tm_hour < 24 && t.tm_min >= 0 &&
           t.tm_min < 60 && t.tm_sec >= 0 && t.tm_sec < 60;
}

bool stand_in_write(int fd, const rtc_time& in)
{
    StandIn s;
    // Loaded first because the stored mode decides how the new time is kept, and because the
    // switches have to be written back with it.
    if (!stand_in_load(fd, &s) || s.write_fail || !rtc_time_valid(in))
        return false;
    std::tm tm{};
    date_time_copy(tm, in);
    const std::int64_t t = ::timegm(&tm);
    // In offset mode the distance to the host clock is stored, so the clock goes on running from
    // the time just set. In fixed mode it stands still at the new time.
    s.value = s.fixed ? t : t - host_now();
    return stand_in_store(fd, s);
}

// ---- the device ---------------------------------------------------------------

enum class Io : std::uint8_t { ok, no_device, failed };

// A path too long for RootPath becomes "", which open refuses, so it is reported as a missing
// device.
int open_device() { return ::open(RootPath(RTC_DEVICE_PATH).c_str(), O_RDWR | O_CLOEXEC); }

bool is_stand_in(int fd)
{
    struct stat st{};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

Io device_read(rtc_time* out)
{
    const UniqueFd fd(open_device());
    if (fd.get() < 0)
        return Io::no_device;
    if (is_stand_in(fd.get()))
        return stand_in_read(fd.get(), out) ? Io::ok : Io::failed;
    return ::ioctl(fd.get(), RTC_RD_TIME, out) == 0 ? Io::ok : Io::failed;
}

Io device_write(const rtc_time& in)
{
    const UniqueFd fd(open_device());
    if (fd.get() < 0)
        return Io::no_device;
    if (is_stand_in(fd.get()))
        return stand_in_write(fd.get(), in) ? Io::ok : Io::failed;
    return ::ioctl(fd.get(), RTC_SET_TIME, &in) == 0 ? Io::ok : Io::failed;
}

void report_errno(const char* what) { debug_error("%s: %s\n", what, std::strerror(errno)); }

// Takes its argument by value because timegm normalizes the structure it is given. The result
// counts from 0 for Sunday; a time that cannot be converted also gives 0.
int weekday_of(std::tm tm)
{
    const std::time_t t = ::timegm(&tm);
    std::tm out{};
    return ::gmtime_r(&t, &out) != nullptr ? out.tm_wday : 0;
}

void format_time(const rtc_time& t, char* text, std::size_t size)
{
    std::snprintf(text, size, TIME_TEXT_FORMAT, t.tm_year + TM_YEAR_BASE, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                  t.tm_sec);
}

// Reads the chip into a record, converted to local time when enabled.
bool read_record(RtcTimeDate* out)
{
    rtc_time t{};
    const Io io = device_read(&t);
    if (io == Io::no_device) {
        report_errno("Requested device cannot be opened!");
        UIC_TRACE("Requested device cannot be opened!");
        return false;
    }
    if (io != Io::ok) {
        UIC_TRACE("ioctl set time error");
        report_errno("ioctl set time error");
        return false;
    }
    // The conversion goes through text because the time zone functions work on strings. The shift
    // can cross midnight or a year's end, so the whole date is taken back from the result, not
    // just the hour.
    if (TZ_IsEnabled()) {
        std::array<char, TIME_TEXT_SIZE> utc{};
        std::array<char, TZ_TEXT_SIZE> local{};
        format_time(t, utc.data(), utc.size());
        if (TZ_UtcToLocal(utc.data(), local.data(), local.size()) == nullptr)
            return false;
        std::tm lt{};
        if (::strptime(local.data(), TIME_PARSE_FORMAT, &lt) == nullptr)
            return false;
        date_time_copy(t, lt);
        t.tm_wday = weekday_of(lt);
    }
    // Shifts the kernel's counting to the record's: month 0..11 becomes 1..12, weekday 0..6
    // becomes 1..7 with Sunday as 1, and tm_year 124 becomes 24 for 2024. The record is filled
    // only after all steps succeeded, so a failed read leaves it untouched.
    out->second = static_cast<std::uint8_t>(t.tm_sec);
    out->minute = static_cast<std::uint8_t>(t.tm_min);
    out->hour = static_cast<std::uint8_t>(t.tm_hour);
    out->day = static_cast<std::uint8_t>(t.tm_mday);
    out->month = static_cast<std::uint8_t>(t.tm_mon + 1);
    out->year = static_cast<std::uint8_t>(t.tm_year - TM_YEAR_2000);
    out->weekday = static_cast<std::uint8_t>(t.tm_wday + 1);
    return true;
}

}  // namespace

void rtc_to_bytes(const RtcTimeDate& t, std::uint8_t* out)
{
    out[0] = t.second;
    out[1] = t.minute;
    out[2] = t.hour;
    out[3] = t.day;
    out[4] = t.month;
    out[5] = t.year;
    out[6] = t.weekday;
}

void rtc_set_read_hook(RtcReadHook hook) { g_read_hook.store(hook); }

void rtc_reset_state()
{
    const std::lock_guard lock(g_rtc_lock);
    set_request_locked(Request::none);
    g_last = {};
    g_pending = {};
    g_write_pending = false;
}

int rtc_mcp_init()
{
    // Opened just to learn whether the device is there; the descriptor closes again on return.
    // Without a device, pending requests are left as they were.
    const UniqueFd fd(open_device());
    if (fd.get() < 0)
        return 0;
    const std::lock_guard lock(g_rtc_lock);
    set_request_locked(Request::none);
    g_write_pending = false;
    return 1;
}

int HAL_requestTimeDateRead()
{
    const std::lock_guard lock(g_rtc_lock);
    // A read is refused while a write waits. It would replace the write's hook, and the new time
    // would not reach the device.
    if (g_write_pending)
        return 0;
    set_request_locked(Request::read);
    return 1;
}

int HAL_getLastTimeDate(RtcTimeDate* out)
{
    if (out == nullptr)
        return 0;
    const std::lock_guard lock(g_rtc_lock);
    *out = g_last;
    return 1;
}

void HAL_requestTimeDateWrite(const RtcTimeDate* in)
{
    if (in == nullptr)
        return;
    const std::lock_guard lock(g_rtc_lock);
    // The record is copied, so the caller's may go away at once. A second request before the tick
    // replaces the first, and the year is checked only when the tick carries it out.
    g_pending = *in;
    g_write_pending = true;
    ++g_write_seq;
    set_request_locked(Request::write);
}

int HAL_isYearValid(const RtcTimeDate* in)
{
    if (in == nullptr)
        return 0;
    const std::uint32_t base = NVM_paramGetValue(YEAR_BASE);
    const int earliest = base < RTC_YEAR_BASE ? 0 : static_cast<int>(base - RTC_YEAR_BASE);
    // Read as signed, so bytes from 128 up turn negative and fail against an earliest year of 0 or
    // more. A chip standing at 1970 yields the byte 226, which is -30 here and therefore invalid.
    const int year = static_cast<std::int8_t>(in->year);
    return year < RTC_YEAR_LIMIT && year >= earliest ? 1 : 0;
}

int HAL_getTimeDate(RtcTimeDate* out)
{
    if (out == nullptr)
        return 0;
    if (RtcReadHook hook = g_read_hook.load())
        return hook(out);
    return read_record(out) ? 1 : 0;
}

void mcp_rtc_get_callback()
{
    RtcTimeDate rec{};
    if (!read_record(&rec))
        return;  // the hook stays: tried again on the next tick
    {
        const std::lock_guard lock(g_rtc_lock);
        g_last = rec;
        // A write may have been requested while the device was being read. Its hook must stay, so
        // only a request that is still a read is cleared.
        if (g_request == Request::read)
            set_request_locked(Request::none);
    }
    // Published after g_last is stored and the lock released, so a receiver that calls
    // HAL_getLastTimeDate finds this reading or a newer one.
    QF_publish_(&kRtcTimeEvt);
}

void mcp_rtc_set()
{
    RtcTimeDate rec{};
    unsigned seq = 0;
    {
        // Record and sequence number are taken together, so the check at the end can tell whether
        // this very record is still the latest. Requesters are not held up during the device
        // write.
        const std::lock_guard lock(g_rtc_lock);
        rec = g_pending;
        seq = g_write_seq;
    }
    if (!HAL_isYearValid(&rec)) {
        debug_printf("%s invalid %u %u %u", __func__, rec.year, rec.month, rec.weekday);
        return;
    }
    rtc_time t{rec.second, rec.minute, rec.hour, rec.day, rec.month - 1, rec.year + TM_YEAR_2000, rec.weekday - 1, 0, 0};
    if (TZ_IsEnabled()) {
        std::array<char, TIME_TEXT_SIZE> local{};
        std::array<char, TZ_TEXT_SIZE> utc{};
        format_time(t, local.data(), local.size());
        UIC_TRACE("local_time_str %s", local.data());
        if (TZ_LocalToUtc(local.data(), utc.data(), utc.size()) != nullptr) {
            std::tm ut{};
            if (::strptime(utc.data(), TIME_PARSE_FORMAT, &ut) == nullptr) {
                UIC_TRACE("strptime FAILED");
            } else {
                t = rtc_time{ut.tm_sec, ut.tm_min, ut.tm_hour, ut.tm_mday, ut.tm_mon, ut.tm_year, weekday_of(ut), 0, 0};
            }
        }
    }
    const Io io = device_write(t);
    if (io == Io::no_device) {
        report_errno("Requested device cannot be opened!");
        UIC_TRACE("Requested dev_rtc cannot be opened!");
        return;
    }
    if (io != Io::ok) {
        UIC_TRACE("ioctl read time error");
        report_errno("ioctl read time");
        return;
    }
    if (t.tm_year + TM_YEAR_BASE < RTC_RESET_YEAR)
        UIC_TRACE("RTC RESET DETECTED (likely power loss or VBAT issue)");
    const std::lock_guard lock(g_rtc_lock);
    // If a newer write arrived meanwhile, flag and hook stay set and the next run writes that one.
    // Otherwise a read follows, which brings the new time into g_last and publishes it.
    if (seq == g_write_seq) {
        g_write_pending = false;
        set_request_locked(Request::read);
    }
}

// ---- calendar -----------------------------------------------------------------

bool rtc_is_leap_year(unsigned year)
{
    const unsigned y = RTC_YEAR_BASE + year;
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

std::uint8_t rtc_month_length(std::uint8_t month, unsigned year)
{
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && rtc_is_leap_year(year) ? 29 : kMonthDays[month - 1];
}

// Adds up the months before the given one: for March 2024 that is 31 + 29 = 60. January gives 0,
// and so does a month outside 1..12.
std::uint16_t rtc_days_before_month(std::uint8_t month, unsigned year)
{
    if (month < 1 || month > 12)
        return 0;
    std::uint16_t days = 0;
    for (std::uint8_t m = 1; m < month; ++m)
        days = static_cast<std::uint16_t>(days + rtc_month_length(m, year));
    return days;
}

std::int32_t rtc_day_number(std::uint8_t day, std::uint8_t month, unsigned year)
{
    // 2000 is divisible by 400, so the leap years before `year` follow from it alone.
    const std::int32_t y = static_cast<std::int32_t>(year);
    // Each term rounds up, so year 0 counts no leap day and year 1 counts that of 2000: 1 - 1 + 1
    // = 1. Thus 1 January 2000 is day 1 and 1 January 2001 is day 367.
    const std::int32_t leaps = (y + 3) / 4 - (y + 99) / 100 + (y + 399) / 400;
    return day + rtc_days_before_month(month, year) + 365 * y + leaps;
}

std::uint8_t gDST_GetNthSundayOfMonth(std::uint8_t month, std::uint8_t n)
{
    if (month > 12) {
        qf::assert_report_id("gDST_GetNthSundayOfMonth", LOC_MONTH_RANGE, month);
        return 0;
    }
    // The year is that of a fresh clock read on each call, so the answer follows the current year.
    // For March 2024 the first is a Friday (5), the first Sunday is the 3rd, and n = 2 gives 3 + 7
    // = 10.
    RtcTimeDate now{};
    HAL_getTimeDate(&now);
    const std::uint8_t first = gDST_WeekdayOfFirst(month, static_cast<std::uint16_t>(RTC_YEAR_BASE + now.year));
    return static_cast<std::uint8_t>(rtc_first_sunday(first) + DAYS_PER_WEEK * (n - 1));
}

std::uint8_t gDST_WeekdayOfFirst(std::uint8_t month, std::uint16_t year)
{
    const std::int32_t y = year;
    const std::int32_t days = rtc_days_before_month(month, static_cast<unsigned>(year) - RTC_YEAR_BASE);
    // A year moves the weekday on by one (365 = 52 * 7 + 1) and each earlier leap year by one
    // more. January 2024: 2024 + 0 + 505 - 20 + 5 = 2514, which leaves 1, a Monday; 0 stands for
    // Sunday.
    const std::int32_t w = (y + days + (y - 1) / 4 - (y - 1) / 100 + (y - 1) / 400) % DAYS_PER_WEEK;
    return static_cast<std::uint8_t>(w);
}

std::uint8_t rtc_first_sunday(std::uint8_t weekday_of_first)
{
    return kFirstSunday[weekday_of_first % DAYS_PER_WEEK];
}

std::int32_t gOilStats_SecondsSince2000(std::uint32_t packed_date, std::uint32_t packed_time)
{
    const std::uint8_t day = rtc_packed_day(packed_date);
    const std::uint8_t month = rtc_packed_month(packed_date);
    const unsigned year = rtc_packed_year(packed_date);
    // The 365 days a year are taken out here and added back below as SECONDS_PER_YEAR, in 64 bits
    // throughout. Day numbers start at 1, so midnight of 1 January 2000 is one day's worth of
    // seconds, not 0.
    const std::int64_t days = rtc_day_number(day, month, year) - 365 * static_cast<std::int64_t>(year);
    // The packed time holds the hour in bits 16 to 23, the minute in bits 8 to 15 and the second
    // in the lowest eight.
    const std::int64_t seconds = days * SECONDS_PER_DAY + ((packed_time >> 16) & 0xFF) * 3600 +
                                 ((packed_time >> 8) & 0xFF) * 60 + (packed_time & 0xFF) +
                                 static_cast<std::int64_t>(year) * SECONDS_PER_YEAR;
    return static_cast<std::int32_t>(seconds);
}

std::int32_t rtc_seconds_since_2000(const RtcTimeDate& t)
{
    return gOilStats_SecondsSince2000(rtc_pack_date(t), rtc_pack_time(t.second, t.minute, t.hour));
}

// Reads seven bytes without a null check, so stamp must point to at least that many.
std::int32_t rtc_stamp_seconds(const std::uint8_t* stamp)
{
    return rtc_seconds_since_2000(RtcTimeDate{stamp[0], stamp[1], stamp[2], stamp[3], stamp[4], stamp[5], stamp[6]});
}
