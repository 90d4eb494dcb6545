#include "platform/SystemClock.h"

#include <ctime>

namespace teltrace {

int64_t SystemClock::now() const {
    return static_cast<int64_t>(std::time(nullptr));
}

std::optional<CalendarTime> SystemClock::local(int64_t t) const {
    const std::time_t time = static_cast<std::time_t>(t);
    std::tm parts{};
    if (!localtime_r(&time, &parts)) return std::nullopt;
    CalendarTime c;
    c.year = parts.tm_year + 1900;
    c.month = parts.tm_mon + 1;
    c.day = parts.tm_mday;
    c.hour = parts.tm_hour;
    c.minute = parts.tm_min;
    c.second = parts.tm_sec;
    c.weekday = parts.tm_wday;
    c.yearDay = parts.tm_yday;
    return c;
}

}  // namespace teltrace
