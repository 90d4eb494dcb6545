// Small text helpers shared by every layer: printf-style formatting into std::string,
// trimming, the single-byte (Windows-1252) to UTF-8 conversion for screens and JSON, and
// numbers written and read the same way on every locale.
#pragma once

#include <locale.h>

#include <string>
#include <string_view>

namespace teltrace {

// The degree sign as the single byte that files and internal texts carry.
inline constexpr char kDegreeSign = '\xB0';

// Numbers always with the decimal point, whatever locale the desktop adopted: every file,
// sentence and document goes through here.
[[gnu::format(printf, 1, 2)]] std::string Format(const char* format, ...);
// Appends to an existing string, reusing its capacity.
[[gnu::format(printf, 2, 3)]] void AppendFormat(std::string& out, const char* format, ...);

// While one lives, the calling thread formats and parses numbers and dates under the C locale
// (decimal point, English names), so that printf, scanf, strtod and strftime read and write
// our files alike on a desktop with decimal commas. Scopes nest; other threads are untouched.
class ClassicLocaleScope {
  public:
    ClassicLocaleScope();
    ~ClassicLocaleScope();
    ClassicLocaleScope(const ClassicLocaleScope&) = delete;
    ClassicLocaleScope& operator=(const ClassicLocaleScope&) = delete;

  private:
    locale_t previous_;
};

std::string TrimLeft(std::string_view text);
// The next word of `text` (blanks and tabs before it skipped); `text` keeps what follows it.
std::string_view NextWord(std::string_view& text);
std::string Cp1252ToUtf8(std::string_view text);
// Text received over the air, for a terminal or a log line: control characters (C0 and DEL)
// become '?', so that a serial number cannot clear the screen, move the cursor or split a line.
std::string PrintableText(std::string_view text);
// Upper-case hex, two digits per byte, no separators.
std::string HexText(const unsigned char* bytes, size_t count);

}  // namespace teltrace
