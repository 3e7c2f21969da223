#pragma once
// Seconds since 1970 of a UTC date and time, for clock stand-ins in tests.

#include <ctime>

inline long long utc_seconds(int year, int month, int day, int hour, int minute, int second)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return static_cast<long long>(::timegm(&tm));
}
