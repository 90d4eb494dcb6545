// Orbit data from the Internet: the program does not fetch the files itself, it tells the user
// which file to save and where, and opens the archive's directory in the browser. The
// addresses are settings with %-time fields, expanded with yesterday's UTC date.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace teltrace {

// %Y %y %m %d %j %H %M %S and %% of a UTC time; any other % sequence stays as written.
std::string ExpandTimeTemplate(std::string_view text, int64_t secondsSince1970);

// An address the desktop may open in the browser: characters a URL cannot hold are
// percent-encoded, and only web and FTP addresses are given - a setting must not make the
// desktop run a program or open a local file. Nothing for any other text.
std::optional<std::string> BrowserAddress(std::string_view address);

// The archive address to open for a template at `now` (the template is expanded with the
// time a day earlier): characters a URL cannot hold are percent-encoded, and only web and FTP
// addresses are given - a setting must not make the desktop run a program or open a local
// file. Nothing when the template is not such an address.
std::optional<std::string> OrbitArchiveAddress(std::string_view urlTemplate, int64_t now);

// The texts shown before the browser opens.
std::string AlmanacDownloadHint(std::string_view logDirectory);
std::string EphemerisDownloadHint(std::string_view logDirectory, int64_t now);

}  // namespace teltrace
