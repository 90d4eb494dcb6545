#include "core/decoders/aprs/AprsMonitor.h"

namespace teltrace {

namespace {

constexpr std::string_view kFrom = ":Fm ";
constexpr std::string_view kTo = " To ";
// From the colon of ":Fm " at least this many bytes must follow to the end of the line.
constexpr size_t kShortestHeader = 21;

bool OneOf(char c, std::string_view set) {
    return set.find(c) != std::string_view::npos;
}

bool Digits(std::string_view text) {
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

int Number(std::string_view digits) {
    int value = 0;
    for (const char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

// "ddmm.mmH" or "dddmm.mmH" (`degreeDigits` 2 or 3) in degrees, negative for a letter of
// `negative`; none unless every place holds a digit and the minutes and degrees can be.
std::optional<double> ReadCoordinate(std::string_view text, size_t degreeDigits,
                                     std::string_view negative, int maxDegrees) {
    const std::string_view degrees = text.substr(0, degreeDigits);
    const std::string_view minutes = text.substr(degreeDigits, 2);
    const std::string_view hundredths = text.substr(degreeDigits + 3, 2);
    if (!Digits(degrees) || !Digits(minutes) || !Digits(hundredths)) return std::nullopt;
    const int whole = Number(degrees);
    const double minutesValue = Number(minutes) + Number(hundredths) / 100.0;
    if (minutesValue >= 60) return std::nullopt;
    const double value = whole + minutesValue / 60;
    if (value > maxDegrees) return std::nullopt;
    return OneOf(text[degreeDigits + 5], negative) ? -value : value;
}

}  // namespace

MonitorLine ExamineMonitorLine(std::string_view line) {
    MonitorLine result;
    size_t from = std::string_view::npos;
    for (size_t i = 0; i + kShortestHeader <= line.size(); ++i) {
        if (line.compare(i, kFrom.size(), kFrom) == 0) {
            from = i;
            break;
        }
    }
    if (from == std::string_view::npos) return result;
    const std::string_view text = line.substr(from + kFrom.size());
    const size_t to = text.find(kTo);
    if (to == std::string_view::npos) return result;
    result.sawTo = true;
    for (size_t j = to + kTo.size(); j < text.size(); ++j) {
        if (j < 17 || !OneOf(text[j], "EWew") || text[j - 3] != '.' ||
            !OneOf(text[j - 10], "NSns") || text[j - 13] != '.') {
            continue;
        }
        const std::optional<double> latitude = ReadCoordinate(text.substr(j - 17, 8), 2, "Ss", 90);
        const std::optional<double> longitude = ReadCoordinate(text.substr(j - 8, 9), 3, "Ww", 180);
        if (latitude && longitude) result.position = LatLon{*latitude, *longitude};
        break;
    }
    return result;
}

MonitorStream::MonitorStream()
    : ring_(static_cast<size_t>(kRingSize)), line_(static_cast<size_t>(kRingSize)) {}

void MonitorStream::Reset() {
    write_ = 0;
    read_ = 0;
    lineLength_ = 0;
}

void MonitorStream::Append(std::span<const uint8_t> bytes) {
    if (bytes.size() > kAppendLimit) bytes = bytes.first(kAppendLimit);
    if (write_ < 0 || write_ >= kRingSize) write_ = 0;
    for (const uint8_t byte : bytes) {
        ring_[static_cast<size_t>(write_)] = byte;
        write_ = (write_ + 1) % kRingSize;
    }
}

void MonitorStream::Drain(const std::function<void(std::string_view)>& onLine) {
    while (read_ != write_) {
        if (lineLength_ < 0 || lineLength_ > kLineLimit) lineLength_ = 0;
        const char byte = static_cast<char>(ring_[static_cast<size_t>(read_)]);
        line_[static_cast<size_t>(lineLength_)] = byte;
        // A NUL among the first bytes belongs to the packet engine's frame header, not to the
        // end of a line.
        if (lineLength_ >= 11 && byte == '\0') {
            onLine(std::string_view(line_.data(), static_cast<size_t>(lineLength_)));
            lineLength_ = 0;
        } else if (lineLength_ > kRingSize - 2) {
            lineLength_ = 0;
        } else {
            ++lineLength_;
        }
        read_ = (read_ + 1) % kRingSize;
    }
}

}  // namespace teltrace
