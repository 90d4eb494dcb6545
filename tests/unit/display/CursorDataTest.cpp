#include "core/display/CursorData.h"

#include <gtest/gtest.h>

#include "core/model/DecoderMode.h"
#include "support/TestDocument.h"

namespace teltrace {
namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// A north-up chart of 0.0002 degrees of latitude and 0.0003 of longitude per pixel, with its
// pixel (400, 300) in the middle of an 800 x 600 view: screen = image pixel.
struct Cursor : ::testing::Test {
    test::TestDocument t;
    CTeltraceDoc& doc = *t.doc;

    Cursor() {
        doc.settings.decode = static_cast<int32_t>(DecoderMode::Rs41);
        doc.settings.viewState = kMapViewState;
        doc.settings.popX = 120;
        doc.settings.popY = 80;
        doc.settings.mapname = "chart.bmp";
        doc.map.calibration.latitude = {52.3, 0, -0.0002};
        doc.map.calibration.longitude = {13.3, 0.0003, 0};
        doc.map.calibration.calibrated = true;
        doc.map.originX = 400;
        doc.map.originY = 300;
        Add(100, 100, true);   // 0
        Add(300, 300, false);  // 1: a bad status block
        Add(700, 500, true);   // 2
        // 3: a point without a latitude, at the pixel of latitude 0
        Add(300, 261500, true);
        doc.store.points.pointLat[3] = 0;
    }
    void Add(int x, int y, bool statusGood) {
        PointHistory& p = doc.store.points;
        const auto i = static_cast<size_t>(p.pointCount);
        p.pointFrameNumber[i] = 1000 + p.pointCount;
        p.pointLat[i] = 52.3 - 0.0002 * (y + 0.25);
        p.pointLon[i] = 13.3 + 0.0003 * (x + 0.25);
        p.pointHeight[i] = 5000 + 10.0 * p.pointCount;
        p.pointResidual[i] = 0.02;
        p.pointPressure[i] = 540.5;
        p.pointTemperature[i] = kUnknownValue;
        p.pointHumidity[i] = 40;
        p.pointGpsTowMs[i] = ((2 * 24 + 10) * 60 + 20) * 60000 + 30500 + 1000 * p.pointCount;
        p.SetBlockFlags(p.pointCount, statusGood, true, true, true, true, true);
        p.AdvancePoint();
    }
    std::optional<int32_t> Read(int x, int y, bool goodOnly = false) {
        return doc.ReadPointUnderPointer(x, y, kWidth, kHeight, goodOnly);
    }
};

TEST_F(Cursor, TheNearestMapPointFillsTheWindow) {
    EXPECT_FALSE(Read(290, 290)) << "nothing is read while no window is open";
    ASSERT_TRUE(doc.ToggleCursorDataWindow());
    EXPECT_TRUE(t.ui.cursorOpen);
    EXPECT_EQ(t.ui.cursorCaption, "Cursor data");
    EXPECT_EQ(t.ui.cursorPosition.x, 120);
    EXPECT_EQ(t.ui.cursorPosition.y, 80);
    EXPECT_EQ(doc.CursorRecord().dateTime, "undefined");
    EXPECT_EQ(doc.CursorRecord().blockFlags, -1);

    EXPECT_EQ(Read(290, 290), 1);
    const CurrentSondeRecord& r = doc.CursorRecord();
    EXPECT_EQ(r.frame, 1001);
    EXPECT_EQ(r.dateTime, "02 10:20:31.500");
    EXPECT_EQ(r.pressure, 540.5);
    EXPECT_EQ(r.dewpoint, "undef");
    EXPECT_EQ(r.altitude, 5010);
    EXPECT_EQ(r.blockFlags, 0b1110);
    EXPECT_GT(t.ui.cursorRefreshes, 0);

    // Control held: the bad block is never picked; a point without latitude never at all.
    EXPECT_EQ(Read(290, 290, true), 0);
    EXPECT_EQ(Read(300, 261500), 2);
}

TEST_F(Cursor, TheWindowClosesKeepingItsPositionAndOpensOnlyWhereItReads) {
    ASSERT_TRUE(doc.ToggleCursorDataWindow());
    t.ui.cursorPosition = {333, 44};  // moved by the user
    ASSERT_TRUE(doc.ToggleCursorDataWindow());
    EXPECT_FALSE(doc.CursorDataShown());
    EXPECT_EQ(doc.settings.popX, 333);
    EXPECT_EQ(doc.settings.popY, 44);

    struct Case {
        DecoderMode mode;
        int32_t view;
        bool opens;
    } const cases[] = {
        {DecoderMode::Rs41, 3, true},  {DecoderMode::Rs41, 8, true},
        {DecoderMode::Rs41, 6, false}, {DecoderMode::Rs41, 10, false},
        {DecoderMode::Rs80, 9, false}, {DecoderMode::Aprs, 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode) * 100 + c.view);
        doc.settings.decode = static_cast<int32_t>(c.mode);
        doc.settings.viewState = c.view;
        EXPECT_EQ(doc.ToggleCursorDataWindow(), c.opens);
        EXPECT_EQ(doc.CursorDataShown(), c.opens);
        doc.CloseCursorDataWindow();
    }
    doc.settings.decode = static_cast<int32_t>(DecoderMode::Rs41);
    doc.store.points.pointCount = 0;
    EXPECT_FALSE(doc.ToggleCursorDataWindow()) << "no points, no window";
}

TEST_F(Cursor, WhileStoppedThePointerAimsTheFinder) {
    doc.finder.Toggle();
    ASSERT_TRUE(doc.finder.Shown());
    EXPECT_EQ(Read(690, 490), 2);
    EXPECT_EQ(doc.finder.record.sondeLat, doc.store.points.pointLat[2]);
    EXPECT_EQ(doc.finder.record.sondeLon, doc.store.points.pointLon[2]);
    EXPECT_FALSE(t.ui.cursorOpen);
    doc.finder.Toggle();
}

}  // namespace
}  // namespace teltrace
