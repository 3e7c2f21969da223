#include "platform/rtc.h"

#include "platform/install_root.h"
#include "platform/trace.h"

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <linux/rtc.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr const char* RTC_DEVICE = "/dev/rtc0";
constexpr int TM_YEAR_2000 = 100;  // struct tm counts years from 1900

std::atomic<RtcReadHook> g_read_hook{nullptr};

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

int HAL_getTimeDate(RtcTimeDate* out)
{
    if (out == nullptr)
        return 0;
    if (RtcReadHook hook = g_read_hook.load())
        return hook(out);
    const int fd = ::open(RootPath(RTC_DEVICE).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        UIC_TRACE("Requested device cannot be opened!");
        return 0;
    }
    rtc_time tm{};
    const int rc = ::ioctl(fd, RTC_RD_TIME, &tm);
    ::close(fd);
    if (rc != 0) {
        UIC_TRACE("ioctl set time error");
        return 0;
    }
    out->second = static_cast<std::uint8_t>(tm.tm_sec);
    out->minute = static_cast<std::uint8_t>(tm.tm_min);
    out->hour = static_cast<std::uint8_t>(tm.tm_hour);
    out->day = static_cast<std::uint8_t>(tm.tm_mday);
    out->month = static_cast<std::uint8_t>(tm.tm_mon + 1);
    out->year = static_cast<std::uint8_t>(tm.tm_year - TM_YEAR_2000);
    out->weekday = static_cast<std::uint8_t>(tm.tm_wday + 1);
    return 1;
}
