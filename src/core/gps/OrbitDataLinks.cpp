#include "core/gps/OrbitDataLinks.h"

#include <cctype>

#include "core/util/Calendar.h"
#include "core/util/Text.h"

namespace teltrace {

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr std::string_view kSchemes[] = {"http://", "https://", "ftp://"};

// Characters a URL holds as they are (RFC 3986 unreserved and reserved) and the % of an
// encoding the template already carries.
bool UrlCharacter(unsigned char c) {
    if (std::isalnum(c)) return true;
    return std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(static_cast<char>(c)) !=
           std::string_view::npos;
}

}  // namespace

std::string ExpandTimeTemplate(std::string_view text, int64_t secondsSince1970) {
    const CalendarTime t = UtcCalendar(secondsSince1970);
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%' || i + 1 == text.size()) {
            out.push_back(text[i]);
            continue;
        }
        switch (text[++i]) {
            case 'Y':
                AppendFormat(out, "%04d", t.year);
                break;
            case 'y':
                AppendFormat(out, "%02d", t.year % 100);
                break;
            case 'm':
                AppendFormat(out, "%02d", t.month);
                break;
            case 'd':
                AppendFormat(out, "%02d", t.day);
                break;
            case 'j':
                AppendFormat(out, "%03d", t.yearDay + 1);
                break;
            case 'H':
                AppendFormat(out, "%02d", t.hour);
                break;
            case 'M':
                AppendFormat(out, "%02d", t.minute);
                break;
            case 'S':
                AppendFormat(out, "%02d", t.second);
                break;
            case '%':
                out.push_back('%');
                break;
            default:
                out.push_back('%');
                out.push_back(text[i]);
                break;
        }
    }
    return out;
}

std::optional<std::string> OrbitArchiveAddress(std::string_view urlTemplate, int64_t now) {
    return BrowserAddress(ExpandTimeTemplate(urlTemplate, now - kSecondsPerDay));
}

std::optional<std::string> BrowserAddress(std::string_view expanded) {
    bool web = false;
    for (const std::string_view scheme : kSchemes) {
        if (expanded.size() > scheme.size() &&
            std::equal(scheme.begin(), scheme.end(), expanded.begin(), [](char a, char b) {
                return a == std::tolower(static_cast<unsigned char>(b));
            }))
            web = true;
    }
    if (!web) return std::nullopt;
    std::string address;
    for (const char ch : expanded) {
        const auto c = static_cast<unsigned char>(ch);
        if (UrlCharacter(c)) {
            address.push_back(ch);
        } else {
            AppendFormat(address, "%%%02X", c);
        }
    }
    return address;
}

std::string AlmanacDownloadHint(std::string_view logDirectory) {
    return "Click on the almanac of the date of the launch and save as a text file into your TT "
           "log directory: " +
           std::string(logDirectory);
}

std::string EphemerisDownloadHint(std::string_view logDirectory, int64_t now) {
    const int64_t yesterday = now - kSecondsPerDay;
    return "When the directory list opens, select on the day of the year\n(hint: yesterday was " +
           ExpandTimeTemplate("day %j of %Y", yesterday) +
           ")\nOpen and extract (unzip) the first file called 'brdc" +
           ExpandTimeTemplate("%j0.%y", yesterday) +
           "n.z' (named for the day number).\nExtract the result to your TT log files "
           "directory:\n" +
           std::string(logDirectory);
}

}  // namespace teltrace
