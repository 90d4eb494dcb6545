#include "core/display/ChartCalibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace teltrace {
namespace {

// A chart with north up: 0.0002 degrees of latitude and 0.0003 of longitude per pixel.
double TrueLat(double, double y) {
    return 52.3 - 0.0002 * y;
}
double TrueLon(double x, double) {
    return 13.3 + 0.0003 * x;
}

using XY = std::pair<int, int>;

CalibrationPoint Known(int x, int y) {
    return {x, y, TrueLat(x, y), TrueLon(x, y)};
}

ChartCalibration Fitted(std::initializer_list<CalibrationPoint> points, uint32_t seed = 7) {
    ChartCalibration c;
    for (const CalibrationPoint& p : points)
        c.AddPoint(p);
    CalibrationRandom random(seed);
    c.Fit(random);
    return c;
}

TEST(ChartCalibration, ThreePointsGiveTheTransformsBothWays) {
    const ChartCalibration c = Fitted({Known(100, 100), Known(500, 120), Known(300, 380)});
    ASSERT_TRUE(c.calibrated);
    // Each point is moved by up to a pixel before fitting, so positions are good to about a
    // pixel, and the scale to a few parts in a thousand.
    for (const auto& [x, y] : {XY{100, 100}, XY{500, 120}, XY{300, 380}, XY{250, 200}}) {
        const ImagePoint p = c.PixelOf(TrueLat(x, y), TrueLon(x, y));
        EXPECT_NEAR(p.x, x, 1.5) << x << "," << y;
        EXPECT_NEAR(p.y, y, 1.5) << x << "," << y;
        EXPECT_NEAR(c.LatitudeOf(p.x, p.y), TrueLat(x, y), 1e-9);
        EXPECT_NEAR(c.LongitudeOf(p.x, p.y), TrueLon(x, y), 1e-9);
    }
    EXPECT_NEAR(c.pixelsPerMinute, 1 / 60.0 / 0.0002, 0.5);  // 83.3
    EXPECT_NEAR(c.chartNorth, 0, 0.01);
}

TEST(ChartCalibration, NorthOfATurnedChart) {
    // North lies to the right: latitude grows with x.
    ChartCalibration c;
    for (const auto& [x, y] : {XY{0, 0}, XY{400, 0}, XY{0, 300}, XY{400, 300}})
        c.AddPoint({x, y, 50 + 0.0002 * x, 10 + 0.0003 * y});
    CalibrationRandom random(1);
    ASSERT_TRUE(c.Fit(random));
    EXPECT_NEAR(c.chartNorth, -std::numbers::pi / 2, 0.01);
    EXPECT_NEAR(c.pixelsPerMinute, 1 / 60.0 / 0.0002, 0.5);
}

TEST(ChartCalibration, TheSameSeedGivesTheSameFit) {
    const auto points = {Known(10, 10), Known(600, 30), Known(200, 500), Known(450, 470)};
    const ChartCalibration a = Fitted(points, 42), b = Fitted(points, 42),
                           other = Fitted(points, 43);
    EXPECT_EQ(a.latitude.c1, b.latitude.c1);
    EXPECT_EQ(a.longitude.c2, b.longitude.c2);
    EXPECT_NE(a.latitude.c1, other.latitude.c1);
}

// Points along one line leave the other direction to the random offsets: the system stays
// solvable and the points are placed to a few pixels, as long as latitude and longitude both
// change along the line. Points along a parallel (or fewer than three) cannot place anything.
TEST(ChartCalibration, PointsOnOneLine) {
    // Along a row of a chart turned by 30 degrees, and along a column of it.
    const double cosine = std::cos(std::numbers::pi / 6), sine = std::sin(std::numbers::pi / 6);
    const auto turned = [&](int x, int y) {
        return CalibrationPoint{x, y, 52 - 0.0002 * (y * cosine - x * sine),
                                13 + 0.0003 * (x * cosine + y * sine)};
    };
    for (const ChartCalibration& c :
         {Fitted({turned(100, 200), turned(300, 200), turned(500, 200)}),
          Fitted({turned(250, 50), turned(250, 150), turned(250, 450)})}) {
        ASSERT_TRUE(c.calibrated);
        for (int i = 0; i < c.pointCount; ++i) {
            const CalibrationPoint& p = c.points[static_cast<size_t>(i)];
            const ImagePoint at = c.PixelOf(p.latitude, p.longitude);
            EXPECT_NEAR(at.x, p.x, 5);
            EXPECT_NEAR(at.y, p.y, 5);
        }
    }
    EXPECT_FALSE(Fitted({Known(100, 200), Known(300, 200), Known(500, 200)}).calibrated);
    EXPECT_FALSE(Fitted({Known(100, 200), Known(100, 200), Known(100, 200)}).calibrated);
    EXPECT_FALSE(Fitted({Known(100, 100), Known(500, 300)}).calibrated);
    EXPECT_FALSE(Fitted({}).calibrated);
}

TEST(ChartCalibration, A64thPointReplacesThe63rd) {
    ChartCalibration c;
    for (int i = 0; i < 70; ++i)
        c.AddPoint(Known(i, 2 * i));
    EXPECT_EQ(c.pointCount, kMaxCalibrationPoints);
    EXPECT_EQ(c.points[61].x, 61);
    EXPECT_EQ(c.points[62].x, 69);
}

TEST(ChartCalibration, CalibrationFileNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"/charts/lisbon.bmp", "/charts/lisbon.clb"},
        {"/charts/lisbon.JPG", "/charts/lisbon.clb"},
        {"/charts/old.bmp.d/lisbon.jpg", "/charts/old.bmp.d/lisbon.clb"},
        {"/charts.v2/lisbon", "/charts.v2/lisbon.clb"},
        {"/charts/lisbon.png", "/charts/lisbon.png.clb"},
    };
    for (const auto& [chart, clb] : cases)
        EXPECT_EQ(CalibrationFileName(chart), clb);
    EXPECT_EQ(ChartKindOf("a/b.Bmp"), ChartKind::Bitmap);
    EXPECT_EQ(ChartKindOf("a.jpg/b"), ChartKind::Other);
}

TEST(ClbFile, ReadsNineFieldLinesOnly) {
    const std::string text =
        "; calibration of lisbon.bmp\n"
        "Point00,xy,100,200,in,deg,38,45.6000,N,009,07.8000,W\n"
        "Point01,xy,-5,7,in,deg,33,30.0000,S,018,30.0000,E\r\n"
        "Point02,xy,1,2,in,deg,10,0,x,20,0,y\n"    // other letters: north and east
        "Point03,xy,1,2,in,deg,10,0,N\n"           // too few fields
        "point04,xy,1,2,in,deg,10,0,N,20,0,E\n"    // not "Point"
        " Point05,xy,1,2,in,deg,10,0,N,20,0,E\n"   // not at the start
        "Point06,xy,1,2,in,deg,10,nan,N,20,0,E\n"  // minutes not a number
        "Point07,xy,3,4,in,deg,1,30,N,2,15,W";     // no line end
    ChartCalibration c;
    EXPECT_EQ(ReadCalibrationText(text, c), 4);
    ASSERT_EQ(c.pointCount, 4);
    EXPECT_EQ(c.points[0].x, 100);
    EXPECT_EQ(c.points[0].y, 200);
    EXPECT_DOUBLE_EQ(c.points[0].latitude, 38.76);
    EXPECT_DOUBLE_EQ(c.points[0].longitude, -9.13);
    EXPECT_EQ(c.points[1].x, -5);
    EXPECT_DOUBLE_EQ(c.points[1].latitude, -33.5);
    EXPECT_DOUBLE_EQ(c.points[1].longitude, 18.5);
    EXPECT_DOUBLE_EQ(c.points[2].latitude, 10);
    EXPECT_DOUBLE_EQ(c.points[2].longitude, 20);
    EXPECT_DOUBLE_EQ(c.points[3].longitude, -2.25);
}

TEST(ClbFile, WritesDegreesMinutesAndLetters) {
    ChartCalibration c;
    c.AddPoint({10, 20, -33.5, 151.25});
    c.AddPoint({7, 8, 5.999999999, -0.5});  // minutes that print as 60 carry into the degrees
    EXPECT_EQ(CalibrationText(c),
              "Point00,xy,10,20,in,deg,33,30.0000,S,151,15.0000,E\n"
              "Point01,xy,7,8,in,deg,06, 0.0000,N,000,30.0000,W\n");
    // What is written reads back as it was.
    ChartCalibration again;
    ReadCalibrationText(CalibrationText(c), again);
    ASSERT_EQ(again.pointCount, 2);
    EXPECT_DOUBLE_EQ(again.points[0].latitude, -33.5);
    EXPECT_DOUBLE_EQ(again.points[0].longitude, 151.25);
    EXPECT_NEAR(again.points[1].latitude, 6, 1e-9);
    EXPECT_DOUBLE_EQ(again.points[1].longitude, -0.5);
}

}  // namespace
}  // namespace teltrace
