#include "cli/ProgressLine.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "core/util/Text.h"

namespace teltrace {

namespace {

constexpr auto kRedrawEvery = std::chrono::milliseconds(250);

std::string Duration(double seconds) {
    const long long whole = std::llround(seconds);
    if (whole >= 3600)
        return Format("%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    return Format("%lld:%02lld", whole / 60, whole % 60);
}

// Columns of the terminal: a line longer than that would wrap and stop being rewritten.
int TerminalColumns(std::FILE* out) {
    winsize size{};
    if (::ioctl(::fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

}  // namespace

std::string ProgressText(const ProgressFigures& f) {
    std::string text;
    const bool total = f.totalSeconds && *f.totalSeconds > 0;
    if (total) {
        const double fraction = std::min(f.audioSeconds / *f.totalSeconds, 1.0);
        text = Format("%.1f of %.1f s (%.0f%%)", f.audioSeconds, *f.totalSeconds, 100 * fraction);
    } else {
        text = Format("%.1f s", f.audioSeconds);
    }
    AppendFormat(text, ", %d %s%s", f.frames, f.toneCycles ? "tone cycle" : "frame",
                 f.frames == 1 ? "" : "s");
    const bool rateKnown = f.wallSeconds > 0 && f.audioSeconds > 0;
    const double rate = rateKnown ? f.audioSeconds / f.wallSeconds : 0;
    if (rateKnown) {
        AppendFormat(text, ", %.0fx real time", rate);
    } else {
        text += ", rate unknown";
    }
    if (total) {
        text +=
            rateKnown
                ? ", " + Duration(std::max(*f.totalSeconds - f.audioSeconds, 0.0) / rate) + " left"
                : ", time left unknown";
    }
    return text;
}

ProgressLine::ProgressLine(std::FILE* out) {
    if (out && ::isatty(::fileno(out))) out_ = out;
}

void ProgressLine::Update(const ProgressFigures& figures) {
    if (!out_) return;
    const auto now = std::chrono::steady_clock::now();
    if (lastDrawn_ && now - *lastDrawn_ < kRedrawEvery) return;
    lastDrawn_ = now;
    std::string text = "teltrace-cli: " + ProgressText(figures);
    const size_t columns = static_cast<size_t>(TerminalColumns(out_));
    if (text.size() >= columns) text.resize(columns - 1);
    std::fprintf(out_, "\r%s\033[K", text.c_str());
    std::fflush(out_);
    shown_ = true;
}

void ProgressLine::Clear() {
    if (!shown_) return;
    std::fputs("\r\033[K", out_);
    std::fflush(out_);
    shown_ = false;
}

}  // namespace teltrace
