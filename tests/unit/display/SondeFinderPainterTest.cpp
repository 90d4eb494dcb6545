#include "core/display/SondeFinderPainter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/display/CoordinateFormats.h"
#include "support/RecordingCanvas.h"

namespace teltrace {
namespace {

using test::RecordingCanvas;

constexpr int kVx = 7 * 16;  // width of "Abcdefghijklmn :"
constexpr int kRh = 16;
constexpr int kQ = 20;  // 5 * rh / 4
constexpr Colour kSonde = 0x00FFFF;
constexpr Colour kAim = 0x7F7FFF;

// The smallest difference between two directions, degrees.
double AngleBetween(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

FinderRecord Record() {
    FinderRecord r;
    r.refLat = 52.1;
    r.refLon = 13.3;
    r.refAlt = 40;
    r.sondeColour = kSonde;
    r.aimColour = kAim;
    r.coordinateCode = kCoordinatesDecimalDegrees;
    return r;
}

RecordingCanvas Paint(const FinderRecord& r) {
    RecordingCanvas canvas;
    PaintSondeFinder(canvas, r);
    return canvas;
}

TEST(FinderGeometry, TargetOnTheReference) {
    const FinderGeometry g = ComputeFinderGeometry(52.1, 13.3, 40, 52.1, 13.3, 40, 0);
    EXPECT_EQ(g.slantRangeKm, 0);
    EXPECT_EQ(g.horizontalRangeKm, 0);
    EXPECT_EQ(g.elevation, 0);
    EXPECT_EQ(g.azimuth, 0);  // atan2(0, 0)
    EXPECT_EQ(g.relativeBearing, 0);
    // The needle then points along that azimuth, turned by the heading.
    EXPECT_EQ(ComputeFinderGeometry(10, 20, 0, 10, 20, 0, 30).relativeBearing, 330);
}

TEST(FinderGeometry, DirectionsAndRanges) {
    // Independent values from the local radii of curvature of WGS-84 (north = M dlat, east =
    // N cos(lat) dlon) with the drop of the earth's curve, d^2 / 2R, below the horizon plane;
    // a target 10 km up stands on a vertical tilted by d / R away, 0.0175 km further out.
    struct Case {
        const char* what;
        double lat, lon, alt;
        double refLat, refLon, refHeading;
        double azimuth, elevation, horizontalKm, slantKm, bearing;
    };
    const Case cases[] = {
        {"north", 52.15, 13.3, 0, 52.05, 13.3, 0, 0, -0.050, 11.127, 11.127, 0},
        {"east on the equator", 0, 0.1, 0, 0, 0, 0, 90, -0.050, 11.132, 11.132, 90},
        {"west, heading north-west", 0, -0.1, 0, 0, 0, 315, 270, -0.050, 11.132, 11.132, 315},
        {"south, heading east", -0.1, 0, 0, 0, 0, 90, 180, -0.050, 11.057, 11.057, 90},
        {"overhead", 52.1, 13.3, 10000, 52.1, 13.3, 0, 0, 90, 0, 10, 0},
        {"up and away", 52.1, 13.3 + 0.1 / std::cos(52.1 * M_PI / 180), 10000, 52.1, 13.3, 350, 90,
         41.80, 11.172, 14.987, 100},
    };
    for (const Case& c : cases) {
        const FinderGeometry g =
            ComputeFinderGeometry(c.lat, c.lon, c.alt, c.refLat, c.refLon, 0, c.refHeading);
        // The plane of the horizon turns with the distance: 0.1 degrees here.
        if (c.horizontalKm > 0) {
            EXPECT_LT(AngleBetween(g.azimuth, c.azimuth), 0.1) << c.what;
        }
        EXPECT_GE(g.azimuth, 0) << c.what;
        EXPECT_LT(g.azimuth, 360) << c.what;
        EXPECT_NEAR(g.elevation, c.elevation, 0.02) << c.what;
        EXPECT_NEAR(g.horizontalRangeKm, c.horizontalKm, 0.005) << c.what;
        EXPECT_NEAR(g.slantRangeKm, c.slantKm, 0.005) << c.what;
        if (c.horizontalKm > 0) {
            EXPECT_LT(AngleBetween(g.relativeBearing, c.bearing), 0.1) << c.what;
        }
        EXPECT_FALSE(std::isnan(g.elevation)) << c.what;
    }
}

TEST(SondeFinderPaint, LeftColumnRows) {
    FinderRecord r = Record();
    r.sondeLat = 52.1;
    r.sondeLon = 13.3 + 0.1 / std::cos(52.1 * M_PI / 180);
    r.sondeAlt = 10040;
    r.refHeading = 350;
    r.aimLat = 52.3;
    r.aimLon = 13.6;
    const RecordingCanvas c = Paint(r);
    EXPECT_EQ(c.operations.front(), "font default");
    EXPECT_EQ(c.operations[1], "fill 0,0 420x240 0");
    const std::pair<int, const char*> labels[] = {
        {0, "Sonde latitude"},
        {kRh, "Sonde longitude"},
        {2 * kRh, "Sonde altitude"},
        {2 * kRh + kQ, "Ref. latitude"},
        {3 * kRh + kQ, "Ref. longitude"},
        {4 * kRh + kQ, "Ref. altitude"},
        {5 * kRh + kQ, "Ref. heading"},
        {5 * kRh + 2 * kQ, "Aim latitude"},
        {6 * kRh + 2 * kQ, "Aim longitude"},
        {7 * kRh + 2 * kQ, "Azimuth"},
        {8 * kRh + 2 * kQ, "Elevation"},
        {9 * kRh + 2 * kQ, "Slant Range"},
        {10 * kRh + 2 * kQ, "Horiz Range"},
        {11 * kRh + 2 * kQ, "Rel. bearing"},
    };
    for (const auto& [y, label] : labels)
        EXPECT_EQ(c.TextAt(0, y), label) << y;
    EXPECT_EQ(c.TextAt(kVx, 0), "52.10000N");
    EXPECT_EQ(c.TextAt(kVx, 2 * kRh), "10040 m");
    EXPECT_EQ(c.TextAt(kVx, 3 * kRh + kQ), " 13.30000E");
    EXPECT_EQ(c.TextAt(kVx, 4 * kRh + kQ), "40 m");
    EXPECT_EQ(c.TextAt(kVx, 5 * kRh + kQ), "350\xB0T");
    EXPECT_EQ(c.TextAt(kVx, 5 * kRh + 2 * kQ), "52.30000N");
    // The "up and away" case of the geometry above, seen from 40 m: a hair north of east.
    EXPECT_EQ(c.TextAt(kVx, 7 * kRh + 2 * kQ), "89.9\xB0T");
    EXPECT_EQ(c.TextAt(kVx, 8 * kRh + 2 * kQ), "41.8\xB0");
    EXPECT_EQ(c.TextAt(kVx, 9 * kRh + 2 * kQ), "14.988 km");
    EXPECT_EQ(c.TextAt(kVx, 10 * kRh + 2 * kQ), "11.173 km");
    EXPECT_EQ(c.TextAt(kVx, 11 * kRh + 2 * kQ), "99.9\xB0");
}

// The centre of a drawn label.
CanvasPoint LabelCentre(const RecordingCanvas& c, const char* label) {
    const RecordingCanvas::TextItem* t = c.FindText(label);
    if (!t) return {-1, -1};
    return {t->x + 7 * static_cast<int>(t->text.size()) / 2, t->y + 8};
}

TEST(SondeFinderPaint, RoseTurnsWithTheHeading) {
    FinderRecord r = Record();
    RecordingCanvas north = Paint(r);
    // Heading 0: N at the top, E on the right, the numbers of the 30-degree marks between.
    EXPECT_EQ(LabelCentre(north, "N").x, 310);
    EXPECT_EQ(LabelCentre(north, "N").y, 30);
    EXPECT_EQ(LabelCentre(north, "E").x, 400);
    EXPECT_EQ(LabelCentre(north, "S").y, 210);
    EXPECT_EQ(LabelCentre(north, "W").x, 220);
    for (const char* number : {"3", "6", "12", "15", "21", "24", "30", "33"})
        EXPECT_NE(north.FindText(number), nullptr) << number;
    EXPECT_EQ(north.FindText("9"), nullptr);
    EXPECT_EQ(north.ellipses.back().left, 200);
    EXPECT_EQ(north.ellipses.back().top, 10);
    EXPECT_EQ(north.ellipses.back().right, 420);
    EXPECT_EQ(north.ellipses.back().bottom, 230);
    EXPECT_EQ(north.ellipses.back().brush, Rgb(0, 0, 0));

    r.refHeading = 90;
    const RecordingCanvas east = Paint(r);
    EXPECT_EQ(LabelCentre(east, "E").x, 310);
    EXPECT_EQ(LabelCentre(east, "E").y, 30);
    EXPECT_EQ(LabelCentre(east, "N").x, 220);
    EXPECT_EQ(LabelCentre(east, "S").x, 400);

    // Lubber mark, then 72 ticks; the long ones every 30 degrees from radius 95, the middle
    // ones every 10 from 100, the rest from 105, all to the rim at 110.
    ASSERT_EQ(north.lines.size(), 73u);
    const auto& lubber = north.lines[0];
    EXPECT_EQ(lubber.points[0].x, 310);
    EXPECT_EQ(lubber.points[0].y, 0);
    EXPECT_EQ(lubber.points[1].y, 10);
    EXPECT_EQ(lubber.pen, Rgb(255, 255, 255));
    EXPECT_EQ(lubber.penWidth, 2);
    EXPECT_EQ(north.lines[1].points[0].y, 120 - 95);  // 0 degrees
    EXPECT_EQ(north.lines[2].points[0].y, 15);        // 5: trunc(120 - 105 cos 5) = trunc(15.40)
    EXPECT_EQ(north.lines[3].points[0].y, 21);        // 10: trunc(120 - 100 cos 10) = trunc(21.52)
    EXPECT_EQ(north.lines[1].points[1].y, 10);
    // With heading 90 the tick of 90 degrees is the one at the top.
    EXPECT_EQ(east.lines[1 + 18].points[0].x, 310);
    EXPECT_EQ(east.lines[1 + 18].points[0].y, 25);
    // Labels in Arial 12.8 points.
    EXPECT_NE(std::find(north.operations.begin(), north.operations.end(), "font Arial 128"),
              north.operations.end());
}

TEST(SondeFinderPaint, NeedlesOnlyForPositionsThatAreSet) {
    FinderRecord r = Record();
    RecordingCanvas none = Paint(r);
    EXPECT_TRUE(none.polygons.empty());
    EXPECT_TRUE(none.polylines.empty());

    // Sonde due east of the reference, aiming point due north; heading 90.
    r.sondeLat = 52.1;
    r.sondeLon = 13.5;
    r.aimLat = 52.3;
    r.aimLon = 13.3;
    r.refHeading = 90;
    const RecordingCanvas c = Paint(r);
    ASSERT_EQ(c.polygons.size(), 1u);
    const auto& head = c.polygons[0];
    EXPECT_EQ(head.pen, kSonde);
    EXPECT_EQ(head.brush, kSonde);
    EXPECT_EQ(head.penWidth, 1);
    // Relative bearing about 0: the tip is at the top, radius 90.
    EXPECT_NEAR(head.points[0].x, 310, 1);
    EXPECT_EQ(head.points[0].y, 30);
    const auto& shaft = c.lines.back();
    EXPECT_EQ(shaft.pen, kSonde);
    EXPECT_EQ(shaft.penWidth, 12);
    EXPECT_NEAR(shaft.points[0].y, 200, 1);  // radius 80 behind
    EXPECT_EQ(shaft.points[1].y, 50);        // radius 70 ahead

    // The aiming point is at relative bearing 270: its outline needle points left.
    ASSERT_EQ(c.polylines.size(), 2u);
    for (const auto& outline : c.polylines) {
        EXPECT_EQ(outline.pen, kAim);
        EXPECT_EQ(outline.penWidth, 2);
        EXPECT_EQ(outline.points.front().x, outline.points.back().x);  // closed
        EXPECT_EQ(outline.points.front().y, outline.points.back().y);
    }
    EXPECT_EQ(c.polylines[0].points.size(), 5u);
    EXPECT_EQ(c.polylines[1].points.size(), 4u);
    EXPECT_EQ(c.polylines[1].points[0].x, 220);  // tip at radius 90 on the left
    EXPECT_NEAR(c.polylines[1].points[0].y, 120, 1);

    r.sondeLat = 0;  // a zero latitude alone hides the needle
    EXPECT_TRUE(Paint(r).polygons.empty());

    // Positions that are not numbers draw a needle of nothing, not a stray one.
    r.sondeLat = NAN;
    r.refHeading = NAN;
    const RecordingCanvas broken = Paint(r);
    ASSERT_EQ(broken.polygons.size(), 1u);
    for (const CanvasPoint& p : broken.polygons[0].points) {
        EXPECT_EQ(p.x, 310);
        EXPECT_EQ(p.y, 120);
    }
}

TEST(SondeFinderWindow, SizeFromTheScreen) {
    struct Case {
        int screenW, screenH, w, h;
    };
    const Case cases[] = {
        {1920, 1080, 430, 240 + 24},
        {716, 1000, 429, 429 * 240 / 430 + 24},  // just below the full width
        {500, 300, 300, 167 + 24},
        {700, 300, 323, 180 + 24},  // 420 x 234 shrunk to the height
    };
    for (const Case& c : cases) {
        const WindowSize s = FinderWindowSize(c.screenW, c.screenH);
        EXPECT_EQ(s.width, c.w) << c.screenW << "x" << c.screenH;
        EXPECT_EQ(s.height, c.h) << c.screenW << "x" << c.screenH;
    }
}

}  // namespace
}  // namespace teltrace
