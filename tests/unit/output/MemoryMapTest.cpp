#include "core/output/MemoryMap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/interfaces/Clock.h"
#include "core/model/Settings.h"
#include "core/session/CommandTable.h"
#include "core/util/Calendar.h"
#include "core/util/Text.h"
#include "support/TempDir.h"
#include "support/TestDocument.h"

namespace teltrace {
namespace {

namespace fs = std::filesystem;

// Records every call, answering the start with `startResult`.
struct RecordingMap final : MemoryMapApi {
    int startResult = 0;
    std::vector<std::string> calls;
    int MM_Start(bool flag) override {
        calls.push_back(Format("start %d", flag));
        return startResult;
    }
    int MM_TrackCreate(std::string_view name, uint32_t colour, bool flag,
                       MapObjectHandle& track) override {
        calls.push_back(Format("create %.*s %X %d", static_cast<int>(name.size()), name.data(),
                               static_cast<unsigned>(colour), flag));
        track = 7;
        return 0;
    }
    int MM_TrackAdd(MapObjectHandle track, int count, const double* latitudes,
                    const double* longitudes, const int32_t* times,
                    const float* altitudes) override {
        calls.push_back(Format("add %ld %d %.5f %.5f %s %.1f", static_cast<long>(track), count,
                               latitudes[0], longitudes[0], times ? "times" : "no-times",
                               static_cast<double>(altitudes[0])));
        return 0;
    }
    int MM_ObjDelete(MapObjectHandle object) override {
        calls.push_back(Format("delete %ld", static_cast<long>(object)));
        return 0;
    }
    int MM_End(bool flag) override {
        calls.push_back(Format("end %d", flag));
        return 0;
    }
};

TEST(MemoryMapOutput, ToggleStartsOneTrackAndStopFinishesIt) {
    RecordingMap map;
    MemoryMapOutput output(map);
    output.AddMemoryMapPoint(1, 2, 3);  // no track yet: nothing
    output.Toggle();
    EXPECT_TRUE(output.On());
    output.AddMemoryMapPoint(51.5, -1.25, 12345.6);
    output.Close();                     // the capture stopped
    output.AddMemoryMapPoint(1, 2, 3);  // the track is gone
    output.Toggle();                    // off: no session left to end
    EXPECT_EQ(map.calls, (std::vector<std::string>{"start 1", "create sondetrack FF00 0",
                                                   "add 7 1 51.50000 -1.25000 no-times 12345.6",
                                                   "delete 7", "end 0"}));

    map.calls.clear();
    output.Toggle();  // on again, then off: the same session calls
    output.Toggle();
    EXPECT_EQ(map.calls, (std::vector<std::string>{"start 1", "create sondetrack FF00 0",
                                                   "delete 7", "end 0"}));
}

TEST(MemoryMapOutput, AFailedStartLeavesTheToggleOff) {
    RecordingMap map;
    map.startResult = 3;
    MemoryMapOutput output(map);
    output.Toggle();
    EXPECT_FALSE(output.On());
    EXPECT_FALSE(output.SessionActive());
    output.AddMemoryMapPoint(1, 2, 3);
    EXPECT_EQ(map.calls, std::vector<std::string>{"start 1"});
}

// Parses the file with Python's XML parser and checks that it is a GPX track named `name` (UTF-8)
// with `points` track points; true when it is.
bool IsGpxTrack(const std::string& path, const std::string& name, int points) {
    const std::string script =
        "import sys, xml.etree.ElementTree as E\n"
        "ns = '{http://www.topografix.com/GPX/1/1}'\n"
        "root = E.parse(sys.argv[1]).getroot()\n"
        "assert root.tag == ns + 'gpx', root.tag\n"
        "trk = root.find(ns + 'trk')\n"
        "assert trk.find(ns + 'name').text == bytes.fromhex(sys.argv[2]).decode(), 'name'\n"
        "pts = trk.find(ns + 'trkseg').findall(ns + 'trkpt')\n"
        "assert len(pts) == int(sys.argv[3]), len(pts)\n"
        "for p in pts: float(p.get('lat')); float(p.get('lon')); float(p.find(ns + 'ele').text)\n";
    const std::string command =
        "python3 -c \"" + script + "\" '" + path + "' " +
        HexText(reinterpret_cast<const unsigned char*>(name.data()), name.size()) + " " +
        std::to_string(points);
    return std::system(command.c_str()) == 0;
}

struct GpxStandIn : ::testing::Test {
    test::TempDir logs;
    Settings settings;
    ManualClock clock{SecondsFromUtc(2026, 7, 10, 20, 30, 5)};
    GpxTrackMap map{settings, clock};
    MemoryMapOutput output{map};

    void SetUp() override { settings.logDirectory = logs.path().string(); }
    size_t FilesInLogDirectory() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(logs.path()), {}));
    }
};

TEST_F(GpxStandIn, TheFileIsAWholeTrackAfterEveryPointAndStaysWhenFinished) {
    output.Toggle();
    const std::string path = logs / "sondetrack_20260710_203005.gpx";
    EXPECT_EQ(map.TrackPath(), path);
    EXPECT_TRUE(IsGpxTrack(path, "sondetrack", 0));
    for (int i = 1; i <= 4; ++i) {
        output.AddMemoryMapPoint(51.0 + i * 0.001, -1.0 - i * 0.001, 100.0 * i);
        ASSERT_TRUE(IsGpxTrack(path, "sondetrack", i)) << "after point " << i;
        EXPECT_EQ(FilesInLogDirectory(), 1u);  // no temporary file left beside it
    }
    const auto bytes = test::ReadBytes(path);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find("<trkpt lat=\"51.004000\" lon=\"-1.004000\"><ele>400.0</ele></trkpt>"),
              std::string::npos);

    output.Close();  // the capture stopped: the track is finished, the file kept
    output.AddMemoryMapPoint(52, 0, 0);
    EXPECT_TRUE(IsGpxTrack(path, "sondetrack", 4));
    EXPECT_EQ(map.TrackPath(), "");
}

TEST_F(GpxStandIn, TrackNamesAreEscapedInTheDocumentAndSafeInTheFileName) {
    ASSERT_EQ(map.MM_Start(true), 0);
    MapObjectHandle track = kNoMapObject;
    const std::string name = "S<1>&\"2'\xB0/../x";  // single-byte text, degree sign included
    ASSERT_EQ(map.MM_TrackCreate(name, 0xFF00, false, track), 0);
    EXPECT_EQ(map.TrackPath(), logs / "S_1___2______x_20260710_203005.gpx");
    const double latitude = 1, longitude = 2;
    const float altitude = 3;
    EXPECT_EQ(map.MM_TrackAdd(track, 1, &latitude, &longitude, nullptr, &altitude), 0);
    EXPECT_TRUE(IsGpxTrack(map.TrackPath(), Cp1252ToUtf8(name), 1));
    EXPECT_NE(map.MM_TrackAdd(track + 1, 1, &latitude, &longitude, nullptr, &altitude), 0);
}

TEST_F(GpxStandIn, AnUnwritableDirectoryFailsQuietly) {
    settings.logDirectory = logs / "missing";
    output.Toggle();
    output.AddMemoryMapPoint(1, 2, 3);
    EXPECT_TRUE(output.On());  // only the start decides the toggle
    EXPECT_FALSE(fs::exists(logs / "missing"));
}

TEST(MemoryMapOutput, TheDocumentDrawsTheFixesMeantForTheMapUntilTheCaptureStops) {
    test::TestDocument t;
    CTeltraceDoc& doc = *t.doc;
    const Command& command = CommandOf(CommandId::MemoryMapOutput);
    EXPECT_EQ(command.text, "Memory-Map output");
    command.run(doc);
    EXPECT_TRUE(CommandChecked(command, doc));
    const std::string path = doc.memoryMapTrack.TrackPath();
    ASSERT_FALSE(path.empty());

    DecodedFix fix = test::PositionFix({48.1, 11.5, 2000}, 0, 0);
    doc.publisher.Publish(fix);  // not meant for the map
    fix.toMemoryMap = true;
    doc.publisher.Publish(fix);
    EXPECT_TRUE(IsGpxTrack(path, "sondetrack", 1));

    doc.StopCapture();
    EXPECT_EQ(doc.memoryMapTrack.TrackPath(), "");
    EXPECT_FALSE(doc.memoryMap.SessionActive());
    EXPECT_TRUE(IsGpxTrack(path, "sondetrack", 1));
}

}  // namespace
}  // namespace teltrace
