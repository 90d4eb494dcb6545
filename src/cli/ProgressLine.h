// ProgressLine: one self-updating line on a terminal while the runner decodes a file (how far
// into the file, the frames so far, the rate and the time left). It writes nothing unless it
// was given a terminal, so pipes and scripts see only the runner's own lines.
#pragma once

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

namespace teltrace {

struct ProgressFigures {
    double audioSeconds = 0;             // decoded so far
    std::optional<double> totalSeconds;  // the recording's length, when known
    int frames = 0;
    double wallSeconds = 0;   // since decoding started
    bool toneCycles = false;  // the analogue decoders count tone cycles, not frames
};

// The line's text, e.g. "12.3 of 52.0 s (24%), 12 frames, 850x real time, 0:05 left"; a rate
// or time left that cannot be told yet is "unknown".
std::string ProgressText(const ProgressFigures& figures);

class ProgressLine {
  public:
    // `out` is written only when it is a terminal.
    explicit ProgressLine(std::FILE* out);
    bool Active() const { return out_ != nullptr; }
    // Redraws the line when the last drawing is old enough (a few times a second).
    void Update(const ProgressFigures& figures);
    // Takes the line away, before other text reaches the terminal and at the end.
    void Clear();

  private:
    std::FILE* out_ = nullptr;
    bool shown_ = false;
    std::optional<std::chrono::steady_clock::time_point> lastDrawn_;
};

}  // namespace teltrace
