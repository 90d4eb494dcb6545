// Clock: the present time for everything in core, so that tests and replays can fix "now".
// Implementations are called on the main thread only; they live as long as the document.
#pragma once

#include <cstdint>
#include <optional>

#include "core/util/Calendar.h"

namespace teltrace {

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
