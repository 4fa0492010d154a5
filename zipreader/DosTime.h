#pragma once
// MS-DOS dates and times of ZIP entries (local time, two-second steps) to
// and from the system's time.

#include <cstdint>
#include <ctime>

// The entry's date and time as a system time (local time).
inline time_t timeFromDos(uint16_t date, uint16_t time)
{
    struct tm t {};
    t.tm_year = 80 + (date >> 9);
    t.tm_mon = ((date >> 5) & 15) - 1;
    t.tm_mday = date & 31;
    t.tm_hour = time >> 11;
    t.tm_min = (time >> 5) & 63;
    t.tm_sec = (time & 31) * 2;
    t.tm_isdst = -1;
    return mktime(&t);
}

// The first and the last moment the format holds (it counts years from 1980
// to 2107), MS-DOS date in the high 16 bits, time in the low 16.
constexpr uint32_t kFirstDosTime = (1u << 5 | 1u) << 16; // 1980-01-01 00:00:00
constexpr uint32_t kLastDosTime = (127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u); // 2107-12-31 23:59:58

// The time as the format holds it: times outside its years are clamped to
// its first or last moment, never wrapped into another year.
inline uint32_t dosFromTime(time_t when)
{
    struct tm t {};
    if (!localtime_r(&when, &t))
        return when < 0 ? kFirstDosTime : kLastDosTime;
    if (t.tm_year < 80)
        return kFirstDosTime;
    if (t.tm_year > 80 + 127)
        return kLastDosTime;
    const uint32_t date = static_cast<uint32_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
    const uint32_t time = static_cast<uint32_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
    return (date << 16) | time;
}

// Whether a file's time is later than an entry's date and time, as far as
// the entry can tell: compared in the entry's own two-second, clamped form,
// so a file dated past 2107 is not newer than the entry it made.
inline bool laterThanDos(time_t when, uint16_t date, uint16_t time)
{
    return dosFromTime(when) > ((static_cast<uint32_t>(date) << 16) | time);
}
