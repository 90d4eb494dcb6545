// Small text helpers shared by every layer: printf-style formatting into std::string,
// trimming, and the single-byte (Windows-1252) to UTF-8 conversion for screens and JSON.
#pragma once

#include <string>
#include <string_view>

namespace teltrace {

// The degree sign as the single byte that files and internal texts carry.
inline constexpr char kDegreeSign = '\xB0';

[[gnu::format(printf, 1, 2)]] std::string Format(const char* format, ...);
// Appends to an existing string, reusing its capacity.
[[gnu::format(printf, 2, 3)]] void AppendFormat(std::string& out, const char* format, ...);

std::string TrimLeft(std::string_view text);
std::string Cp1252ToUtf8(std::string_view text);
// Upper-case hex, two digits per byte, no separators.
std::string HexText(const unsigned char* bytes, size_t count);

}  // namespace teltrace
