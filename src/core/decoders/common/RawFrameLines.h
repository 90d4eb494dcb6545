// The raw data line of the hexadecimal frame logs (RS41, RS92, M10/M20, LMS-6): every byte as
// two hexadecimal digits and one separator. The decoders write it as frames arrive; the replay
// of a recorded flight reads it back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace teltrace {

// "XX " for every byte, then the line end.
std::string RawFrameLine(const uint8_t* bytes, size_t count);

// Reads byte k from the two characters at position 3k, for as long as both are on the line and
// `bytes` has room; the bytes behind the last one read keep their values. The number of bytes
// read (0 for a line shorter than one byte), or nothing - and `bytes` untouched - when a byte's
// characters are not two hexadecimal digits.
std::optional<size_t> ReadRawFrameLine(std::string_view line, std::span<uint8_t> bytes);

}  // namespace teltrace
