// SystemClock: the computer's clock and time zone.
#pragma once

#include "core/interfaces/Clock.h"

namespace teltrace {

class SystemClock : public Clock {
  public:
    int64_t now() const override;
    std::optional<CalendarTime> local(int64_t secondsSince1970) const override;
};

}  // namespace teltrace
