// Clock: the present time for everything in core, so that tests and replays can fix "now".
// Implementations are called on the main thread only; they live as long as the document.
#pragma once

#include <cstdint>
#include <optional>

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

class Clock {
  public:
    virtual ~Clock() = default;
    // Seconds since 1970, UTC.
    virtual int64_t now() const = 0;
    // Local-time breakdown, or nothing when the local time zone cannot be had.
    virtual std::optional<CalendarTime> local(int64_t secondsSince1970) const = 0;
    CalendarTime utc(int64_t secondsSince1970) const { return UtcCalendar(secondsSince1970); }
};

// A clock that says what it is told: for tests and for decoding recordings with their own times.
class ManualClock : public Clock {
  public:
    explicit ManualClock(int64_t start = 0, int localOffsetSeconds = 0)
        : now_(start), localOffset_(localOffsetSeconds) {}
    int64_t now() const override { return now_; }
    std::optional<CalendarTime> local(int64_t t) const override {
        return UtcCalendar(t + localOffset_);
    }
    void set(int64_t t) { now_ = t; }
    void advance(int64_t seconds) { now_ += seconds; }

  private:
    int64_t now_;
    int localOffset_;
};

}  // namespace teltrace
