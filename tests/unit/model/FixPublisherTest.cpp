#include "core/model/FixPublisher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/model/Settings.h"
#include "core/output/SessionFiles.h"
#include "support/TempDir.h"
#include "support/TestDocument.h"

namespace teltrace {
namespace {

std::string ReadText(const std::string& path) {
    const auto bytes = test::ReadBytes(path);
    return {bytes.begin(), bytes.end()};
}

// The store steps come first, so that every output reads the fix's point and record and finds
// its lines written; the point counter moves after every output, before the observers.
TEST(FixPublisher, StoresAndWritesTheFixBeforeAnyOutputInTheFixedOrder) {
    test::TempDir logs;
    Settings settings;
    settings.logDirectory = logs.slashed();
    settings.outputTrack = 1;
    ManualClock clock{test::kTestNow};
    SondeStore store;
    SessionFiles files{settings, store.flight, clock};
    FixPublisher publisher{store};
    store.points.pointTemperature[0] = -7.5;  // a field this fix does not send

    std::vector<std::string> heard;
    auto step = [&heard](std::string name) {
        return FixCallback([&heard, name](const DecodedFix&) { heard.push_back(name); });
    };
    FixCallback nmea([&](const DecodedFix&) {
        heard.push_back("nmea");
        EXPECT_EQ(store.points.pointLat[0], 52.5);
        EXPECT_EQ(store.points.pointTemperature[0], -7.5);
        EXPECT_EQ(store.record.hardware, "XYZ-1");
        EXPECT_EQ(ReadText(files.PathOf(SessionFile::Track)), "first\nsecond\n");
        EXPECT_EQ(store.points.pointCount, 0);
    });
    FixCallback kml = step("kml"), finder = step("finder"), info = step("info");
    FixCallback added([&](const DecodedFix& fix) {
        heard.push_back("added");
        EXPECT_EQ(fix.point, 0);
        EXPECT_EQ(store.points.pointCount, 1);
    });
    publisher.Subscribe(FixStep::SessionFiles, &files);
    publisher.Subscribe(FixStep::PointAdded, &added);
    publisher.Subscribe(FixStep::InfoWindow, &info);
    publisher.Subscribe(FixStep::Finder, &finder);
    publisher.Subscribe(FixStep::LiveKml, &kml);
    publisher.Subscribe(FixStep::Nmea, &nmea);

    DecodedFix fix;
    fix.StartPoint(store.points, 0).lat = 52.5;
    fix.StartRecord(store.record).hardware = "XYZ-1";
    fix.AddLine(SessionFile::Track, "first\n");
    fix.AddLine(SessionFile::Track, "second\n");
    fix.toNmea = fix.toLiveKml = fix.toFinder = fix.refreshInfoWindow = fix.advancePoint = true;
    publisher.Publish(fix);
    EXPECT_EQ(heard, (std::vector<std::string>{"nmea", "kml", "finder", "info", "added"}));

    // A fix without a slot or record leaves the store alone.
    DecodedFix infoOnly;
    infoOnly.refreshInfoWindow = true;
    publisher.Publish(infoOnly);
    EXPECT_EQ(store.points.pointLat[0], 52.5);
    EXPECT_EQ(store.record.hardware, "XYZ-1");
    EXPECT_EQ(store.points.pointCount, 1);
}

}  // namespace
}  // namespace teltrace
