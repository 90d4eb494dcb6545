#include "core/decoders/common/RawFrameLines.h"

#include <algorithm>

namespace teltrace {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string RawFrameLine(const uint8_t* bytes, size_t count) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string line(count * 3 + 1, ' ');
    for (size_t i = 0; i < count; ++i) {
        line[3 * i] = kHex[bytes[i] >> 4];
        line[3 * i + 1] = kHex[bytes[i] & 0xF];
    }
    line.back() = '\n';
    return line;
}

std::optional<size_t> ReadRawFrameLine(std::string_view line, std::span<uint8_t> bytes) {
    const size_t count = std::min(bytes.size(), (line.size() + 1) / 3);
    // Checked whole first, so that a bad line changes nothing.
    for (size_t k = 0; k < count; ++k) {
        if (HexDigit(line[3 * k]) < 0 || HexDigit(line[3 * k + 1]) < 0) return std::nullopt;
    }
    for (size_t k = 0; k < count; ++k) {
        bytes[k] = static_cast<uint8_t>(HexDigit(line[3 * k]) << 4 | HexDigit(line[3 * k + 1]));
    }
    return count;
}

}  // namespace teltrace
