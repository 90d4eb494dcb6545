#include "core/session/Exports.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/decoders/rs92/Rs92Ptu.h"
#include "core/session/CommandTable.h"
#include "core/session/Document.h"
#include "core/util/NumericHelpers.h"
#include "core/util/Text.h"
#include "support/TestDocument.h"

namespace teltrace {
namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Point n of an RS41 flight with its PTU channels 0, 1, 2, 3, 5 and 7 and its two block flags.
void SetPtuPoint(SondeStore& store, int n, int frame, std::array<int32_t, 6> channels, bool good) {
    PointHistory& pts = store.points;
    ChannelSet& c = pts.pointPtuRaw[static_cast<size_t>(n)];
    c[0] = channels[0];
    c[1] = channels[1];
    c[2] = channels[2];
    c[3] = channels[3];
    c[5] = channels[4];
    c[7] = channels[5];
    pts.pointFrameNumber[n] = frame;
    pts.pointStatusOk[n] = pts.pointPtuOk[n] = good ? 1 : 0;
}

TEST(Exports, ParametersAreTheChannelsBetweenTheReferencesAndTheCrcCheckFiltersThem) {
    test::TestDocument t;
    CTeltraceDoc& doc = *t.doc;
    doc.settings.decode = static_cast<int32_t>(DecoderMode::Rs41);
    SetPtuPoint(doc.store, 0, 1234, {300, 500, 700, 1100, 900, 100}, true);
    SetPtuPoint(doc.store, 1, 1235, {100, 100, 100, 2100, 1100, 100}, false);
    SetPtuPoint(doc.store, 2, 1236, {300, 500, 700, 100, 900, 100}, true);  // equal references
    doc.store.points.pointCount = 3;
    EXPECT_TRUE(CommandEnabled(CommandOf(CommandId::ExportParameters), doc));
    EXPECT_EQ(doc.settings.crcIgnore, 1);
    EXPECT_FALSE(CommandChecked(CommandOf(CommandId::CrcCheck), doc));
    EXPECT_EQ(ParameterExportText(doc.settings, doc.store, doc.analogue),
              " 1234 T 0.200 U 0.400 U 0.600 P 0.800\n"
              " 1235 T 0.000 U 0.000 U 0.000 P 0.500\n");
    CommandOf(CommandId::CrcCheck).run(doc);
    EXPECT_TRUE(CommandChecked(CommandOf(CommandId::CrcCheck), doc));
    EXPECT_EQ(ParameterExportText(doc.settings, doc.store, doc.analogue),
              " 1234 T 0.200 U 0.400 U 0.600 P 0.800\n");

    // Through the command: the flight's default name in the log directory, replaced without a
    // question; a cancelled dialog writes nothing.
    doc.store.flight.missiondatetime = "2026121512Z";
    doc.store.flight.sondeserial = "S1234567";
    const std::string path = t.logs / "export.txt";
    { std::ofstream(path) << "old content that is longer than the export\n"; }
    t.ui.fileAnswer = path;
    CommandOf(CommandId::ExportParameters).run(doc);
    ASSERT_EQ(t.ui.fileRequests.size(), 1u);
    EXPECT_EQ(t.ui.fileRequests[0].start, t.logs.slashed() + "2026121512Z_S1234567_metdata.txt");
    EXPECT_EQ(ReadText(path), " 1234 T 0.200 U 0.400 U 0.600 P 0.800\n");
    t.ui.fileAnswer.reset();
    CommandOf(CommandId::ExportParameters).run(doc);
    EXPECT_EQ(ReadText(path), " 1234 T 0.200 U 0.400 U 0.600 P 0.800\n");

    // The RS80 exports its medians; a mode without PTU channels of this layout nothing.
    doc.settings.decode = static_cast<int32_t>(DecoderMode::Rs80);
    EXPECT_FALSE(CommandEnabled(CommandOf(CommandId::ExportParameters), doc));
    doc.analogue.medianCount = 1;
    doc.analogue.medianK1[0] = 10000.25;
    doc.analogue.medianTs[0] = 8600;
    doc.analogue.medianP[0] = 8900.5;
    doc.analogue.medianK2[0] = 7600;
    doc.analogue.medianT[0] = 8400;
    doc.analogue.medianU[0] = 8500.125;
    EXPECT_TRUE(CommandEnabled(CommandOf(CommandId::ExportParameters), doc));
    EXPECT_EQ(ParameterExportText(doc.settings, doc.store, doc.analogue),
              " 10000.250   8600.000   8900.500   7600.000   8400.000   8500.125\n");
    doc.settings.decode = static_cast<int32_t>(DecoderMode::M10);
    EXPECT_FALSE(CommandEnabled(CommandOf(CommandId::ExportParameters), doc));
    EXPECT_EQ(ParameterExportText(doc.settings, doc.store, doc.analogue), "");
}

TEST(Exports, HeightProfileListsSolvedHeightsWithTheirGpsTime) {
    test::TestDocument t;
    CTeltraceDoc& doc = *t.doc;
    doc.settings.decode = static_cast<int32_t>(DecoderMode::Rs92Sgp);
    PointHistory& pts = doc.store.points;
    EXPECT_FALSE(CommandEnabled(CommandOf(CommandId::ExportHeightProfile), doc));
    struct Row {
        double residual, height;
        int32_t towMs;
    };
    // Tuesday 12:34:56.789, then the points it skips, then one beyond Saturday.
    const Row rows[] = {{0.5, 1234.5, 2 * 86400000 + 45296789},
                        {0, 1000, 0},
                        {1, 1000, 0},
                        {0.5, 0, 0},
                        {0.5, 40000, 0},
                        {0.999, 39999.9996, 7 * 86400000 + 1000}};
    for (const Row& row : rows) {
        const int n = pts.pointCount++;
        pts.pointLat[n] = 52.2;
        pts.pointResidual[n] = row.residual;
        pts.pointHeight[n] = row.height;
        pts.pointGpsTowMs[n] = row.towMs;
    }
    EXPECT_TRUE(CommandEnabled(CommandOf(CommandId::ExportHeightProfile), doc));
    EXPECT_EQ(HeightProfileText(doc.store), "Tue 12:34:56.789 1234.500m\n 40000.000m\n");
    doc.settings.decode = static_cast<int32_t>(DecoderMode::Dfm06);
    EXPECT_FALSE(CommandEnabled(CommandOf(CommandId::ExportHeightProfile), doc));
}

TEST(Exports, GroundTrackWrittenIsReadBackWithItsBlockFlags) {
    test::TestDocument t;
    CTeltraceDoc& doc = *t.doc;
    const std::string path = t.logs / "groundtrack2026121512Z_S1234567.txt";
    {
        std::ofstream out(path);
        out << "    0    52.20000     13.40015    105.002      0.00000 12:00:00\n"
            << "not a track line\n"
            << "    1    52.20100    -13.40100  12345.678      0.25000 12:00:01\n"
            << "    2    52.3 13.5 200\n";  // four values: skipped
    }
    doc.store.points.pointCount = 7;
    t.ui.fileAnswer = path;
    const Command& load = CommandOf(CommandId::LoadGroundTrack);
    EXPECT_EQ(load.tooltip, "Ground track");
    EXPECT_TRUE(CommandEnabled(load, doc));
    load.run(doc);
    ASSERT_EQ(t.ui.fileRequests.size(), 1u);
    EXPECT_EQ(t.ui.fileRequests[0].filter, "Ground Track Files (ground*.txt)|ground*.txt||");
    EXPECT_EQ(t.ui.fileRequests[0].start, doc.settings.logDirectory);
    const PointHistory& pts = doc.store.points;
    ASSERT_EQ(pts.pointCount, 2);
    EXPECT_DOUBLE_EQ(pts.pointLat[1], 52.201);
    EXPECT_DOUBLE_EQ(pts.pointLon[1], -13.401);
    EXPECT_DOUBLE_EQ(pts.pointHeight[1], 12345.678);
    EXPECT_DOUBLE_EQ(pts.pointResidual[1], 0.25);
    EXPECT_DOUBLE_EQ(pts.pointLon[0], 13.40015);
    for (int n = 0; n < 2; ++n) {
        EXPECT_EQ(
            pts.pointStatusOk[n] + pts.pointPtuOk[n] + pts.pointGpsTimeOk[n] + pts.pointGpsRawOk[n],
            4);
    }
    EXPECT_TRUE(t.ui.messages.empty());

    // Past the history's last slot each line rewrites it and is told.
    {
        std::ofstream out(path);
        for (int n = 0; n < kPointCapacity + 2; ++n)
            out << n << " 50 10 " << n << " 0.5\n";
    }
    EXPECT_TRUE(ReadGroundTrack(doc.store, t.ui, path));
    EXPECT_EQ(pts.pointCount, kLastPointIndex);
    EXPECT_DOUBLE_EQ(pts.pointHeight[kLastPointIndex], kPointCapacity + 1);
    EXPECT_EQ(t.ui.messages, std::vector<std::string>(3, "too many data lines"));
    EXPECT_FALSE(ReadGroundTrack(doc.store, t.ui, t.logs / "missing.txt"));
}

constexpr const char* kListingHead =
    "-----------------------------------------------------------------------------\n"
    "   PRES   HGHT   TEMP   DWPT   RELH   MIXR   DRCT   SKNT   THTA   THTE   THTV\n"
    "    hPa     m      C      C      %    g/kg    deg   knot     K      K      K \n"
    "-----------------------------------------------------------------------------\n";

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(PublishedSounding, ReadsTheRowsAfterTheFlightsHeaderUpToTheFirstOtherRow) {
    test::TestDocument t;
    CTeltraceDoc& doc = *t.doc;
    doc.store.flight.missiondatetime = "2026121412Z";
    const std::string path = t.logs / "published.txt";
    // The same station's midnight listing first: its rows are not the flight's.
    WriteFile(path, std::string("72403 IAD Sterling Observations at 00Z 14 Dec 2026\n") +
                        kListingHead + " 1000.0    100   11.0    9.0     88\n\n" +
                        "72403 IAD Sterling Observations at 12Z 14 Dec 2026\n" + kListingHead +
                        " 1000.0    112   24.2   20.1     78  15.26    180     10  297.2\n"
                        "  925.0    786   19.6\n"  // no dew point: humidity 0
                        "  850.0   1500   14.5   10.2     75   9.31    200     15\n"
                        "  700,0   3100    2.0   -5.0     60\n"  // a comma: 1 value, ends
                        "  500.0   5700  -15.5  -30.5     27\n");
    LoadPublishedSounding(doc);
    EXPECT_EQ(t.ui.redraws, 1);
    const PublishedSounding& pub = doc.store.published;
    ASSERT_EQ(pub.count, 3);
    EXPECT_DOUBLE_EQ(pub.pressure[0], 1000.0);
    EXPECT_DOUBLE_EQ(pub.temperature[0], 24.2);
    EXPECT_EQ(pub.humidity[0], 78);
    EXPECT_DOUBLE_EQ(pub.pressure[1], 925.0);
    EXPECT_DOUBLE_EQ(pub.temperature[1], 19.6);
    EXPECT_EQ(pub.humidity[1], 0);
    EXPECT_DOUBLE_EQ(pub.temperature[2], 14.5);
    EXPECT_EQ(pub.humidity[2], 75);
    // The wind of the direction and speed columns (knots), where they hold one.
    EXPECT_DOUBLE_EQ(pub.windDirection[0], 180);
    EXPECT_NEAR(pub.windSpeed[0], 5.14444, 1e-9);
    EXPECT_TRUE(std::isnan(pub.windDirection[1]) && std::isnan(pub.windSpeed[1]));
    EXPECT_DOUBLE_EQ(pub.windDirection[2], 200);
    EXPECT_NEAR(pub.windSpeed[2], 15 * 0.514444, 1e-9);

    // Lines that end the table or leave the levels held, each on the three levels above.
    struct Case {
        const char* what;
        std::string missiondatetime, text;
        int count;
    };
    const std::string header = "Observations at 12Z 14 Dec 2026\n";
    const Case cases[] = {
        {"four values end the table", "2026121412Z",
         header + kListingHead +
             " 1000.0    112   24.2   20.1     78\n  925.0    786   19.6   15.0\n",
         1},
        {"an empty first row leaves none", "2026121412Z",
         header + kListingHead + "\n 1000.0 1 2 3 4\n", 0},
        {"the end of the file after the heading", "2026121412Z", header + "--\n--\n", 0},
        {"values past column 36 are not read", "2026121412Z",
         header + kListingHead + " 1000.0    112                              24.2   20.1   78\n",
         0},
        {"another hour keeps the levels", "2026121400Z", header + kListingHead + " 1000 1 2 3 4\n",
         3},
        {"another month keeps the levels", "2026111412Z", header + kListingHead + " 1000 1 2 3 4\n",
         3},
        {"no date yet keeps the levels", "", header + kListingHead + " 1000 1 2 3 4\n", 3},
        {"a month beyond the table keeps the levels", "2026991412Z", header + " 1000 1 2 3 4\n", 3},
    };
    for (const Case& c : cases) {
        doc.store.published.count = 3;
        doc.store.flight.missiondatetime = c.missiondatetime;
        WriteFile(path, c.text);
        EXPECT_TRUE(ReadPublishedSounding(doc.store, path)) << c.what;
        EXPECT_EQ(doc.store.published.count, c.count) << c.what;
    }

    // At most 127 levels are kept; later rows are read but not held.
    doc.store.flight.missiondatetime = "2026121412Z";
    std::string many = header + kListingHead;
    for (int k = 0; k < 130; ++k)
        many +=
            Format("%7.1f %6d %6.1f %6.1f %6d\n", 1000.0 - 5 * k, 100 * k, 20.0 - k, 10.0 - k, 50);
    WriteFile(path, many);
    ASSERT_TRUE(ReadPublishedSounding(doc.store, path));
    EXPECT_EQ(pub.count, 127);
    EXPECT_DOUBLE_EQ(pub.pressure[126], 1000.0 - 5 * 126);

    // Without the file nothing changes and nothing is redrawn; the replay forgets the levels.
    std::remove(path.c_str());
    const int redraws = t.ui.redraws;
    LoadPublishedSounding(doc);
    EXPECT_EQ(t.ui.redraws, redraws);
    EXPECT_EQ(pub.count, 127);
    doc.store.ClearForReplay();
    EXPECT_EQ(pub.count, 0);
}

// An RS92 calibration image whose every byte is its index (so the hexadecimal lines can be
// told apart) with the temperature and pressure formulas present: r = 1 / (2.5 - ratio) and
// pressure 1e6 / (200000 - ch5) for channels 3 and 7 at 200000 and 100000.
void StoreKnownCalibration(CalibrationStore& cal) {
    std::array<uint8_t, kCalibrationImageBytes> image{};
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i);
    for (int j = 0; j < 66; ++j) {
        const auto at = static_cast<size_t>(64 + 5 * j);
        const float zero = 0;
        std::memcpy(&image[at + 1], &zero, 4);
    }
    const auto single = [&image](size_t at, float value) { std::memcpy(&image[at], &value, 4); };
    image[64] = 10;
    image[124] = 60;
    image[144] = 70;
    image[164] = 80;
    image[99] = 20;
    image[179] = 30;
    single(70, -10);  // pressure = -10 * X, X = 1 / (0 - (ch3 - ch5) / (ch3 - ch7))
    single(95, 0);
    single(210, 2.5F);
    single(180, -40.5F);  // the sonde's own temperature: -40.5 + 12.25 r
    single(185, 12.25F);
    for (int fragment = 0; fragment < kCalibrationFragments; ++fragment)
        cal.StoreFragment(fragment, image.data() + kCalibrationFragmentBytes * fragment);
}

TEST(CalibrationExport, ImageAndCoefficientLinesAsWorkedByHand) {
    test::TestDocument t;
    CTeltraceDoc& doc = *t.doc;
    doc.settings.decode = static_cast<int32_t>(DecoderMode::Rs92Sgp);
    StoreKnownCalibration(doc.store.calibration);
    const Command& command = CommandOf(CommandId::ExportCalibration);
    EXPECT_FALSE(CommandEnabled(command, doc));
    doc.store.points.pointCount = 1;
    EXPECT_TRUE(CommandEnabled(command, doc));

    const std::string text = CalibrationExportText(doc.store);
    std::vector<std::string> lines;
    for (std::istringstream in(text); std::getline(in, lines.emplace_back());) {
    }
    lines.pop_back();
    ASSERT_EQ(lines.size(), 32u + 1 + 66);
    EXPECT_EQ(lines[0], "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ");
    // Bytes 64 .. 79: tag 10 and the single 0, tag 69 and -10, tag 74 and 0, and 79's tag.
    EXPECT_EQ(lines[4], "0A 00 00 00 00 45 00 00 20 C1 4A 00 00 00 00 4F ");
    EXPECT_EQ(lines[31], "F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF ");
    EXPECT_EQ(lines[32], "");
    EXPECT_EQ(lines[33], " 10     0.000000");
    EXPECT_EQ(lines[34], " 69   -10.000000");       // 64 + 5: tag 69, the single at 70
    EXPECT_EQ(lines[33 + 23], " 30   -40.500000");  // 64 + 5 * 23 = 179, the single at 180
    EXPECT_EQ(lines[33 + 24], "184    12.250000");
    EXPECT_EQ(lines[33 + 65], "133     0.000000");  // 64 + 5 * 65 = 389: 389 & 255

    // Through the command in the default file; nowhere in a mode without these channels.
    doc.store.flight.missiondatetime = "2026121412Z";
    doc.store.flight.sondeserial = "M1234567";
    const std::string path = t.logs / "calibration.txt";
    t.ui.fileAnswer = path;
    command.run(doc);
    ASSERT_EQ(t.ui.fileRequests.size(), 1u);
    EXPECT_EQ(t.ui.fileRequests[0].start,
              t.logs.slashed() + "2026121412Z_M1234567_calibration.txt");
    EXPECT_EQ(ReadText(path), text);
    doc.settings.decode = static_cast<int32_t>(DecoderMode::Dfm06);
    EXPECT_FALSE(CommandEnabled(command, doc));
    command.run(doc);
    EXPECT_EQ(t.ui.fileRequests.size(), 1u);
}

// The flight's points at the published levels' pressures, with temperatures on a known
// polynomial of their r: the fit gives that polynomial back, and from then on the RS92
// temperature of every point is the published one.
TEST(CalibrationExport, PublicTemperatureFitReplacesTheSondesOwn) {
    test::TestDocument t;
    CTeltraceDoc& doc = *t.doc;
    doc.settings.decode = static_cast<int32_t>(DecoderMode::Rs92Sgp);
    SondeStore& store = doc.store;
    StoreKnownCalibration(store.calibration);
    PointHistory& pts = store.points;
    PublishedSounding& pub = store.published;
    const std::array<double, 6> known{-180, 95, -34, 11.5, -1.8, 0.1};
    const auto polynomial = [&known](double r) {
        double sum = 0;
        for (int i = 0; i < 6; ++i)
            sum += known[static_cast<size_t>(i)] * IntPower(r, i);
        return sum;
    };
    // ch5 gives the pressure 1e6 / (200000 - ch5), ch0 the ratio and so r = 1 / (2.5 - ratio).
    const auto add = [&pts](int ch0, int ch5, bool ptuOk) {
        const int n = pts.pointCount++;
        pts.pointPtuRaw[static_cast<size_t>(n)] = {ch0, 0, 0, 200000, 150000, ch5, 0, 100000};
        pts.pointPtuOk[n] = ptuOk ? 1 : 0;
        return n;
    };
    pub.pressure[0] = 1050;
    pub.temperature[0] = 30;
    pub.count = 1;
    constexpr int kFitted = 12;
    for (int i = 0; i < kFitted; ++i) {
        // 1000 hPa down to 160 hPa; r from 0.5 to 2.
        const int n =
            add(200000 - 50000 - 150000 * i / (kFitted - 1), 200000 - 1000 - 500 * i, true);
        if (i == 5) add(190000, 200000 - 20000, false);  // 50 hPa, but no good PTU block
        const double p = Rs92PressureOf(store, n);
        pub.pressure[static_cast<size_t>(pub.count)] = p;
        pub.temperature[static_cast<size_t>(pub.count)] =
            polynomial(Rs92TemperatureRatio(store.calibration, pts.pointPtuRaw[n]));
        ++pub.count;
    }
    pub.pressure[static_cast<size_t>(pub.count)] = 50;  // only ever a bracket's lower end
    pub.temperature[static_cast<size_t>(pub.count++)] = -60;
    const int top = add(150000, 200000 - 12500, true);   // 80 hPa: the scan ends here
    const int after = add(170000, 200000 - 1250, true);  // 800 hPa, between levels, not used
    ASSERT_NEAR(Rs92PressureOf(store, top), 80, 1e-9);
    const double ownTemperature = Rs92Temperature(store, after);
    EXPECT_NEAR(ownTemperature, -40.5 + 12.25 / (2.5 - 0.3), 1e-5);

    const std::optional<std::array<double, 6>> fit = FitPublicTemperature(store);
    ASSERT_TRUE(fit);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR((*fit)[i], known[i], 1e-5) << i;
    EXPECT_FALSE(store.calibration.publicTemperature);

    t.ui.fileAnswer = t.logs / "calibration.txt";
    CommandOf(CommandId::ExportCalibration).run(doc);
    EXPECT_EQ(t.ui.redraws, 1);
    const std::string text = ReadText(t.logs / "calibration.txt");
    const std::string heading = "\n\nPublic data loaded\nPolynomial coefficients of temperature\n";
    const size_t tail = text.find(heading);
    ASSERT_NE(tail, std::string::npos);
    std::istringstream coefficients(text.substr(tail + heading.size()));
    for (size_t i = 0; i < 6; ++i) {
        std::string line;
        ASSERT_TRUE(std::getline(coefficients, line));
        int index = -1;
        double k = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%d %lf", &index, &k), 2) << line;
        EXPECT_EQ(index, static_cast<int>(i));
        EXPECT_NEAR(k, known[i], 1e-5) << line;
        EXPECT_EQ(line, Format("%1d %lf", index, (*fit)[i]));
    }
    EXPECT_TRUE(coefficients.peek() == EOF);
    ASSERT_TRUE(store.calibration.publicTemperature);
    for (int n = 0; n < pts.pointCount; ++n) {
        const double r = Rs92TemperatureRatio(store.calibration, pts.pointPtuRaw[n]);
        EXPECT_NEAR(Rs92Temperature(store, n), polynomial(r), 1e-4) << n;
    }
    EXPECT_GT(std::fabs(Rs92Temperature(store, after) - ownTemperature), 1);

    // Two levels bracket nothing: the fit cannot be made, the coefficients in use stay.
    pub.count = 2;
    EXPECT_FALSE(FitPublicTemperature(store));
    const std::string unfitted = CalibrationExportText(store);
    EXPECT_EQ(unfitted.substr(unfitted.find("temperature\n") + 12),
              "0 undef\n1 undef\n2 undef\n3 undef\n4 undef\n5 undef\n");
    EXPECT_NEAR((*store.calibration.publicTemperature)[1], 95, 1e-5);
    // The replay gives the sonde its own coefficients back.
    store.ClearForReplay();
    EXPECT_DOUBLE_EQ(Rs92Temperature(store, after), ownTemperature);
}

}  // namespace
}  // namespace teltrace
