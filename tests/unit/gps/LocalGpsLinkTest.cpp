#include "core/gps/LocalGpsLink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "core/gps/OrbitReaders.h"
#include "core/gps/SerialLink.h"
#include "core/session/CommandTable.h"
#include "support/MemorySerialPort.h"
#include "support/TempDir.h"
#include "support/TestDocument.h"

namespace teltrace {
namespace {

void Feed(LocalGpsLink& link, std::string_view text) {
    for (const char c : text)
        link.ParseByte(static_cast<uint8_t>(c));
}

TEST(LocalGpsLink, SentencesSetTheLocalAndHomePosition) {
    struct Case {
        const char* sentence;
        double lat, lon, alt, course, speed;
    };
    // Before each sentence: local and home position 1, 2, 3 m, course 4, speed 5.
    const Case cases[] = {
        {"$GPGLL,3330.0000,S,00730.0000,W,100000,A", -33.5, -7.5, 3, 4, 5},
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47", 48.1173, 11.516667,
         545.4, 4, 5},
        {"$GPVTG,054.7,T,034.4,M,005.5,N,010.2,K", 1, 2, 3, 34.4, 5.5},
        {"$GPVTG,054.7,T,,M,,N,018.54,K", 1, 2, 3, 54.7, 10.0},
        {"$GPVTG,,T,,M,,N,,K", 1, 2, 3, 0, 0},
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A", 48.1173, 11.516667,
         3, 84.4, 22.4},
        // No fix: the empty position reads as 0, 0.
        {"$GPRMC,123519,V,,,,,,,230394,,", 0, 0, 3, 0, 0},
        // A wrong checksum, another sentence, a cut sentence: nothing changes.
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6B", 1, 2, 3, 4, 5},
        {"$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39", 1, 2, 3, 4, 5},
        {"$GPRM", 1, 2, 3, 4, 5},
    };
    for (const Case& c : cases) {
        test::TestDocument t;
        FlightValues& flight = t.doc->store.flight;
        flight.localGps = {1, 2, 3};
        flight.reference = {1, 2, 3};
        flight.localCourse = flight.referenceCourse = 4;
        flight.localSpeed = 5;
        Feed(t.doc->localGps, std::string(c.sentence) + "\r\n");
        SCOPED_TRACE(c.sentence);
        EXPECT_NEAR(flight.localGps.latitude, c.lat, 1e-6);
        EXPECT_NEAR(flight.localGps.longitude, c.lon, 1e-6);
        EXPECT_NEAR(flight.localGps.height, c.alt, 1e-9);
        EXPECT_NEAR(flight.reference.latitude, c.lat, 1e-6);
        EXPECT_NEAR(flight.reference.longitude, c.lon, 1e-6);
        EXPECT_NEAR(flight.reference.height, c.alt, 1e-9);
        EXPECT_NEAR(flight.localCourse, c.course, 1e-9);
        EXPECT_NEAR(flight.referenceCourse, c.course, 1e-9);
        EXPECT_NEAR(flight.localSpeed, c.speed, 1e-9);
    }
}

TEST(LocalGpsLink, PollingJoinsSentencesSplitAcrossReadsAndRefreshesTheFinder) {
    test::MemorySerialFactory ports;
    test::TestDocument t(nullptr, test::kTestNow, &ports);
    CTeltraceDoc& doc = *t.doc;
    doc.settings.gpsPort = 3;
    doc.localGps.ToggleInput();
    ASSERT_TRUE(doc.localGps.PortOpen());
    EXPECT_TRUE(doc.store.flight.localGpsOn);
    EXPECT_EQ(ports.line.timeouts.writeTotalMs, 10);
    doc.finder.Toggle();
    const int refreshes = t.ui.finderRefreshes;

    // Noise longer than the buffer is dropped, and a sentence split over three reads is whole.
    ports.line.incoming = {std::string(700, 'x'), "\n$GPGGA,123519,48",
                           "07.038,S,01131.000,W,1,08,0.9,545.4,M,46.9,M,,*", "48\r\n$GPVTG,",
                           "054.7,T,,M,005.5,N,,K\r\n"};
    doc.ProcessAudioBuffer();  // the pipeline polls the port whether or not a block came
    EXPECT_TRUE(ports.line.incoming.empty());
    EXPECT_NEAR(doc.finder.record.refLat, -48.1173, 1e-6);
    EXPECT_NEAR(doc.finder.record.refLon, -11.516667, 1e-6);
    EXPECT_NEAR(doc.finder.record.refAlt, 545.4, 1e-9);
    EXPECT_NEAR(doc.finder.record.refHeading, 54.7, 1e-9);
    EXPECT_EQ(t.ui.finderRefreshes, refreshes + 2);

    doc.localGps.ToggleInput();
    EXPECT_FALSE(ports.line.open);
    EXPECT_FALSE(doc.store.flight.localGpsOn);
}

TEST(LocalGpsLink, MissingPortShowsItsMessageAndLeavesTheToggleOn) {
    test::MemorySerialFactory ports;
    ports.line.openResult = SerialOpenResult::OpenFailed;
    test::TestDocument t(nullptr, test::kTestNow, &ports);
    CTeltraceDoc& doc = *t.doc;
    doc.gps.gpsArmed = 1;
    CommandOf(CommandId::GpsInputEnable).run(doc);
    EXPECT_EQ(t.ui.messages, std::vector<std::string>{"Error opening port"});
    EXPECT_EQ(doc.gps.gpsArmed, 0);
    EXPECT_TRUE(CommandChecked(CommandOf(CommandId::GpsInputEnable), doc));
    // The downloads are offered while the input is on, but without a port they do nothing.
    EXPECT_TRUE(CommandEnabled(CommandOf(CommandId::AlmanacFromLocalGps), doc));
    EXPECT_EQ(doc.localGps.DownloadAlmanac(), -1);
    EXPECT_EQ(doc.localGps.DownloadEphemeris(), -1);
    EXPECT_EQ(t.ui.messages.size(), 1u);
    // Off and on again: the caller hears the reason from the toggle itself.
    EXPECT_TRUE(doc.localGps.ToggleInput());
    const PortResult reopened = doc.localGps.ToggleInput();
    EXPECT_FALSE(reopened);
    EXPECT_EQ(reopened.reason, "Error opening port");
}

TEST(LocalGpsLink, GpsMenuRules) {
    test::MemorySerialFactory ports;
    test::TestDocument t(nullptr, test::kTestNow, &ports);
    CTeltraceDoc& doc = *t.doc;
    const auto enabled = [&](CommandId id) { return CommandEnabled(CommandOf(id), doc); };
    const auto checked = [&](CommandId id) { return CommandChecked(CommandOf(id), doc); };
    EXPECT_FALSE(enabled(CommandId::AlmanacFromLocalGps));
    EXPECT_FALSE(enabled(CommandId::EphemerisFromLocalGps));
    EXPECT_TRUE(enabled(CommandId::GpsInputSetup));
    EXPECT_TRUE(enabled(CommandId::GpsOutputSetup));
    EXPECT_FALSE(checked(CommandId::GpsInputEnable));
    EXPECT_FALSE(checked(CommandId::GpsOutputEnable));
    CommandOf(CommandId::GpsInputEnable).run(doc);
    CommandOf(CommandId::GpsOutputEnable).run(doc);
    EXPECT_TRUE(enabled(CommandId::AlmanacFromLocalGps));
    EXPECT_TRUE(enabled(CommandId::EphemerisFromLocalGps));
    EXPECT_TRUE(checked(CommandId::GpsInputEnable));
    EXPECT_TRUE(checked(CommandId::GpsOutputEnable));
    // Decoding is stopped: the download does nothing and says nothing.
    EXPECT_EQ(doc.localGps.DownloadAlmanac(), -1);
    EXPECT_TRUE(ports.line.written.empty());
    EXPECT_TRUE(t.ui.messages.empty());
}

TEST(LocalGpsLink, SirfMessagesAreFramed) {
    EXPECT_EQ(SirfMessage("9200"),
              (std::vector<uint8_t>{0xA0, 0xA2, 0x00, 0x02, 0x92, 0x00, 0x00, 0x92, 0xB0, 0xB3}));
    EXPECT_EQ(SirfMessage("930000"), (std::vector<uint8_t>{0xA0, 0xA2, 0x00, 0x03, 0x93, 0x00, 0x00,
                                                           0x00, 0x93, 0xB0, 0xB3}));
    // The sum keeps 15 bits.
    const std::vector<uint8_t> big = SirfMessage(std::string(600, 'F'));
    EXPECT_EQ(big[4 + 300], (300 * 255 >> 8) & 0x7F);
    EXPECT_EQ(big[5 + 300], (300 * 255) & 0xFF);
    EXPECT_TRUE(SirfMessageValid(big));
    EXPECT_TRUE(SirfMessage("92X0").empty());
    EXPECT_TRUE(SirfMessage("920").empty());
    std::vector<uint8_t> damaged = SirfMessage("9200");
    damaged[4] = 0x93;
    EXPECT_FALSE(SirfMessageValid(damaged));
}

// One almanac message (38 bytes) as a line of "rawalmanac.txt".
std::string RawAlmanacLine(int prn) {
    std::vector<uint8_t> m(38, 0);
    m[0] = 0xA0, m[1] = 0xA2, m[3] = 0x1E, m[4] = 14, m[5] = static_cast<uint8_t>(prn);
    const int week = 123;
    m[6] = static_cast<uint8_t>(week << 6 >> 8), m[7] = static_cast<uint8_t>(week << 6);
    m[9] = 0x12, m[10] = 0x34;                 // eccentricity 0x1234 * 2^-21
    m[11] = 144;                               // applicability 144 * 4096 s
    m[17] = 0xA1, m[18] = 0x0C, m[19] = 0x4C;  // sqrt(A) 0xA10C4C * 2^-11
    m[26] = 0xFF, m[27] = 0xFF, m[28] = 0xFB;  // mean anomaly -5 * 2^-23
    m[29] = 0xFF, m[31] = 0x14;                // af0: 0xFF * 8 + 5 = 2045 -> -3; af1: 0 * 8 + 0
    std::string line;
    for (const uint8_t b : m) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X ", b);
        line += hex;
    }
    return line;
}

TEST(LocalGpsLink, RawAlmanacConvertsToASemAlmanacTheReaderTakes) {
    test::TempDir dir;
    test::TestDocument t;
    t.doc->settings.logDirectory = dir.slashed();
    {
        std::ofstream raw(dir / "rawalmanac.txt");
        raw << RawAlmanacLine(5) << "\n"
            << std::string(112, '0') << "\n"
            << RawAlmanacLine(7) << "\n"
            << RawAlmanacLine(9) << "\n";
    }
    // Three lines are read; the short one is skipped (and not counted), the fourth is beyond
    // the count.
    ASSERT_TRUE(t.doc->localGps.ConvertRawAlmanacToSem(3, "sem.txt"));
    std::ifstream sem(dir / "sem.txt");
    std::stringstream text;
    text << sem.rdbuf();
    EXPECT_EQ(text.str().substr(0, 14), "2\n123 589824\n\n");

    OrbitTable orbits{};
    std::istringstream in(text.str());
    ASSERT_TRUE(ParseSemAlmanac(in, 2, orbits));
    for (const int prn : {5, 7}) {
        const SatelliteOrbit& o = orbits[static_cast<size_t>(prn)];
        EXPECT_NEAR(o.sqrtA, 0xA10C4C / 2048.0, 1e-9) << prn;
        EXPECT_NEAR(o.e, 0x1234 / 2097152.0, 1e-15);
        EXPECT_NEAR(o.m0, -5 * std::ldexp(1.0, -23) * kSemicircle, 1e-15);
        EXPECT_NEAR(o.af0, -3 * std::ldexp(1.0, -20), 1e-15);
    }
    EXPECT_EQ(orbits[9].sqrtA, 0);
    EXPECT_FALSE(t.doc->localGps.ConvertRawAlmanacToSem(3, "no-such-dir/sem.txt"));
}

}  // namespace
}  // namespace teltrace
