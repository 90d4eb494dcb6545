#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/output/KmlHistory.h"
#include "core/output/LiveKmlDocument.h"
#include "core/session/CommandTable.h"
#include "core/session/Document.h"
#include "support/TempDir.h"
#include "support/TestDocument.h"

namespace teltrace {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
    const auto bytes = test::ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

struct TrackPoint {
    double lat, lon, height, residual;
    int gpsOk;
    double hour;
};

TEST(HistoryKml, WritesTheGoodPointsOfTheFlightByteExact) {
    test::TempDir logs;
    test::TestDocument t;
    CTeltraceDoc& doc = *t.doc;
    doc.settings.logDirectory = logs.path().string();
    doc.settings.launchLat = 52.2;
    doc.settings.launchLon = 13.4;
    doc.gps.flightDate = {2026, 12, 15};
    const Command& command = CommandOf(CommandId::GeHistory);
    EXPECT_FALSE(CommandEnabled(command, doc));  // nothing stored yet

    const TrackPoint points[] = {
        {52.2, 13.4, 100.7, 1, 1, 11.0},
        {52.25, 13.45, 5000.2, 500, 1, 11.2},  // residual too large
        {52.3, 13.5, -1000, 1, 1, 11.4},       // height too low
        {52.35, -0.5, 12000.9, 0.001, 1, 11.6},
        {52.37, 13.55, 15000, 1, 0, 11.8},  // no GPS time
        {52.4, 13.6, -999.9, 10, 1, 12.0},
    };
    PointHistory& p = doc.store.points;
    for (const TrackPoint& point : points) {
        const int n = p.pointCount;
        p.pointLat[n] = point.lat;
        p.pointLon[n] = point.lon;
        p.pointHeight[n] = point.height;
        p.pointResidual[n] = point.residual;
        p.pointGpsTimeOk[n] = point.gpsOk;
        p.pointHourOfDay[n] = point.hour;
        p.AdvancePoint();
    }
    ASSERT_TRUE(CommandEnabled(command, doc));
    command.run(doc);

    // The middle point (index 3) at 11.6 h names the hour "12".
    EXPECT_EQ(ReadText(logs.path() / "sondetrack2026121512Z.kml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<kml xmlns=\"http://earth.google.com/kml/2.0\">\n"
              "<Placemark>\n"
              "  <description>View this at an oblique angle</description>\n"
              "  <name>Sonde track</name>\n"
              " <LookAt>\n"
              "    <longitude>  13.4000000000000</longitude>\n"
              "    <latitude> 52.2000000000000</latitude>\n"
              "    <range>15000</range>\n"
              "    <tilt>70</tilt>\n"
              "    <heading>0</heading>\n"
              "  </LookAt>\n"
              "  <visibility>1</visibility>\n"
              "  <open>0</open>\n"
              "  <Style>\n"
              "    <LineStyle>\n"
              "      <color>0000ffff</color>\n"
              "    </LineStyle>\n"
              "    <PolyStyle>\n"
              "      <color>b000ff00</color>\n"
              "    </PolyStyle>\n"
              "  </Style>\n"
              "  <LineString>\n"
              "    <extrude>1</extrude>\n"
              "    <tessellate>1</tessellate>\n"
              "    <altitudeMode>absolute</altitudeMode>\n"
              "    <coordinates>\n"
              "13.4000000000000,52.2000000000000,100\n"
              "-0.5000000000000,52.3500000000000,12000\n"
              "13.6000000000000,52.4000000000000,-999\n"
              "    </coordinates>\n"
              "  </LineString>\n"
              "</Placemark>\n"
              "</kml>\n");

    // A log directory that cannot be written to is skipped without a word.
    doc.settings.logDirectory = (logs.path() / "missing").string();
    command.run(doc);
    EXPECT_TRUE(t.ui.messages.empty());
    EXPECT_FALSE(fs::exists(logs.path() / "missing"));
}

// Without an armed GPS solution the name takes the capture start's UTC date, moved to the
// next or the previous day when the middle point's hour says the flight crossed midnight.
TEST(HistoryKml, FileNameDateWithoutAnArmedSolution) {
    struct Case {
        const char* what;
        std::array<int32_t, 3> flightDate;
        int64_t captureStart;
        double middleHour;
        int gpsTimeOk;
        const char* name;
    } const cases[] = {
        {"armed",
         {2026, 7, 1},
         SecondsFromUtc(2026, 12, 15, 10, 0, 0),
         11.6,
         1,
         "sondetrack2026070112Z.kml"},
        {"same day",
         {0, 0, 0},
         SecondsFromUtc(2026, 12, 15, 10, 0, 0),
         11.6,
         1,
         "sondetrack2026121512Z.kml"},
        {"past midnight into a new year",
         {0, 0, 0},
         SecondsFromUtc(2026, 12, 31, 23, 30, 0),
         0.5,
         1,
         "sondetrack2027010100Z.kml"},
        {"computer clock ahead, across midnight",
         {0, 0, 0},
         SecondsFromUtc(2027, 1, 1, 0, 2, 0),
         23.4,
         1,
         "sondetrack2026123123Z.kml"},
        {"no GPS time: the start's day",
         {0, 0, 0},
         SecondsFromUtc(2026, 12, 15, 14, 0, 0),
         0,
         0,
         "sondetrack2026121500Z.kml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PointHistory points;
        for (int i = 0; i < 3; ++i) {
            points.pointHourOfDay[i] = c.middleHour;
            points.pointGpsTimeOk[i] = c.gpsTimeOk;
            points.AdvancePoint();
        }
        EXPECT_EQ(HistoryKmlFileName(points, c.flightDate, c.captureStart), c.name);
    }
}

// Past the history's capacity the line goes on to the newest point: the first points whole,
// the overflow thinned, all in order.
TEST(HistoryKml, FollowsTheSondePastTheHistorysCapacity) {
    SondeStore store;
    PointHistory& p = store.points;
    constexpr int kFrames = kPointCapacity + 3 * OverflowPoints::kTrackCapacity;
    for (int i = 0; i < kFrames; ++i) {
        const int n = p.pointCount;
        p.pointLat[n] = 50 + i * 1e-5;
        p.pointLon[n] = 10;
        p.pointHeight[n] = i;  // numbers the points
        p.pointResidual[n] = 1;
        p.pointGpsTimeOk[n] = 1;
        p.AdvancePoint();
    }
    std::istringstream text(HistoryKmlText(p, 0, 0));
    std::vector<int> heights;
    for (std::string line; std::getline(text, line);) {
        if (line.rfind("10.0000000000000,", 0) == 0)
            heights.push_back(std::stoi(line.substr(line.rfind(',') + 1)));
    }
    ASSERT_GT(heights.size(), static_cast<size_t>(kLastPointIndex));
    EXPECT_LE(heights.size(), static_cast<size_t>(kPointCapacity + OverflowPoints::kTrackCapacity));
    for (int i = 0; i < kLastPointIndex; ++i)
        ASSERT_EQ(heights[static_cast<size_t>(i)], i);
    EXPECT_TRUE(std::is_sorted(heights.begin(), heights.end()));
    EXPECT_EQ(heights.back(), kFrames - 1);
}

struct Live : ::testing::Test {
    Settings settings;
    FlightValues flight;
    const LiveFix fix{52.123456, 13.456789, 12345.6, 7.3, 270.0, 5.1, 180.4, -52.4};

    void SetUp() override {
        settings.homeLat = settings.homeLon = 0;
        settings.launchLat = settings.launchLon = 0;
        flight.sondeserial = "S1234567";
        flight.frequencyText = "[403.50MHz]";
    }
    std::string Build() const { return BuildLiveKml(fix, settings, flight); }
};

constexpr const char* kLiveHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<kml xmlns=\"http://earth.google.com/kml/2.0\">\n"
    "<Document>\n"
    "<Style id=\"bluepaddle\">\n<IconStyle>\n<Icon>\n"
    "<href>http://maps.google.com/mapfiles/kml/paddle/blu-blank.png</href>\n"
    "</Icon>\n</IconStyle>\n</Style>\n"
    "<Style id=\"redpaddle\">\n<IconStyle>\n<Icon>\n"
    "<href>http://maps.google.com/mapfiles/kml/paddle/red-blank.png</href>\n"
    "</Icon>\n</IconStyle>\n</Style>\n"
    "<Style id=\"whitepaddle\">\n<IconStyle>\n<Icon>\n"
    "<href>http://maps.google.com/mapfiles/kml/paddle/wht-blank.png</href>\n"
    "</Icon>\n</IconStyle>\n</Style>\n"
    "<Style id=\"greenpaddle\">\n<IconStyle>\n<Icon>\n"
    "<href>http://maps.google.com/mapfiles/kml/paddle/grn-blank.png</href>\n"
    "</Icon>\n</IconStyle>\n</Style>\n"
    "<Style id=\"pinkpaddle\">\n<IconStyle>\n<Icon>\n"
    "<href>http://maps.google.com/mapfiles/kml/paddle/pink-blank.png</href>\n"
    "</Icon>\n</IconStyle>\n</Style>\n"
    "<Style id=\"house\">\n<IconStyle>\n<Icon>\n"
    "<href>http://maps.google.com/mapfiles/kml/pal3/icon48.png</href>\n"
    "</Icon>\n</IconStyle>\n</Style>\n"
    "<Placemark>\n<description>Sonde</description>\n"
    "<name>Sonde S1234567 [403.50MHz] 12346 7.3 270.0 5.1 180.4 -52.4</name>\n"
    "<styleUrl>#bluepaddle</styleUrl>\n<visibility>1</visibility>\n<Point>\n"
    "<altitudeMode>absolute</altitudeMode>\n"
    "<coordinates>13.45679,52.12346,12346</coordinates>\n</Point>\n</Placemark>\n"
    "<Placemark>\n<description>Sub sonde position</description>\n"
    "<name>Sub sonde S1234567 [403.50MHz] 12346</name>\n"
    "<styleUrl>#redpaddle</styleUrl>\n<visibility>1</visibility>\n<Point>\n"
    "<altitudeMode>absolute</altitudeMode>\n"
    "<coordinates>13.45679,52.12346,0</coordinates>\n</Point>\n</Placemark>\n";

std::string GroundMark(const char* description, const char* name, const char* style,
                       const char* coordinates) {
    std::string out = std::string("<Placemark>\n<description>") + description +
                      "</description>\n<name>" + name + "</name>\n";
    if (style) out += std::string("<styleUrl>#") + style + "</styleUrl>\n";
    return out + "<visibility>1</visibility>\n<Point>\n<altitudeMode>absolute</altitudeMode>\n" +
           "<coordinates>" + coordinates + "</coordinates>\n</Point>\n</Placemark>\n";
}

TEST_F(Live, WithNothingElseKnownOnlyTheSondeAndItsGroundPoint) {
    EXPECT_EQ(Build(), std::string(kLiveHead) + "</Document>\n</kml>\n");
}

TEST_F(Live, EveryKnownPositionInItsOrder) {
    settings.homeLat = 37.195;
    settings.homeLon = -8.6;
    flight.localGps = {37.2, -8.61};
    flight.landingPrediction = {52.5, 14.0};
    flight.burstLat = 52.4;
    flight.burstLon = 13.9;
    settings.launchLat = 52.2;
    settings.launchLon = 13.4;
    EXPECT_EQ(Build(), std::string(kLiveHead) +
                           GroundMark("Home", "Home", "house", "-8.60000,37.19500,0") +
                           GroundMark("My location", "Me", "greenpaddle", "-8.61000,37.20000,0") +
                           GroundMark("Aiming point", "Aim", "whitepaddle", "14.00000,52.50000,0") +
                           GroundMark("Burst point", "Burst", "pinkpaddle", "13.90000,52.40000,0") +
                           GroundMark("Launch site", "Launch", nullptr, "13.40000,52.20000,0") +
                           "</Document>\n</kml>\n");
}

TEST_F(Live, APositionWithOneCoordinateZeroIsLeftOut) {
    struct Case {
        const char* description;
        void (*set)(Settings&, FlightValues&);
    };
    const Case cases[] = {
        {"Home", [](Settings& s, FlightValues&) { s.homeLat = 37.195; }},
        {"My location",
         [](Settings&, FlightValues& f) {
             f.localGps = {0, -8.6};
         }},
        {"Aiming point",
         [](Settings&, FlightValues& f) {
             f.landingPrediction = {52.5, 0};
         }},
        {"Burst point", [](Settings&, FlightValues& f) { f.burstLon = 13.9; }},
        {"Launch site", [](Settings& s, FlightValues&) { s.launchLat = 52.2; }},
    };
    for (const Case& c : cases) {
        Settings s = settings;
        FlightValues f = flight;
        c.set(s, f);
        EXPECT_EQ(BuildLiveKml(fix, s, f).find(c.description + std::string("</description>")),
                  std::string::npos)
            << c.description;
    }
}

TEST_F(Live, MeasurementsNotKnownOrImpossibleShowAsUnknown) {
    struct Case {
        double pressure, temperature;
        const char* shown;
    };
    const Case cases[] = {
        {kUnknownValue, kUnknownValue, "5.1 undef undef</name>"},  // calibration incomplete
        {3090, -257.9, "5.1 undef undef</name>"},                  // no atmosphere has these
        {658.0, kUnknownValue, "5.1 658.0 undef</name>"},
    };
    for (const Case& c : cases) {
        LiveFix f = fix;
        f.pressure = c.pressure;
        f.temperature = c.temperature;
        EXPECT_NE(BuildLiveKml(f, settings, flight).find(c.shown), std::string::npos) << c.shown;
    }
}

TEST_F(Live, ReceivedTextIsEscapedAndMadeUtf8) {
    flight.sondeserial = "</name><x a='1'>&\xB0";
    flight.frequencyText = "\"]]>";
    const std::string kml = Build();
    EXPECT_NE(kml.find("<name>Sonde &lt;/name&gt;&lt;x a=&apos;1&apos;&gt;&amp;\xC2\xB0 "
                       "&quot;]]&gt; 12346"),
              std::string::npos);
    EXPECT_EQ(kml.find("<x"), std::string::npos);
}

TEST(LiveKml, DecodersRebuildTheDocumentOnlyWhileTheServerSettingIsOn) {
    test::TestDocument t;
    CTeltraceDoc& doc = *t.doc;
    const LiveFix fix{52.0, 13.0, 1000, 1, 2, 3, 900, 10};
    const DecodedFix decoded = test::PositionFix({52.0, 13.0, 1000}, 2, 1, 3, 900, 10);
    EXPECT_FALSE(doc.googleEarth.On());
    const auto before = doc.googleEarth.document.text.Current();
    doc.publisher.Publish(decoded);
    EXPECT_EQ(doc.googleEarth.document.text.Current(), before);
    doc.settings.geServer = 1;
    ASSERT_TRUE(doc.googleEarth.On());
    doc.publisher.Publish(decoded);
    EXPECT_EQ(*doc.googleEarth.document.text.Current(),
              BuildLiveKml(fix, doc.settings, doc.store.flight));
}

}  // namespace
}  // namespace teltrace
