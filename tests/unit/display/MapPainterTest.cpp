#include "core/display/MapPainter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>
#include <set>

#include "core/interfaces/UiHost.h"
#include "core/util/Text.h"
#include "support/RecordingCanvas.h"

namespace teltrace {
namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr Colour kRed = Rgb(255, 0, 0);
constexpr Colour kGrey = Rgb(190, 190, 190);

// Also keeps every circle with the pen it was drawn with, and every filled rectangle.
class MapCanvas : public test::RecordingCanvas {
  public:
    struct Circle {
        int cx, cy, radius;
        Colour pen;
        int width;
        PenStyle style;
    };
    struct Fill {
        int x, y, w, h;
        Colour colour;
    };
    std::vector<Circle> circles;
    std::vector<Fill> fills;

    void SetPen(Colour c, int w, PenStyle s) override {
        penColour_ = c;
        penWidth_ = w;
        penStyle_ = s;
        RecordingCanvas::SetPen(c, w, s);
    }
    void Ellipse(int l, int t, int r, int b) override {
        circles.push_back(
            {(l + r) / 2, (t + b) / 2, (r - l) / 2, penColour_, penWidth_, penStyle_});
        RecordingCanvas::Ellipse(l, t, r, b);
    }
    void FillRect(int x, int y, int w, int h, Colour c) override {
        fills.push_back({x, y, w, h, c});
        RecordingCanvas::FillRect(x, y, w, h, c);
    }

    std::vector<Circle> CirclesOf(Colour colour, int width) const {
        std::vector<Circle> found;
        for (const Circle& c : circles) {
            if (c.pen == colour && c.width == width) found.push_back(c);
        }
        return found;
    }

  private:
    Colour penColour_ = 0;
    int penWidth_ = 1;
    PenStyle penStyle_ = PenStyle::Solid;
};

// A north-up chart of 0.0002 degrees of latitude and 0.0003 of longitude per pixel, shown at
// zoom 1 with its pixel (400, 300) in the middle of an 800 x 600 view: screen = image pixel.
struct Painter : ::testing::Test {
    Settings settings;
    SondeStore store;
    HeadlessUiHost ui;
    MapState map{settings, ui, nullptr};
    MapCanvas canvas;

    Painter() {
        settings.mapname = "chart.bmp";
        Scale(0.0002, 0.0003);
        map.originX = 400;
        map.originY = 300;
    }
    void Scale(double latPerPixel, double lonPerPixel) {
        map.calibration.latitude = {52.3, 0, -latPerPixel};
        map.calibration.longitude = {13.3, lonPerPixel, 0};
        map.calibration.pixelsPerMinute = 1 / 60.0 / latPerPixel;
        map.calibration.calibrated = true;
    }
    // The position of a pixel, a little inside it so that truncation lands on it.
    double Lat(double y) const { return 52.3 + map.calibration.latitude.c2 * (y + 0.25); }
    double Lon(double x) const { return 13.3 + map.calibration.longitude.c1 * (x + 0.25); }

    void AddPoint(int x, int y, double residual, bool gpsGood) {
        PointHistory& p = store.points;
        const auto i = static_cast<size_t>(p.pointCount);
        p.pointLat[i] = Lat(y);
        p.pointLon[i] = Lon(x);
        p.pointResidual[i] = residual;
        p.pointGpsTimeOk[i] = gpsGood ? 1 : 0;
        p.AdvancePoint();
    }
    void Paint() {
        canvas = MapCanvas();
        PaintMap(canvas, kWidth, kHeight, map, settings, store);
    }
    std::vector<MapCanvas::Fill> Dots() const {
        std::vector<MapCanvas::Fill> dots;
        for (const auto& f : canvas.fills) {
            if (f.w == 2 && f.h == 2) dots.push_back(f);
        }
        return dots;
    }
    // The circle of a position marker: radius 10 in a 2-pixel pen.
    std::vector<MapCanvas::Circle> Markers(Colour colour) const {
        std::vector<MapCanvas::Circle> markers;
        for (const auto& c : canvas.CirclesOf(colour, 2)) {
            if (c.radius == 10) markers.push_back(c);
        }
        return markers;
    }
};

TEST_F(Painter, ChartStretchedAboutTheOrigin) {
    map.chart.width = 1000;
    map.chart.height = 800;
    map.chart.pixels.assign(1000 * 800, 0xFF000000);
    map.zoom = 2;
    map.originX = 300;
    map.originY = 200;
    Paint();
    ASSERT_GE(canvas.operations.size(), 3u);
    EXPECT_EQ(canvas.operations[0], "text");  // "Chart" first, then covered
    EXPECT_EQ(canvas.TextAt(0, 0), "Chart");
    EXPECT_EQ(canvas.operations[1], "fill 0,0 800x600 " + std::to_string(Rgb(240, 240, 255)));
    EXPECT_EQ(canvas.operations[2], "image");
    ASSERT_EQ(canvas.images.size(), 1u);
    const auto& image = canvas.images[0];
    EXPECT_EQ(image.imageWidth, 1000);
    EXPECT_DOUBLE_EQ(image.source.left, 100);  // 300 - 400 / 2
    EXPECT_DOUBLE_EQ(image.source.top, 50);
    EXPECT_DOUBLE_EQ(image.source.width, 400);
    EXPECT_DOUBLE_EQ(image.source.height, 300);
    EXPECT_DOUBLE_EQ(image.target.width, 800);
    EXPECT_DOUBLE_EQ(image.target.height, 600);

    // Panned past the top-left corner: only the image's part is drawn, where it lands.
    map.zoom = 1.5;
    map.originX = 0;
    map.originY = 100;
    Paint();
    ASSERT_EQ(canvas.images.size(), 1u);
    const auto& cut = canvas.images[0];
    EXPECT_DOUBLE_EQ(cut.source.left, 0);
    EXPECT_DOUBLE_EQ(cut.source.top, 0);
    EXPECT_DOUBLE_EQ(cut.source.width, 800 / 1.5 / 2);
    EXPECT_DOUBLE_EQ(cut.source.height, 100 + 300 / 1.5);
    EXPECT_DOUBLE_EQ(cut.target.left, 400);
    EXPECT_DOUBLE_EQ(cut.target.top, 300 - 150);
    EXPECT_DOUBLE_EQ(cut.target.width, 400);
    EXPECT_DOUBLE_EQ(cut.target.height, 450);

    // Dragged right off the image: nothing of it is drawn. Without a chart the text shows.
    map.originX = 5000;
    Paint();
    EXPECT_TRUE(canvas.images.empty());
    map.chart = {};
    Paint();
    EXPECT_TRUE(canvas.fills.empty());
    EXPECT_EQ(canvas.TextAt(0, 0), "Chart");
}

TEST_F(Painter, TrackColoursByBlockCheckAndBurst) {
    struct Case {
        int x, y;
        double residual;
        bool good;
        std::optional<Colour> colour;  // with the burst at point 3; nothing: not drawn
    };
    const Colour ascentGood = 0x7FFF7F, ascentBad = 0xC80000, descentGood = 0x0000FF,
                 descentBad = 0x00C8C8;
    const Case cases[] = {
        {10, 20, 0.5, true, ascentGood},    {11, 20, 0.5, false, ascentBad},
        {12, 20, 1.0, true, kGrey},  // a residual of exactly 1 km is grey
        {13, 20, 0.2, true, descentGood},   {14, 20, 9.99, false, descentBad},
        {15, 20, 1.0, false, kGrey},        {16, 20, 0.0, true, std::nullopt},   // no solution
        {17, 20, 10.0, true, std::nullopt}, {900, 20, 0.5, true, std::nullopt},  // beyond the view
        {799, 599, 0.5, true, descentGood},  // the last pixel of the view
    };
    for (const Case& c : cases)
        AddPoint(c.x, c.y, c.residual, c.good);
    store.flight.burstPoint = 3;
    Paint();
    std::vector<MapCanvas::Fill> expected;
    for (const Case& c : cases) {
        if (c.colour) expected.push_back({c.x, c.y, 2, 2, *c.colour});
    }
    const auto dots = Dots();
    ASSERT_EQ(dots.size(), expected.size());
    for (size_t i = 0; i < dots.size(); ++i) {
        EXPECT_EQ(dots[i].x, expected[i].x);
        EXPECT_EQ(dots[i].y, expected[i].y);
        EXPECT_EQ(dots[i].colour, expected[i].colour) << "dot at x " << dots[i].x;
    }
    // No burst yet: everything is ascent.
    store.flight.burstPoint = 0;
    Paint();
    EXPECT_EQ(Dots()[3].colour, ascentGood);
}

TEST_F(Painter, CurrentMarkerAndRings) {
    AddPoint(50, 60, 0.5, true);
    AddPoint(400, 300, 0.5, true);
    settings.ringMin = 5;
    settings.ringMax = 200;
    settings.ringStep = 5;
    map.calibration.pixelsPerMinute = 1.0;
    map.zoom = 2;
    map.originX = 400;
    map.originY = 300;
    Paint();
    const Colour current = static_cast<Colour>(settings.currentColour);
    const auto markers = Markers(current);
    ASSERT_EQ(markers.size(), 1u);  // the last point only
    EXPECT_EQ(markers[0].cx, 400);
    EXPECT_EQ(markers[0].cy, 300);
    const auto rings = canvas.CirclesOf(current, 1);
    ASSERT_EQ(rings.size(), 40u);
    int solid = 0;
    for (size_t i = 0; i < rings.size(); ++i) {
        const int km = 5 * static_cast<int>(i + 1);
        EXPECT_EQ(rings[i].radius, static_cast<int>(km / 1.854 * 1.0 * 2)) << km;
        EXPECT_EQ(rings[i].cx, 400);
        EXPECT_EQ(rings[i].style, km % 10 == 0 ? PenStyle::Solid : PenStyle::Dashed) << km;
        solid += rings[i].style == PenStyle::Solid;
    }
    EXPECT_EQ(solid, 20);

    // The current point beyond the view: no marker, but its rings that reach into the view.
    store.points.pointLon[1] = Lon(-100);  // 100 km rings: 50 pixels a ring at zoom 1
    map.zoom = 1;
    map.calibration.pixelsPerMinute = 1.854 / 2;
    settings.ringMin = 100;
    settings.ringMax = 1000;
    settings.ringStep = 100;
    Paint();
    EXPECT_TRUE(Markers(current).empty());
    std::vector<int> radii;
    for (const auto& c : canvas.CirclesOf(current, 1))
        radii.push_back(c.radius);
    EXPECT_EQ(radii, (std::vector<int>{100, 150, 200, 250, 300, 350, 400, 450, 500}));
    settings.currentRings = 0;
    Paint();
    EXPECT_TRUE(canvas.CirclesOf(current, 1).empty());
}

TEST_F(Painter, RingSettingsThatWouldNeverEnd) {
    AddPoint(400, 300, 0.5, true);
    const Colour current = static_cast<Colour>(settings.currentColour);
    struct Case {
        int min, max, step;
        double pixelsPerMinute;
        size_t most;  // rings at most
    };
    const Case cases[] = {
        {5, 200, 0, 83.3, 1},               // no step: the first ring alone
        {5, 200, -5, 83.3, 1},              //
        {200, 5, 5, 83.3, 0},               // nothing between
        {-20, 20, 5, 83.3, 4},              // rings below 0 km are left out
        {1, INT_MAX, 1, 1e-6, 1000},        // rings far below a pixel apart: one per pixel
        {1, INT_MAX, 1, 83.3, 600},         // only those that reach into the view
        {INT_MIN, INT_MAX, INT_MAX, 1, 2},  //
    };
    for (const Case& c : cases) {
        settings.ringMin = c.min;
        settings.ringMax = c.max;
        settings.ringStep = c.step;
        map.calibration.pixelsPerMinute = c.pixelsPerMinute;
        Paint();
        const auto rings = canvas.CirclesOf(current, 1);
        EXPECT_LE(rings.size(), c.most) << c.min << " " << c.max << " " << c.step;
        for (const auto& r : rings)
            EXPECT_GE(r.radius, 0);
    }
}

TEST_F(Painter, PositionMarkersAndTheirRings) {
    settings.launchLat = Lat(100);
    settings.launchLon = Lon(100);
    settings.launchRings = 1;
    settings.homeLat = Lat(100);
    settings.homeLon = Lon(200);
    settings.homeRings = 0;
    store.flight.burstLat = Lat(100);
    store.flight.burstLon = Lon(300);
    store.flight.clickLandingLat = Lat(100);
    store.flight.clickLandingLon = Lon(400);
    store.flight.landingPrediction = {Lat(100), Lon(500)};
    store.flight.localGps = {Lat(100), Lon(600)};
    settings.gpsRings = 1;
    settings.ringMin = settings.ringMax = settings.ringStep = 10;
    const struct {
        Colour colour;
        int x;
        bool rings;
    } expected[] = {
        {0x7FFF7F, 100, true},   // launch
        {0x007F7F, 200, false},  // home
        {0xFF0000, 300, false},  // burst
        {0x0000FF, 400, false},  // projected landing
        {0x7F7FFF, 500, false},  // aiming point
    };
    Paint();
    for (const auto& e : expected) {
        const auto markers = Markers(e.colour);
        ASSERT_EQ(markers.size(), 1u) << e.x;
        EXPECT_EQ(markers[0].cx, e.x);
        EXPECT_EQ(markers[0].cy, 100);
        EXPECT_EQ(canvas.CirclesOf(e.colour, 1).size(), e.rings ? 1u : 0u) << e.x;
    }
    // The GPS position (grey, like the scale) only while the local GPS input is on.
    EXPECT_TRUE(Markers(0xC8C8C8).empty());
    store.flight.localGpsOn = true;
    Paint();
    ASSERT_EQ(Markers(0xC8C8C8).size(), 1u);
    EXPECT_EQ(canvas.CirclesOf(0xC8C8C8, 1).size(), 1u);

    // The marker's shape: a 2-pixel circle of radius 10 and four ticks from 13 to 5 pixels out.
    const auto& lines = canvas.lines;
    const auto tick = [&](int x0, int y0, int x1, int y1) {
        return std::any_of(lines.begin(), lines.end(), [&](const auto& l) {
            return l.points[0].x == x0 && l.points[0].y == y0 && l.points[1].x == x1 &&
                   l.points[1].y == y1 && l.pen == 0x7FFF7F && l.penWidth == 2;
        });
    };
    EXPECT_TRUE(tick(87, 100, 95, 100));
    EXPECT_TRUE(tick(113, 100, 105, 100));
    EXPECT_TRUE(tick(100, 87, 100, 95));
    EXPECT_TRUE(tick(100, 113, 100, 105));

    // A coordinate of 0 means unknown, and a position beyond the view is not marked.
    settings.homeLon = 0;
    store.flight.burstLon = Lon(-30);
    Paint();
    EXPECT_TRUE(Markers(0x007F7F).empty());
    EXPECT_TRUE(Markers(0xFF0000).empty());
}

TEST_F(Painter, WithoutCalibrationOnlyTheImageAndItsPoints) {
    AddPoint(10, 10, 0.5, true);
    settings.launchLat = Lat(5);
    settings.launchLon = Lon(5);
    map.geoGrid = true;
    map.calibration.calibrated = false;
    map.calibration.AddPoint({120, 130, 0, 0});
    map.calibration.AddPoint({900, 130, 0, 0});  // beyond the view
    Paint();
    EXPECT_TRUE(Dots().empty());
    EXPECT_TRUE(canvas.circles.empty());
    map.showPoints = true;
    Paint();
    ASSERT_EQ(canvas.circles.size(), 1u);
    EXPECT_EQ(canvas.circles[0].pen, kRed);
    EXPECT_EQ(canvas.circles[0].cx, 120);
    EXPECT_EQ(canvas.circles[0].cy, 130);
    EXPECT_TRUE(canvas.polylines.empty());
    EXPECT_EQ(canvas.lines.size(), 4u);  // the ticks, and no grid
}

TEST_F(Painter, GridSpacingGrowsWithTheView) {
    struct Case {
        double degreesPerPixel;
        double spacing;  // degrees between grid lines
    };
    // The view spans 600 pixels of latitude and 800 of longitude.
    const Case cases[] = {
        {0.05, 10},          // 30 by 40 degrees
        {0.03, 1},           // 18 by 24
        {0.005, 1},          // 3 by 4: either extent counts
        {0.0035, 1 / 6.0},   // 2.1 by 2.8
        {0.00035, 1 / 6.0},  // 0.21 by 0.28
        {0.0003, 1 / 60.0},  // 0.18 by 0.24
    };
    map.geoGrid = true;
    for (const Case& c : cases) {
        Scale(c.degreesPerPixel, c.degreesPerPixel);
        Paint();
        std::set<int> columns, rows;
        for (const auto& l : canvas.lines) {
            ASSERT_EQ(l.pen, kRed);
            ASSERT_EQ(l.penWidth, 1);
            // Two diagonals of 10 pixels through each crossing.
            ASSERT_EQ(std::abs(l.points[1].x - l.points[0].x), 10);
            ASSERT_EQ(std::abs(l.points[1].y - l.points[0].y), 10);
            columns.insert((l.points[0].x + l.points[1].x) / 2);
            rows.insert((l.points[0].y + l.points[1].y) / 2);
        }
        ASSERT_EQ(canvas.lines.size(), 2 * columns.size() * rows.size()) << c.degreesPerPixel;
        ASSERT_GE(columns.size(), 2u) << c.degreesPerPixel;
        const double step = c.spacing / c.degreesPerPixel;
        EXPECT_NEAR(*std::next(columns.begin()) - *columns.begin(), step, 1) << c.degreesPerPixel;
        for (const int x : columns) {
            // Each column is a whole multiple of the spacing.
            const double lon = 13.3 + c.degreesPerPixel * (x + 0.5);
            const double multiple = lon / c.spacing;
            EXPECT_NEAR(multiple, std::round(multiple), 1.0 / step + 1e-9) << c.degreesPerPixel;
            EXPECT_GE(x, 0);
            EXPECT_LT(x, kWidth);
        }
    }
}

TEST_F(Painter, ExtremeZoomsDrawLittle) {
    AddPoint(400, 300, 0.5, true);
    map.geoGrid = true;
    map.showPoints = true;
    map.calibration.AddPoint({400, 300, 0, 0});
    for (double zoom : {1e5, 1e-5}) {
        map.zoom = zoom;
        Paint();
        EXPECT_LT(canvas.operations.size(), 10000u) << zoom;
    }
}

// Without a chart: the plain projection about the newest track point at 52 N 13 E, 6 pixels to
// the minute of latitude at zoom 1, longitudes narrowed by cos 52 degrees.
struct PlainMap : Painter {
    const double cos52 = std::cos(52 * std::numbers::pi / 180);

    PlainMap() {
        settings.mapname.clear();
        map.calibration = {};
        settings.currentRings = 0;
    }
    // A track point `north` and `east` minutes from 52 N 13 E.
    void Track(double north, double east) {
        PointHistory& p = store.points;
        const auto i = static_cast<size_t>(p.pointCount);
        p.pointLat[i] = 52 + north / 60;
        p.pointLon[i] = 13 + east / 60;
        p.pointResidual[i] = 0.5;
        p.pointGpsTimeOk[i] = 1;
        p.AdvancePoint();
    }
    std::vector<MapCanvas::Circle> RingsOf(Colour colour) const {
        return canvas.CirclesOf(colour, 1);
    }
};

TEST_F(PlainMap, PositionsLandWhereTheScaleSays) {
    settings.launchLat = 52 + 10 / 60.0;  // 10' north: 60 pixels up
    settings.launchLon = 13;
    settings.homeLat = 52 - 5 / 60.0;  // 5' south, 20' west: 30 down, 120 cos 52 left
    settings.homeLon = 13 - 20 / 60.0;
    Track(-1, 0);
    Track(0, 0);  // the newest point: the centre of the view
    struct Case {
        double zoom;
        int launchY, homeX, homeY, previousY;
    };
    const Case cases[] = {
        {1, 300 - 60, static_cast<int>(400 - 120 * cos52), 300 + 30, 306},
        {1.5, 300 - 90, static_cast<int>(400 - 180 * cos52), 300 + 45, 309},
    };
    for (const Case& c : cases) {
        map.zoom = c.zoom;
        Paint();
        const auto current = Markers(static_cast<Colour>(settings.currentColour));
        ASSERT_EQ(current.size(), 1u);
        EXPECT_EQ(current[0].cx, 400);
        EXPECT_EQ(current[0].cy, 300);
        const auto launch = Markers(static_cast<Colour>(settings.launchColour));
        ASSERT_EQ(launch.size(), 1u) << c.zoom;
        EXPECT_EQ(launch[0].cx, 400);
        EXPECT_EQ(launch[0].cy, c.launchY);
        const auto home = Markers(static_cast<Colour>(settings.homeColour));
        ASSERT_EQ(home.size(), 1u) << c.zoom;
        EXPECT_NEAR(home[0].cx, c.homeX, 1) << c.zoom;
        EXPECT_EQ(home[0].cy, c.homeY);
        const auto dots = Dots();
        ASSERT_EQ(dots.size(), 2u);
        EXPECT_EQ(dots[0].x, 400);
        EXPECT_NEAR(dots[0].y, c.previousY, 1) << c.zoom;
    }
    // A point east of the centre: 10' of longitude are 60 cos 52 pixels.
    const std::optional<LatLon> east = map.PositionAt(400 + 37, 300, kWidth, kHeight, store);
    ASSERT_TRUE(east);
    EXPECT_NEAR((east->longitude - 13) * 60, 37 / (6 * 1.5 * cos52), 1e-9);
    EXPECT_NEAR(east->latitude, 52, 1e-9);
}

TEST_F(PlainMap, RingsAndScaleBarAgree) {
    Track(0, 0);
    settings.currentRings = 1;
    settings.ringMin = 10;
    settings.ringMax = 30;
    settings.ringStep = 10;
    Paint();
    const auto rings = RingsOf(static_cast<Colour>(settings.currentColour));
    ASSERT_EQ(rings.size(), 3u);
    // 6 pixels per minute of latitude, 1.854 km to the minute.
    const double pixelsPerKm = 6 / 1.854;
    for (size_t k = 0; k < rings.size(); ++k) {
        EXPECT_EQ(rings[k].cx, 400);
        EXPECT_EQ(rings[k].radius, static_cast<int>(10.0 * (k + 1) * pixelsPerKm));
    }
    // The bar: the largest round length within a quarter of the view (200 px = 61.8 km).
    const auto* label = canvas.FindText("50 km");
    ASSERT_NE(label, nullptr);
    const Colour scale = static_cast<Colour>(settings.scaleColour);
    int barLength = 0;
    for (const auto& line : canvas.lines) {
        if (line.pen == scale && line.y0 == line.y1) barLength = line.x1 - line.x0;
    }
    EXPECT_EQ(barLength, static_cast<int>(std::lround(50 * pixelsPerKm)));
    EXPECT_NEAR(barLength / 50.0, rings[0].radius / 10.0, 0.1);
}

TEST_F(PlainMap, GridLinesAtRoundMinutesLabelled) {
    Track(0, 0);
    Paint();
    // 120 pixels are 20' of latitude: lines at 52 N (the centre row) and 20' either side.
    EXPECT_EQ(canvas.TextAt(2, 300 + 2), std::string("52") + kDegreeSign + "00'N");
    EXPECT_EQ(canvas.TextAt(2, 300 - 120 + 2), std::string("52") + kDegreeSign + "20'N");
    EXPECT_EQ(canvas.TextAt(400 + 2, 2), std::string("13") + kDegreeSign + "00'E");
    // Zoomed far out the spacing is in whole degrees and labels cross the date line.
    map.zoom = 1 / 1.5 / 1.5 / 1.5 / 1.5 / 1.5 / 1.5 / 1.5 / 1.5;
    Paint();
    EXPECT_NE(canvas.FindText(std::string("50") + kDegreeSign + "N"), nullptr);
    EXPECT_NE(canvas.FindText(std::string("0") + kDegreeSign + "E"), nullptr);
}

TEST_F(PlainMap, FollowsTheFlightUntilDragged) {
    // Nothing known: no map at all.
    settings.homeLat = settings.homeLon = settings.launchLat = settings.launchLon = 0;
    Paint();
    EXPECT_TRUE(canvas.fills.empty());
    EXPECT_EQ(canvas.TextAt(0, 0), "Chart");
    // The launch site alone centres the map.
    settings.launchLat = 52;
    settings.launchLon = 13;
    Paint();
    ASSERT_EQ(Markers(static_cast<Colour>(settings.launchColour)).size(), 1u);
    EXPECT_EQ(Markers(static_cast<Colour>(settings.launchColour))[0].cx, 400);
    // Then the newest track point, wherever the flight goes.
    Track(0, 0);
    Track(10, 0);
    Paint();
    EXPECT_EQ(Markers(static_cast<Colour>(settings.currentColour))[0].cy, 300);
    EXPECT_EQ(Markers(static_cast<Colour>(settings.launchColour))[0].cy, 360);
    // Dragged 100 pixels right and 50 up: the map stays put as the flight goes on.
    map.StartDrag(100, 100, store);
    ASSERT_TRUE(map.DragTo(200, 50));
    map.EndDrag();
    Track(20, 0);
    Paint();
    EXPECT_FALSE(map.followFlight);
    EXPECT_EQ(Markers(static_cast<Colour>(settings.launchColour))[0].cx, 500);
    EXPECT_EQ(Markers(static_cast<Colour>(settings.launchColour))[0].cy, 310);
    EXPECT_NEAR(Markers(static_cast<Colour>(settings.currentColour))[0].cy, 190, 1);
    map.CentreOnFlight();
    Paint();
    EXPECT_EQ(Markers(static_cast<Colour>(settings.currentColour))[0].cx, 400);
    EXPECT_EQ(Markers(static_cast<Colour>(settings.currentColour))[0].cy, 300);
}

TEST_F(PlainMap, ExtremeZoomsAndPlacesDrawLittle) {
    settings.currentRings = 1;
    for (const double lat : {89.9, -89.9, 0.001}) {
        PointHistory& p = store.points;
        const auto i = static_cast<size_t>(p.pointCount);
        p.pointLat[i] = lat;
        p.pointLon[i] = 179.99;
        p.pointResidual[i] = 0.5;
        p.AdvancePoint();
        for (double zoom : {1e5, 1e-5, 1.0}) {
            map.zoom = zoom;
            Paint();
            EXPECT_LT(canvas.operations.size(), 10000u) << lat << " " << zoom;
            EXPECT_EQ(Markers(static_cast<Colour>(settings.currentColour)).size(), 1u);
        }
    }
}

}  // namespace
}  // namespace teltrace
