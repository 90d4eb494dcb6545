// The packet engine's monitor output as this program reads it: the 36-byte request that asks
// for it, the ring the received bytes wait in until the next poll, the cutting of that stream
// into lines at NUL bytes, and the uncompressed APRS position found in a line. No sockets and
// no store here: the receiver around it does those. Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/model/SondeStore.h"

namespace teltrace {

// The one frame ever sent: all zero but the kind 'm', which starts the monitored frames.
inline constexpr size_t kMonitorRequestSize = 36;
constexpr std::array<uint8_t, kMonitorRequestSize> MonitorRequest() {
    std::array<uint8_t, kMonitorRequestSize> frame{};
    frame[4] = 'm';
    return frame;
}

// What one line of monitor text gave.
struct MonitorLine {
    bool sawTo = false;              // a monitored frame's header (":Fm " ... " To ") was there
    std::optional<LatLon> position;  // its uncompressed position, when one read
};

// Examines one line (without its NUL): the first ":Fm " with at least 21 bytes from its colon
// to the end, then the first " To " after it, then the first uncompressed position after that
// ("4903.50N/07201.75W"); only that first candidate is read.
MonitorLine ExamineMonitorLine(std::string_view line);

class MonitorStream {
  public:
    static constexpr int32_t kRingSize = 1 << 20;
    // A line longer than this starts again from empty (a stream with no NUL in it).
    static constexpr int32_t kLineLimit = 0xFFF9C;
    // At most this much of one receive is kept.
    static constexpr size_t kAppendLimit = 32767;

    MonitorStream();

    // Empty ring and line (a new connection).
    void Reset();
    // Stores the bytes at the write index; bytes not yet polled are overwritten when more than
    // the ring holds arrives between two polls.
    void Append(std::span<const uint8_t> bytes);
    // Takes every byte written since the last poll; `onLine` gets each completed line.
    void Drain(const std::function<void(std::string_view)>& onLine);
    bool Empty() const { return read_ == write_; }

  private:
    std::vector<uint8_t> ring_;
    std::vector<char> line_;
    int32_t write_ = 0;
    int32_t read_ = 0;
    int32_t lineLength_ = 0;
};

}  // namespace teltrace
