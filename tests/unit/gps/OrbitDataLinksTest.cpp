#include <gtest/gtest.h>

#include "core/gps/OrbitDataLinks.h"
#include "core/model/Settings.h"
#include "core/util/Calendar.h"
#include "support/TestDocument.h"

namespace teltrace {
namespace {

int64_t At(int year, int month, int day, int hour) {
    return SecondsFromUtc(year, month, day, hour, 0, 0);
}

TEST(OrbitDataLinks, TemplatesTakeYesterdaysDate) {
    struct Case {
        int64_t now;
        const char* expanded;
        const char* day;
        const char* file;
    };
    // On 1 January yesterday is in the previous year; day 365, or 366 after a leap year.
    const Case cases[] = {
        {At(2027, 1, 1, 10), "2026/12/31/365/26", "day 365 of 2026", "'brdc3650.26n.z'"},
        {At(2025, 1, 1, 0), "2024/12/31/366/24", "day 366 of 2024", "'brdc3660.24n.z'"},
        {At(2026, 3, 2, 23), "2026/03/01/060/26", "day 060 of 2026", "'brdc0600.26n.z'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OrbitArchiveAddress("https://a.example/%Y/%m/%d/%j/%y", c.now),
                  std::string("https://a.example/") + c.expanded);
        const std::string hint = EphemerisDownloadHint("/home/me/logs/", c.now);
        EXPECT_NE(hint.find(std::string("(hint: yesterday was ") + c.day + ")\n"),
                  std::string::npos)
            << hint;
        EXPECT_NE(hint.find(std::string("first file called ") + c.file), std::string::npos) << hint;
        EXPECT_EQ(hint.substr(hint.size() - 15), "\n/home/me/logs/");
    }
    EXPECT_EQ(ExpandTimeTemplate("%H:%M:%S %% %q %", At(2026, 12, 15, 7) + 65), "07:01:05 % %q %");
    EXPECT_EQ(AlmanacDownloadHint("/l/"),
              "Click on the almanac of the date of the launch and save as a text file into your "
              "TT log directory: /l/");
}

TEST(OrbitDataLinks, OnlyWebAndFtpAddressesOpenAndOddCharactersAreEncoded) {
    const int64_t now = At(2026, 12, 16, 12);
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "mailto:a@b",
                                "/usr/bin/xterm", "", "https://", "smb://host/share"}) {
        EXPECT_FALSE(OrbitArchiveAddress(refused, now)) << refused;
    }
    EXPECT_EQ(OrbitArchiveAddress("FTP://host/rinex/%Y/", now), "FTP://host/rinex/2026/");
    EXPECT_EQ(OrbitArchiveAddress("https://host/a b/\"<x>\"\n\x01\xE9?q=%Y", now),
              "https://host/a%20b/%22%3Cx%3E%22%0A%01%E9?q=2026");
}

TEST(OrbitDataLinks, DefaultAddressesOpenInABrowser) {
    const Settings defaults;
    for (const std::string& url : {defaults.almanacUrl, defaults.ephemerisUrl})
        EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
    EXPECT_NE(defaults.almanacUrl.find("/archives/gps/%Y/ALMANACS/SEM/"), std::string::npos);
    EXPECT_EQ(defaults.ephemerisUrl.substr(defaults.ephemerisUrl.size() - 10), "/rinex/%Y/");

    // A settings file that kept the earlier FTP default gets the https one; another address
    // of the user's stays.
    for (const auto& [stored, loaded] :
         {std::pair<std::string, std::string>{"ftp://igs.bkg.bund.de/IGS/rinex/%Y/",
                                              defaults.ephemerisUrl},
          {"ftp://my.archive/rinex/%Y/", "ftp://my.archive/rinex/%Y/"}}) {
        test::MemorySettingsStore store;
        store.existing = true;
        store.texts["EphemerisUrl"] = stored;
        Settings settings;
        LoadSettings(settings, store);
        EXPECT_EQ(settings.ephemerisUrl, loaded);
    }
}

}  // namespace
}  // namespace teltrace
