// Calendar arithmetic on seconds since 1970, UTC: pure, so that core needs no C library time
// zone state. The Clock interface hands out its breakdowns.
#pragma once

#include <cstdint>

namespace teltrace {

// A moment broken into calendar fields (month 1..12, weekday 0 = Sunday, yearDay 0..365).
struct CalendarTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 4;
    int yearDay = 0;
};

// UTC breakdown of seconds since 1970; pure, so core needs no C library time zone state.
CalendarTime UtcCalendar(int64_t secondsSince1970);
// Seconds since 1970 of a UTC calendar moment (inverse of UtcCalendar).
int64_t SecondsFromUtc(int year, int month, int day, int hour, int minute, int second);

}  // namespace teltrace
