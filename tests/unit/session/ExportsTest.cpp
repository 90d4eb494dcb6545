#include "core/session/Exports.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/session/CommandTable.h"
#include "core/session/Document.h"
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

}  // namespace
}  // namespace teltrace
