#include "core/display/MapState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

#include "core/interfaces/JpegDecoder.h"
#include "core/interfaces/UiHost.h"
#include "core/session/CommandTable.h"
#include "support/BmpFile.h"
#include "support/TempDir.h"
#include "support/TestDocument.h"

namespace teltrace {
namespace {

constexpr const char* kChartFilter = "Chart Files (*.bmp;*.jpg)|*.bmp; *.jpg||";

// Hands back a fixed picture for any data, and remembers how much it was given.
class FakeJpegDecoder : public JpegDecoder {
  public:
    std::optional<RasterImage> Decode(std::span<const uint8_t> bytes) override {
        given = bytes.size();
        RasterImage image;
        image.width = 8;
        image.height = 6;
        image.pixels.assign(48, 0xFF123456);
        return image;
    }
    size_t given = 0;
};

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Three points of a north-up chart: pixel (x, y) at 52.3 - 0.0002 y, 13.3 + 0.0003 x.
constexpr const char* kClb =
    "Point00,xy,0,0,in,deg,52,18.0000,N,013,18.0000,E\n"
    "Point01,xy,500,0,in,deg,52,18.0000,N,013,27.0000,E\n"
    "Point02,xy,0,400,in,deg,52,13.2000,N,013,18.0000,E\n";

struct MapFixture : ::testing::Test {
    Settings settings;
    SondeStore store;
    HeadlessUiHost ui;
    FakeJpegDecoder jpeg;
    MapState map{settings, ui, &jpeg};
    test::TempDir dir;

    std::string Chart(const char* name, const std::vector<uint8_t>& bytes) {
        const std::string path = dir / name;
        test::WriteBytes(path, bytes);
        return path;
    }
};

TEST_F(MapFixture, ZoomInThreeTimesAndBack) {
    EXPECT_EQ(map.zoom, 1);
    for (int i = 0; i < 3; ++i)
        map.ZoomIn();
    EXPECT_EQ(map.zoom, 3.375);
    for (int i = 0; i < 3; ++i)
        map.ZoomOut();
    EXPECT_EQ(map.zoom, 1);
    EXPECT_EQ(ui.redraws, 6);
    // However far one zooms, the zoom stays a usable number.
    for (int i = 0; i < 5000; ++i)
        map.ZoomOut();
    EXPECT_GT(map.zoom, 0);
    for (int i = 0; i < 10000; ++i)
        map.ZoomIn();
    EXPECT_TRUE(std::isfinite(1 / map.zoom) && std::isfinite(map.zoom));
}

TEST_F(MapFixture, LoadAMapWithAndWithoutItsCalibration) {
    settings.chartDirectory = dir.path().string();
    const std::string chart = Chart("lisbon.bmp", test::Bmp24(4, 4, [](int, int) { return 0u; }));
    ui.fileAnswer = chart;
    map.LoadMap();
    ASSERT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_EQ(ui.fileRequests[0].start, dir.path().string());
    EXPECT_EQ(ui.fileRequests[0].filter, kChartFilter);
    EXPECT_EQ(settings.mapname, chart);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], dir / "lisbon.clb" + " not found.\nCalibrate the map before use.\n");
    EXPECT_EQ(map.calibration.pointCount, 0);
    EXPECT_FALSE(map.calibration.calibrated);
    EXPECT_TRUE(map.ChartDue());
    EXPECT_GT(ui.redraws, 0);

    // With its ".clb" beside it the chart is calibrated at once; old points are gone.
    map.calibration.AddPoint({1, 2, 3, 4});
    WriteText(dir / "lisbon.clb", kClb);
    map.LoadMap();
    EXPECT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(map.calibration.pointCount, 3);
    EXPECT_TRUE(map.calibration.calibrated);

    // Cancel keeps the chart; a path the settings cannot keep is refused.
    ui.fileAnswer.reset();
    map.LoadMap();
    EXPECT_EQ(settings.mapname, chart);
    ui.fileAnswer = "/" + std::string(130, 'c') + ".bmp";
    map.LoadMap();
    EXPECT_EQ(settings.mapname, chart);
    EXPECT_EQ(ui.messages.size(), 2u);
}

TEST_F(MapFixture, ChartIsReadOnceAndCentred) {
    settings.mapname = Chart(
        "c.bmp", test::Bmp24(7, 5, [](int x, int y) { return static_cast<uint32_t>(x * 16 + y); }));
    map.LoadCalibration();
    map.ZoomIn();
    map.originX = 99;
    ASSERT_TRUE(map.PrepareChart());
    EXPECT_FALSE(map.ChartDue());
    EXPECT_EQ(map.chart.width, 7);
    EXPECT_EQ(map.chart.pixels[static_cast<size_t>(2 * 7 + 3)], 0xFF000032u);
    EXPECT_EQ(map.originX, 3);
    EXPECT_EQ(map.originY, 2);
    EXPECT_EQ(map.zoom, 1.5);  // loading keeps the zoom
    map.originX = 1;
    EXPECT_TRUE(map.PrepareChart());  // nothing due: nothing read again
    EXPECT_EQ(map.originX, 1);

    // An initial centre puts that position in the middle of the view.
    WriteText(dir / "c.clb", kClb);
    map.LoadCalibration({52.3 - 0.0002 * 3, 13.3 + 0.0003 * 5});
    ASSERT_TRUE(map.PrepareChart());
    EXPECT_NEAR(map.originX, 5, 1);
    EXPECT_NEAR(map.originY, 3, 1);
    EXPECT_TRUE(ui.messages.size() == 1);  // the first load's missing ".clb"
}

TEST_F(MapFixture, ChartsThatCannotBeShown) {
    auto bmp = test::Bmp24(20, 20, [](int, int) { return 0u; });
    std::vector<uint8_t> jpegBytes(1000, 0xAB);
    struct Case {
        const char* what;
        std::string path;
        const char* message;  // nullptr: the title is set instead
    };
    const Case cases[] = {
        {"truncated bitmap", Chart("cut.bmp", {bmp.begin(), bmp.end() - 1}), "DIB creation failed"},
        {"missing file", dir / "none.bmp", "DIB creation failed"},
        {"other kind", Chart("c.png", bmp), "DIB creation failed"},
        {"JPEG of 999 bytes", Chart("small.jpg", {jpegBytes.begin(), jpegBytes.end() - 1}),
         nullptr},
    };
    for (const Case& c : cases) {
        ui.messages.clear();
        ui.title.clear();
        WriteText(CalibrationFileName(c.path), kClb);
        settings.mapname = c.path;
        map.LoadCalibration();
        EXPECT_FALSE(map.PrepareChart()) << c.what;
        EXPECT_TRUE(map.chart.Empty()) << c.what;
        EXPECT_FALSE(map.ChartDue()) << c.what;
        EXPECT_TRUE(map.PrepareChart()) << c.what;  // told once only
        if (c.message) {
            EXPECT_EQ(ui.messages, std::vector<std::string>{c.message}) << c.what;
            EXPECT_EQ(settings.mapname, c.path) << c.what;
        } else {
            EXPECT_TRUE(ui.messages.empty()) << c.what;
            EXPECT_EQ(ui.title, "Teltrace from Orvane - JPEG file too small");
            EXPECT_EQ(settings.mapname, "");
        }
    }
    // 1000 bytes go to the decoder.
    settings.mapname = Chart("big.JPG", jpegBytes);
    map.LoadCalibration();
    ASSERT_TRUE(map.PrepareChart());
    EXPECT_EQ(jpeg.given, 1000u);
    EXPECT_EQ(map.chart.width, 8);
    // Without a decoder a JPEG chart cannot be shown.
    MapState plain(settings, ui, nullptr);
    plain.LoadCalibration();
    ui.messages.clear();
    EXPECT_FALSE(plain.PrepareChart());
    EXPECT_EQ(ui.messages, std::vector<std::string>{"DIB creation failed"});
}

TEST_F(MapFixture, SaveWritesThePointsBesideTheChart) {
    settings.mapname = dir / "area.jpg";
    map.calibration.AddPoint({12, 34, -33.5, -70.75});
    ui.fileAnswer = dir / "saved.clb";
    map.SaveCalibration();
    ASSERT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_EQ(ui.fileRequests[0].start, dir / "area.clb");
    EXPECT_EQ(ui.fileRequests[0].filter, "Calibration Files (*.clb)|*.clb||");
    EXPECT_EQ(ui.fileRequests[0].defaultExtension, "clb");
    EXPECT_EQ(ReadText(dir / "saved.clb"), "Point00,xy,12,34,in,deg,33,30.0000,S,070,45.0000,W\n");
}

TEST_F(MapFixture, DragMovesTheOriginByWholeImagePixels) {
    settings.mapname = dir / "c.bmp";
    map.originX = 100;
    map.originY = 50;
    EXPECT_FALSE(map.DragTo(10, 10));  // no drag under way
    map.ZoomIn();                      // 1.5
    map.StartDrag(200, 100, store);
    ASSERT_TRUE(map.DragTo(210, 95));
    EXPECT_EQ(map.originX, 100 - 6);  // trunc(10 / 1.5)
    EXPECT_EQ(map.originY, 50 + 3);   // trunc(-5 / 1.5) = -3
    ASSERT_TRUE(map.DragTo(170, 100));
    EXPECT_EQ(map.originX, 100 + 20);  // always from the start
    map.EndDrag();
    EXPECT_FALSE(map.DragTo(0, 0));
    EXPECT_EQ(map.originX, 120);
    // A drag at the smallest zoom stays within the origin's range.
    for (int i = 0; i < 100; ++i)
        map.ZoomOut();
    map.StartDrag(0, 0, store);
    map.DragTo(-100000, 0);
    EXPECT_EQ(map.originX, 1 << 30);
}

TEST_F(MapFixture, ClicksOnTheMap) {
    WriteText(dir / "c.clb", kClb);
    settings.mapname = dir / "c.bmp";
    map.LoadCalibration();
    map.originX = 250;
    map.originY = 200;
    map.ZoomIn();
    // A 801 x 601 view: halves 400 and 300. The calibration pixel truncates the scaled offset,
    // the search centre divides exactly.
    const CanvasPoint pixel = map.CalibrationPixelAt(401, 299, 801, 601);
    EXPECT_EQ(pixel.x, 250);  // trunc(1 / 1.5) = 0
    EXPECT_EQ(pixel.y, 200);  // trunc(-1 / 1.5) = 0
    EXPECT_EQ(map.CalibrationPixelAt(100, 600, 801, 601).x, 250 - 200);
    const auto position = map.PositionAt(400 + 150, 300, 801, 601, store);
    ASSERT_TRUE(position);
    EXPECT_NEAR(position->longitude, 13.3 + 0.0003 * 350, 0.0006);
    EXPECT_NEAR(position->latitude, 52.3 - 0.0002 * 200, 0.0004);
    map.calibration.Clear();
    EXPECT_FALSE(map.PositionAt(0, 0, 801, 601, store));
}

TEST_F(MapFixture, ClickedPointsAreFittedFromTheThird) {
    map.ToggleAddPoint();
    map.AddCalibrationPoint({0, 0, 52.3, 13.3});
    EXPECT_FALSE(map.addPointMode);
    map.ToggleAddPoint();
    map.CancelCalibrationPoint();
    EXPECT_FALSE(map.addPointMode);
    EXPECT_EQ(map.calibration.pointCount, 1);
    map.AddCalibrationPoint({500, 0, 52.3, 13.45});
    EXPECT_FALSE(map.calibration.calibrated);
    map.AddCalibrationPoint({0, 400, 52.22, 13.3});
    EXPECT_TRUE(map.calibration.calibrated);
    EXPECT_NEAR(map.calibration.pixelsPerMinute, 83.3, 0.5);
}

TEST(MapAtStart, TheChartOfTheSettingsComesWithItsCalibration) {
    test::TempDir dir;
    WriteText(dir / "map.clb", kClb);
    HeadlessUiHost ui;
    ManualClock clock;
    test::MemorySettingsStore store;
    store.existing = true;
    store.texts["Mapname"] = dir / "map.bmp";
    CTeltraceDoc doc(DocumentServices{ui, clock, &store});
    EXPECT_TRUE(doc.map.calibration.calibrated);
    EXPECT_TRUE(doc.map.ChartDue());
    EXPECT_TRUE(ui.messages.empty());
}

TEST(MapCommands, EnableAndCheckRules) {
    test::TestDocument t;
    CTeltraceDoc& doc = *t.doc;
    const auto enabled = [&](CommandId id) { return CommandEnabled(CommandOf(id), doc); };
    const auto checked = [&](CommandId id) { return CommandChecked(CommandOf(id), doc); };
    for (CommandId id :
         {CommandId::LoadMap, CommandId::MapDirectory, CommandId::ZoomIn, CommandId::ZoomOut,
          CommandId::ChartColours, CommandId::RangeRingOptions, CommandId::CalibrationAdd}) {
        EXPECT_TRUE(enabled(id));
    }
    for (CommandId id : {CommandId::CalibrationClear, CommandId::CalibrationSave,
                         CommandId::CalibrationShowPoints, CommandId::CalibrationGeoGrid}) {
        EXPECT_FALSE(enabled(id));
    }
    doc.map.calibration.AddPoint({1, 1, 50, 10});
    EXPECT_TRUE(enabled(CommandId::CalibrationClear));
    EXPECT_TRUE(enabled(CommandId::CalibrationShowPoints));
    EXPECT_FALSE(enabled(CommandId::CalibrationSave));
    doc.map.calibration.calibrated = true;
    EXPECT_TRUE(enabled(CommandId::CalibrationSave));
    EXPECT_TRUE(enabled(CommandId::CalibrationGeoGrid));

    // The toggles check their state.
    const std::pair<CommandId, std::function<bool()>> toggles[] = {
        {CommandId::CalibrationAdd, [&] { return doc.map.addPointMode; }},
        {CommandId::CalibrationShowPoints, [&] { return doc.map.showPoints; }},
        {CommandId::CalibrationGeoGrid, [&] { return doc.map.geoGrid; }},
        {CommandId::RingsHomeCentred, [&] { return doc.settings.homeRings != 0; }},
        {CommandId::RingsLaunchCentred, [&] { return doc.settings.launchRings != 0; }},
        {CommandId::RingsGpsCentred, [&] { return doc.settings.gpsRings != 0; }},
        {CommandId::RingsCurrentCentred, [&] { return doc.settings.currentRings != 0; }},
    };
    for (const auto& [id, state] : toggles) {
        const bool before = state();
        EXPECT_EQ(checked(id), before);
        CommandOf(id).run(doc);
        EXPECT_NE(state(), before);
        EXPECT_EQ(checked(id), !before);
    }
    CommandOf(CommandId::CalibrationClear).run(doc);
    EXPECT_EQ(doc.map.calibration.pointCount, 0);
    EXPECT_FALSE(doc.map.calibration.calibrated);

    // File open loads a map while the map is shown, which the analogue modes never do; off the
    // map it loads a recorded flight, which the iMet mode has no replay for.
    doc.settings.decode = static_cast<int32_t>(DecoderMode::Imet);
    EXPECT_FALSE(enabled(CommandId::FileOpen));
    doc.settings.viewState = kMapViewState;
    doc.settings.decode = static_cast<int32_t>(DecoderMode::Rs41);
    EXPECT_TRUE(enabled(CommandId::FileOpen));
    t.ui.fileAnswer = "/charts/x.bmp";
    CommandOf(CommandId::FileOpen).run(doc);
    EXPECT_EQ(doc.settings.mapname, "/charts/x.bmp");
    for (DecoderMode analogue : {DecoderMode::Rs80, DecoderMode::Rs92Kl}) {
        doc.settings.decode = static_cast<int32_t>(analogue);
        t.ui.fileAnswer.reset();
        CommandOf(CommandId::FileOpen).run(doc);
        EXPECT_EQ(t.ui.fileRequests.back().filter, "Analog Log Files (*.log;*.txt)|*.log; *.txt||");
    }
}

}  // namespace
}  // namespace teltrace
