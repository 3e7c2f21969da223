#include "ui/time_zone.h"

#include "platform/bounded_string.h"
#include "platform/fryer_config.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <sys/stat.h>

namespace {

constexpr std::size_t TZ_MIN_BUFFER = 20;
constexpr std::size_t TZ_NAME_SIZE = 256;
constexpr const char* TZ_FORMAT = "%Y-%m-%d %H:%M:%S";
constexpr const char* ZONEINFO_DIR = "/usr/share/zoneinfo";

std::atomic<std::uint8_t> g_enabled{0};

void use_zone(const char* zone)
{
    ::setenv("TZ", zone, 1);
    ::tzset();
}

// A zone is usable when it is a rule with an offset ("CST6CDT,M3.2.0,M11.1.0")
// or names a zone file; the C library would take anything else as UTC.
bool zone_usable(std::string_view zone)
{
    if (zone.find_first_of("0123456789") != std::string_view::npos)
        return true;
    if (zone.find("..") != std::string_view::npos || zone.starts_with('/'))
        return false;
    const char* dir = std::getenv("TZDIR");
    std::array<char, TZ_NAME_SIZE + 64> path{};
    const int n = std::snprintf(path.data(), path.size(), "%s/%.*s", dir != nullptr ? dir : ZONEINFO_DIR,
                                static_cast<int>(zone.size()), zone.data());
    struct stat st{};
    return n > 0 && static_cast<std::size_t>(n) < path.size() && ::stat(path.data(), &st) == 0 && S_ISREG(st.st_mode);
}

const char* convert(const char* text, char* buf, std::size_t size, int direction)
{
    std::array<char, TZ_NAME_SIZE> zone{};
    if (const char* configured = getConfigString(CFG_TIMEZONE))
        copy_cut(zone.data(), zone.size(), configured);
    if (zone[0] != '\0') {
        if (!zone_usable(zone.data()))
            return nullptr;
        use_zone(zone.data());
    }
    std::tm tm{};
    tm.tm_isdst = -1;  // the library decides whether daylight saving applies
    if (::strptime(text, TZ_FORMAT, &tm) == nullptr)
        return nullptr;
    std::tm out{};
    if (direction == TZ_LOCAL_TO_UTC) {
        const std::time_t t = std::mktime(&tm);
        if (t == static_cast<std::time_t>(-1) || ::gmtime_r(&t, &out) == nullptr)
            return nullptr;
    } else {
        const std::time_t t = ::timegm(&tm);
        if (t == static_cast<std::time_t>(-1) || ::localtime_r(&t, &out) == nullptr)
            return nullptr;
    }
    return std::strftime(buf, size, TZ_FORMAT, &out) == 0 ? nullptr : buf;
}

}  // namespace

const char* TZ_Convert(const char* text, char* buf, std::size_t size, int direction)
{
    if (text == nullptr || buf == nullptr || size < TZ_MIN_BUFFER)
        return nullptr;
    const char* result = convert(text, buf, size, direction);
    use_zone("UTC");
    return result;
}

const char* TZ_UtcToLocal(const char* text, char* buf, std::size_t size)
{
    return TZ_Convert(text, buf, size, TZ_UTC_TO_LOCAL);
}

const char* TZ_LocalToUtc(const char* text, char* buf, std::size_t size)
{
    return TZ_Convert(text, buf, size, TZ_LOCAL_TO_UTC);
}

void TZ_SetEnabled(std::uint8_t flag) { g_enabled.store(flag != 0 ? 1 : 0); }

std::uint8_t TZ_IsEnabled() { return g_enabled.load(); }
