#include "core/gps/NmeaOutput.h"

#include <gtest/gtest.h>

#include "core/gps/SerialLink.h"
#include "support/MemorySerialPort.h"
#include "support/TestDocument.h"

namespace teltrace {
namespace {

// 2026-12-15 10:00:00 UTC, the test documents' "now".
constexpr int64_t kNow = test::kTestNow;

TEST(NmeaOutput, SentencesAreByteExact) {
    struct Case {
        NmeaFix fix;
        const char* rmc;
        const char* gga;
    };
    const Case cases[] = {
        // South and east; direction 200 gives course 20; 10 m/s is 19.4 knots; no residual and
        // no satellites from the decoder.
        {{-33.5, 18.25, 1234.5, 200, 10, 0, 0},
         "$GPRMC,100000.000,A,3330.00000,S,01815.00000,E,019.4,020.0,151226,,*1C\r\n",
         "$GPGGA,100000.000,3330.0000,S,01815.0000,E,1,00,00.0,1234.5,M,0.00,M,,*4F\r\n"},
        // North and west, near the date line; direction 90 gives course 270.
        {{52.2, -179.999, 5.0, 90, 0, 1.0, 7},
         "$GPRMC,100000.000,A,5212.00000,N,17959.94000,W,000.0,270.0,151226,,*1C\r\n",
         "$GPGGA,100000.000,5212.0000,N,17959.9400,W,1,07,01.0,005.0,M,0.00,M,,*76\r\n"},
    };
    for (const Case& c : cases) {
        const auto sentences = NmeaPositionSentences(c.fix, kNow, true, true);
        ASSERT_EQ(sentences.size(), 2u);
        EXPECT_EQ(sentences[0], c.rmc);
        EXPECT_EQ(sentences[1], c.gga);
    }
}

TEST(NmeaOutput, OutOfRangeFixesAreDropped) {
    const NmeaFix dropped[] = {
        {10, 181, 0, 0, 0, 0, 0},      // longitude beyond 180
        {90.5, 10, 0, 0, 0, 0, 0},     // latitude beyond 90
        {10, 10, 0, 0, 0, 1000.5, 0},  // residual above 1000 km
        {NAN, 10, 0, 0, 0, 0, 0},      // no position at all
    };
    for (const NmeaFix& fix : dropped)
        EXPECT_TRUE(NmeaPositionSentences(fix, kNow, true, true).empty()) << fix.latitude;
    EXPECT_EQ(NmeaPositionSentences({10, 179.999, 0, 0, 0, 1000, 0}, kNow, true, true).size(), 2u);
    EXPECT_EQ(NmeaPositionSentences({10, 10, 0, 0, 0, 0, 0}, kNow, false, true).size(), 1u);
}

TEST(NmeaOutput, ChecksumCoversTheTextBetweenDollarAndStar) {
    EXPECT_EQ(NmeaChecksumSuffix("$PSRF100,0,4800,8,1,0"), "*0F\r\n");
    EXPECT_EQ(NmeaChecksumSuffix("$PSRF100,0,9600,8,1,0"), "*0C\r\n");
    EXPECT_TRUE(NmeaChecksumValid("$PSRF100,0,4800,8,1,0*0F"));
    EXPECT_TRUE(NmeaChecksumValid("$PSRF100,0,4800,8,1,0*0f"));
    EXPECT_TRUE(NmeaChecksumValid("$PSRF100,0,4800,8,1,0"));  // none given
    EXPECT_FALSE(NmeaChecksumValid("$PSRF100,0,4800,8,1,0*0E"));
    EXPECT_FALSE(NmeaChecksumValid("$PSRF100,0,4800,8,1,0*0"));
}

TEST(NmeaOutput, ToggleOpensThePortAndDecodersSendThroughIt) {
    test::MemorySerialFactory ports;
    test::TestDocument t(nullptr, kNow, &ports);
    CTeltraceDoc& doc = *t.doc;
    doc.settings.gpsOutPort = 7;
    doc.settings.gpsOutRate = 9600;
    EXPECT_FALSE(doc.nmea.Enabled());

    doc.nmea.Toggle();
    ASSERT_TRUE(doc.nmea.PortOpen());
    EXPECT_EQ(ports.line.port, 7);
    EXPECT_EQ(ports.line.rate, 9600);
    EXPECT_EQ(ports.line.timeouts.writeTotalMs, 200);
    EXPECT_EQ(ports.line.timeouts.readTotalMs, 25);
    EXPECT_TRUE(doc.nmea.Enabled());

    doc.publisher.Publish(test::PositionFix({-33.5, 18.25, 1234.5}, 200, 10));
    ASSERT_EQ(ports.line.writes.size(), 2u);  // one write per sentence
    EXPECT_EQ(ports.line.writes[0].substr(0, 6), "$GPRMC");

    // Both sentences off: nothing is written though the port is open.
    doc.settings.noGprmc = 1;
    doc.settings.noGpgga = 1;
    doc.publisher.Publish(test::PositionFix({-33.5, 18.25, 1234.5}, 200, 10));
    EXPECT_EQ(ports.line.writes.size(), 2u);

    EXPECT_TRUE(doc.nmea.Toggle());  // switched off: nothing went wrong
    EXPECT_FALSE(ports.line.open);
    EXPECT_EQ(doc.settings.gpsOutEnable, 0);
}

TEST(NmeaOutput, PortFailuresShowTheirMessageReturnItAndDisarmGps) {
    const std::pair<SerialOpenResult, const char*> failures[] = {
        {SerialOpenResult::BadLineSettings, "BuildCommDCB failed"},
        {SerialOpenResult::OpenFailed, "Error opening port"},
        {SerialOpenResult::SettingsFailed, "Error setting comm state"},
    };
    for (const auto& [result, message] : failures) {
        test::MemorySerialFactory ports;
        ports.line.openResult = result;
        test::TestDocument t(nullptr, kNow, &ports);
        t.doc->gps.gpsArmed = 1;
        const PortResult opened = t.doc->nmea.Toggle();
        ASSERT_EQ(t.ui.messages.size(), 1u);
        EXPECT_EQ(t.ui.messages[0], message);
        // The caller is told the same reason, without reading the messages shown.
        EXPECT_FALSE(opened);
        EXPECT_EQ(opened.reason, message);
        EXPECT_EQ(t.doc->gps.gpsArmed, 0);
        // The toggle stays on with no port; fixes are dropped.
        EXPECT_EQ(t.doc->settings.gpsOutEnable, 1);
        EXPECT_FALSE(t.doc->nmea.PortOpen());
        t.doc->publisher.Publish(test::PositionFix({1, 1, 1}, 1, 1));
    }
}

}  // namespace
}  // namespace teltrace
