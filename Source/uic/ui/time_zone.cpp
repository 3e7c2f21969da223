// Time-zone conversion from the zone files (TZif) and their POSIX rule
// strings, without the C library's process-wide zone.

#include "ui/time_zone.h"

#include "platform/byte_order.h"
#include "platform/fryer_config.h"
#include "platform/install_root.h"
#include "platform/trace.h"
#include "screens/settings/service/connectivity.h"

#include <array>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

namespace {

using Seconds = std::int64_t;

constexpr Seconds kDay = 86400;
constexpr Seconds kHour = 3600;
// Names are cut to this length, and the buffers add one byte for the terminator.
constexpr std::size_t kZoneNameMax = 255;
constexpr std::size_t kZoneFileMax = 64 * 1024;
constexpr std::size_t kMaxTransitions = 2000;
constexpr std::size_t kMaxTypes = 64;
constexpr std::size_t kHeaderSize = 44;
// Probes either side of a local time when looking for its offsets; zones
// never change twice within it.
constexpr Seconds kProbe = 50 * kHour;

std::atomic<std::uint8_t> g_enabled{0};

// ---- calendar ----------------------------------------------------------

constexpr Seconds days_from_civil(Seconds y, unsigned m, unsigned d)
{
    // January and February count with the year before, which puts the leap day at the end of the
    // counted year and lets one formula serve all months.
    y -= m <= 2 ? 1 : 0;
    const Seconds era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // For months after February the -3 is added in unsigned arithmetic and wraps to the right
    // value: March gives 0, January gives 10.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A 400-year era has 146097 days, and 719468 moves day 0 to 1970-01-01. For that date the era
    // is 4 and doe is 135080: 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<Seconds>(doe) - 719468;
}

struct Civil {
    Seconds year;
    unsigned month, day, hour, minute, second;
};

Civil civil_from_seconds(Seconds t)
{
    Seconds days = t / kDay;
    Seconds rem = t % kDay;
    // Division rounds towards zero, so times before 1970 need a step back: t = -1 becomes day -1
    // with 86399 seconds, which is 23:59:59 on 1969-12-31.
    if (rem < 0) {
        rem += kDay;
        --days;
    }
    const Seconds z = days + 719468;
    const Seconds era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months are counted from March here, so mp values 10 and 11 are January and February, and
    // they belong to the next calendar year below.
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const Seconds y = static_cast<Seconds>(yoe) + era * 400 + (m <= 2 ? 1 : 0);
    return Civil{y, m, d, static_cast<unsigned>(rem / kHour), static_cast<unsigned>(rem % kHour / 60),
                 static_cast<unsigned>(rem % 60)};
}

bool leap(Seconds y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// ---- POSIX rule strings ("EST5EDT,M3.2.0,M11.1.0") -----------------------

struct RuleDate {
    char form = 'M';  // 'M' month.week.day, 'J' Julian without leap day, 'N' day of year
    int month = 0, week = 0, weekday = 0, day = 0;
    Seconds time = 2 * kHour;
};

// The other fields may be partly filled after a failed parse; they count only when valid is true.
struct Rule {
    bool valid = false;
    Seconds std_off = 0;  // seconds east of UTC
    Seconds dst_off = 0;
    bool has_dst = false;
    RuleDate start, end;
};

// Reads a rule string from left to right. A failed read may already have moved the position, so
// the caller gives up instead of trying another form.
class Cursor {
public:
    explicit Cursor(const char* s) : p_(s) {}
    char peek() const { return *p_; }
    bool eat(char c)
    {
        if (*p_ != c) return false;
        ++p_;
        return true;
    }
    // max_digits also keeps the value from overflowing. Digits beyond it stay unread and make the
    // next expected character fail.
    bool number(int& out, int max_digits)
    {
        int n = 0, v = 0;
        while (n < max_digits && std::isdigit(static_cast<unsigned char>(*p_)) != 0) {
            v = v * 10 + (*p_++ - '0');
            ++n;
        }
        out = v;
        return n > 0;
    }
    bool name()
    {
        // The bracketed form allows names with digits and signs, such as <+03>; a plain name needs
        // at least three letters.
        if (eat('<')) {
            while (*p_ != '\0' && *p_ != '>') ++p_;
            return eat('>');
        }
        int n = 0;
        while (std::isalpha(static_cast<unsigned char>(*p_)) != 0) {
            ++p_;
            ++n;
        }
        return n >= 3;
    }
    // [+-]hh[:mm[:ss]]
    bool clock(Seconds& out)
    {
        const bool negative = eat('-');
        if (!negative) eat('+');
        int h = 0, m = 0, s = 0;
        // Three digits and a sign allow rule times outside the day itself: "/-1" gives -3600,
        // which is 23:00 on the evening before.
        if (!number(h, 3)) return false;
        if (eat(':')) {
            if (!number(m, 2)) return false;
            if (eat(':') && !number(s, 2)) return false;
        }
        out = (negative ? -1 : 1) * (h * kHour + m * 60 + s);
        return true;
    }
    bool date(RuleDate& d)
    {
        if (eat('M')) {
            d.form = 'M';
            if (!number(d.month, 2) || !eat('.') || !number(d.week, 1) || !eat('.') || !number(d.weekday, 1)) return false;
            if (d.month < 1 || d.month > 12 || d.week < 1 || d.week > 5 || d.weekday > 6) return false;
        } else {
            d.form = eat('J') ? 'J' : 'N';
            if (!number(d.day, 3) || d.day > 365) return false;
        }
        d.time = 2 * kHour;
        if (eat('/')) return clock(d.time);
        return true;
    }
    bool at_end() const { return *p_ == '\0'; }

private:
    const char* p_;
};

Rule parse_rule(const char* text)
{
    Rule r;
    Cursor c(text);
    Seconds west = 0;
    if (!c.name() || !c.clock(west)) return r;
    // POSIX offsets count westwards, while std_off counts eastwards: "EST5" gives -18000.
    r.std_off = -west;
    if (c.at_end()) {
        r.valid = true;
        return r;
    }
    if (!c.name()) return r;
    r.has_dst = true;
    // Without an offset of its own, summer time is one hour ahead of standard time: "EST5EDT"
    // gives -14400.
    r.dst_off = r.std_off + kHour;
    if (c.peek() != ',' && !c.at_end()) {
        if (!c.clock(west)) return r;
        r.dst_off = -west;
    }
    if (c.eat(',')) {
        if (!c.date(r.start) || !c.eat(',') || !c.date(r.end) || !c.at_end()) return r;
    } else {
        // The POSIX default rule of the United States.
        r.start = RuleDate{'M', 3, 2, 0, 0, 2 * kHour};
        r.end = RuleDate{'M', 11, 1, 0, 0, 2 * kHour};
    }
    r.valid = c.at_end();
    return r;
}

// Local (wall-clock) seconds of a rule date in a year.
Seconds rule_local(const RuleDate& d, Seconds year)
{
    Seconds day = 0;
    if (d.form == 'M') {
        const Seconds first = days_from_civil(year, static_cast<unsigned>(d.month), 1);
        // Adding 11 is 4 for the Thursday plus 7 to lift a negative remainder, so the result is 0
        // for Sunday to 6 for Saturday.
        const int first_wday = static_cast<int>(((first % 7) + 11) % 7);  // 1970-01-01 was a Thursday
        // For M3.2.0 in 2024, March 1 is a Friday (5), so the first Sunday is the 3rd and the
        // second is the 10th.
        int mday = 1 + (d.weekday - first_wday + 7) % 7 + (d.week - 1) * 7;
        static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        // Week 5 means the last such weekday. For M4.5.0 in 2024 the sum gives 35, and stepping
        // back a week gives April 28.
        int length = kDays[d.month - 1] + (d.month == 2 && leap(year) ? 1 : 0);
        while (mday > length) mday -= 7;
        day = first + mday - 1;
    } else if (d.form == 'J') {
        int n = d.day;  // 1..365, February 29 never counted
        // Day 60 is March 1 in this form, so in a leap year the days from there on move by one.
        if (leap(year) && n >= 60) ++n;
        day = days_from_civil(year, 1, 1) + n - 1;
    } else {
        // This form counts from 0 and does include February 29.
        day = days_from_civil(year, 1, 1) + d.day;
    }
    return day * kDay + d.time;
}

Seconds rule_offset(const Rule& r, Seconds t)
{
    if (!r.has_dst) return r.std_off;
    const Seconds year = civil_from_seconds(t + r.std_off).year;
    // Each change is written in the wall time that holds just before it, so the start uses the
    // standard offset and the end the summer one. For New York in 2024 they are 07:00 UTC on March
    // 10 and 06:00 UTC on November 3.
    const Seconds start = rule_local(r.start, year) - r.std_off;
    const Seconds end = rule_local(r.end, year) - r.dst_off;
    // In the southern hemisphere the start lies after the end within a year, so summer time is
    // everything outside the span from end to start.
    const bool dst = start < end ? (t >= start && t < end) : !(t >= end && t < start);
    return dst ? r.dst_off : r.std_off;
}

// ---- zone files ----------------------------------------------------------

struct Zone {
    char name[kZoneNameMax + 1] = {};
    bool utc = true;
    std::size_t transitions = 0;
    std::array<Seconds, kMaxTransitions> at{};
    std::array<std::uint8_t, kMaxTransitions> type{};
    std::size_t types = 0;
    std::array<Seconds, kMaxTypes> offset{};
    std::array<std::uint8_t, kMaxTypes> dst{};
    Rule rule;
};

// One parsed zone, guarded by one lock for the whole conversion.
std::mutex g_zone_lock;
Zone g_zone;
char g_unusable[kZoneNameMax + 1] = {};  // the zone last found unusable
// Used by load_zone under g_zone_lock; being static keeps 64 KiB off the stack of the calling
// thread.
std::array<std::uint8_t, kZoneFileMax> g_file{};

Seconds be_time(const std::uint8_t* p, std::size_t width)
{
    // Going through a signed 32-bit value keeps times before 1970 negative when they are widened.
    if (width == 4) return static_cast<std::int32_t>(get_be32(p));
    return static_cast<Seconds>(static_cast<std::uint64_t>(get_be32(p)) << 32 | get_be32(p + 4));
}

struct Counts {
    std::uint32_t isut, isstd, leap, time, type, chars;
    // In 64 bits: counts near 2^32 would wrap a 32-bit size_t to a small
    // size that passes the length checks.
    std::uint64_t size(std::uint64_t width) const
    {
        // Each transition takes its time and one index byte, each type six bytes, and each
        // leap-second record a time and four bytes.
        return time * width + time + type * 6ULL + chars + leap * (width + 4) + isstd + isut;
    }
};

bool header(const std::uint8_t* p, std::size_t n, Counts& c, char& version)
{
    if (n < kHeaderSize || std::memcmp(p, "TZif", 4) != 0) return false;
    version = static_cast<char>(p[4]);
    c = Counts{get_be32(p + 20), get_be32(p + 24), get_be32(p + 28), get_be32(p + 32), get_be32(p + 36), get_be32(p + 40)};
    // These limits keep the copy loops of parse_zone inside the Zone arrays. At least one type is
    // needed, since offset_at falls back on offset[0].
    return c.type >= 1 && c.type <= kMaxTypes && c.time <= kMaxTransitions && c.chars <= kZoneFileMax;
}

bool parse_zone(const std::uint8_t* p, std::size_t n, Zone& z)
{
    Counts c{};
    char version = 0;
    if (!header(p, n, c, version)) return false;
    std::size_t width = 4;
    std::size_t at = kHeaderSize;
    if (version >= '2') {
        // Skip the 32-bit block; the 64-bit one follows with its own header.
        if (c.size(4) > n - at) return false;
        at += static_cast<std::size_t>(c.size(4));
        // The second header replaces the counts of the first, so every size from here on describes
        // the 64-bit block.
        if (!header(p + at, n - at, c, version)) return false;
        at += kHeaderSize;
        width = 8;
    }
    if (c.size(width) > n - at) return false;
    const std::uint8_t* times = p + at;
    const std::uint8_t* idx = times + c.time * width;
    const std::uint8_t* info = idx + c.time;
    z.transitions = c.time;
    for (std::size_t i = 0; i < c.time; ++i) {
        z.at[i] = be_time(times + i * width, width);
        z.type[i] = idx[i];
        // offset_at uses this index without a check of its own, so a bad one has to reject the
        // file here.
        if (idx[i] >= c.type) return false;
    }
    z.types = c.type;
    for (std::size_t i = 0; i < c.type; ++i) {
        // A type record is a four-byte offset, a summer-time flag and an abbreviation index, which
        // is not used.
        z.offset[i] = static_cast<std::int32_t>(get_be32(info + i * 6));
        z.dst[i] = info[i * 6 + 4];
    }
    z.rule = Rule{};
    at += static_cast<std::size_t>(c.size(width));
    if (width == 8 && at < n && p[at] == '\n') {
        const auto* begin = reinterpret_cast<const char*>(p + at + 1);
        const auto* end = static_cast<const char*>(std::memchr(begin, '\n', n - at - 1));
        // The limit leaves room for the terminator in footer. With a longer, empty or unreadable
        // footer the rule stays invalid, and the last transition's offset holds from then on.
        if (end != nullptr && end - begin < 64) {
            char footer[64] = {};
            std::memcpy(footer, begin, static_cast<std::size_t>(end - begin));
            if (footer[0] != '\0') z.rule = parse_rule(footer);
        }
    }
    return true;
}

// Zone names are paths below the zone directory: no way out of it.
bool plausible_name(const char* name)
{
    if (name[0] == '\0' || name[0] == '/' || std::strstr(name, "..") != nullptr) return false;
    for (const char* c = name; *c != '\0'; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c)) == 0 && std::strchr("/_+-", *c) == nullptr) return false;
    }
    return true;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

bool load_zone(const char* name, Zone& z)
{
    // A TZDIR that is set and not empty takes the place of the installed directory.
    const char* dir = std::getenv("TZDIR");
    const RootPath installed(TZ_ZONEINFO_DIR);
    char path[PATH_MAX];
    const int written =
        std::snprintf(path, sizeof path, "%s/%s", dir != nullptr && dir[0] != '\0' ? dir : installed.c_str(), name);
    if (written <= 0 || static_cast<std::size_t>(written) >= sizeof path) return false;
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path, "rb"));
    if (!f) return false;
    const std::size_t n = std::fread(g_file.data(), 1, g_file.size(), f.get());
    // A read that fills the buffer may have cut the file short, so it is refused.
    return n < g_file.size() && parse_zone(g_file.data(), n, z);
}

// Traces a zone that cannot be used once, not on every clock read.
void trace_unusable(const char* name, const char* why)
{
    // One name is remembered. A different bad zone is traced again, and so is the same one after a
    // zone has loaded, because select_zone then clears the name.
    if (std::strcmp(g_unusable, name) == 0) return;
    std::snprintf(g_unusable, sizeof g_unusable, "%s", name);
    UIC_TRACE("time zone %s %s: the clock runs in UTC", name, why);
}

// The configured zone, read afresh for every conversion (they are rare): UTC
// for none, and UTC for a name outside the gateway's table or an unreadable
// zone file, so the clock still reads (a fryer showing UTC beats one showing
// no time at all).
void select_zone()
{
    char name[kZoneNameMax + 1] = {};
    if (const char* configured = getConfigString(CFG_TIMEZONE); configured != nullptr) {
        // Copies at most 255 bytes into a zeroed array of 256, so the name is terminated even when
        // it is cut.
        std::strncpy(name, configured, kZoneNameMax);
    }
    std::memcpy(g_zone.name, name, sizeof name);
    // Set before the checks, so that each early return leaves the conversion in UTC.
    g_zone.utc = true;
    if (name[0] == '\0') return;
    if (!plausible_name(name) || gConnectivity_IsValidTimezone(name) == 0) {
        trace_unusable(name, "is not in the time-zone table");
        return;
    }
    if (!load_zone(name, g_zone)) {
        g_zone.utc = true;
        trace_unusable(name, "has no zone file or a damaged one");
        return;
    }
    g_unusable[0] = '\0';
    // Cleared only after a full load, because a failed parse may leave g_zone partly overwritten.
    g_zone.utc = false;
}

Seconds offset_at(const Zone& z, Seconds t)
{
    if (z.utc) return 0;
    // From the last transition on, the rule string gives the offset. Without a valid rule the
    // search below ends on that last transition.
    if (z.transitions == 0 || t >= z.at[z.transitions - 1]) {
        if (z.rule.valid) return rule_offset(z.rule, t);
        if (z.transitions == 0) return z.offset[0];
    }
    if (t < z.at[0]) {
        // Before the first transition the first type that is not summer time applies, or type 0 if
        // there is none.
        for (std::size_t i = 0; i < z.types; ++i) {
            if (z.dst[i] == 0) return z.offset[i];
        }
        return z.offset[0];
    }
    std::size_t lo = 0, hi = z.transitions;  // at[lo] <= t < at[hi]
    while (hi - lo > 1) {
        const std::size_t mid = (lo + hi) / 2;
        if (z.at[mid] <= t) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return z.offset[z.type[lo]];
}

// The UTC instant of a wall-clock time: the earlier one when the hour repeats,
// the one with the offset before the change when the hour was skipped.
Seconds local_to_utc(const Zone& z, Seconds local)
{
    // The offset is needed to find the UTC time and the UTC time to find the offset, so the
    // offsets around the moment are tried in turn. The probe is wide enough to reach both sides of
    // a change.
    const Seconds candidates[] = {offset_at(z, local - kProbe), offset_at(z, local), offset_at(z, local + kProbe)};
    bool found = false;
    Seconds best = 0;
    for (Seconds o : candidates) {
        const Seconds u = local - o;
        // A candidate counts only if its offset really holds at the instant it gives. In New York
        // on 2024-11-03, 01:30 fits both 05:30 and 06:30 UTC, and the earlier wins.
        if (offset_at(z, u) == o && (!found || u < best)) {
            best = u;
            found = true;
        }
    }
    // No candidate fits a skipped time. For 02:30 on 2024-03-10 the earlier offset of -5 hours
    // gives 07:30 UTC, which reads as 03:30 local time.
    return found ? best : local - candidates[0];
}

bool parse_text(const char* text, Seconds& out)
{
    std::tm tm{};
    const char* end = strptime(text, "%Y-%m-%d %H:%M:%S", &tm);
    if (end == nullptr) return false;
    out = days_from_civil(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1), static_cast<unsigned>(tm.tm_mday)) * kDay +
          tm.tm_hour * kHour + tm.tm_min * 60 + tm.tm_sec;
    return true;
}

bool format_text(Seconds t, char* buffer, std::size_t size)
{
    const Civil c = civil_from_seconds(t);
    // Keeps the year to four digits, so the text has a fixed width of 19 characters.
    if (c.year < 0 || c.year > 9999) return false;
    const int n = std::snprintf(buffer, size, "%04lld-%02u-%02u %02u:%02u:%02u", static_cast<long long>(c.year), c.month,
                                c.day, c.hour, c.minute, c.second);
    return n > 0 && static_cast<std::size_t>(n) < size;
}

}  // namespace

const char* TZ_Convert(const char* text, char* buffer, std::size_t size, int direction)
{
    if (text == nullptr || buffer == nullptr || size < TZ_MIN_BUFFER_SIZE) return nullptr;
    Seconds t = 0;
    if (!parse_text(text, t)) return nullptr;
    // The lock is held until the result is computed, since select_zone rewrites the shared zone on
    // each call. The text has been parsed by then, so text and buffer may be the same array.
    std::lock_guard lock(g_zone_lock);
    select_zone();
    // Every direction other than TZ_LOCAL_TO_UTC is treated as UTC to local.
    const Seconds result = direction == TZ_LOCAL_TO_UTC ? local_to_utc(g_zone, t) : t + offset_at(g_zone, t);
    return format_text(result, buffer, size) ? buffer : nullptr;
}

const char* TZ_UtcToLocal(const char* text, char* buffer, std::size_t size)
{
    return TZ_Convert(text, buffer, size, TZ_UTC_TO_LOCAL);
}

const char* TZ_LocalToUtc(const char* text, char* buffer, std::size_t size)
{
    return TZ_Convert(text, buffer, size, TZ_LOCAL_TO_UTC);
}

// TZ_Convert does not look at this flag; it converts whether the flag is set or not.
std::uint8_t TZ_IsEnabled() { return g_enabled.load(); }

void TZ_SetEnabled(std::uint8_t flag) { g_enabled.store(flag); }
